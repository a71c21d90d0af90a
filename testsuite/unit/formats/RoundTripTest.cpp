// Conversions keep the transition function: seeded random networks (random
// expression trees with constants, negations, nested and/or, inputs and
// fixed initial values) are written in each format and read back, and the
// model read must give the same synchronous successor as the original on
// every state (up to 16 nodes) or on random states (above). The .bn writer
// is checked against the bundled Python simulator's own rule parser
// (sim/boolsim/rules.py), which reads what we write and computes the
// successors itself.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "Formats.h"
#include "RandomNetwork.h"

using namespace smc::engine;
using namespace smc::engine::formats;

namespace {

// Nested rules over up to five nodes, constants among them, a sixth of the
// nodes without a rule, initial values drawn, names with '_' (the test
// support's generator).
Network randomNetwork(std::mt19937 &rng, int nodes) {
  RandomNetworkSpec spec;
  spec.nodes = static_cast<std::size_t>(nodes);
  spec.inputs = 5;
  spec.shape = RuleShape::Tree;
  spec.noRule = 1.0 / 6;
  spec.drawInits = true;
  spec.oddNames = true;
  return smc::engine::randomNetwork(spec, rng);
}

// The states to compare on: all of them, or 3000 random ones.
std::vector<std::vector<std::uint8_t>> statesOf(std::size_t n, std::mt19937 &rng) {
  std::vector<std::vector<std::uint8_t>> out;
  if (n <= 16) {
    for (std::uint32_t code = 0; code < (1U << n); ++code) {
      std::vector<std::uint8_t> s(n);
      for (std::size_t i = 0; i < n; ++i)
        s[i] = (code >> i) & 1U;
      out.push_back(s);
    }
  } else {
    for (int k = 0; k < 3000; ++k) {
      std::vector<std::uint8_t> s(n);
      for (auto &b : s)
        b = rng() % 2;
      out.push_back(s);
    }
  }
  return out;
}

// The model read back, its nodes permuted into the original's order.
void expectSameFunction(const Network &a, const Network &b, std::mt19937 &rng,
                        const std::string &what) {
  ASSERT_EQ(a.nodes.size(), b.nodes.size()) << what;
  std::vector<int> where(a.nodes.size());
  for (std::size_t i = 0; i < a.nodes.size(); ++i) {
    where[i] = b.indexOf(a.nodes[i].name);
    ASSERT_GE(where[i], 0) << what << ": " << a.nodes[i].name;
  }
  for (const auto &s : statesOf(a.nodes.size(), rng)) {
    std::vector<std::uint8_t> t(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
      t[static_cast<std::size_t>(where[i])] = s[i];
    std::vector<std::uint8_t> na = syncSuccessor(a, s), nb = syncSuccessor(b, t);
    for (std::size_t i = 0; i < s.size(); ++i)
      ASSERT_EQ(na[i], nb[static_cast<std::size_t>(where[i])])
          << what << ": node " << a.nodes[i].name;
  }
}

TEST(RoundTrip, EveryFormatKeepsTheTransitionFunction) {
  std::mt19937 rng(20240614);
  for (int sizeIndex = 0; sizeIndex < 12; ++sizeIndex) {
    int nodes = sizeIndex < 10 ? 1 + sizeIndex * 5 / 3 : 30 + sizeIndex;
    Network net = randomNetwork(rng, nodes);
    std::string what = std::to_string(nodes) + " nodes";
    for (Format f : {Format::Bnet, Format::BoolNet, Format::Sbml}) {
      WriteResult w = write(net, f);
      ASSERT_TRUE(w.ok()) << what << " " << formatName(f) << ": " << w.error->message;
      ReadResult r = f == Format::Bnet      ? readBnet(w.text, "x")
                     : f == Format::BoolNet ? readBoolNet(w.text, "x")
                                            : readSbml(w.text, "x");
      ASSERT_TRUE(r.ok()) << what << " " << formatName(f) << ": " << r.error->text() << "\n"
                          << w.text;
      expectSameFunction(net, r.net, rng, what + " via " + formatName(f));
      if (f == Format::Sbml) {
        // SBML carries the initial values.
        for (std::size_t i = 0; i < net.nodes.size(); ++i)
          EXPECT_EQ(r.net.nodes[i].init, net.nodes[i].init) << what;
      }
    }
  }
}

TEST(RoundTrip, BnTextReadsBackInThePythonRuleParser) {
  const char *python = "/usr/bin/python3";
  if (std::FILE *f = std::fopen(python, "r"))
    std::fclose(f);
  else
    GTEST_SKIP() << "no " << python;
  // A folder of this process's own: the suite may run twice at once.
  std::string dir = testing::TempDir() + "bn_roundtrip." + std::to_string(getpid());
  std::string mk = "mkdir -p '" + dir + "'";
  ASSERT_EQ(std::system(mk.c_str()), 0);
  std::mt19937 rng(7);
  int files = 0;
  for (int nodes : {1, 3, 6, 9, 12}) {
    Network net = randomNetwork(rng, nodes);
    WriteResult w = writeBn(net);
    ASSERT_TRUE(w.ok());
    std::string base = dir + "/m" + std::to_string(files++);
    std::ofstream(base + ".bn") << w.text;
    // Our successor of every state, one line of 0/1 per state in code order.
    std::ofstream table(base + ".table");
    for (const auto &s : statesOf(net.nodes.size(), rng)) {
      for (std::uint8_t b : syncSuccessor(net, s))
        table << int(b);
      table << '\n';
    }
  }
  std::string cmd = std::string(python) + " '" + SMC_BN_CHECK + "' '" + SMC_SIM_DIR + "' '" + dir +
                    "' " + std::to_string(files);
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST(RoundTrip, BnWriterWritesSettingsAndRefusesWhatBnCannotHold) {
  Network net;
  Node a;
  a.name = "A";
  a.init = Init::True;
  a.rule = Expr::variable(1);
  Node b;
  b.name = "B";
  net.nodes = {a, b};
  net.settings.steps = 40;
  net.settings.scheme = Scheme::Async;
  net.settings.noise = 0.01;
  net.settings.nodeNoise["B"] = 1e-05;
  WriteResult w = writeBn(net);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w.text, "@steps 40\n@scheme async\n@noise 0.01\n@noise B 1e-05\nA = True\n"
                    "B = Random\nA* = B\n");

  struct Case {
    const char *name;
    const char *message;
  } cases[] = {
      {"time", "the node name 'time' is a reserved word in .bn"},
      {"Random", "the node name 'Random' is a reserved word in .bn"},
      {"and", "the node name 'and' is a reserved word in .bn"},
      {"a-b", "the node name 'a-b' cannot be written to .bn"},
  };
  for (const Case &c : cases) {
    Network bad = net;
    bad.settings.nodeNoise.clear();
    bad.nodes[1].name = c.name;
    WriteResult r = writeBn(bad);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error->message, c.message);
  }
  Network deep = net;
  deep.settings = Settings();
  Expr e = Expr::variable(1);
  for (int i = 0; i < 101; ++i) {
    Expr n;
    n.op = Expr::Op::Not;
    n.args.push_back(e);
    e = n;
  }
  deep.nodes[0].rule = e;
  WriteResult r = writeBn(deep);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->message, "the rule for 'A' is nested deeper than 100 levels, the limit of .bn");
  deep.nodes[0].rule = e.args[0];
  EXPECT_TRUE(writeBn(deep).ok());
}

