// The team of a parallel sampling loop, shared by smcrun_par and smcrun_mpi:
// T OpenMP threads, each drawing its samples one after another without
// waiting for the others. Thread t's j-th outcome belongs to iteration j;
// an iteration is handed out as one batch of T samples as soon as every
// thread's outcome of it is in, so the counts and the decisions are those
// of a loop that waits for all T samples of an iteration before any thread
// starts the next one, whatever the order in which the samples end.
//
// A thread runs at most `window` samples ahead of the last iteration handed
// out, so the outcomes waiting for a slower thread take bounded room. A
// thread whose sample fails stops; its failure is handed out when its
// iteration comes, and only if the session has not ended before (what a
// waiting loop would never have drawn is never reported). After a stop
// signal a failure ends the run at once, as everywhere. When every test has
// decided, no thread starts another sample; the samples still running are
// let end (so that every trace file left on disk is whole) and are not
// counted.
#ifndef SMC_TEAM_SAMPLER_H
#define SMC_TEAM_SAMPLER_H

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Sampler.h"

namespace smc {

// The stack of the thread that starts the team of the given size, from
// the platform's default base: base + 512 bytes per thread of the team.
// The OpenMP runtime keeps a record per thread of a team it starts on the
// starting thread's stack (GNU libgomp's gomp_team_start, about 128 bytes
// each), so a default stack of 8 MiB overflows at some 60000 threads; the
// room per thread is four times that record.
std::size_t teamStackSize(std::size_t base, int threads);

// The error line of a team larger than one process of this machine can
// ever run (threadLimit: a request beyond it would take every free process
// slot before it failed), or "" for a team that may start.
std::string teamSizeError(int threads);

// Makes the drawer of thread t; called once by each thread of the team.
using DrawerFactory = std::function<std::unique_ptr<Drawer>(int t)>;

class TeamSampler : public Sampler {
public:
  // How far a thread may run ahead of the last iteration handed out.
  static constexpr unsigned long defaultWindow = 32;

  // Starts the team of threads at once. fields are the report's lines.
  TeamSampler(int threads, DrawerFactory factory, std::vector<ReportField> fields,
              unsigned long window = defaultWindow);
  ~TeamSampler() override;
  TeamSampler(const TeamSampler &) = delete;
  TeamSampler &operator=(const TeamSampler &) = delete;

  // The next iteration's batch; a team smaller than T gives
  // "Error: cannot use maximum number of threads" as its first batch.
  Batch next() override;
  void finish() override;
  int threads() const override { return threads_; }
  std::vector<ReportField> reportFields() const override { return fields_; }

private:
  // In the order in which they came.
  struct Failure {
    unsigned long iteration;
    std::string line;
  };

  // The team's own thread: runs the team, then says that it has ended.
  static void *startTeam(void *self);
  void runTeam();
  void work(int t);

  const int threads_;
  const DrawerFactory factory_;
  const std::vector<ReportField> fields_;
  const unsigned long window_;

  std::mutex mutex_;
  // Workers wait on this for room in the window; next() on ready_.
  std::condition_variable room_;
  std::condition_variable ready_;
  // Iteration i's outcomes in slot i % window: how many are in, how many
  // of them held.
  std::vector<int> arrived_;
  std::vector<unsigned long> held_;
  unsigned long handedOut_ = 0;
  std::vector<Failure> failures_;
  bool teamShort_ = false;
  bool finished_ = false;
  // The team runs in a thread of its own, so that next() can wait for
  // whichever of its threads is slowest; this tells that it has ended.
  std::condition_variable ended_;
  bool teamEnded_ = false;
};

} // namespace smc

#endif
