// Test: recording a decision and assembling the result.
#include "Test.h"

namespace smc {

Test::Test(const TestSpec &spec)
    : spec(spec), decided(Verdict::Undecided), decidedSamples(0), decidedSuccesses(0) {}

Verdict Test::update(unsigned long n, unsigned long x) {
  if (decided != Verdict::Undecided)
    return decided;
  decided = rule(n, x);
  // An Undecided verdict leaves both counts at 0, so they show no progress: if updates at n = 10
  // and n = 20 decide only at 20, samples() goes from 0 to 20.
  if (decided != Verdict::Undecided) {
    decidedSamples = n;
    decidedSuccesses = x;
  }
  return decided;
}

Result Test::result() const {
  Result result;
  result.label = spec.label;
  result.keyword = spec.keyword;
  result.family = spec.family;
  result.parameters = spec.params;
  result.verdict = decided;
  result.samples = decidedSamples;
  result.successes = decidedSuccesses;
  // Called last, so an override finds every field above already filled in.
  describe(result);
  return result;
}

void Test::reset() {
  decided = Verdict::Undecided;
  decidedSamples = 0;
  decidedSuccesses = 0;
  forget();
}

} // namespace smc
