// The entry point of every sampling program: start-up through the shared
// front end, then the program's own sampling loop.
#include <gsl/gsl_errno.h>

#include <iostream>

#include "Frontend.h"
#include "Loop.h"
#include "Output.h"
#include "Tools.h"
#include "Writer.h"

int main(int argc, char **argv) {
  // GSL's default handler aborts the process on a domain or range error; an
  // extreme argument must give a NaN (which decides nothing) instead.
  gsl_set_error_handler_off();
  // Before the program's own start, so that every process of a program
  // that runs on several has it.
  smc::installStopHandlers();
  smc::programStart(argc, argv);
  smc::Args args;
  std::vector<smc::Test *> tests;
  int status = 0;
  if (!smc::startUp(argc, argv, smc::programName, smc::usageExtra, args, tests, status))
    smc::endProcess(status);
  smc::TextWriter writer(std::cout);
  smc::sampleLoop(args, tests, writer);
}
