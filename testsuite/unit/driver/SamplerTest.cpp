// The session and the free-running team: batches are the iterations of a
// loop that waits for every thread, whatever the schedule of the samples;
// failures come at their iteration or not at all; no thread runs more than
// the window ahead; the session feeds cumulative counts and stops at the
// first failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sampler.h"
#include "TeamSampler.h"
#include "Test.h"

namespace {

// Whether thread t's j-th sample holds: a fixed, irregular pattern.
bool holds(int t, unsigned long j) {
  // A pure function of t and j, so the tests can work out the expected counts without recording
  // what the threads drew. The added 1 and 7 keep thread 0 and sample 0 from turning a product
  // into zero.
  unsigned long h = (static_cast<unsigned long>(t) + 1) * 2654435761UL ^ (j + 7) * 40503UL;
  h ^= h >> 13;
  return (h * 2246822519UL >> 7) % 3 != 0;
}

// The successes of iteration j of a team of T threads.
unsigned long iterationSuccesses(int threads, unsigned long j) {
  // The expected count of a batch: sample j of each thread, however far apart in time the samples
  // were drawn.
  unsigned long x = 0;
  for (int t = 0; t < threads; ++t)
    x += holds(t, j) ? 1 : 0;
  return x;
}

// A sample's duration in microseconds, by schedule.
using Schedule = std::function<int(int t, unsigned long j)>;

// What the drawers of one team do. They all refer to the same Script, so it must outlive the team,
// and delay is called from several threads at once.
struct Script {
  Schedule delay;
  // The sample that fails (thread, index), if any, and its line.
  int failThread = -1;
  // Counted from 0 within the failing thread. It has no effect while failThread is -1, which
  // matches no thread.
  unsigned long failSample = 0;
  std::string failLine;
  // One counter for each thread, indexed by its number, or null where a test does not count. The
  // entries are atomic because they are raised without a lock.
  std::vector<std::atomic<unsigned long>> *drawn = nullptr;
};

class ScriptedDrawer : public smc::Drawer {
public:
  ScriptedDrawer(int t, const Script &script) : t(t), script(script) {}
  // A non-empty return value is a failure and leaves held untouched; an empty one means that held
  // carries the sample's result.
  std::string draw(bool &held) override {
    const unsigned long j = next++;
    // Counted before the sleep, so the counter covers samples that were started, not only those
    // that were finished.
    if (script.drawn != nullptr)
      ++(*script.drawn)[t];
    std::this_thread::sleep_for(std::chrono::microseconds(script.delay(t, j)));
    if (t == script.failThread && j == script.failSample)
      return script.failLine;
    held = holds(t, j);
    return std::string();
  }

private:
  int t;
  const Script &script;
  unsigned long next = 0;
};

// The lambda keeps a reference to the script, not a copy, so a temporary must not be passed here.
smc::DrawerFactory scripted(const Script &script) {
  return [&script](int t) { return std::make_unique<ScriptedDrawer>(t, script); };
}

// A team larger than any kernel lets one process run (pid_max is at most
// 2^22) is refused with one line before a thread starts; one thread is not.
TEST(TeamSampler, TeamsNoMachineCanRunAreRefused) {
  EXPECT_EQ(smc::teamSizeError(1), "");
  const std::string line = smc::teamSizeError(2147483647);
  EXPECT_EQ(line.rfind("Error: a team of 2147483647 threads (OMP_NUM_THREADS) is more than one "
                       "process of this machine can run (",
                       0),
            0u)
      << line;
}

TEST(TeamSampler, BatchesAreTheIterationsWhateverTheSchedule) {
  // The delays are in microseconds. The last schedule gives 30 * 5 = 150 up to 30 * 35 = 1050,
  // varying with both thread and sample.
  struct Case {
    const char *why;
    Schedule delay;
  } cases[] = {
      {"lockstep-shaped: every sample takes as long", [](int, unsigned long) { return 200; }},
      {"one thread far slower than the others",
       [](int t, unsigned long) { return t == 0 ? 1500 : 0; }},
      {"the slowest thread changes from sample to sample",
       [](int t, unsigned long j) { return (static_cast<unsigned long>(t) + j) % 3 == 0 ? 900 : 50; }},
      {"uneven times, spread 5 to 35 units",
       [](int t, unsigned long j) { return 30 * (5 + static_cast<int>((t * 7 + j * 13) % 31)); }},
  };
  const unsigned long iterations = 60;
  // A team of one has nobody to wait for; 3 and 5 make the batches depend on threads of different
  // speed.
  for (int threads : {1, 3, 5}) {
    for (const Case &c : cases) {
      std::vector<std::atomic<unsigned long>> drawn(threads);
      Script script{c.delay, -1, 0, "", &drawn};
      smc::TeamSampler team(threads, scripted(script), {}, 8);
      for (unsigned long j = 0; j < iterations; ++j) {
        const smc::Batch batch = team.next();
        ASSERT_EQ(batch.failure, "") << c.why;
        EXPECT_EQ(batch.samples, static_cast<unsigned long>(threads)) << c.why;
        EXPECT_EQ(batch.successes, iterationSuccesses(threads, j))
            << c.why << ", T = " << threads << ", iteration " << j;
      }
      team.finish();
      // After 60 batches a thread may have drawn those 60 samples and at most the window of 8
      // beyond them, 68 in all. A fast thread without that bound would run on while the slow one
      // sleeps.
      for (int t = 0; t < threads; ++t)
        EXPECT_LE(drawn[t].load(), iterations + 8) << c.why << ": thread " << t
                                                  << " ran past its window";
    }
  }
}

TEST(TeamSampler, AFailureComesAtItsIterationOrNotAtAll) {
  struct Case {
    const char *why;
    int failThread;
    unsigned long failSample;
    Schedule delay;
    unsigned long taken; // batches the session takes before it decides
    unsigned long failsAt; // the batch that carries the failure (taken: none)
  } cases[] = {
      {"a fast thread fails far ahead: the iterations before it still count", 2, 7,
       [](int t, unsigned long) { return t == 2 ? 0 : 800; }, 20, 7},
      {"a slow thread fails", 0, 3, [](int t, unsigned long) { return t == 0 ? 800 : 0; }, 20, 3},
      {"the first sample fails", 1, 0, [](int, unsigned long) { return 100; }, 20, 0},
      {"the session decides before the failing iteration: never reported", 1, 12,
       [](int t, unsigned long) { return t == 1 ? 0 : 600; }, 10, 10},
  };
  for (const Case &c : cases) {
    Script script{c.delay, c.failThread, c.failSample, "Error: scripted failure", nullptr};
    // The window of 32 is wider than any failing index in the table, so a fast thread can reach
    // its failure while earlier iterations are still incomplete.
    smc::TeamSampler team(3, scripted(script), {}, 32);
    unsigned long j = 0;
    // j ends at the index of the batch that carried the failure, or at taken if none did. In the
    // last case sample 12 fails but only batches 0 to 9 are taken, so j ends at 10.
    for (; j < c.taken; ++j) {
      const smc::Batch batch = team.next();
      if (!batch.failure.empty()) {
        EXPECT_EQ(batch.failure, "Error: scripted failure") << c.why;
        break;
      }
      EXPECT_EQ(batch.successes, iterationSuccesses(3, j)) << c.why << ", iteration " << j;
    }
    EXPECT_EQ(j, c.failsAt) << c.why;
    team.finish();
  }
}

// Checks that failures are ordered by iteration and not by the clock.
TEST(TeamSampler, OfTwoFailuresTheEarlierIterationEndsTheRun) {
  // Thread 0 fails at its sample 9 at once; thread 1 fails at its sample 4
  // later in time, after its slow samples. The run must stop at iteration 4.
  struct TwoFailures : smc::Drawer {
    explicit TwoFailures(int t) : t(t) {}
    std::string draw(bool &held) override {
      const unsigned long j = next++;
      // Thread 1 needs at least 5 * 3 ms = 15 ms to reach the end of its sample 4, while thread 0
      // gets to its sample 9 without sleeping.
      std::this_thread::sleep_for(std::chrono::microseconds(t == 1 ? 3000 : 0));
      held = holds(t, j);
      if (t == 0 && j == 9)
        return "Error: thread 0 at 9";
      if (t == 1 && j == 4)
        return "Error: thread 1 at 4";
      return std::string();
    }
    int t;
    unsigned long next = 0;
  };
  smc::TeamSampler team(2, [](int t) { return std::make_unique<TwoFailures>(t); }, {}, 32);
  // Batches 0 to 3 must come out whole although thread 0's later failure may already be known; the
  // fifth call then reports iteration 4.
  for (unsigned long j = 0; j < 4; ++j)
    EXPECT_EQ(team.next().failure, "") << "iteration " << j;
  EXPECT_EQ(team.next().failure, "Error: thread 1 at 4");
  team.finish();
}

TEST(TeamSampler, NoThreadRunsMoreThanTheWindowAhead) {
  // Thread 0's first sample waits until released; the others draw until the
  // window stops them.
  const unsigned long window = 4;
  // Declared before the team and so destroyed after it, because the drawers hold references to all
  // of these. The mutex guards both released and the counts.
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  std::vector<unsigned long> drawn(3, 0);
  struct Held : smc::Drawer {
    Held(int t, std::mutex &mutex, std::condition_variable &changed, bool &released,
         std::vector<unsigned long> &drawn)
        : t(t), mutex(mutex), changed(changed), released(released), drawn(drawn) {}
    std::string draw(bool &held) override {
      std::unique_lock<std::mutex> lock(mutex);
      // Counted before the wait, so the test thread can see a draw that has not returned. The
      // notification wakes its wait_for to look at the counts again.
      ++drawn[t];
      changed.notify_all();
      if (t == 0)
        changed.wait(lock, [&] { return released; });
      held = true;
      return std::string();
    }
    int t;
    std::mutex &mutex;
    std::condition_variable &changed;
    bool &released;
    std::vector<unsigned long> &drawn;
  };
  smc::TeamSampler team(
      3, [&](int t) { return std::make_unique<Held>(t, mutex, changed, released, drawn); }, {},
      window);
  {
    std::unique_lock<std::mutex> lock(mutex);
    // No batch is complete while thread 0 is held in sample 0, so the others may draw samples 0 to
    // 3, four each, and must then stop. The 30 seconds only bound the wait when they never get
    // that far.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return drawn[1] == window && drawn[2] == window; }))
        << "the fast threads did not draw their window";
  }
  // Give a thread that would pass the window the chance to.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(drawn[1], window);
    EXPECT_EQ(drawn[2], window);
    // Set under the mutex, so thread 0 cannot check the flag, miss the change and then sleep
    // through the notification. The flag stays true, so its later draws do not wait.
    released = true;
    changed.notify_all();
  }
  // Ten batches are more than the window of 4, so the stopped threads must start drawing again as
  // batches are taken.
  for (int j = 0; j < 10; ++j) {
    const smc::Batch batch = team.next();
    EXPECT_EQ(batch.samples, 3UL);
    EXPECT_EQ(batch.successes, 3UL);
  }
  team.finish();
}

