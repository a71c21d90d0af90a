// How the driver ends a process: every error is one flushed line on
// standard error followed by exit status 1 (fail), and every exit goes
// through endProcess, so that a program running on several processes can
// end them all.
#ifndef SMC_OUTPUT_H
#define SMC_OUTPUT_H

#include <string>

#include "StatusLine.h"

namespace smc {

// The driver programs' status line (on when standard error is a terminal),
// which fail erases before its line.
StatusLine &statusLine();

// Writes the line and a newline to standard error, flushes every stream and
// ends the process with status 1 at once (after endProcessHook, which may
// end the job first), without the exit-time teardown that threads still
// running could trip over.
[[noreturn]] void fail(const std::string &line);

// Ends the process with the given status; a status other than 1 becomes 1
// when standard output lost what was written to it (finishStdout in
// OutputFile.h, with its one line). A program running on several
// processes sets endProcessHook, which must not return, to end them all;
// without a hook this is std::exit.
[[noreturn]] void endProcess(int status);
extern void (*endProcessHook)(int status);

} // namespace smc

#endif
