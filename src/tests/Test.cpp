// Test: construction, decisions, parameter errors and the canonical label.
#include "Test.h"

#include <cstdlib>
#include <iostream>

namespace smc {

Test::Test(const std::string &line) : spec(line), status(0), samples(0), successes(0) {}

void Test::decide(int newStatus, unsigned long n, unsigned long x) {
  status = newStatus;
  samples = n;
  successes = x;
}

void Test::paramError(const char *message) const {
  std::cerr << spec << message << std::endl;
  endProcess(1);
}

void (*endProcessHook)(int status) = nullptr;

void endProcess(int status) {
  if (endProcessHook != nullptr)
    endProcessHook(status);
  std::exit(status);
}

std::string formatNumber(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

ParamReader::ParamReader(const std::string &line) : in(line), fields{}, count(0) { in >> keyword; }

ParamReader &ParamReader::operator>>(double &field) {
  // A failed extraction of a double stores 0 (or the nearest finite value
  // for one out of range), and once the stream has failed, later reads leave
  // their fields untouched; the fields start at 0, so either way a missing
  // number reaches the range checks as 0 or an out-of-range value.
  in >> field;
  if (count < 8)
    fields[count++] = &field;
  return *this;
}

std::string ParamReader::label() const {
  std::string text = keyword;
  for (int i = 0; i < count; ++i)
    text += " " + formatNumber(*fields[i]);
  return text;
}

} // namespace smc
