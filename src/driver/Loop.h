// What each sampling program supplies to the shared entry point: its name
// for the usage text, any lines it adds after the usage text, and its
// sampling loop. Everything else is shared.
#ifndef SMC_LOOP_H
#define SMC_LOOP_H

#include <vector>

#include "Frontend.h"
#include "Output.h"
#include "Test.h"
#include "Writer.h"

namespace smc {

extern const char *const programName;

// Runs before anything else. A program whose work is spread over several
// processes starts them here; a process that only samples for another one
// never returns from it.
void programStart(int &argc, char **&argv);

// Lines written to standard output after the usage text.
void usageExtra();

// Draws samples and feeds the tests until every test has decided, hands
// each decision and then the program's report to the writer and exits with
// status 0; or exits with status 1 on the first tool failure. Never returns.
[[noreturn]] void sampleLoop(const Args &args, std::vector<Test *> &tests, ResultWriter &writer);

} // namespace smc

#endif