// A test that decides once it has seen decideAt samples.
class DecidesAt : public smc::Test {
public:
  DecidesAt(unsigned long decideAt, std::vector<std::string> &fed)
      : Test(smc::TestSpec{"FAKE " + std::to_string(decideAt), "FAKE", smc::Family::Hypothesis,
                           smc::Params(), nullptr}),
        decideAt(decideAt), fed(fed) {}

protected:
  // Each call is logged with the test's label and the counts it was given. Tests that share one
  // log also show the order in which the session asked them.
  smc::Verdict rule(unsigned long n, unsigned long x) override {
    fed.push_back(label() + " " + std::to_string(n) + " " + std::to_string(x));
    return n >= decideAt ? smc::Verdict::Accept : smc::Verdict::Undecided;
  }

private:
  unsigned long decideAt;
  std::vector<std::string> &fed;
};

// Discards all output, so the session tests judge only the outcome, the sampler's counters and the
// logged calls.
class Quiet : public smc::ResultWriter {
public:
  std::string decision(const smc::Result &) override { return std::string(); }
  void undecided(const smc::Result &, unsigned long, unsigned long) override {}
  void interval(const smc::Result &) override {}
  void report(const smc::SessionReport &) override {}
  void noTests() override {}
  void comparison(const smc::Comparison &) override {}
};

