// libFuzzer target for the incremental Monitor. The input is a property on
// its first line and, after it, one byte per state of a run over the
// columns a, b and x (bits 0 to 2). Beyond not crashing, a verdict that
// push() reports early, the verdict after horizon() rows and the one of
// finish() must all equal bltlcheck's evaluator on the whole trace.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Evaluator.h"
#include "Monitor.h"
#include "Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string input(reinterpret_cast<const char *>(data), size);
  size_t nl = input.find('\n');
  if (nl == std::string::npos)
    return 0;
  std::string property = input.substr(0, nl);
  bltl::ParseResult parsed = bltl::parseProperty(property);
  if (!parsed.diags.empty())
    return 0;
  bltl::MonitorBuild built = bltl::Monitor::build(parsed.formula, {"a", "b", "x"}, property);
  if (!built.monitor)
    return 0;
  bltl::Monitor &m = *built.monitor;
  bltl::Formula f = parsed.formula;
  if (!bltl::resolveNames(f, {"time", "a", "b", "x"}, property).empty())
    std::abort(); // the monitor accepted a name that the checker does not
  bltl::Evaluator whole(f);
  const size_t rows = size - nl - 1;
  if (rows == 0)
    return 0;
  bltl::Verdict early = bltl::Verdict::Unknown;
  for (size_t k = 0; k < rows; ++k) {
    const uint8_t byte = data[nl + 1 + k];
    const uint8_t state[3] = {uint8_t(byte & 1), uint8_t(byte >> 1 & 1), uint8_t(byte >> 2 & 1)};
    const double row[4] = {double(k), double(state[0]), double(state[1]), double(state[2])};
    whole.addRow(row);
    bltl::Verdict v = m.push(state);
    if (early != bltl::Verdict::Unknown && v != early)
      std::abort(); // a known verdict changed
    early = v;
    if (k + 1 == m.horizon() && v == bltl::Verdict::Unknown)
      std::abort(); // unknown at the horizon
  }
  const bltl::Verdict expected = static_cast<bltl::Verdict>(whole.evaluate(true));
  if (early != bltl::Verdict::Unknown && early != expected)
    std::abort();
  if (m.finish() != expected)
    std::abort();
  return 0;
}