TEST(RoundTrip, BoolNetTextNeverHoldsADoubleNegation) {
  // BoolNet's parser reads no "!!".
  Network net;
  Node a;
  a.name = "A";
  Expr n1;
  n1.op = Expr::Op::Not;
  n1.args.push_back(Expr::variable(0));
  Expr n2;
  n2.op = Expr::Op::Not;
  n2.args.push_back(n1);
  a.rule = n2;
  net.nodes = {a};
  WriteResult w = writeBoolNet(net);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w.text, "targets, factors\nA, !(!A)\n");
}

TEST(RoundTrip, TextWritersRefuseWhatTheirReaderWouldRefuseAsTooDeep) {
  // k negations in a row read as k levels from .bnet's "!!...x" but are
  // written "!(!(...x))", which reads as 2k - 1: 500 still read back, 501
  // would not, and the writers say so instead of writing them.
  for (int k : {500, 501}) {
    ReadResult r = readBnet("A, " + std::string(static_cast<std::size_t>(k), '!') + "A\n", "m.bnet");
    ASSERT_TRUE(r.ok()) << k;
    for (bool boolNet : {true, false}) {
      WriteResult w = boolNet ? writeBoolNet(r.net) : writeBnet(r.net);
      if (k == 500) {
        ASSERT_TRUE(w.ok()) << boolNet;
        ReadResult back = boolNet ? readBoolNet(w.text, "m.txt") : readBnet(w.text, "m.bnet");
        ASSERT_TRUE(back.ok()) << back.error->message;
        for (std::uint8_t a : {0, 1})
          EXPECT_EQ(syncSuccessor(back.net, {a}), syncSuccessor(r.net, {a}));
      } else {
        ASSERT_FALSE(w.ok()) << boolNet;
        EXPECT_EQ(w.error->message, std::string("the rule for 'A' is nested deeper than 1000 levels, "
                                                "the limit of ") +
                                        (boolNet ? "BoolNet text" : ".bnet"));
      }
    }
  }
}

} // namespace
