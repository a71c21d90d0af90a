// Runs Debian's interpreter from a unit test and captures its standard
// output, for the cross-checks against CPython and boolsim. The tests skip
// themselves where /usr/bin/python3 is missing.
#ifndef SMC_TEST_PYTHON_H
#define SMC_TEST_PYTHON_H

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace smc::test {

inline bool havePython() { return ::access(SMC_PYTHON3, X_OK) == 0; }

inline std::string shellQuote(const std::string &s) {
  std::string out = "'";
  for (char c : s)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs python3 with the arguments; true when it exits 0.
inline bool runPython(const std::vector<std::string> &args, std::string &out) {
  std::string cmd = shellQuote(SMC_PYTHON3) + " -B";
  for (const std::string &a : args)
    cmd += " " + shellQuote(a);
  out.clear();
  std::FILE *p = ::popen(cmd.c_str(), "r");
  if (!p)
    return false;
  char buf[65536];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, got);
  return ::pclose(p) == 0;
}

} // namespace smc::test

#endif
