// The synchronous attractor search, on networks whose attractors are known
// by hand or from the literature, and the budding-yeast example checked
// against the threshold model it was written from.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "Attractors.h"
#include "Formats.h"

using namespace smc::engine;
using namespace smc::engine::formats;

namespace {

std::vector<std::pair<std::size_t, std::uint64_t>> shape(const AttractorResult &r) {
  std::vector<std::pair<std::size_t, std::uint64_t>> out;
  for (const Attractor &a : r.attractors)
    out.emplace_back(a.cycle.size(), a.basin);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Attractors, HandComputedNetworks) {
  struct Case {
    const char *bnet;
    std::vector<std::pair<std::size_t, std::uint64_t>> want; // (cycle length, basin)
    const char *why;
  } cases[] = {
      // 01 and 10 are steady; 00 and 11 swap into each other.
      {"A, !B\nB, !A\n", {{1, 1}, {1, 1}, {2, 2}}, "toggle switch"},
      // A ring of three inverters: 000 -> 111 -> 000 and a 6-cycle.
      {"A, !C\nB, !A\nC, !B\n", {{2, 2}, {6, 6}}, "ring oscillator"},
      // B copies A; A keeps its value: two steady states, each with basin 2.
      {"B, A\n", {{1, 2}, {1, 2}}, "an input and its copy"},
  };
  for (const Case &c : cases) {
    ReadResult r = readBnet(c.bnet, "m.bnet");
    ASSERT_TRUE(r.ok());
    AttractorResult a = syncAttractors(r.net);
    ASSERT_FALSE(a.error);
    EXPECT_EQ(shape(a), c.want) << c.why;
  }
}

TEST(Attractors, FixedInitialValuesRestrictTheStartsButNotTheStates) {
  // A starts at 1 and turns B on: one start, which leads to 11.
  ReadResult r = readBnet("A, A\nB, A\n", "m.bnet");
  ASSERT_TRUE(r.ok());
  r.net.nodes[0].init = Init::True;
  r.net.nodes[1].init = Init::False;
  AttractorResult a = syncAttractors(r.net);
  ASSERT_EQ(a.attractors.size(), 1U);
  EXPECT_EQ(a.attractors[0].cycle, std::vector<StateCode>{3});
  EXPECT_EQ(a.attractors[0].basin, 1U);
}

TEST(Attractors, RefusesTooManyFreeNodes) {
  ReadResult r = readBnet("A, B\nB, A\nC, C\n", "m.bnet");
  ASSERT_TRUE(r.ok());
  AttractorResult a = syncAttractors(r.net, 2);
  ASSERT_TRUE(a.error);
  EXPECT_EQ(*a.error, "the network has 3 nodes with a random initial value; the search handles 2");
}

Network yeast() {
  ReadResult r = readModelFile(SMC_EXAMPLES_DIR "/yeast.bnet", Format::Bnet);
  EXPECT_TRUE(r.ok()) << (r.error ? r.error->text() : "");
  return r.net;
}

// Li et al. (2004), Fig. 1B: activators (+1) and repressors (-1) of each
// node, and the self-degrading nodes, which go off when the sum is 0.
TEST(Attractors, YeastRulesAreTheThresholdModel) {
  Network net = yeast();
  ASSERT_EQ(net.nodes.size(), 11U);
  struct Row {
    const char *node;
    std::vector<const char *> activators, repressors;
    bool degrades;
  } rows[] = {
      {"Cln3", {}, {}, true},
      {"MBF", {"Cln3"}, {"Clb12"}, false},
      {"SBF", {"Cln3"}, {"Clb12"}, false},
      {"Cln12", {"SBF"}, {}, true},
      {"Cdh1", {"Cdc20"}, {"Cln12", "Clb56", "Clb12"}, false},
      {"Swi5", {"Mcm1", "Cdc20"}, {"Clb12"}, true},
      {"Cdc20", {"Clb12", "Mcm1"}, {}, true},
      {"Clb56", {"MBF"}, {"Sic1", "Cdc20"}, false},
      {"Sic1", {"Swi5", "Cdc20"}, {"Cln12", "Clb56", "Clb12"}, false},
      {"Clb12", {"Clb56", "Mcm1"}, {"Sic1", "Cdh1", "Cdc20"}, false},
      {"Mcm1", {"Clb56", "Clb12"}, {}, true},
  };
  for (StateCode code = 0; code < 2048; ++code) {
    std::vector<std::uint8_t> s = decode(code, 11);
    std::vector<std::uint8_t> next = syncSuccessor(net, s);
    for (const Row &row : rows) {
      int i = net.indexOf(row.node);
      ASSERT_GE(i, 0) << row.node;
      int sum = 0;
      for (const char *a : row.activators)
        sum += s[static_cast<std::size_t>(net.indexOf(a))];
      for (const char *r : row.repressors)
        sum -= s[static_cast<std::size_t>(net.indexOf(r))];
      int want = sum > 0 ? 1 : sum < 0 ? 0 : row.degrades ? 0 : s[static_cast<std::size_t>(i)];
      ASSERT_EQ(next[static_cast<std::size_t>(i)], want) << row.node << " from state " << code;
    }
  }
}

TEST(Attractors, YeastHasThePublishedSteadyStatesAndBasins) {
  // Li et al. (2004), Table 1: seven steady states; G1 attracts 1764 of
  // the 2048 states.
  AttractorResult a = syncAttractors(yeast());
  ASSERT_FALSE(a.error);
  std::vector<std::uint64_t> basins;
  for (const Attractor &at : a.attractors) {
    EXPECT_EQ(at.cycle.size(), 1U);
    basins.push_back(at.basin);
  }
  std::sort(basins.rbegin(), basins.rend());
  EXPECT_EQ(basins, (std::vector<std::uint64_t>{1764, 151, 109, 9, 7, 7, 1}));
  Network net = yeast();
  StateCode g1 = (StateCode{1} << net.indexOf("Sic1")) | (StateCode{1} << net.indexOf("Cdh1"));
  auto big =
      std::max_element(a.attractors.begin(), a.attractors.end(),
                       [](const Attractor &x, const Attractor &y) { return x.basin < y.basin; });
  EXPECT_EQ(big->cycle[0], g1);
}

} // namespace
