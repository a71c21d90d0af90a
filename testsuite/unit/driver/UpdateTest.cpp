// The update pass: which tests it feeds, in which order, when it has them
// print, and what it returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Test.h"
#include "Update.h"

namespace {

// A test that decides (with the given status) once it is fed at least
// decideAt samples, and records every call in a log shared by all fakes.
class Fake : public smc::Test {
public:
  Fake(const std::string &name, unsigned long decideAt, int verdict, std::vector<std::string> &log)
      : Test(name), decideAt(decideAt), verdict(verdict), log(log) {}
  void init() override { log.push_back(spec + " init"); }
  void doTest(unsigned long n, unsigned long x) override {
    log.push_back(spec + " doTest " + std::to_string(n) + " " + std::to_string(x));
    if (n >= decideAt)
      decide(verdict, n, x);
  }
  void printResult() override {
    log.push_back(spec + " printResult status " + std::to_string(status));
  }

private:
  unsigned long decideAt;
  int verdict;
  std::vector<std::string> &log;
};

using Log = std::vector<std::string>;

TEST(Update, FeedsUndecidedTestsInFileOrder) {
  Log log;
  Fake a("A", 100, 1, log), b("B", 100, 2, log), c("C", 100, 1, log);
  std::vector<smc::Test *> tests = {&b, &a, &c};
  EXPECT_FALSE(smc::updatePass(tests, 1, 0));
  EXPECT_FALSE(smc::updatePass(tests, 2, 1));
  EXPECT_EQ(log, (Log{"B doTest 1 0", "A doTest 1 0", "C doTest 1 0", "B doTest 2 1",
                      "A doTest 2 1", "C doTest 2 1"}));
}

TEST(Update, PrintsAtOnceAndNeverCallsADecidedTestAgain) {
  Log log;
  Fake a("A", 2, 2, log), b("B", 1, 1, log), c("C", 3, 1, log);
  std::vector<smc::Test *> tests = {&a, &b, &c};
  EXPECT_FALSE(smc::updatePass(tests, 1, 1));
  EXPECT_FALSE(smc::updatePass(tests, 2, 2));
  EXPECT_TRUE(smc::updatePass(tests, 3, 2));
  EXPECT_EQ(log, (Log{
                     "A doTest 1 1",
                     "B doTest 1 1",
                     "B printResult status 1", // before C is fed
                     "C doTest 1 1",
                     "A doTest 2 2",
                     "A printResult status 2",
                     "C doTest 2 2", // B is left alone
                     "C doTest 3 2",
                     "C printResult status 1",
                 }));
}

TEST(Update, TwoTestsDecidingInOnePassPrintInFileOrder) {
  Log log;
  Fake a("A", 5, 1, log), b("B", 9, 1, log), c("C", 5, 2, log);
  std::vector<smc::Test *> tests = {&a, &b, &c};
  EXPECT_FALSE(smc::updatePass(tests, 5, 3));
  EXPECT_EQ(log, (Log{"A doTest 5 3", "A printResult status 1", "B doTest 5 3", "C doTest 5 3",
                      "C printResult status 2"}));
  // Counts that jump: B decides on the next pass, which ends the run.
  log.clear();
  EXPECT_TRUE(smc::updatePass(tests, 10, 6));
  EXPECT_EQ(log, (Log{"B doTest 10 6", "B printResult status 1"}));
  EXPECT_EQ(b.samples, 10u);
  EXPECT_EQ(b.successes, 6u);
}

TEST(Update, ReturnsWhetherEveryTestHasDecided) {
  Log log;
  Fake first("first", 1, 1, log), last("last", 4, 1, log);
  std::vector<smc::Test *> tests = {&first, &last};
  // The first test deciding does not make the pass all-decided while a
  // later one is still open; the pass in which the last one decides does.
  EXPECT_FALSE(smc::updatePass(tests, 1, 0));
  EXPECT_FALSE(smc::updatePass(tests, 2, 0));
  EXPECT_FALSE(smc::updatePass(tests, 3, 0));
  EXPECT_TRUE(smc::updatePass(tests, 4, 0));

  // An undecided test early in the list keeps the pass open even when the
  // tests after it are all decided.
  Log log2;
  Fake open("open", 100, 1, log2), done("done", 1, 2, log2);
  std::vector<smc::Test *> mixed = {&open, &done};
  EXPECT_FALSE(smc::updatePass(mixed, 1, 1));
  EXPECT_FALSE(smc::updatePass(mixed, 2, 2));
}

TEST(Update, TestsAlreadyDecidedAreNotCalled) {
  Log log;
  Fake a("A", 1, 1, log), b("B", 1, 2, log);
  a.status = 1;
  b.status = 2;
  std::vector<smc::Test *> tests = {&a, &b};
  EXPECT_TRUE(smc::updatePass(tests, 1, 1));
  EXPECT_TRUE(log.empty());
}

} // namespace
