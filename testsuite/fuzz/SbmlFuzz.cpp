// libFuzzer target for the SBML-qual reader (libxml2's depth check, then
// libSBML). Beyond not crashing: a refusal is one line with a message; an
// accepted model is written as SBML-qual and as BoolNet text, and each must
// read back to the same transition function (checked on a few states drawn
// from the input) with the same held nodes and initial values (SBML), unless
// the text writer refuses the rule as nested deeper than its reader takes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Formats.h"

using namespace smc::engine;
using namespace smc::engine::formats;

namespace {

void sameFunction(const Network &a, const Network &b, const uint8_t *data, size_t size) {
  if (a.nodes.size() != b.nodes.size())
    std::abort();
  std::size_t n = a.nodes.size();
  for (std::size_t k = 0; k < 8; ++k) {
    std::vector<std::uint8_t> s(n);
    for (std::size_t i = 0; i < n; ++i)
      s[i] = (data[(i * 7 + k * 13) % size] >> (k % 8)) & 1U;
    if (syncSuccessor(a, s) != syncSuccessor(b, s))
      std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  std::string xml(reinterpret_cast<const char *>(data), size);
  ReadResult r = readSbml(xml, "fuzz.sbml");
  if (!r.ok()) {
    if (r.error->message.empty() || r.error->line < 0 ||
        r.error->message.find('\n') != std::string::npos)
      std::abort();
    return 0;
  }
  if (r.net.nodes.empty())
    std::abort();
  WriteResult w = writeSbml(r.net);
  if (!w.ok())
    std::abort();
  ReadResult back = readSbml(w.text, "again.sbml");
  if (!back.ok())
    std::abort();
  sameFunction(r.net, back.net, data, size);
  for (std::size_t i = 0; i < r.net.nodes.size(); ++i)
    if (back.net.nodes[i].held != r.net.nodes[i].held ||
        back.net.nodes[i].init != r.net.nodes[i].init ||
        back.net.nodes[i].name != r.net.nodes[i].name)
      std::abort();
  WriteResult text = writeBoolNet(r.net);
  if (!text.ok() && text.error->message.find("nested deeper") != std::string::npos)
    return 0;
  if (!text.ok())
    std::abort();
  ReadResult fromText = readBoolNet(text.text, "again.txt");
  if (!fromText.ok())
    std::abort();
  sameFunction(r.net, fromText.net, data, size);
  return 0;
}
