// The report fields that say what was run: the model file and its format,
// the horizon, the scheme, the noise and the conditions that applied
// (check writes them in its report, compare for each of its models).
#ifndef SMC_RUNFIELDS_H
#define SMC_RUNFIELDS_H

#include <string>
#include <vector>

#include "Model.h"
#include "ResultWriter.h"

namespace smc::cli {

// What was run, for the report: the model file and its format, the
// horizon, the scheme and the noise (smc compare writes them for each model).
std::vector<ReportField> runFields(const std::string &path, const ModelRun &m);

} // namespace smc::cli

#endif
