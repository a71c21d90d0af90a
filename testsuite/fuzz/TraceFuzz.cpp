// libFuzzer target for the trace reader and the evaluator behind it. The
// input is a trace; a property over its columns is made up from the header.
// Beyond not crashing, the outcome and its diagnostic must not depend on
// how the bytes are cut into pieces.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Checker.h"
#include "Parser.h"

namespace {

struct Result {
  bltl::Outcome outcome;
  bltl::Diag diag;
};

Result check(const std::string &property, const std::string &trace, size_t piece) {
  bltl::ParseResult parsed = bltl::parseProperty(property);
  if (!parsed.diags.empty())
    std::abort();
  bltl::Checker checker(parsed.formula, property);
  bltl::Outcome o = bltl::Outcome::Undecided;
  for (size_t at = 0; at < trace.size() && o == bltl::Outcome::Undecided; at += piece)
    o = checker.feed(trace.data() + at, std::min(piece, trace.size() - at));
  if (o == bltl::Outcome::Undecided)
    o = checker.finish();
  if (o == bltl::Outcome::Undecided)
    std::abort();
  return Result{o, checker.diag};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string trace(reinterpret_cast<const char *>(data), size);
  bltl::TraceReader reader;
  reader.feed(trace.data(), trace.size());
  reader.finish();
  if (reader.failed)
    (void)bltl::formatDiag("fuzz.csv", reader.diag);
  // A property that reads every column through bounded operators, X and
  // arithmetic.
  std::string property = "G[0,2] time >= 0 | F<=1.5 X (time < 1)";
  for (size_t c = 1; c < reader.names.size() && c < 5; ++c) {
    std::string v = '"' + reader.names[c] + '"';
    property += c % 2 ? " & (" + v + " > 0.5 U[0.5,3] !X " + v + ")"
                      : " | G<=1 (" + v + " / 2 != " + v + " - 1)";
  }
  Result whole = check(property, trace, trace.size() + 1);
  size_t piece = 1 + (size ? data[0] % 17 : 0);
  Result cut = check(property, trace, piece);
  if (whole.outcome != cut.outcome)
    std::abort();
  if (whole.outcome == bltl::Outcome::Error &&
      (whole.diag.line != cut.diag.line || whole.diag.col != cut.diag.col ||
       whole.diag.message != cut.diag.message || whole.diag.source != cut.diag.source))
    std::abort();
  return 0;
}
