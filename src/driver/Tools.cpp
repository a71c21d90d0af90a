// The tool protocol: command lines, shell runs and status decoding.
#include "Tools.h"

#include <cstdlib>

#include "Output.h"

namespace smc {

namespace {

bool isShellLiteral(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
         ch == '_' || ch == '.' || ch == '/' || ch == ',' || ch == ':' || ch == '=' || ch == '@' ||
         ch == '%' || ch == '+' || ch == '-';
}

} // namespace

std::string shellQuote(const std::string &arg) {
  bool literal = !arg.empty();
  for (char ch : arg)
    literal = literal && isShellLiteral(ch);
  if (literal)
    return arg;
  std::string quoted = "'";
  for (char ch : arg) {
    if (ch == '\'')
      quoted += "'\\''";
    else
      quoted += ch;
  }
  return quoted + "'";
}

std::string workerTraceName(const std::string &trace, const std::string &prefix) {
  const std::string::size_type slash = trace.rfind('/');
  if (slash == std::string::npos)
    return prefix + trace;
  return trace.substr(0, slash + 1) + prefix + trace.substr(slash + 1);
}

std::string simulatorCommand(const std::string &model, const std::string &trace) {
  return "python " + shellQuote(model) + " " + shellQuote(trace);
}

std::string checkerCommand(const std::string &checker, const std::string &property,
                           const std::string &trace) {
  return shellQuote(checker) + " " + shellQuote(property) + " " + shellQuote(trace);
}

SimStatus decodeSimulator(int status) {
  if ((status & 0x7f) != 0)
    return SimStatus::Abnormal;
  const int code = (status >> 8) & 0xff;
  if (code == 1 || code == 126 || code == 127)
    return SimStatus::Failed;
  return SimStatus::Finished;
}

CheckStatus decodeChecker(int status) {
  if ((status & 0x7f) != 0)
    return CheckStatus::Abnormal;
  const int code = (status >> 8) & 0xff;
  if (code == 51)
    return CheckStatus::Held;
  if (code == 52)
    return CheckStatus::NotHeld;
  return CheckStatus::Unknown;
}

void runSimulator(const std::string &command) {
  switch (decodeSimulator(std::system(command.c_str()))) {
  case SimStatus::Abnormal:
    fail("Error: system() call to BooleanNet terminated abnormally: " + command);
  case SimStatus::Failed:
    fail("Error: system() call to BooleanNet unsuccessful: " + command);
  case SimStatus::Finished:
    break;
  }
}

bool runChecker(const std::string &command) {
  const int status = std::system(command.c_str());
  switch (decodeChecker(status)) {
  case CheckStatus::Abnormal:
    fail("Error: system() call to trace checker terminated abnormally: " + command);
  case CheckStatus::Unknown:
    fail("Error: unknown return code from trace checker - return code: " + std::to_string(status));
  case CheckStatus::Held:
    return true;
  case CheckStatus::NotHeld:
    break;
  }
  return false;
}

} // namespace smc
