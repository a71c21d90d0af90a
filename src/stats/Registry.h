// The registry of statistical tests: one declarative row per test, and the
// one place that names a keyword. Each row gives the keyword, how the usage
// text and the manual write it, the family, the parameters in reading order
// (each with the name it has in results and the phrase the usage text gives
// it), the range checks in the order they run, each with its message, and
// the factory of the test's class. The front end, the usage text, the
// statistical validation and the documentation tests are all driven by it.
//
// Adding a test is adding one row to the table in Registry.cpp (with its
// class and its unit test); nothing else names it. A row's parameters are
// the members of its class's Parameters struct, each named by a member
// pointer, and its checks read those members: a misspelt name does not
// compile, and a struct member that the row does not read fails the
// row's static_assert.
#ifndef SMC_REGISTRY_H
#define SMC_REGISTRY_H

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Result.h"
#include "Test.h"

namespace smc {

// One parameter as the row declares it: its name ("T") and the phrase of
// the usage text ("threshold T").
struct ParamSpec {
  const char *name;
  const char *usage;
};

// A parameter that bounds a test's chance of a wrong result, so that K
// tests held at once (Bonferroni) each take 1/K of it: an error
// probability e becomes e / K; a coverage c, whose error is 1 - c, becomes
// 1 - (1 - c) / K (CHB's promise 2c - 1 then fails with at most 1/K of its
// error too).
struct ErrorLevel {
  enum class Kind { Error, Coverage };
  std::size_t param; // its place in the row's params
  Kind kind;
  // The level for one of k tests held at once.
  double split(double value, std::size_t k) const {
    return kind == Kind::Coverage ? 1 - (1 - value) / static_cast<double>(k)
                                  : value / static_cast<double>(k);
  }
};

struct TestRow {
  // The keyword as matched: upper case; a line's first word matches after
  // upper-casing, as a whole word.
  const char *keyword;
  // The keyword as the usage text and the manual write it ("Lai").
  const char *shown;
  // What the usage text calls the test ("Lai's test").
  const char *title;
  Family family;
  std::vector<ParamSpec> params;
  // The messages of the range checks, in the order they run; each begins
  // with " : ".
  std::vector<const char *> refusals;
  // The parameters that bound its error, in reading order; empty for a
  // test whose error has no level of its own to split.
  std::vector<ErrorLevel> errorLevels;
  // Fills the class's typed parameters (its Parameters struct) from the
  // values read, in the order of params, runs the checks in order and
  // builds the test; at the first check that fails, null with refusal set
  // to its message.
  std::function<std::unique_ptr<Test>(const TestSpec &spec, const std::vector<double> &values,
                                      const char *&refusal)>
      make;
};

// The first word of a line: leading white space skipped (C locale), then up
// to the next white space or the end. Empty when the line is blank. end,
// when given, receives the index just past the word. Every reader of a test
// line (the line kinds, the keyword lookup, the parameters) splits it here.
std::string firstWord(const std::string &line, std::string::size_type *end = nullptr);

// Every row, in the order of the usage text.
const std::vector<TestRow> &registry();

// The row whose keyword is the line's first word, upper-cased; null when
// that word is no keyword.
const TestRow *findRow(const std::string &line);

// The usage line of a row: " " title ": " shown, then " <" usage ">" for
// each parameter.
std::string usageLine(const TestRow &row);

// Why a line's parameters were refused: the line as read and the message
// (" : must have T > 1"). text() is the error line.
struct ParamError {
  std::string line;
  std::string reason;
  std::string text() const { return line + reason; }
};

// What building a test from a line gave: the test, or the refusal. unread,
// when set, names the first parameter whose number was missing (": missing
// the " usage) or malformed (": bad number for the " usage); the seed
// programs go by the checks alone, smc refuses such a line with it.
struct Built {
  std::unique_ptr<Test> test;
  ParamError error;
  std::optional<ParamError> unread;
};

// Reads the row's parameters from the line (after the first word, each by
// formatted stream extraction of a double; a missing or malformed number
// leaves its value, and every later one, at 0), runs the row's checks in
// order and stops at the first that fails; otherwise builds the test with
// the canonical label (the keyword as written, then each value in the
// default number format). seed is called only by a test with a generator.
Built buildTest(const TestRow &row, const std::string &line, const SeedSource &seed);

} // namespace smc

#endif
