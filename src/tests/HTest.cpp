// HTest: the accept / reject result line of the hypothesis tests.
#include "HTest.h"

#include <iostream>

namespace smc {

HTest::HTest(const std::string &line) : Test(line), theta(0) {}

void HTest::printResult() {
  if (status == 0) {
    std::cerr << "Test.printResult() : test not completed: " << spec << std::endl;
    endProcess(1);
  }
  std::cout << spec << ": " << (status == 1 ? "Reject Null hypothesis" : "Accept Null hypothesis")
            << ", successes = " << successes << ", samples = " << samples << std::endl;
}

} // namespace smc
