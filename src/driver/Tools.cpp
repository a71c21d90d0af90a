// The tool protocol: command lines, the start of each tool as a process of
// its own (posix_spawn, no shell), status decoding, the trace around each
// simulator run, and the stop of every running tool.
#include "Tools.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>

#include "Output.h"

extern char **environ;

namespace smc {

namespace {

bool isShellLiteral(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
         ch == '_' || ch == '.' || ch == '/' || ch == ',' || ch == ':' || ch == '=' || ch == '@' ||
         ch == '%' || ch == '+' || ch == '-';
}

// The table of running process groups: one slot per thread that runs
// commands, holding the group of its command now running (0: none). The
// slots form a list that only grows, by a new slot pushed in front, and
// never shrinks, so that a stop can walk it at any moment; a thread that
// ends hands its slot on to the next thread that needs one. Plain lock-free
// atomics: a signal handler may read them too.
struct Slot {
  std::atomic<pid_t> group{0};
  std::atomic<bool> taken{true};
  Slot *next = nullptr;
};
std::atomic<Slot *> slots(nullptr);

Slot *takeSlot() {
  for (Slot *slot = slots.load(); slot != nullptr; slot = slot->next) {
    bool taken = false;
    if (slot->taken.compare_exchange_strong(taken, true))
      return slot;
  }
  Slot *slot = new Slot;
  slot->next = slots.load();
  while (!slots.compare_exchange_weak(slot->next, slot)) {
  }
  return slot;
}

// A thread's hold on its slot, from its first command to its end.
struct SlotHold {
  Slot *slot = takeSlot();
  ~SlotHold() {
    slot->group.store(0);
    slot->taken.store(false);
  }
};

// Whether the run is stopping (a stop signal has come, or a failing run is
// ending): then no command starts any more; and the first stop signal.
std::atomic<bool> stopping(false);
std::atomic<int> stopSignal(0);
bool quietStops = false;
// The commands being started: counted from before a thread's check of the
// stopping flag until its group is registered (or the start has failed).
std::atomic<int> starting(0);


// The signals that stop a run.
const int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Sends the signal to every running command's group but one (0: none).
void signalRunningGroups(int signal, pid_t except = 0) {
  for (Slot *slot = slots.load(); slot != nullptr; slot = slot->next) {
    const pid_t group = slot->group.load();
    if (group > 0 && group != except)
      kill(-group, signal);
  }
}

void killRunningGroups() { signalRunningGroups(SIGKILL); }

void onStop(int signal) {
  int none = 0;
  stopSignal.compare_exchange_strong(none, signal);
  // The flag first: a command registered after this loop has read its slot
  // sees the flag and ends itself.
  stopping.store(true);
  killRunningGroups();
}

// --- The controlling terminal. Only the terminal's foreground process
// group may read it (and, under `stty tostop`, write to it or change its
// modes); a tool in a group of its own is in the background, and the
// kernel stops it with SIGTTIN or SIGTTOU when it tries. When the driver is
// itself the terminal's foreground, it lends the foreground to one tool's
// group at a time (tcsetpgrp, as a job-control shell does) and takes it
// back when that tool ends: at the start of every tool where the program
// runs one at a time (handTerminalAtStart), else when a tool touches the
// terminal (its SIGTTIN or SIGTTOU stop), as soon as no other tool holds
// it; the tool is then continued. While a tool holds the terminal, Ctrl-C
// and Ctrl-Z reach its group alone: the driver takes a tool killed there by
// SIGINT as a stop of the run, and a tool stopped there by SIGTSTP as a
// stop of its job (stopTerminalJob).
struct Terminal {
  // The controlling terminal, opened at start (-1: none).
  int fd = -1;
  pid_t driverGroup = 0;
  // The group that holds the foreground: 0 the driver, suspending while
  // the driver stops its own job.
  std::atomic<pid_t> holder{0};
  std::mutex mutex;
  std::condition_variable freed;
  bool atStart = false;
  // Whether the driver may stop its own job (not in a program whose
  // processes a launcher runs, where a stopped process would hang the job).
  bool jobStops = true;
};
const pid_t suspending = -1;
Terminal terminal;

// Whether the driver's group is the terminal's foreground.
bool inForeground() { return tcgetpgrp(terminal.fd) == terminal.driverGroup; }

// Gives the foreground to the group (SIGTTOU is blocked in every thread
// where there is a terminal, so the call is allowed from the background).
void lendTerminal(pid_t group) {
  tcsetpgrp(terminal.fd, group);
  terminal.holder.store(group);
}

// Gives the foreground back to the driver's group if the group that it was
// lent to has it still (the number of a group that has ended stays the
// terminal's until it is given on); never takes it from another, such as
// the shell after the job was stopped and sent to the background.
void takeBack(pid_t group) {
  if (tcgetpgrp(terminal.fd) == group)
    tcsetpgrp(terminal.fd, terminal.driverGroup);
}

// On the run's way out: the foreground back from whichever tool has it.
void reclaimTerminal() {
  if (terminal.fd < 0)
    return;
  const pid_t holder = terminal.holder.exchange(0);
  if (holder > 0)
    takeBack(holder);
}

// Stops the driver's own job with the signal, as the kernel would have
// stopped it had the tool been in the driver's group (so that the shell
// reports it stopped, and fg or bg goes on with it). Returns whether the
// job was stopped and continued since; false when it could not be stopped:
// the kernel discards such a stop in an orphaned group (one whose parent
// is in no other group of the session, as under script(1) or after the
// shell has gone), where no shell could continue it either. The continue
// is seen as a pending SIGCONT, which every thread keeps blocked.
bool stopTerminalJob(int signal) {
  if (!terminal.jobStops)
    return false;
  sigset_t cont;
  sigemptyset(&cont);
  sigaddset(&cont, SIGCONT);
  const struct timespec none = {0, 0};
  while (sigtimedwait(&cont, nullptr, &none) == SIGCONT) {
  }
  kill(0, signal);
  // A stop takes effect within microseconds, in whichever thread the
  // kernel picks; 200 ms without one means none came.
  for (int tries = 0; tries < 2; ++tries) {
    const struct timespec wait = {0, 200000000};
    const int got = sigtimedwait(&cont, nullptr, &wait);
    if (got == SIGCONT)
      return true;
    if (got < 0 && errno != EINTR)
      return false;
  }
  return false;
}

// A tool of group that the kernel has stopped with the signal. Returns
// true when the tool has been continued (or is left to whoever stopped it)
// and is waited for again; false when it must end as a stopped tool: it
// touched the terminal while the driver cannot lend it.
bool resumeStopped(pid_t group, int signal) {
  if (signal == SIGTTIN || signal == SIGTTOU) {
    for (;;) {
      std::unique_lock<std::mutex> lock(terminal.mutex);
      terminal.freed.wait_for(lock, std::chrono::milliseconds(20), [&] {
        const pid_t holder = terminal.holder.load();
        return holder == 0 || holder == group || stopping.load();
      });
      // A stop kills the group; its end is waited for.
      if (stopping.load())
        return true;
      const pid_t holder = terminal.holder.load();
      if (holder != 0 && holder != group)
        continue;
      if (holder == group || inForeground()) {
        lendTerminal(group);
        lock.unlock();
        kill(-group, SIGCONT);
        return true;
      }
      lock.unlock();
      // The driver is in the background: its job stops, as it would have
      // with the tool in its group, and tries again once continued.
      if (!stopTerminalJob(signal))
        return false;
    }
  }
  if (signal != SIGTSTP || terminal.holder.load() != group)
    return true;
  // Ctrl-Z while the tool held the terminal: the whole run stops, the
  // driver's job and every running tool, and goes on together.
  {
    std::lock_guard<std::mutex> lock(terminal.mutex);
    terminal.holder.store(suspending);
    takeBack(group);
  }
  signalRunningGroups(SIGSTOP, group);
  stopTerminalJob(SIGTSTP);
  {
    std::lock_guard<std::mutex> lock(terminal.mutex);
    if (inForeground() && !stopping.load()) {
      lendTerminal(group);
    } else {
      terminal.holder.store(0);
      terminal.freed.notify_all();
    }
  }
  signalRunningGroups(SIGCONT);
  return true;
}

// After the end of a tool of group: the foreground goes back to the driver
// if the tool held it; a tool killed there by SIGINT (Ctrl-C, which reached
// it alone) stops the run as the driver's own SIGINT would.
void releaseTerminal(pid_t group, bool interrupted) {
  bool held = false;
  {
    std::lock_guard<std::mutex> lock(terminal.mutex);
    pid_t expected = group;
    if (terminal.holder.compare_exchange_strong(expected, 0)) {
      held = true;
      takeBack(group);
      terminal.freed.notify_all();
    }
  }
  if (held && interrupted)
    onStop(SIGINT);
}

// At the start of a tool, where the program lends the terminal at once.
void offerTerminal(pid_t group) {
  if (!terminal.atStart || stopping.load())
    return;
  std::lock_guard<std::mutex> lock(terminal.mutex);
  if (terminal.holder.load() == 0 && inForeground())
    lendTerminal(group);
}

// Opens the controlling terminal, if the driver has one. SIGTTOU is then
// blocked in every thread: the driver lends and takes back the foreground
// from the background, and its own lines (results, the status line) are
// written while a tool holds the terminal. SIGCONT is blocked so that
// stopTerminalJob sees its job continued.
void openTerminal(sigset_t &blocked) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return;
  if (tcgetpgrp(fd) < 0) {
    close(fd);
    return;
  }
  terminal.fd = fd;
  terminal.driverGroup = getpgrp();
  sigaddset(&blocked, SIGTTOU);
  sigaddset(&blocked, SIGCONT);
}

// The stop signals that this run handles: all three, but SIGHUP only when
// it was not ignored at start (nohup ignores it so that the run outlives
// the terminal).
sigset_t handledStops() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : stopSignals) {
    struct sigaction current = {};
    sigaction(signal, nullptr, &current);
    if (signal == SIGHUP && current.sa_handler == SIG_IGN)
      continue;
    sigaddset(&set, signal);
  }
  return set;
}

