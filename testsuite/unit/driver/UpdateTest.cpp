// The update pass: which tests it feeds, in which order, when it hands
// their decisions to the writer, what it returns, and how a decision that
// cannot be written ends the run.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Test.h"
#include "Update.h"
#include "Writer.h"

namespace {

using Log = std::vector<std::string>;

smc::TestSpec specOf(const std::string &name) {
  return smc::TestSpec{name, "FAKE", smc::Family::Hypothesis, smc::Params(), nullptr};
}

// A test that decides (with the given verdict: 1 reject, 2 accept) once it
// is fed at least decideAt samples, and records every call in a log shared
// by all fakes and the writer.
class Fake : public smc::Test {
public:
  Fake(const std::string &name, unsigned long decideAt, int verdict, Log &log)
      : Test(specOf(name)), decideAt(decideAt), verdict(verdict), log(log) {}

protected:
  smc::Verdict rule(unsigned long n, unsigned long x) override {
    log.push_back(label() + " update " + std::to_string(n) + " " + std::to_string(x));
    if (n < decideAt)
      return smc::Verdict::Undecided;
    return verdict == 2 ? smc::Verdict::Accept : smc::Verdict::Reject;
  }

private:
  unsigned long decideAt;
  int verdict;
  Log &log;
};

// Logs each decision as "<label> decision <1 or 2>"; returns the
// error it is given.
class LogWriter : public smc::ResultWriter {
public:
  explicit LogWriter(Log &log, std::string error = "") : log(log), error(std::move(error)) {}
  std::string decision(const smc::Result &result) override {
    log.push_back(result.label + " decision " +
                  (result.verdict == smc::Verdict::Accept ? "2" : "1"));
    return error;
  }
  void report(const smc::SessionReport &) override { log.push_back("report"); }

private:
  Log &log;
  std::string error;
};

TEST(Update, FeedsUndecidedTestsInFileOrder) {
  Log log;
  LogWriter writer(log);
  Fake a("A", 100, 1, log), b("B", 100, 2, log), c("C", 100, 1, log);
  std::vector<smc::Test *> tests = {&b, &a, &c};
  EXPECT_FALSE(smc::updatePass(tests, 1, 0, writer));
  EXPECT_FALSE(smc::updatePass(tests, 2, 1, writer));
  EXPECT_EQ(log, (Log{"B update 1 0", "A update 1 0", "C update 1 0", "B update 2 1",
                      "A update 2 1", "C update 2 1"}));
}

TEST(Update, PrintsAtOnceAndNeverCallsADecidedTestAgain) {
  Log log;
  LogWriter writer(log);
  Fake a("A", 2, 2, log), b("B", 1, 1, log), c("C", 3, 1, log);
  std::vector<smc::Test *> tests = {&a, &b, &c};
  EXPECT_FALSE(smc::updatePass(tests, 1, 1, writer));
  EXPECT_FALSE(smc::updatePass(tests, 2, 2, writer));
  EXPECT_TRUE(smc::updatePass(tests, 3, 2, writer));
  EXPECT_EQ(log, (Log{
                     "A update 1 1",
                     "B update 1 1",
                     "B decision 1", // before C is fed
                     "C update 1 1",
                     "A update 2 2",
                     "A decision 2",
                     "C update 2 2", // B is left alone
                     "C update 3 2",
                     "C decision 1",
                 }));
}

TEST(Update, TwoTestsDecidingInOnePassPrintInFileOrder) {
  Log log;
  LogWriter writer(log);
  Fake a("A", 5, 1, log), b("B", 9, 1, log), c("C", 5, 2, log);
  std::vector<smc::Test *> tests = {&a, &b, &c};
  EXPECT_FALSE(smc::updatePass(tests, 5, 3, writer));
  EXPECT_EQ(log, (Log{"A update 5 3", "A decision 1", "B update 5 3", "C update 5 3",
                      "C decision 2"}));
  // Counts that jump: B decides on the next pass, which ends the run.
  log.clear();
  EXPECT_TRUE(smc::updatePass(tests, 10, 6, writer));
  EXPECT_EQ(log, (Log{"B update 10 6", "B decision 1"}));
  EXPECT_EQ(b.samples(), 10u);
  EXPECT_EQ(b.successes(), 6u);
}

TEST(Update, ReturnsWhetherEveryTestHasDecided) {
  Log log;
  LogWriter writer(log);
  Fake first("first", 1, 1, log), last("last", 4, 1, log);
  std::vector<smc::Test *> tests = {&first, &last};
  // The first test deciding does not make the pass all-decided while a
  // later one is still open; the pass in which the last one decides does.
  EXPECT_FALSE(smc::updatePass(tests, 1, 0, writer));
  EXPECT_FALSE(smc::updatePass(tests, 2, 0, writer));
  EXPECT_FALSE(smc::updatePass(tests, 3, 0, writer));
  EXPECT_TRUE(smc::updatePass(tests, 4, 0, writer));

  // An undecided test early in the list keeps the pass open even when the
  // tests after it are all decided.
  Log log2;
  LogWriter writer2(log2);
  Fake open("open", 100, 1, log2), done("done", 1, 2, log2);
  std::vector<smc::Test *> mixed = {&open, &done};
  EXPECT_FALSE(smc::updatePass(mixed, 1, 1, writer2));
  EXPECT_FALSE(smc::updatePass(mixed, 2, 2, writer2));
}

TEST(Update, TestsAlreadyDecidedAreNotCalled) {
  Log log;
  LogWriter writer(log);
  Fake a("A", 1, 1, log), b("B", 1, 2, log);
  a.update(1, 0);
  b.update(1, 0);
  log.clear();
  std::vector<smc::Test *> tests = {&a, &b};
  EXPECT_TRUE(smc::updatePass(tests, 2, 1, writer));
  EXPECT_TRUE(log.empty());
}

// A decision that the writer cannot write in full (a CHB whose bound is
// not set) ends the run at once with the writer's error line on standard
// error and status 1.
TEST(UpdateDeathTest, AWriterErrorEndsTheRun) {
  Log log;
  LogWriter writer(log, "N has not been set");
  Fake a("A", 1, 1, log), b("B", 1, 1, log);
  std::vector<smc::Test *> tests = {&a, &b};
  EXPECT_EXIT(smc::updatePass(tests, 1, 0, writer), testing::ExitedWithCode(1),
              testing::Eq(std::string("N has not been set\n")));
}

} // namespace
