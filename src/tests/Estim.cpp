// Estim: the result line of the estimators.
#include "Estim.h"

#include <cstdlib>
#include <iostream>

namespace smc {

Estim::Estim(const std::string &line) : Test(line), delta(0), c(0), estimate(0) {}

void Estim::printResult() {
  if (status == 0) {
    std::cerr << "Estim.printResult() : test not completed: " << spec << std::endl;
    std::exit(1);
  }
  std::cout << spec << ": estimate = " << estimate << ", successes = " << successes
            << ", samples = " << samples << std::endl;
}

} // namespace smc
