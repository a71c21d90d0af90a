// Sampled attractors: every one reached is an exact attractor, the counts
// do not depend on the threads, and the exact basin fractions lie in the
// intervals; a bound too small to close any reachable set leaves every
// run unsettled.
#include <gtest/gtest.h>

#include "BinomialInterval.h"
#include "RandomNetworks.h"
#include "SampledAttractors.h"
#include "SyncAttractors.h"
#include "TerminalSccs.h"

namespace smc::engine::analysis {
namespace {

SampleResult sample(const StateSpace &space, Scheme scheme, std::uint64_t n, unsigned threads,
                    std::uint64_t maxStates = 100000) {
  SampleOptions o;
  o.scheme = scheme;
  o.samples = n;
  o.seed = 42;
  o.threads = threads;
  o.maxStates = maxStates;
  return sampleAttractors(space, o);
}

TEST(SampledAttractors, ReachOnlyExactAttractorsWhateverTheThreads) {
  for (Scheme scheme : {Scheme::Sync, Scheme::Single, Scheme::Async}) {
    for (std::uint32_t seed : {41u, 42u, 43u}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(scheme)) + " seed " + std::to_string(seed));
      Network net = test::randomNetwork(7, 2, seed);
      StateSpace space(net, StateSpace::modelStarts(net));
      std::set<std::vector<Code>> exact;
      if (scheme == Scheme::Sync) {
        for (const SyncAttractor &a : syncAttractors(space, 1).attractors)
          exact.insert(a.cycle);
      } else {
        for (const auto &a : exactTerminalSccs(space, scheme).sccs.attractors)
          exact.insert(a);
      }
      SampleResult one = sample(space, scheme, 200, 1);
      SampleResult four = sample(space, scheme, 200, 4);
      ASSERT_FALSE(one.error);
      EXPECT_EQ(one.unsettled, 0u);
      std::uint64_t total = 0;
      ASSERT_EQ(one.attractors.size(), four.attractors.size());
      for (std::size_t a = 0; a < one.attractors.size(); ++a) {
        EXPECT_TRUE(exact.count(one.attractors[a].states)) << "not an attractor";
        EXPECT_EQ(one.attractors[a].states, four.attractors[a].states);
        EXPECT_EQ(one.attractors[a].reached, four.attractors[a].reached);
        total += one.attractors[a].reached;
      }
      EXPECT_EQ(total, 200u);
    }
  }
}

// A ring of negations: under single updates one attractor of hundreds of
// states, which a small --max-states never closes.
Network negationRing(int n) {
  Network net;
  for (int i = 0; i < n; ++i) {
    Node node;
    node.name = "x" + std::to_string(i);
    Expr e;
    e.op = Expr::Op::Not;
    e.args.push_back(Expr::variable((i + n - 1) % n));
    node.rule = e;
    net.nodes.push_back(node);
  }
  return net;
}

// smc_mpi deals run i to process i mod P: the merged shares must be the
// search of all the runs, attractors, counts and unsettled runs alike,
// also when some shares are empty (more processes than runs).
TEST(SampledAttractors, SharesDealtRoundRobinMergeIntoTheWholeSearch) {
  std::uint64_t found = 0, unsettled = 0;
  const Network nets[] = {test::randomNetwork(8, 2, 44), negationRing(9)};
  for (const Network &net : nets) {
    for (Scheme scheme : {Scheme::Sync, Scheme::Single, Scheme::Async}) {
      StateSpace space(net, StateSpace::modelStarts(net));
      SampleOptions o;
      o.scheme = scheme;
      o.samples = 101;
      o.seed = 9;
      o.maxStates = net.nodes.size() == 9 ? 5 : 100000;
      o.maxSteps = 300;
      const SampleResult whole = sampleAttractors(space, o);
      ASSERT_FALSE(whole.error);
      found += whole.attractors.size();
      unsettled += whole.unsettled;
      for (std::uint64_t stride : {2u, 3u, 150u}) {
        SCOPED_TRACE(std::to_string(net.nodes.size()) + " nodes, scheme " +
                     std::to_string(static_cast<int>(scheme)) + ", stride " +
                     std::to_string(stride));
        std::vector<SampleResult> parts;
        for (std::uint64_t offset = 0; offset < stride; ++offset) {
          SampleOptions share = o;
          share.offset = offset;
          share.stride = stride;
          share.threads = 2;
          parts.push_back(sampleAttractors(space, share));
        }
        const SampleResult merged = mergeSamples(parts);
        EXPECT_FALSE(merged.error);
        EXPECT_EQ(merged.unsettled, whole.unsettled);
        ASSERT_EQ(merged.attractors.size(), whole.attractors.size());
        for (std::size_t a = 0; a < whole.attractors.size(); ++a) {
          EXPECT_EQ(merged.attractors[a].states, whole.attractors[a].states);
          EXPECT_EQ(merged.attractors[a].reached, whole.attractors[a].reached);
        }
      }
    }
  }
  EXPECT_GT(found, 0u);
  EXPECT_GT(unsettled, 0u);
}

TEST(SampledAttractors, BasinFractionsLieInTheIntervals) {
  // The sync map from uniform start states reaches each attractor with
  // probability basin / starts; with 0.999 intervals on a fixed seed, a
  // miss means the runs do not follow the map from uniform starts.
  Network net = test::randomNetwork(12, 2, 44);
  StateSpace space(net, StateSpace::modelStarts(net));
  SyncResult exact = syncAttractors(space, 1);
  const std::uint64_t n = 4000;
  SampleResult s = sample(space, Scheme::Sync, n, 2);
  ASSERT_GE(exact.attractors.size(), 2u);
  for (const SyncAttractor &a : exact.attractors) {
    std::uint64_t k = 0;
    for (const SampledAttractor &b : s.attractors)
      if (b.states == a.cycle)
        k = b.reached;
    Interval i = clopperPearson(k, n, 0.999);
    const double p = static_cast<double>(a.basin) / static_cast<double>(exact.starts);
    EXPECT_LE(i.low, p);
    EXPECT_GE(i.high, p);
  }
}

TEST(SampledAttractors, UnsettledWhenNoReachableSetFitsTheBound) {
  // A ring of negations under single updates: one attractor of hundreds
  // of states, never closed within 5.
  Network net;
  const int n = 9;
  for (int i = 0; i < n; ++i) {
    Node node;
    node.name = "x" + std::to_string(i);
    Expr e;
    e.op = Expr::Op::Not;
    e.args.push_back(Expr::variable((i + n - 1) % n));
    node.rule = e;
    net.nodes.push_back(node);
  }
  StateSpace space(net, StateSpace::modelStarts(net));
  SampleOptions o;
  o.scheme = Scheme::Single;
  o.samples = 5;
  o.maxStates = 5;
  o.maxSteps = 1000;
  SampleResult r = sampleAttractors(space, o);
  EXPECT_EQ(r.unsettled, 5u);
  EXPECT_TRUE(r.attractors.empty());
}

} // namespace
} // namespace smc::engine::analysis
