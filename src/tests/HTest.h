// HTest: the family of sequential hypothesis tests of the null hypothesis
// that the success probability is at least theta, against the alternative
// that it is below theta. It supplies the result line of every such test.
#ifndef SMC_HTEST_H
#define SMC_HTEST_H

#include "Test.h"

namespace smc {

class HTest : public Test {
public:
  explicit HTest(const std::string &line);
  void printResult() override;

  double theta;
};

} // namespace smc

#endif
