// libFuzzer target for the .bn model reader. Beyond not crashing: an error
// has a line within the text and a message; an accepted model is written
// back as .bn and read again to the same network, and its compiled rules
// agree with the reference evaluator while it runs a few steps.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "BnReader.h"
#include "BnWriter.h"
#include "Dump.h"
#include "FastRandom.h"
#include "Program.h"
#include "Simulator.h"

using namespace smc::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  ReadResult r = readBn(text);
  if (r.error) {
    std::size_t lines = 1;
    for (char c : text)
      lines += c == '\n';
    if (r.error->line < 0 || static_cast<std::size_t>(r.error->line) > lines ||
        r.error->message.empty())
      std::abort();
    return 0;
  }
  const Network &net = r.network;
  // A settings-only file names its model and has no nodes; any other
  // accepted text has nodes.
  if (r.modelFile) {
    if (!net.nodes.empty() || r.modelFile->path.empty())
      std::abort();
    return 0;
  }
  if (net.nodes.empty())
    std::abort();
  ReadResult again = readBn(writeBn(net));
  if (again.error || dumpNetwork(again.network) != dumpNetwork(net))
    std::abort();

  Overrides over;
  over.steps = 3;
  RunSettings run;
  std::string error;
  if (!resolveSettings(net, over, run, error))
    std::abort();
  Program program(net, run);
  Simulator sim(program);
  FastRandom rng(size);
  std::vector<std::uint8_t> state(net.nodes.size()), stack(program.stackDepth());
  sim.run(rng, [&](std::uint64_t, const std::uint8_t *s) {
    state.assign(s, s + net.nodes.size());
    for (std::size_t i = 0; i < net.nodes.size(); ++i)
      if (net.nodes[i].rule &&
          program.eval(i, state.data(), stack.data()) != evaluate(*net.nodes[i].rule, state))
        std::abort();
    return true;
  });
  return 0;
}
