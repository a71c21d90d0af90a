// Estim: the family of sequential estimators of the success probability,
// each with a half-width delta and a coverage probability c. It supplies the
// result line of every estimator.
#ifndef SMC_ESTIM_H
#define SMC_ESTIM_H

#include "Test.h"

namespace smc {

class Estim : public Test {
public:
  explicit Estim(const std::string &line);
  void printResult() override;

  double delta;
  double c;
  double estimate;
};

} // namespace smc

#endif
