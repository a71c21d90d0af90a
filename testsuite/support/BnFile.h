// The .bn reader on a file, for the tests: the programs read their files
// through smc's Model (any format, size limit), the tests through this.
#ifndef SMC_TEST_BNFILE_H
#define SMC_TEST_BNFILE_H

#include <string>

#include "BnReader.h"

namespace smc::engine {

// Reads the file at path; a file that cannot be read is a line-0 error
// "cannot read the model: <reason>".
ReadResult readBnFile(const std::string &path);

} // namespace smc::engine

#endif
