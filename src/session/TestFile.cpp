// Test files and lines into tests (TestFile.h).
#include "TestFile.h"

#include "ReadFile.h"

namespace smc {

LineKind classifyLine(const std::string &line) {
  const std::string word = firstWord(line);
  if (word.empty())
    return LineKind::Blank;
  if (word[0] == '#')
    return LineKind::Comment;
  return LineKind::Candidate;
}

std::vector<std::string> splitLines(const std::string &text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool readTestFile(const std::string &path, std::vector<std::string> &lines, std::string &error) {
  std::string text;
  switch (readWholeFile(path, text, readLimit)) {
  case ReadStatus::CannotOpen:
    error = "Error: cannot open testfile: " + path;
    return false;
  case ReadStatus::CannotRead:
    error = "Error: cannot read testfile: " + path;
    return false;
  case ReadStatus::TooLarge:
    error = "Error: testfile too large: " + path;
    return false;
  case ReadStatus::Ok:
    break;
  }
  lines = splitLines(text);
  return true;
}

ParsedTests parseTests(const std::vector<std::string> &lines, const SeedSource &seed,
                       Unread unread) {
  ParsedTests parsed;
  for (const std::string &line : lines) {
    ++parsed.errorLine;
    if (classifyLine(line) != LineKind::Candidate)
      continue;
    const TestRow *row = findRow(line);
    if (row == nullptr) {
      parsed.error = "Test unknown: " + line;
      break;
    }
    Built built = buildTest(*row, line, seed);
    if (unread == Unread::Named && built.unread) {
      parsed.error = built.unread->text();
      break;
    }
    if (built.test == nullptr) {
      parsed.error = built.error.text();
      break;
    }
    parsed.tests.push_back(std::move(built.test));
  }
  if (parsed.error.empty())
    parsed.errorLine = 0;
  return parsed;
}

} // namespace smc
