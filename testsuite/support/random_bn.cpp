// random_bn: one network of the test support's generator (RandomNetwork.h,
// random truth tables over two inputs, every node Random) as a .bn
// file on standard output, with a horizon, for the memory and speed
// measurements of large screens (bench/sweep):
//   random_bn NODES SEED [STEPS]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Formats.h"
#include "RandomNetwork.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: random_bn NODES SEED [STEPS]\n");
    return 1;
  }
  smc::engine::RandomNetworkSpec spec;
  spec.nodes = std::strtoull(argv[1], nullptr, 10);
  spec.inputs = 2; // truth tables over two inputs drawn with repetition
  smc::engine::Network net = smc::engine::randomNetwork(
      spec, static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
  net.settings.steps = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 20;
  const smc::engine::formats::WriteResult written = smc::engine::formats::writeBn(net);
  if (!written.ok()) {
    std::fprintf(stderr, "random_bn: %s\n", written.error->message.c_str());
    return 1;
  }
  std::fputs(written.text.c_str(), stdout);
  return 0;
}
