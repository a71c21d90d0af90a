// Estim: the result line of the estimators, with the sample bound that only
// a CHB adds.
#include "Estim.h"

#include <iostream>

#include "CHB.h"

namespace smc {

Estim::Estim(const std::string &line) : Test(line), delta(0), c(0), estimate(0) {}

void Estim::printResult() {
  if (status == 0) {
    std::cerr << "Estim.printResult() : test not completed: " << spec << std::endl;
    endProcess(1);
  }
  std::cout << spec << ": estimate = " << estimate << ", successes = " << successes
            << ", samples = " << samples;
  if (const CHB *chb = dynamic_cast<const CHB *>(this)) {
    if (chb->N == 0) {
      // The line stays unfinished: what is written so far goes out first,
      // then the error line.
      std::cout << std::flush;
      std::cerr << "N has not been set" << std::endl;
      endProcess(1);
    }
    std::cout << ", C-H bound = " << chb->N;
  }
  std::cout << std::endl;
}

} // namespace smc
