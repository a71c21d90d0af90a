// The update pass: which tests it feeds, in which order, when it hands
// their decisions to the writer, what it returns, and how it stops at a
// decision that cannot be written.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Test.h"
#include "ResultWriter.h"
#include "StatusLine.h"
#include "UpdatePass.h"

namespace {

using Log = std::vector<std::string>;

// The pass with a status line that writes nothing; whether every test has
// decided.
bool pass(const std::vector<smc::Test *> &tests, unsigned long n, unsigned long x,
          smc::ResultWriter &writer) {
  smc::StatusLine status(false, smc::StatusStyle::Counts);
  const smc::PassOutcome outcome = smc::updatePass(tests, n, x, writer, status);
  EXPECT_EQ(outcome.error, "");
  return outcome.allDecided;
}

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
  void undecided(const smc::Result &, unsigned long, unsigned long) override {
    log.push_back("undecided");
  }
  void interval(const smc::Result &) override { log.push_back("interval"); }
  void report(const smc::SessionReport &) override { log.push_back("report"); }
  void noTests() override { log.push_back("no tests"); }
  void comparison(const smc::Comparison &) override { log.push_back("comparison"); }

private:
  Log &log;
  std::string error;
};

TEST(Update, FeedsUndecidedTestsInFileOrder) {
  Log log;
  LogWriter writer(log);
  Fake a("A", 100, 1, log), b("B", 100, 2, log), c("C", 100, 1, log);
  std::vector<smc::Test *> tests = {&b, &a, &c};
  EXPECT_FALSE(pass(tests, 1, 0, writer));
  EXPECT_FALSE(pass(tests, 2, 1, writer));
  EXPECT_EQ(log, (Log{"B update 1 0", "A update 1 0", "C update 1 0", "B update 2 1",
                      "A update 2 1", "C update 2 1"}));
}

TEST(Update, PrintsAtOnceAndNeverCallsADecidedTestAgain) {
  Log log;
  LogWriter writer(log);
  Fake a("A", 2, 2, log), b("B", 1, 1, log), c("C", 3, 1, log);
  std::vector<smc::Test *> tests = {&a, &b, &c};
  EXPECT_FALSE(pass(tests, 1, 1, writer));
  EXPECT_FALSE(pass(tests, 2, 2, writer));
  EXPECT_TRUE(pass(tests, 3, 2, writer));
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
  EXPECT_FALSE(pass(tests, 5, 3, writer));
  EXPECT_EQ(log, (Log{"A update 5 3", "A decision 1", "B update 5 3", "C update 5 3",
                      "C decision 2"}));
  // Counts that jump: B decides on the next pass, which ends the run.
  log.clear();
  EXPECT_TRUE(pass(tests, 10, 6, writer));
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
  EXPECT_FALSE(pass(tests, 1, 0, writer));
  EXPECT_FALSE(pass(tests, 2, 0, writer));
  EXPECT_FALSE(pass(tests, 3, 0, writer));
  EXPECT_TRUE(pass(tests, 4, 0, writer));

  // An undecided test early in the list keeps the pass open even when the
  // tests after it are all decided.
  Log log2;
  LogWriter writer2(log2);
  Fake open("open", 100, 1, log2), done("done", 1, 2, log2);
  std::vector<smc::Test *> mixed = {&open, &done};
  EXPECT_FALSE(pass(mixed, 1, 1, writer2));
  EXPECT_FALSE(pass(mixed, 2, 2, writer2));
}

TEST(Update, TestsAlreadyDecidedAreNotCalled) {
  Log log;
  LogWriter writer(log);
  Fake a("A", 1, 1, log), b("B", 1, 2, log);
  a.update(1, 0);
  b.update(1, 0);
  log.clear();
  std::vector<smc::Test *> tests = {&a, &b};
  EXPECT_TRUE(pass(tests, 2, 1, writer));
  EXPECT_TRUE(log.empty());
}

// A decision that the writer cannot write in full (a CHB whose bound is
// not set) stops the pass there with the writer's error line as its value:
// the tests after it are not fed, and the process goes on (the program
// decides how to end).
TEST(Update, AWriterErrorStopsThePassWithItsLine) {
  Log log;
  LogWriter writer(log, "N has not been set");
  Fake a("A", 1, 1, log), b("B", 1, 1, log);
  std::vector<smc::Test *> tests = {&a, &b};
  smc::StatusLine status(false, smc::StatusStyle::Counts);
  const smc::PassOutcome outcome = smc::updatePass(tests, 1, 0, writer, status);
  EXPECT_EQ(outcome.error, "N has not been set");
  EXPECT_FALSE(outcome.allDecided);
  EXPECT_TRUE(outcome.decided.empty()) << "a decision not written in full is not handed back";
  EXPECT_EQ(log, (Log{"A update 1 0", "A decision 1"}));
}

// The results of the tests that decided in a pass come back in test order,
// with the counts they decided at; a pass without a decision has none.
TEST(Update, HandsBackThisPassDecisionsInOrder) {
  Log log;
  LogWriter writer(log);
  Fake a("A", 2, 1, log), b("B", 9, 1, log), c("C", 2, 2, log);
  std::vector<smc::Test *> tests = {&a, &b, &c};
  smc::StatusLine status(false, smc::StatusStyle::Counts);
  EXPECT_TRUE(smc::updatePass(tests, 1, 1, writer, status).decided.empty());
  const smc::PassOutcome outcome = smc::updatePass(tests, 2, 1, writer, status);
  ASSERT_EQ(outcome.decided.size(), 2u);
  EXPECT_EQ(outcome.decided[0].label, "A");
  EXPECT_EQ(outcome.decided[1].label, "C");
  EXPECT_EQ(outcome.decided[1].verdict, smc::Verdict::Accept);
  EXPECT_EQ(outcome.decided[1].samples, 2u);
  EXPECT_TRUE(smc::updatePass(tests, 9, 3, writer, status).allDecided);
}

} // namespace
