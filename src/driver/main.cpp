// The entry point of every sampling program: start-up through the shared
// front end, then the program's sampler in one session, then the report.
#include <gsl/gsl_errno.h>

#include <iostream>

#include "Frontend.h"
#include "OutputFile.h"
#include "Output.h"
#include "DriverProgram.h"
#include "Report.h"
#include "Sampler.h"
#include "Tools.h"
#include "ResultWriter.h"

int main(int argc, char **argv) {
  // Every exit goes through endProcess, which checks that standard output
  // took everything written to it.
  smc::watchStdout(smc::programName);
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
  const smc::StartTimes start = smc::takeStartTimes();
  const std::unique_ptr<smc::Sampler> sampler = smc::makeSampler(args);
  const smc::SessionOutcome outcome = smc::runSession(tests, *sampler, writer);
  if (!outcome.writeError.empty())
    smc::fail(outcome.writeError);
  if (!outcome.decided)
    smc::failTool(outcome.failure);
  smc::SessionReport report =
      smc::finishReport(start, sampler->threads(), outcome.samples, outcome.successes);
  report.extra = sampler->reportFields();
  writer.report(report);
  smc::endProcess(0);
}
