// The front end: line classification and keyword matching.
#include <gtest/gtest.h>

#include "Frontend.h"

namespace {

TEST(Frontend, ClassifiesLines) {
  struct Case {
    const char *line;
    smc::LineKind kind;
  } cases[] = {
      {"", smc::LineKind::Blank},
      {" \t\r", smc::LineKind::Blank},
      {"# a comment", smc::LineKind::Comment},
      {"   #SPRT 0.5 10 0.1", smc::LineKind::Comment},
      {"SPRT 0.5 10 0.1", smc::LineKind::Candidate},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.kind, smc::classifyLine(c.line)) << '"' << c.line << '"';
}

} // namespace
