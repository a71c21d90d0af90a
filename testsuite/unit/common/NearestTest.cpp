// nearestName: which known name a misspelt one is taken for, and when none
// is offered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Nearest.h"

namespace {

// Looks up misspelt names with smc::nearestName, which here returns a plain string, empty when it
// has no suggestion. The first test goes through a table over one list of names, and the second
// tries the limit on edits with longer names.
TEST(Nearest, Table) {
  // The order decides ties: 'GATA3' is one edit from both 'GATA1' and 'GATA2', and the earlier is
  // expected.
  const std::vector<std::string> nodes = {"CEBPA", "CEBPB", "Spi1", "GATA1", "GATA2",
                                          "Gfi1",  "Egr2",  "Fli1", "cJun",  "EKLF"};
  struct Case {
    const char *name;
    const char *expected;
    const char *why;
  } cases[] = {
      {"CEBPa", "CEBPA", "case alone: before CEBPB, which is one edit away as well"},
      {"cebpb", "CEBPB", "case alone, not the earlier CEBPA at one edit"},
      {"SPI1", "Spi1", "case alone, several letters"},
      {"GATA3", "GATA1", "one change: the earlier of two equally near wins"},
      {"GTAA1", "GATA1", "two neighbours swapped count one edit"},
      {"GAT1", "GATA1", "one letter missing"},
      {"Spi11", "Spi1", "one letter too many"},
      {"cjun", "cJun", "case first, even among short names"},
      {"Egr", "Egr2", "three letters allow one edit"},
      {"Eg", "", "two letters allow none: too many names are one edit from them"},
      {"Fl", "", "nor this one"},
      {"Spinach", "", "too far from every name"},
      {"GATTA12", "GATA1", "two edits, which seven letters allow"},
      {"GATTACA", "", "three edits, which seven letters do not allow"},
      {"", "", "an empty name"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.expected, smc::nearestName(c.name, nodes)) << c.name << ": " << c.why;
}

TEST(Nearest, EditsAllowedGrowWithTheLength) {
  const std::vector<std::string> known = {"Apoptosis", "abc"};
  EXPECT_EQ("Apoptosis", smc::nearestName("Apotpsis", known)) << "two edits of nine letters";
  EXPECT_EQ("Apoptosis", smc::nearestName("apoptoses", known)) << "case and one change";
  // The expected results fit one edit per three letters of the given name, rounded down: 'Egr'
  // gets one, 'GATTACA' two, and these nine letters three. The next check, with four edits at the
  // same length, lies just past that.
  EXPECT_EQ("Apoptosis", smc::nearestName("Axxxtosis", known)) << "three edits of nine letters";
  EXPECT_EQ("", smc::nearestName("Axxxxosis", known)) << "four edits are too many";
  EXPECT_EQ("", smc::nearestName("x", known)) << "one letter";
  EXPECT_EQ("", smc::nearestName("Apoptosis", {})) << "nothing known";
}

} // namespace
