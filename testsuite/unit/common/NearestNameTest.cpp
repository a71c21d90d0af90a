// nearestName: the case-insensitive match first, then the smallest edit
// distance within the cutoff, the first of ties; nothing beyond it.
#include <gtest/gtest.h>

#include "NearestName.h"

namespace {

// Calls smc::nearestName with a misspelt name and a list of known ones, and compares the optional
// it returns, which is empty when nothing is near enough. The order of the list matters: 'cebpa'
// stands before 'CEBPA', and 'CycD' before 'CycE', to settle ties.
TEST(NearestName, CasesOfTheMessages) {
  const std::vector<std::string> names = {"CycD", "CycE", "Rb", "E2F", "cebpa", "CEBPA", "p27"};
  struct Row {
    const char *why, *name;
    std::optional<std::string> nearest;
  } rows[] = {
      {"a case-insensitive match wins over a closer edit", "CEBPa", "cebpa"},
      {"the first case-insensitive match in order", "Cebpa", "cebpa"},
      {"one substitution; of the ties the first", "CycX", "CycD"},
      {"one deletion", "Cyc", "CycD"},
      {"one insertion", "RRb", "Rb"},
      {"two edits exceed the cutoff of a short name", "Xy", std::nullopt},
      {"a long name allows up to a third of its length", "p27kip1", std::nullopt},
      {"no name near at all", "Zebrafish", std::nullopt},
      {"an empty name: no node is near", "", std::nullopt},
  };
  for (const Row &r : rows)
    EXPECT_EQ(smc::nearestName(r.name, names), r.nearest) << r.why;
  // 'SMAD' and 'SMAD3x' are both one edit away, so the earlier one wins.
  EXPECT_EQ(smc::nearestName("SMAD3", {"SMAD", "SMAD3x", "SMA"}), "SMAD");
  // Two swapped letters in a long name stay within the cutoff.
  EXPECT_EQ(smc::nearestName("Proliferatoin", {"Apoptosis", "Proliferation"}), "Proliferation");
  EXPECT_EQ(smc::nearestName("A", {}), std::nullopt);
}

} // namespace