// The thread that takes the stop signals: every other thread keeps them
// blocked, so the kernel leaves them pending for this one's sigwait, and
// the stop takes effect at once, whatever the others are doing (a signal
// handler may be held back by a runtime such as ThreadSanitizer's until
// the interrupted thread's waitpid returns, and a tool may never end).
void *takeStops(void *set) {
  for (;;) {
    int signal = 0;
    if (sigwait(static_cast<sigset_t *>(set), &signal) == 0)
      onStop(signal);
  }
  return nullptr;
}

} // namespace

void installStopHandlers() {
  static sigset_t stops = handledStops();
  // Also a handler doing the same, for a thread that does not block them
  // (one that a library started before this call).
  struct sigaction action = {};
  action.sa_handler = onStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : stopSignals)
    if (sigismember(&stops, signal))
      sigaction(signal, &action, nullptr);
  // Blocked before any other thread exists, so that every thread started
  // later (OpenMP's, MPI's) inherits the mask; commands start with none.
  sigset_t blocked = stops;
  openTerminal(blocked);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  pthread_create(&thread, &attributes, takeStops, &stops);
  pthread_attr_destroy(&attributes);
}

void stopQuietly() {
  quietStops = true;
  terminal.jobStops = false;
}

void handTerminalAtStart() { terminal.atStart = true; }

