// The driver's process ends: the error line and the one exit.
#include "Output.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "OutputFile.h"
#include "Tools.h"

namespace smc {

StatusLine &statusLine() {
  static StatusLine line(StatusLine::terminal(), StatusStyle::Counts);
  return line;
}

void fail(const std::string &line) {
  // In the parallel program several threads may fail in the same moment;
  // exit must run only once, so the first one writes its line and ends the
  // process while any later one waits for that end.
  static std::atomic<bool> ending(false);
  if (ending.exchange(true))
    for (;;)
      pause();
  settleCommands();
  statusLine().erase();
  // One write for the line and its newline: under mpirun the launcher's
  // own notices share standard error, and must never split the line.
  const std::string whole = line + '\n';
  std::cerr.write(whole.data(), static_cast<std::streamsize>(whole.size()));
  std::cerr.flush();
  if (endProcessHook != nullptr)
    endProcessHook(1);
  // Threads of a team may still be running (blocked, or about to see their
  // killed tools). The end-of-process teardown of exit would take the
  // OpenMP runtime down under them, so the process ends at once instead,
  // with everything written already flushed.
  std::cout.flush();
  std::fflush(nullptr);
  std::_Exit(1);
}

void (*endProcessHook)(int status) = nullptr;

void endProcess(int status) {
  // A result that could not be written is an error (finishStdout writes
  // its line); an error already reported keeps its status.
  status = finishStdout(status);
  if (endProcessHook != nullptr)
    endProcessHook(status);
  std::exit(status);
}

} // namespace smc
