// The protocol with the two outside programs: building their command lines,
// starting each as a process of its own (no shell in between), decoding
// their wait statuses, the trace file around each simulator run, and ending
// every running tool when the run stops.
#ifndef SMC_TOOLS_H
#define SMC_TOOLS_H

#include <string>
#include <vector>

namespace smc {

// One run of a tool: its argument vector, the program first, and the
// command line that messages show, each argument shell-quoted where needed
// and joined by blanks (what a shell would split back into argv).
struct Command {
  std::vector<std::string> argv;
  std::string text;
};

// The command with one more argument at its end (the seed of a sample).
Command withArgument(const Command &command, const std::string &arg);

// Quotes an argument for the POSIX shell, for the command lines that
// messages show (which a user can paste into a shell), unless it consists
// only of characters that the shell takes literally:
// A-Z a-z 0-9 _ . / , : = @ % + -.
// Others are wrapped in single quotes, each embedded ' written '\''; an
// empty argument becomes ''.
std::string shellQuote(const std::string &arg);

// A file name as it is handed to a tool: one that begins with "-" gets "./"
// in front, so that python or the checker reads it as a file, never as an
// option (-c.py would make python run code).
std::string toolPath(const std::string &path);

// The trace name of one worker: prefix put in front of the file-name part
// of trace, after its last "/" (out/trace.txt with prefix _0 gives
// out/_0trace.txt), so that a folder part keeps naming the same folder.
std::string workerTraceName(const std::string &trace, const std::string &prefix);

// The interpreter that runs the model: SMC_PYTHON when it is set and not
// empty; else "python", or "python3" when no python can be run from PATH
// but a python3 can (a system that installs Python 3 alone, as Debian
// does); with neither, "python", whose start then fails as not found.
std::string pythonProgram();

// interpreter " " model " " trace (the interpreter from pythonProgram), the
// model and the trace toolPaths.
Command simulatorCommand(const std::string &model, const std::string &trace);
// checker " " property " " trace, the property and the trace toolPaths.
Command checkerCommand(const std::string &checker, const std::string &property,
                       const std::string &trace);

enum class SimStatus { Finished, Abnormal, Failed };
enum class CheckStatus { Held, NotHeld, Abnormal, Unknown };

// Decodes the value that runCommand returned as a POSIX wait status: bits 0
// to 6 non-zero (a signal, a stopped child, or -1 when no process could be
// started) is abnormal; otherwise the exit code in bits 8 to 15 decides.
// Exit code 1 is a failed simulation, and so are 126 and 127, with which
// runCommand (as a shell would) reports that it could not run or find the
// interpreter.
SimStatus decodeSimulator(int status);
// 51: the property held; 52: it did not; anything else is unrecognised.
CheckStatus decodeChecker(int status);

// Runs one command: its program (argv[0]) is started directly with
// posix_spawn, no shell in between, so that the program's own end is the
// wait status returned: a tool killed by a signal is seen as killed. A
// program named without a "/" is looked for on PATH, as execvp does. Where
// a shell would have refused to start the program, its conventions hold,
// with one line on standard error written at once (never mixed with
// another thread's):
//   not found (ENOENT, ENOTDIR): exit code 127,
//     "<driver>: <program>: not found"
//   found but not executable (EACCES, or any other exec error): 126,
//     "<driver>: <program>: " + strerror, e.g. "Permission denied"
// with <driver> the running program's name (smcrun, smcrun_par, ...) and
// <program> argv[0] as given. A file that the kernel cannot execute for
// want of a "#!" line (ENOEXEC) is run by /bin/sh as a shell script, as
// execvp and the shell do. The tool starts with the driver's standard
// streams, no signal blocked, in a process group of its own, so that a stop
// can end it together with everything it started; -1 when no process
// could be started at all (EAGAIN, ENOMEM).
//
// The controlling terminal: where the driver is the terminal's foreground
// (an interactive run), the tool's group is lent the foreground when the
// tool starts (handTerminalAtStart) or else when it touches the terminal
// (the kernel stops it with SIGTTIN or SIGTTOU; it is continued as soon as
// no other tool holds the terminal, one tool at a time), and the driver
// takes it back when the tool ends, or the run does. A tool killed by
// SIGINT while it held the terminal (Ctrl-C reaches it alone) stops the run
// like the driver's own SIGINT; a tool stopped there by SIGTSTP (Ctrl-Z)
// stops the driver's job and every running tool, which go on together
// when the job is continued (in an orphaned group, under script(1) say,
// the kernel discards the stop and the tool simply goes on). Where the
// driver is in the background, a tool that touches the terminal stops the
// driver's job, as it would have in the driver's group, until fg; where
// that job cannot be stopped (an orphaned group, an MPI rank), the tool
// ends as a stopped tool (wait status of a stop: terminated abnormally),
// so that no run waits for ever. Safe to call from several
// threads at once; each thread that runs commands takes one slot of the
// table of running groups, which grows with the threads and is handed on
// when a thread ends.
int runCommand(const Command &command);

// Where a program named on a command line is, found as execvp (and so
// runCommand) finds it: a name with a "/" is the path itself, any other is
// looked for on PATH. Empty when no executable file of the name is found.
std::string locateProgram(const std::string &program);

// Makes SIGINT (Ctrl-C), SIGTERM (kill, a batch system's time limit) and
// SIGHUP (a closed terminal) end the run at once, leaving no tool running:
// every running command's process group is killed, so its caller reports
// it as terminated abnormally, and a command about to start ends the run
// with "Error: interrupted"; either way with status 1. SIGHUP is left
// alone when it is ignored at start (nohup). The signals are blocked in
// every thread and taken by a thread of its own (sigwait), so a stop acts
// at once whatever the other threads wait for. Call once, first thing in
// main, before any other thread starts, so that every thread inherits the
// blocked signals.
void installStopHandlers();

// For a program whose processes are ended together by a launcher (the MPI
// job, which sends SIGTERM to every rank when one fails or when mpirun is
// interrupted): after a stop signal, a tool's failure ends the process
// with status 1 without an error line, since the process that caused the
// stop, or the launcher, has already said why. Such a process never stops
// its own job for a tool either (a stopped rank would hang the whole job):
// a tool that touches a terminal that the process cannot lend it ends as
// stopped.
void stopQuietly();

// For a program that runs one tool at a time (smcrun): where the driver is
// the foreground of its controlling terminal, each tool gets the
// foreground at its start, so that it reads and writes the terminal (and
// takes Ctrl-C and Ctrl-Z) as it would under system(). Without this call,
// a tool gets it when it first touches the terminal (see runCommand).
void handTerminalAtStart();

// Called by a failing run on its way out, whatever the failure (a tool's,
// or a stop signal, which may reach a tool before the driver's own handler
// has run): stops any further command from starting, waits until no
// command is half started (another thread may be between starting its
// tool and registering its group), then kills every running group, so
// that no tool of another thread outlives the driver.
void settleCommands();

// Before a simulator run: removes the trace that an earlier sample or run
// left, when it is a regular file (lstat; a symbolic link, FIFO or device
// is part of the user's set-up and stays). Returns whether the simulator
// must leave a trace behind: true when the name held a regular file or
// nothing. A regular file that cannot be removed ends the run with
// "Error: cannot remove old trace: " + trace.
bool clearTrace(const std::string &trace);

// Whether a stop signal has come.
bool stopSignalled();

// A tool's failure ends the run: its line on standard error and status 1
// (fail), or status 1 alone in a program that stops quietly (stopQuietly)
// once a stop signal has come.
[[noreturn]] void failTool(const std::string &line);

// Runs the simulator command, which writes trace. Returns the run's error
// line, or an empty text when the run counts (see runSimulator).
std::string simulate(const Command &command, const std::string &trace);
// Runs the checker command and sets held to whether the property held.
// Returns the run's error line, or an empty text when the checker answered.
std::string check(const Command &command, bool &held);

// Runs the simulator command, which writes trace; on failure writes its
// message and exits 1. A run that the protocol accepts but that leaves no
// trace where clearTrace removed one or found none ends the run with
// "Error: simulator wrote no trace: " + command, so that no trace of an
// earlier sample is ever judged; so does a run that leaves a trace that is
// a symbolic link as it was: a target that is a regular file with the same
// device, inode, size, modification and change times as before the run,
// or a link that led nowhere and still does (a target that is a FIFO or a
// device is the user's set-up and is not looked at).
void runSimulator(const Command &command, const std::string &trace);
// Runs the checker command and returns whether the property held; on
// failure writes its message and exits 1.
bool runChecker(const Command &command);

} // namespace smc

#endif
