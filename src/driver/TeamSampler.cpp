// The free-running team of the parallel sampling loops.
#include "TeamSampler.h"

#include <omp.h>

#include <pthread.h>

#include <algorithm>

#include "Resources.h"
#include "Tools.h"

namespace smc {

TeamSampler::TeamSampler(int threads, DrawerFactory factory, std::vector<ReportField> fields,
                         unsigned long window)
    : threads_(threads), factory_(std::move(factory)), fields_(std::move(fields)),
      window_(std::max(window, 1UL)), arrived_(window_, 0), held_(window_, 0) {
  // Detached, so that a process that ends while the team still runs (a run
  // that fails) leaves no unjoined thread behind; finish() waits for the
  // team's end through teamEnded_ instead. The stack is teamStackSize's.
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  std::size_t base = 0;
  pthread_attr_getstacksize(&attributes, &base);
  pthread_attr_setstacksize(&attributes, teamStackSize(base, threads_));
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int error = pthread_create(&thread, &attributes, startTeam, this);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    // No thread for the team: the team is short of every thread.
    std::lock_guard<std::mutex> lock(mutex_);
    teamShort_ = true;
    teamEnded_ = true;
  }
}

std::size_t teamStackSize(std::size_t base, int threads) {
  const std::size_t perThread = 512;
  return base + perThread * static_cast<std::size_t>(std::max(threads, 0));
}

std::string teamSizeError(int threads) {
  std::string why;
  const std::uint64_t most = threadLimit(&why);
  if (threads <= 0 || static_cast<std::uint64_t>(threads) <= most)
    return "";
  return "Error: a team of " + std::to_string(threads) +
         " threads (OMP_NUM_THREADS) is more than one process of this machine can run (" +
         std::to_string(most) + ", " + why + ")";
}

void *TeamSampler::startTeam(void *self) {
  TeamSampler &team = *static_cast<TeamSampler *>(self);
  team.runTeam();
  std::lock_guard<std::mutex> lock(team.mutex_);
  team.teamEnded_ = true;
  team.ended_.notify_all();
  return nullptr;
}

TeamSampler::~TeamSampler() {
  // A sampler left without finish() (a failed run ends the process before
  // this) still takes its team down in order.
  finish();
}

void TeamSampler::runTeam() {
  // The team's own thread has its own copy of the settings that decide the
  // team's size.
  omp_set_dynamic(0);
#pragma omp parallel num_threads(threads_)
  {
    // Every thread sees the size of the team: a short team draws nothing,
    // and next() reports it.
    if (omp_get_num_threads() != threads_) {
      if (omp_get_thread_num() == 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        teamShort_ = true;
        ready_.notify_all();
      }
    } else {
      work(omp_get_thread_num());
    }
  }
}

void TeamSampler::work(int t) {
  const std::unique_ptr<Drawer> drawer = factory_(t);
  for (unsigned long j = 0;; ++j) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      room_.wait(lock, [&] { return finished_ || j < handedOut_ + window_; });
      if (finished_)
        return;
    }
    bool held = false;
    const std::string error = drawer->draw(held);
    std::unique_lock<std::mutex> lock(mutex_);
    if (finished_)
      return;
    if (!error.empty()) {
      if (stopSignalled()) {
        lock.unlock();
        failTool(error);
      }
      failures_.push_back(Failure{j, error});
      ready_.notify_all();
      return;
    }
    const unsigned long slot = j % window_;
    held_[slot] += held ? 1 : 0;
    if (++arrived_[slot] == threads_)
      ready_.notify_all();
  }
}

Batch TeamSampler::next() {
  std::unique_lock<std::mutex> lock(mutex_);
  const unsigned long slot = handedOut_ % window_;
  // A thread that failed in iteration i drew every sample before i, so no
  // failure belongs to an iteration already handed out; of several in this
  // one, the first in time ends the run.
  const std::size_t none = static_cast<std::size_t>(-1);
  std::size_t failed = none;
  ready_.wait(lock, [&] {
    for (std::size_t f = 0; f < failures_.size() && failed == none; ++f)
      if (failures_[f].iteration == handedOut_)
        failed = f;
    return teamShort_ || failed != none || arrived_[slot] == threads_;
  });
  Batch batch;
  if (teamShort_) {
    batch.failure = "Error: cannot use maximum number of threads";
    return batch;
  }
  if (failed != none) {
    batch.failure = failures_[failed].line;
    return batch;
  }
  batch.samples = static_cast<unsigned long>(threads_);
  batch.successes = held_[slot];
  arrived_[slot] = 0;
  held_[slot] = 0;
  ++handedOut_;
  room_.notify_all();
  return batch;
}

void TeamSampler::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_ = true;
  room_.notify_all();
  // The samples still running are let end, so that every thread's trace
  // file is a whole one, as after any run; their threads see finished_ and
  // leave without counting them.
  ended_.wait(lock, [this] { return teamEnded_; });
}

} // namespace smc
