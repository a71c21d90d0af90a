// Test: the abstract statistical test that the sampling loops feed.
//
// A test is built by the registry (Registry.h) from a test-file line whose
// parameters have passed every check of its row, so a test never sees a bad
// parameter. It is then fed the cumulative sample and success counts through
// update until it decides. Deciding is pure: update returns the verdict and
// result() describes it; a test never prints and never ends the process.
#ifndef SMC_TEST_H
#define SMC_TEST_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Result.h"

namespace smc {

// The seed of a test's own random generator (Lai's tie-breaking coin). It is
// called once for each test that has a generator, when that test is built,
// and never for the others.
using SeedSource = std::function<unsigned long()>;

// Everything a test is built from.
struct TestSpec {
  std::string label;
  std::string keyword;
  Family family;
  Params params;
  SeedSource seed;
};

class Test {
public:
  explicit Test(const TestSpec &spec);
  virtual ~Test() = default;
  Test(const Test &) = delete;
  Test &operator=(const Test &) = delete;

  // Feeds the cumulative counts (n samples, at least 1, of which x
  // successes) to the decision rule, which records the counts of the call
  // that decides. Returns the verdict; a decided test keeps its verdict and
  // does not look at later counts.
  Verdict update(unsigned long n, unsigned long x);
  Verdict verdict() const { return decided; }
  // The counts that the deciding call received; 0 until then.
  unsigned long samples() const { return decidedSamples; }
  unsigned long successes() const { return decidedSuccesses; }
  const std::string &label() const { return spec.label; }
  const Params &params() const { return spec.params; }

  // The sample count at which the test will have decided, when its rule
  // fixes it in advance (CHB's bound); nothing for a sequential rule. The
  // status line's time left is read from it.
  virtual std::optional<std::uint64_t> plannedSamples() const { return std::nullopt; }

  // The whole result: label, keyword, parameters, verdict, counts, and
  // whatever the test adds (an estimator's estimate and interval).
  Result result() const;

  // Forgets the decision and whatever the rule has kept from earlier counts
  // (forget), so that the same test can be run again on new counts (the
  // statistical validation runs one object many times). A test's own
  // generator keeps its state.
  void reset();

protected:
  // The decision rule: the verdict on the cumulative counts (n, x), or
  // Undecided. Called only while the test is undecided.
  virtual Verdict rule(unsigned long n, unsigned long x) = 0;
  // Adds what the test reports beyond verdict and counts; called by
  // result().
  virtual void describe(Result &) const {}
  // Clears what the rule keeps between calls (the running interval of CS);
  // called by reset(). Most rules depend on the counts alone.
  virtual void forget() {}

private:
  TestSpec spec;
  Verdict decided;
  unsigned long decidedSamples;
  unsigned long decidedSuccesses;
};

} // namespace smc

#endif
