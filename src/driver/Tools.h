// The protocol with the two outside programs: building their command lines,
// running them through the shell and decoding their wait statuses.
#ifndef SMC_TOOLS_H
#define SMC_TOOLS_H

#include <string>

namespace smc {

// Quotes an argument for the POSIX shell unless it consists only of
// characters that the shell takes literally: A-Z a-z 0-9 _ . / , : = @ % + -.
// Others are wrapped in single quotes, each embedded ' written '\''; an
// empty argument becomes ''.
std::string shellQuote(const std::string &arg);

// The trace name of one worker: prefix put in front of the file-name part
// of trace, after its last "/" (out/trace.txt with prefix _0 gives
// out/_0trace.txt), so that a folder part keeps naming the same folder.
std::string workerTraceName(const std::string &trace, const std::string &prefix);

// "python " model " " trace, each argument quoted where needed.
std::string simulatorCommand(const std::string &model, const std::string &trace);
// checker " " property " " trace, each argument quoted where needed.
std::string checkerCommand(const std::string &checker, const std::string &property,
                           const std::string &trace);

enum class SimStatus { Finished, Abnormal, Failed };
enum class CheckStatus { Held, NotHeld, Abnormal, Unknown };

// Decodes the value that system() returned as a POSIX wait status: bits 0
// to 6 non-zero (a signal, a stopped child, or -1 when no shell could be
// started) is abnormal; otherwise the exit code in bits 8 to 15 decides.
// Exit code 1 is a failed simulation, and so are 126 and 127, with which the
// shell reports that it could not run or find the interpreter.
SimStatus decodeSimulator(int status);
// 51: the property held; 52: it did not; anything else is unrecognised.
CheckStatus decodeChecker(int status);

// Runs a command through the shell as system() does (/bin/sh -c, the
// driver's standard streams, the shell's wait status as the result, -1 when
// no shell could be started), with one difference: the shell runs in a
// process group of its own, so that an interrupt can end it together with
// everything it started. Safe to call from several threads at once.
int runCommand(const std::string &command);

// Makes SIGINT (Ctrl-C) end the run at once, leaving no tool running:
// every running command's process group is killed, so its caller reports
// it as terminated abnormally, and a command about to start ends the run
// with "Error: interrupted"; either way with status 1. Call once, at
// start-up.
void installInterruptHandler();

// Called by a failing run on its way out, whatever the failure (a tool's,
// or an interrupt, whose signal may reach a tool before the driver's own
// handler has run): stops any further command from starting, waits until
// no command is half started (another thread may be between starting its
// shell and registering its group), then kills every running group, so
// that no tool of another thread outlives the driver.
void settleCommands();

// Runs the simulator command; on failure writes its message and exits 1.
void runSimulator(const std::string &command);
// Runs the checker command and returns whether the property held; on
// failure writes its message and exits 1.
bool runChecker(const std::string &command);

} // namespace smc

#endif