bool stopSignalled() { return stopSignal.load() != 0; }

void failTool(const std::string &line) {
  // In a program whose processes are stopped together, the process that
  // caused the stop, or the launcher, has already said why. A tool killed
  // by a signal there is most often the first sign of such a stop (the
  // launcher may reach the tools before this process), so its line waits
  // a moment for the stop signal that would make it needless.
  if (quietStops && line.find("terminated abnormally") != std::string::npos)
    for (int waited = 0; waited < 50 && stopSignal.load() == 0; ++waited)
      usleep(10000);
  if (quietStops && stopSignal.load() != 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0)
      dup2(null, STDERR_FILENO);
  }
  fail(line);
}

namespace {

// Where a program is, found as execvp finds it: a name with a "/" is the
// path itself; any other is looked for in each folder of PATH in turn (the
// C library's default path when PATH is unset, the current folder for an
// empty entry), the first regular file that this process may execute
// winning. Returns 0 and sets found, or the error that exec would have
// given: ENOENT (or ENOTDIR) when nothing of the name exists, EACCES when
// only something that cannot be executed does. Looked up here, in this
// process, and the path handed to posix_spawn, rather than left to
// posix_spawnp: where the platform emulates the start by a fork (valgrind)
// the child's exec error never reaches the parent, and "not found" and
// "cannot be run" would both be an exit code of 127; and a script without
// a "#!" line needs the path as found for /bin/sh.
int findProgram(const std::string &program, std::string &found) {
  const auto usable = [](const std::string &path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
      return errno;
    if (!S_ISREG(info.st_mode) || faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) != 0)
      return EACCES;
    return 0;
  };
  if (program.empty())
    return ENOENT;
  if (program.find('/') != std::string::npos) {
    found = program;
    return usable(program);
  }
  std::string path = "/bin:/usr/bin";
  if (const char *variable = std::getenv("PATH")) {
    path = variable;
  } else if (const std::size_t size = confstr(_CS_PATH, nullptr, 0); size > 1) {
    path.assign(size, '\0');
    confstr(_CS_PATH, &path[0], size);
    path.resize(size - 1);
  }
  bool denied = false;
  std::string::size_type begin = 0;
  for (;;) {
    const std::string::size_type colon = path.find(':', begin);
    const std::string folder = path.substr(begin, colon - begin);
    const std::string candidate = folder.empty() ? program : folder + "/" + program;
    const int error = usable(candidate);
    if (error == 0) {
      found = candidate;
      return 0;
    }
    denied = denied || error == EACCES;
    if (colon == std::string::npos)
      return denied ? EACCES : ENOENT;
    begin = colon + 1;
  }
}

