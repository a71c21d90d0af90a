// StateFormula: a formula of the property language without temporal
// operators (a phenotype such as `Apoptosis & !Proliferation`, or a count
// `CycD + CycE >= 2`), evaluated on one state of a run. It is parsed by the
// checker's parser and its names bound to the model's nodes (and `time`,
// the step) as bltlcheck binds them; it is true where bltlcheck's verdict on
// a trace starting at that state would be.
#ifndef SMC_STATEFORMULA_H
#define SMC_STATEFORMULA_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Formula.h"
#include "StateProgram.h"

namespace smc::cli {

// The columns a state formula's names are bound to: `time` (the step),
// then the nodes.
std::vector<std::string> stateColumns(const std::vector<std::string> &nodes);

// The value of every node of a formula (its names bound to stateColumns) on
// one state: numbers as they are, truth values 1 or 0, temporal operators 0
// (their operands are evaluated). One per thread.
class StateValues {
public:
  explicit StateValues(const bltl::Formula &f);
  // On state (one 0/1 byte per node) at step t; one value per node.
  const std::vector<double> &evaluate(std::uint64_t t, const std::uint8_t *state);

private:
  bltl::StateProgram program_;
  std::vector<double> values_;
};

// A parse or name diagnostic as one line ("col 3: unknown variable ...").
std::string diagLine(const bltl::Diag &d);

class StateFormula {
public:
  // The formula of text over the nodes, or nullopt with error set to one
  // line ("col 3: unknown variable 'X': ...", "'F' is a temporal
  // operator: ...").
  static std::optional<StateFormula>
  parse(std::string_view text, const std::vector<std::string> &nodes, std::string &error);

  // Whether the formula holds in state (one 0/1 byte per node) at step t.
  // scratch: the caller's (one per thread), resized as needed.
  bool holds(std::uint64_t t, const std::uint8_t *state, std::vector<double> &scratch) const;

private:
  bltl::Formula formula_;
  bltl::StateProgram program_;
};

} // namespace smc::cli

#endif