// Hands out the given batches in order and counts the finishes.
class Listed : public smc::Sampler {
public:
  explicit Listed(std::vector<smc::Batch> batches) : batches(std::move(batches)) {}
  // at() throws once the list is used up, so a session that draws too many batches fails the test
  // instead of reading past the end.
  smc::Batch next() override { return batches.at(at++); }
  void finish() override { ++finishes; }
  int threads() const override { return 1; }
  std::vector<smc::ReportField> reportFields() const override { return {}; }
  std::vector<smc::Batch> batches;
  std::size_t at = 0;
  int finishes = 0;
};

// The running totals are 3/2, 6/2 and 9/5 samples and successes. The first test decides at 3 and
// is not asked again; the second passes 7 only at 9, so the fourth batch stays undrawn.
TEST(Session, FeedsCumulativeCountsAndStopsWhenAllHaveDecided) {
  std::vector<std::string> fed;
  DecidesAt first(3, fed), second(7, fed);
  std::vector<smc::Test *> tests{&first, &second};
  Listed sampler({{3, 2, ""}, {3, 0, ""}, {3, 3, ""}, {3, 1, ""}});
  Quiet writer;
  const smc::SessionOutcome outcome = smc::runSession(tests, sampler, writer);
  EXPECT_TRUE(outcome.decided);
  EXPECT_EQ(outcome.samples, 9UL);
  EXPECT_EQ(outcome.successes, 5UL);
  EXPECT_EQ(sampler.at, 3U) << "no batch is drawn after the last decision";
  EXPECT_EQ(sampler.finishes, 1);
  EXPECT_EQ(fed, (std::vector<std::string>{"FAKE 3 3 2", "FAKE 7 3 2", "FAKE 7 6 2", "FAKE 7 9 5"}));
}

// The limit of 100 is out of reach, so only the failure can end this session. The totals stay at 2
// samples and 1 success from the first batch, the third batch is not fed, and the session does not
// call finish itself.
TEST(Session, StopsAtAFailedBatchWithoutCountingIt) {
  std::vector<std::string> fed;
  DecidesAt test(100, fed);
  std::vector<smc::Test *> tests{&test};
  Listed sampler({{2, 1, ""}, {0, 0, "Error: the tool failed"}, {2, 2, ""}});
  Quiet writer;
  const smc::SessionOutcome outcome = smc::runSession(tests, sampler, writer);
  EXPECT_FALSE(outcome.decided);
  EXPECT_EQ(outcome.failure, "Error: the tool failed");
  EXPECT_EQ(outcome.samples, 2UL);
  EXPECT_EQ(sampler.finishes, 0);
  EXPECT_EQ(fed, (std::vector<std::string>{"FAKE 100 2 1"}));
}

} // namespace