// What the shell would have made of a program that cannot be started: the
// wait status of exit code 127 for one not found, 126 for one found but not
// executable (or failing to execute for another reason), with its line on
// standard error in one write, so that the lines of several threads never
// mix; -1 when the system could start no process at all.
int startFailure(const std::string &program, int error) {
  if (error == EAGAIN || error == ENOMEM)
    return -1;
  const bool missing = error == ENOENT || error == ENOTDIR;
  const std::string line = std::string(program_invocation_short_name) + ": " + program + ": " +
                           (missing ? "not found" : std::strerror(error)) + "\n";
  ssize_t written;
  do
    written = write(STDERR_FILENO, line.data(), line.size());
  while (written < 0 && errno == EINTR);
  return (missing ? 127 : 126) << 8;
}

// The argument vector as exec wants it: pointers into the strings, ended
// by a null pointer.
std::vector<char *> execArguments(const std::vector<std::string> &argv) {
  std::vector<char *> pointers;
  for (const std::string &arg : argv)
    pointers.push_back(const_cast<char *>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the program at path with argv, as execvp would: a file that the
// kernel does not know how to run (ENOEXEC: a script without a "#!" line)
// is run by /bin/sh as a shell script. Returns 0 or the error, the child's
// exec error included (the C library reports it).
int spawnProgram(pid_t &pid, const std::string &path, const std::vector<std::string> &argv,
                 const posix_spawnattr_t &attributes) {
  const int error = posix_spawn(&pid, path.c_str(), nullptr, &attributes,
                                execArguments(argv).data(), environ);
  if (error != ENOEXEC)
    return error;
  std::vector<std::string> script = {"sh", path};
  script.insert(script.end(), argv.begin() + 1, argv.end());
  return posix_spawn(&pid, "/bin/sh", nullptr, &attributes, execArguments(script).data(),
                     environ);
}

} // namespace

int runCommand(const Command &command) {
  thread_local const SlotHold hold;
  Slot &slot = *hold.slot;
  starting.fetch_add(1);
  if (stopping.load()) {
    starting.fetch_sub(1);
    failTool("Error: interrupted");
  }
  const std::string &program = command.argv.empty() ? std::string() : command.argv.front();
  std::string path;
  int error = findProgram(program, path);
  if (error != 0) {
    starting.fetch_sub(1);
    return startFailure(program, error);
  }
  // The stop signals are blocked in this thread (installStopHandlers), so
  // no handler can run here between the start of the tool and the
  // registration of its group; the tool itself starts with no signal
  // blocked and SIGINT and SIGQUIT at their default actions.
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
  pid_t pid = 0;
  error = spawnProgram(pid, path, command.argv, attributes);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    starting.fetch_sub(1);
    return startFailure(program, error);
  }
  // The child puts itself in its own group before it runs the tool, and
  // posix_spawn normally returns only after that. Where it returns earlier
  // (an emulation that forks, as under valgrind), a kill of the group could
  // come before the group exists; setting it here as well, as shells do
  // for their jobs, makes it exist from now on either way.
  setpgid(pid, pid);
  slot.group.store(pid);
  if (stopping.load())
    kill(-pid, SIGKILL);
  starting.fetch_sub(1);
  const bool watchStops = terminal.fd >= 0;
  if (watchStops)
    offerTerminal(pid);
  int status = 0;
  pid_t waited;
  for (;;) {
    waited = waitpid(pid, &status, watchStops ? WUNTRACED : 0);
    if (waited < 0 && errno == EINTR)
      continue;
    if (waited != pid || !WIFSTOPPED(status))
      break;
    if (resumeStopped(pid, WSTOPSIG(status)))
      continue;
    // A tool that cannot have the terminal ends as the stopped tool it is.
    kill(-pid, SIGKILL);
    int ended = 0;
    while (waitpid(pid, &ended, 0) < 0 && errno == EINTR) {
    }
    break;
  }
  slot.group.store(0);
  if (watchStops)
    releaseTerminal(pid, waited == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  // A command that a stop killed reports its signal, which the caller
  // turns into its "terminated abnormally" message.
  return waited == pid ? status : -1;
}

void settleCommands() {
  stopping.store(true);
  // From now on no command passes its check, so the count only falls; a
  // start in progress ends within a few milliseconds.
  while (starting.load() > 0)
    sched_yield();
  killRunningGroups();
  // The terminal's foreground must not stay with a group that is gone.
  reclaimTerminal();
}

namespace {

// clearTrace, with a trace that cannot be removed reported in error.
bool clearOldTrace(const std::string &trace, std::string &error) {
  struct stat info;
  // Nothing there, or nothing that the driver can see: the simulator must
  // make it.
  if (lstat(trace.c_str(), &info) != 0)
    return true;
  if (!S_ISREG(info.st_mode))
    return false;
  if (unlink(trace.c_str()) != 0 && errno != ENOENT)
    error = "Error: cannot remove old trace: " + trace;
  return true;
}

} // namespace

bool clearTrace(const std::string &trace) {
  std::string error;
  const bool mustWrite = clearOldTrace(trace, error);
  if (!error.empty())
    failTool(error);
  return mustWrite;
}

std::string toolPath(const std::string &path) {
  return !path.empty() && path[0] == '-' ? "./" + path : path;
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

Command withArgument(const Command &command, const std::string &arg) {
  Command longer = command;
  longer.argv.push_back(arg);
  longer.text += " " + shellQuote(arg);
  return longer;
}

std::string locateProgram(const std::string &program) {
  std::string found;
  return findProgram(program, found) == 0 ? found : std::string();
}

std::string pythonProgram() {
  const char *chosen = std::getenv("SMC_PYTHON");
  if (chosen != nullptr && *chosen != '\0')
    return chosen;
  std::string found;
  if (findProgram("python", found) != 0 && findProgram("python3", found) == 0)
    return "python3";
  return "python";
}

Command simulatorCommand(const std::string &model, const std::string &trace) {
  Command command{{pythonProgram()}, shellQuote(pythonProgram())};
  return withArgument(withArgument(command, toolPath(model)), toolPath(trace));
}

Command checkerCommand(const std::string &checker, const std::string &property,
                       const std::string &trace) {
  Command command{{checker}, shellQuote(checker)};
  return withArgument(withArgument(command, toolPath(property)), toolPath(trace));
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

namespace {

// What a trace that is a symbolic link leads to, as stat sees it: nothing
// (a dangling link), a regular file with its identity and times, or
// something else (a FIFO, a device), which a write need not change.
struct LinkTarget {
  enum class Kind { None, Regular, Other } kind = Kind::Other;
  struct stat info = {};
};

// The target of trace when trace is a symbolic link; nullopt otherwise.
std::optional<LinkTarget> linkTarget(const std::string &trace) {
  struct stat link;
  if (lstat(trace.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
    return std::nullopt;
  LinkTarget target;
  if (stat(trace.c_str(), &target.info) != 0)
    target.kind = LinkTarget::Kind::None;
  else if (S_ISREG(target.info.st_mode))
    target.kind = LinkTarget::Kind::Regular;
  return target;
}

bool sameTime(const struct timespec &a, const struct timespec &b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether a link target is as it was: the same file (device and inode),
// size, modification and change times. Every write through the link
// changes the change time at least.
bool unchanged(const LinkTarget &before, const LinkTarget &after) {
  if (before.kind != after.kind)
    return false;
  if (before.kind != LinkTarget::Kind::Regular)
    return before.kind == LinkTarget::Kind::None;
  const struct stat &a = before.info;
  const struct stat &b = after.info;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         sameTime(a.st_mtim, b.st_mtim) && sameTime(a.st_ctim, b.st_ctim);
}

// A file system stamps a change with the kernel's coarse clock (a tick of
// a few milliseconds) unless it keeps finer times: a target changed in the
// current tick, as by the sample just before, could be rewritten within
// the same tick and keep its times. This waits until the coarse clock has
// passed the target's change time (one tick at most; never longer than
// 50 ms, for a time set in the future), so that a write stamps it anew.
void awaitLaterStamp(const LinkTarget &target) {
  if (target.kind != LinkTarget::Kind::Regular)
    return;
  for (int waited = 0; waited < 50; ++waited) {
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
      return;
    const struct timespec &changed = target.info.st_ctim;
    if (now.tv_sec > changed.tv_sec ||
        (now.tv_sec == changed.tv_sec && now.tv_nsec > changed.tv_nsec))
      return;
    const struct timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

} // namespace

std::string simulate(const Command &command, const std::string &trace) {
  std::string error;
  const bool mustWrite = clearOldTrace(trace, error);
  if (!error.empty())
    return error;
  // A trace that is a symbolic link stays and is written through: a target
  // that the run leaves as it was holds no trace of this sample.
  const std::optional<LinkTarget> before = linkTarget(trace);
  if (before)
    awaitLaterStamp(*before);
  switch (decodeSimulator(runCommand(command))) {
  case SimStatus::Abnormal:
    return "Error: system() call to BooleanNet terminated abnormally: " + command.text;
  case SimStatus::Failed:
    return "Error: system() call to BooleanNet unsuccessful: " + command.text;
  case SimStatus::Finished:
    break;
  }
  struct stat info;
  if (mustWrite && lstat(trace.c_str(), &info) != 0)
    return "Error: simulator wrote no trace: " + command.text;
  if (before) {
    const std::optional<LinkTarget> after = linkTarget(trace);
    if (after && unchanged(*before, *after))
      return "Error: simulator wrote no trace: " + command.text;
  }
  return std::string();
}

std::string check(const Command &command, bool &held) {
  held = false;
  const int status = runCommand(command);
  switch (decodeChecker(status)) {
  case CheckStatus::Abnormal:
    return "Error: system() call to trace checker terminated abnormally: " + command.text;
  case CheckStatus::Unknown:
    return "Error: unknown return code from trace checker - return code: " +
           std::to_string(status);
  case CheckStatus::Held:
    held = true;
    break;
  case CheckStatus::NotHeld:
    break;
  }
  return std::string();
}

void runSimulator(const Command &command, const std::string &trace) {
  const std::string error = simulate(command, trace);
  if (!error.empty())
    failTool(error);
}

bool runChecker(const Command &command) {
  bool held = false;
  const std::string error = check(command, held);
  if (!error.empty())
    failTool(error);
  return held;
}

} // namespace smc
