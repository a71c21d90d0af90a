// The tool protocol: command lines, shell runs and status decoding.
#include "Tools.h"

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "Output.h"

extern char **environ;

namespace smc {

namespace {

bool isShellLiteral(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
         ch == '_' || ch == '.' || ch == '/' || ch == ',' || ch == ':' || ch == '=' || ch == '@' ||
         ch == '%' || ch == '+' || ch == '-';
}

// The process groups of the commands running now, one slot per thread that
// runs commands (0: none), and whether the run is stopping (an interrupt
// has come, or a failing run is ending): then no command starts any more.
// Plain lock-free atomics: the signal handler reads and writes them too.
constexpr int slotCount = 4096;
std::atomic<pid_t> runningGroups[slotCount];
std::atomic<int> nextSlot(0);
std::atomic<bool> stopping(false);
// The commands being started: counted from before a thread's check of the
// stopping flag until its group is registered (or the start has failed).
std::atomic<int> starting(0);

void killRunningGroups() {
  for (int i = 0; i < slotCount; ++i) {
    const pid_t group = runningGroups[i].load();
    if (group > 0)
      kill(-group, SIGKILL);
  }
}

void onInterrupt(int) {
  // The flag first: a command registered after this loop has read its slot
  // sees the flag and ends itself.
  stopping.store(true);
  killRunningGroups();
}

[[noreturn]] void failInterrupted() { fail("Error: interrupted"); }

} // namespace

void installInterruptHandler() {
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

int runCommand(const std::string &command) {
  thread_local const int slot = nextSlot.fetch_add(1) % slotCount;
  starting.fetch_add(1);
  if (stopping.load()) {
    starting.fetch_sub(1);
    failInterrupted();
  }
  // SIGINT stays blocked in this thread from the start of the shell until
  // its group is registered, so that the handler cannot run here in
  // between; the shell itself starts with no signal blocked and SIGINT at
  // its default action.
  sigset_t interrupt, previous;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                            POSIX_SPAWN_SETPGROUP);
  const char *argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/bin/sh", nullptr, &attributes,
                                  const_cast<char *const *>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    starting.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return -1;
  }
  // The child puts itself in its own group before it runs the shell, and
  // posix_spawn normally returns only after that. Where it returns earlier
  // (an emulation that forks, as under valgrind), a kill of the group could
  // come before the group exists; setting it here as well, as shells do
  // for their jobs, makes it exist from now on either way.
  setpgid(pid, pid);
  runningGroups[slot].store(pid);
  if (stopping.load())
    kill(-pid, SIGKILL);
  starting.fetch_sub(1);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  int status = 0;
  pid_t waited;
  do
    waited = waitpid(pid, &status, 0);
  while (waited < 0 && errno == EINTR);
  runningGroups[slot].store(0);
  // A command that the interrupt killed reports its signal, which the
  // caller turns into its "terminated abnormally" message.
  return waited == pid ? status : -1;
}

void settleCommands() {
  stopping.store(true);
  // From now on no command passes its check, so the count only falls; a
  // start in progress ends within a few milliseconds.
  while (starting.load() > 0)
    sched_yield();
  killRunningGroups();
}

std::string shellQuote(const std::string &arg) {
  bool literal = !arg.empty();
  for (char ch : arg)
    literal = literal && isShellLiteral(ch);
  if (literal)
    return arg;
  std::string quoted = "'";
  for (char ch : arg) {
    if (ch == '\'')
      quoted += "'\\''";
    else
      quoted += ch;
  }
  return quoted + "'";
}

std::string workerTraceName(const std::string &trace, const std::string &prefix) {
  const std::string::size_type slash = trace.rfind('/');
  if (slash == std::string::npos)
    return prefix + trace;
  return trace.substr(0, slash + 1) + prefix + trace.substr(slash + 1);
}

std::string simulatorCommand(const std::string &model, const std::string &trace) {
  return "python " + shellQuote(model) + " " + shellQuote(trace);
}

std::string checkerCommand(const std::string &checker, const std::string &property,
                           const std::string &trace) {
  return shellQuote(checker) + " " + shellQuote(property) + " " + shellQuote(trace);
}

SimStatus decodeSimulator(int status) {
  if ((status & 0x7f) != 0)
    return SimStatus::Abnormal;
  const int code = (status >> 8) & 0xff;
  if (code == 1 || code == 126 || code == 127)
    return SimStatus::Failed;
  return SimStatus::Finished;
}

CheckStatus decodeChecker(int status) {
  if ((status & 0x7f) != 0)
    return CheckStatus::Abnormal;
  const int code = (status >> 8) & 0xff;
  if (code == 51)
    return CheckStatus::Held;
  if (code == 52)
    return CheckStatus::NotHeld;
  return CheckStatus::Unknown;
}

void runSimulator(const std::string &command) {
  switch (decodeSimulator(runCommand(command))) {
  case SimStatus::Abnormal:
    fail("Error: system() call to BooleanNet terminated abnormally: " + command);
  case SimStatus::Failed:
    fail("Error: system() call to BooleanNet unsuccessful: " + command);
  case SimStatus::Finished:
    break;
  }
}

bool runChecker(const std::string &command) {
  const int status = runCommand(command);
  switch (decodeChecker(status)) {
  case CheckStatus::Abnormal:
    fail("Error: system() call to trace checker terminated abnormally: " + command);
  case CheckStatus::Unknown:
    fail("Error: unknown return code from trace checker - return code: " + std::to_string(status));
  case CheckStatus::Held:
    return true;
  case CheckStatus::NotHeld:
    break;
  }
  return false;
}

} // namespace smc
