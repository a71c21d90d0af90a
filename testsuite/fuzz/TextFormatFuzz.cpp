// libFuzzer target for the BoolNet text reader (FUZZ_BOOLNET=1) or the
// .bnet reader (0). Beyond not crashing: a refusal is one error with a
// message and a line inside the text; an accepted model is written as
// BoolNet text, which must read back to the same transition function
// (checked on a few states drawn from the input) unless it is refused as
// nested deeper than its reader takes, and as .bn, which may refuse only
// for a name or a nesting that .bn cannot hold.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Formats.h"

using namespace smc::engine;
using namespace smc::engine::formats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  ReadResult r = FUZZ_BOOLNET ? readBoolNet(text, "fuzz") : readBnet(text, "fuzz");
  if (!r.ok()) {
    int lines = 1;
    for (char c : text)
      lines += c == '\n';
    if (r.error->message.empty() || r.error->line < 0 || r.error->line > lines)
      std::abort();
    return 0;
  }
  if (r.net.nodes.empty())
    std::abort();
  // The writer spells a double negation "!(!x)", two levels where "!!x"
  // was one: it may refuse a rule that its reader would take too deep.
  WriteResult w = writeBoolNet(r.net);
  if (!w.ok() && w.error->message.find("nested deeper") != std::string::npos)
    return 0;
  if (!w.ok())
    std::abort();
  ReadResult back = readBoolNet(w.text, "again");
  if (!back.ok() || back.net.nodes.size() != r.net.nodes.size())
    std::abort();
  std::size_t n = r.net.nodes.size();
  for (std::size_t k = 0; k < 8; ++k) {
    std::vector<std::uint8_t> s(n);
    for (std::size_t i = 0; i < n; ++i)
      s[i] = (data[(i * 7 + k * 13) % size] >> (k % 8)) & 1U;
    if (syncSuccessor(r.net, s) != syncSuccessor(back.net, s))
      std::abort();
  }
  WriteResult bn = writeBn(r.net);
  if (!bn.ok() && bn.error->message.find("reserved word") == std::string::npos &&
      bn.error->message.find("nested deeper") == std::string::npos)
    std::abort();
  return 0;
}
