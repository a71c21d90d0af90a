// The check that no trace name names one of the run's inputs.
#include "TraceGuard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "Tools.h"

namespace smc {

namespace {

// realpath, or empty when the path does not resolve.
std::string realPath(const std::string &path) {
  char *resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr)
    return std::string();
  std::string text = resolved;
  std::free(resolved);
  return text;
}

std::string currentFolder() {
  char folder[PATH_MAX];
  return getcwd(folder, sizeof folder) != nullptr ? folder : ".";
}

} // namespace

std::string resolvedPath(const std::string &path) {
  std::string whole = realPath(path);
  if (!whole.empty())
    return whole;
  const std::string::size_type slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string resolvedFolder = realPath(folder);
  if (!resolvedFolder.empty())
    return (resolvedFolder == "/" ? "" : resolvedFolder) + "/" + name;
  return !path.empty() && path[0] == '/' ? path : currentFolder() + "/" + path;
}

TraceGuard::TraceGuard(const std::string &testFile, const Args &args) {
  // A checker named without a "/" that PATH does not hold names no file
  // here (its run fails as not found); one with a "/" is that path.
  std::string checker = locateProgram(args.checker);
  if (checker.empty() && args.checker.find('/') != std::string::npos)
    checker = args.checker;
  const std::pair<const char *, std::string> named[] = {
      {"test file", testFile},
      {"model file", args.model},
      {"checker", checker},
      {"property file", args.property},
  };
  for (const auto &[what, path] : named) {
    if (path.empty())
      continue;
    Input input;
    input.what = what;
    input.resolved = resolvedPath(path);
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
      input.exists = true;
      input.device = info.st_dev;
      input.inode = info.st_ino;
    }
    inputs_.push_back(input);
  }
}

std::string TraceGuard::check(const std::string &trace) const {
  struct stat info;
  const bool exists = stat(trace.c_str(), &info) == 0;
  const std::string resolved = resolvedPath(trace);
  for (const Input &input : inputs_) {
    const bool sameFile =
        exists && input.exists && input.device == info.st_dev && input.inode == info.st_ino;
    if (sameFile || input.resolved == resolved)
      return std::string("Error: trace file is also the ") + input.what + ": " + trace;
  }
  return std::string();
}

} // namespace smc
