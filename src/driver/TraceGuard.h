// The check, before any sample, that no trace name of a run names one of its
// inputs: the simulator overwrites its trace, and the driver removes the old
// trace before every run, so a trace that is also the test file, the model,
// the checker or the property would destroy it (swapped arguments, a model
// given as the trace).
#ifndef SMC_TRACE_GUARD_H
#define SMC_TRACE_GUARD_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "Frontend.h"

namespace smc {

// A path as it is once resolved: realpath of the whole path when it exists;
// else realpath of its folder (the part before the last "/", or the current
// folder) followed by "/" and its last part; else the path itself, made
// absolute from the current folder. Two paths that name one file (or the
// one place where a file would be made) resolve to the same text.
std::string resolvedPath(const std::string &path);

class TraceGuard {
public:
  // The inputs, in the order in which they are compared: the test file, the
  // model, the checker (the program file that PATH gives, where a name
  // without a "/" is looked up; none when it is not found there), the
  // property. The files are looked at once, here.
  TraceGuard(const std::string &testFile, const Args &args);

  // Empty when trace names none of the inputs; otherwise the error line
  // "Error: trace file is also the <input>: " + trace, with <input> one of
  // "test file", "model file", "checker", "property file": the first input
  // that is the same file as trace (same device and inode; a symbolic link
  // is followed) or has the same resolved path.
  std::string check(const std::string &trace) const;

private:
  struct Input {
    const char *what;
    std::string resolved;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
  };
  std::vector<Input> inputs_;
};

} // namespace smc

#endif
