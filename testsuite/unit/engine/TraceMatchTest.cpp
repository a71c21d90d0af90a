// Byte-for-byte agreement with today's boolsim: for every example model,
// every scheme and several noise settings (none, global, per node, both,
// certain flips), the trace of the C++ simulator on CPython's generator
// equals the one boolsim.run writes, for thousands of seeds in all (small
// ones and ones of two, three and four 32-bit words).
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "BnReader.h"
#include "Program.h"
#include "PyRandom.h"
#include "Python.h"
#include "Simulator.h"
#include "TraceWriter.h"

namespace {

using namespace smc::engine;

const std::string harness = std::string(SMC_TEST_DIR) + "/boolsim_traces.py";

std::string renderRun(const Program &p, PyRandom &rng) {
  Simulator sim(p);
  std::string out;
  appendTraceHeader(out, p.names());
  sim.run(rng, [&](std::uint64_t t, const std::uint8_t *s) {
    appendTraceRow(out, t, s, p.size());
    return true;
  });
  return out;
}

// The .bn settings lines of a noise argument of the harness.
std::string noiseLines(const std::string &noise) {
  std::string out;
  std::stringstream in(noise);
  std::string part;
  bool firstPart = true;
  while (std::getline(in, part, ';')) {
    if (firstPart)
      out += "@noise " + part + "\n";
    else
      out += "@noise " + part.replace(part.find('='), 1, " ") + "\n";
    firstPart = false;
  }
  return out;
}

// One case per scheme and kind of noise, so that CTest spreads the
// boolsim runs over the machine's CPUs.
enum class NoiseKind { None, Global, PerNode, Both, Certain };
struct Variant {
  std::string scheme;
  NoiseKind noise;
};

std::vector<Variant> variants() {
  std::vector<Variant> all;
  // Every scheme the reader knows, so that a new one is matched too.
  for (const std::string &scheme : schemeNames())
    for (NoiseKind noise : {NoiseKind::None, NoiseKind::Global, NoiseKind::PerNode, NoiseKind::Both,
                            NoiseKind::Certain})
      all.push_back({scheme, noise});
  return all;
}

std::string variantText(const Variant &v) {
  static const char *const names[] = {"NoNoise", "GlobalNoise", "PerNodeNoise", "BothNoises",
                                      "CertainFlips"};
  return v.scheme + "_" + names[static_cast<int>(v.noise)];
}

// The case's name, also what CTest shows as its parameter.
void PrintTo(const Variant &v, std::ostream *os) { *os << variantText(v); }

std::string variantName(const testing::TestParamInfo<Variant> &info) {
  return variantText(info.param);
}

class TraceMatch : public testing::TestWithParam<Variant> {};

TEST_P(TraceMatch, EveryExampleAsBoolsim) {
  if (!smc::test::havePython())
    GTEST_SKIP() << "no " << SMC_PYTHON3;
  const std::string &scheme = GetParam().scheme;
  std::string list;
  ASSERT_TRUE(smc::test::runPython({harness, "examples", std::string(SMC_SOURCE_DIR) + "/examples"},
                                   list));
  std::vector<std::string> examples;
  std::stringstream ls(list);
  for (std::string path; std::getline(ls, path);)
    examples.push_back(path);
  ASSERT_GE(examples.size(), 2u) << list;

  const std::string bigSeeds[] = {"4294967295", "4294967296", "18446744073709551615",
                                  "18446744073709551616", "1267650600228229401496703205376"};
  std::size_t compared = 0;
  for (const std::string &example : examples) {
    std::string rules;
    ASSERT_TRUE(smc::test::runPython({harness, "rules", example}, rules));
    ReadResult parsed = readBn(rules);
    ASSERT_FALSE(parsed.error) << example;
    const auto &nodes = parsed.network.nodes;
    const std::string first = nodes.front().name, last = nodes.back().name,
                      middle = nodes[nodes.size() / 2].name;
    const std::string noises[] = {"0", "0.05", "0;" + first + "=0.3;" + last + "=1",
                                  "0.02;" + middle + "=0.5", "1"};
    const std::string &noise = noises[static_cast<int>(GetParam().noise)];
    for (const char *steps : {"40", "0", "1"}) {
      SCOPED_TRACE(example + " " + scheme + " noise " + noise + " steps " + steps);
      std::vector<std::string> args = {harness, "traces", example, steps, scheme, noise,
                                       std::string(steps) == "40" ? "0-399" : "0-19"};
      args.insert(args.end(), std::begin(bigSeeds), std::end(bigSeeds));
      std::string out;
      ASSERT_TRUE(smc::test::runPython(args, out));

      std::string text =
          rules + "\n@steps " + steps + "\n@scheme " + scheme + "\n" + noiseLines(noise);
      ReadResult r = readBn(text);
      ASSERT_FALSE(r.error) << r.error->line << ": " << r.error->message;
      RunSettings run;
      std::string error;
      ASSERT_TRUE(resolveSettings(r.network, {}, run, error));
      Program program(r.network, run);

      std::size_t pos = 0;
      while (pos < out.size()) {
        std::size_t eol = out.find('\n', pos);
        ASSERT_NE(eol, std::string::npos);
        std::istringstream head(out.substr(pos, eol - pos));
        std::string word, seed, bytes;
        std::size_t length = 0;
        head >> word >> seed >> bytes >> length;
        ASSERT_EQ(word, "seed");
        std::string expected = out.substr(eol + 1, length);
        pos = eol + 1 + length;
        std::vector<std::uint32_t> key;
        ASSERT_TRUE(PyRandom::keyFromDecimal(seed, key));
        PyRandom rng(key);
        ASSERT_EQ(renderRun(program, rng), expected) << "seed " << seed;
        ++compared;
      }
    }
  }
  // Every example: 400 seeds of 40 steps and 20 each of 0 and 1 step, and
  // the five large seeds for each.
  EXPECT_GE(compared, examples.size() * 450u);
}

INSTANTIATE_TEST_SUITE_P(SchemesAndNoises, TraceMatch, testing::ValuesIn(variants()), variantName);

} // namespace
