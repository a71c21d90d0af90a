// libFuzzer target for the property parser. Beyond not crashing, every
// accepted property must print in a form that parses back to the same
// printed form, and every rejection must carry a position.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  bltl::ParseResult r = bltl::parseProperty(text);
  if (!r.diags.empty()) {
    const bltl::Diag &d = r.diags.front();
    if (r.diags.size() != 1 || d.line < 1 || d.col < 1 || d.message.empty())
      std::abort();
    (void)bltl::formatDiag("fuzz.bltl", d);
    return 0;
  }
  std::string printed = bltl::toText(r.formula);
  bltl::ParseResult again = bltl::parseProperty(printed);
  // Printing adds parentheses, so a property near the depth limit may not
  // parse again; any other difference is a fault.
  if (!again.diags.empty()) {
    if (again.diags.front().message.find("nested more than") == std::string::npos)
      std::abort();
    return 0;
  }
  if (bltl::toText(again.formula) != printed)
    std::abort();
  return 0;
}
