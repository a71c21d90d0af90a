// StateProgram: the part of a formula that one state decides (numbers,
// names, arithmetic, comparisons, and Boolean operators over them),
// compiled once into a flat program, operands first, and run on each state.
// It is the one evaluation of state formulas: the trace evaluator runs it
// on every row read, the monitor on every state pushed, and smc's state
// formulas (timecourse, SPLIT's target and score) on every state observed.
//
// A run writes num[k] for every numeric node k it computes and bit[k]
// (1 or 0) for every node k whose value is a truth value: a formula, or a
// number used as a formula, which stands for "not 0" (so NaN is true), as
// bltlcheck reads it. The arrays have one entry per node of the formula.
// A temporal operator in the program is one whose window holds no row (the
// monitor's rows are whole steps): G is true there, F and U false.
//
// The row a program runs on supplies time() (column 0), number(i) (the
// value of the i-th column after the time, column i + 1) and truth(i)
// (whether it is not 0).
#ifndef BLTL_STATEPROGRAM_H
#define BLTL_STATEPROGRAM_H

#include <cstdint>
#include <type_traits>
#include <vector>

#include "Formula.h"

namespace bltl {

class StateProgram {
public:
  // The nodes k with needed[k] set, in node order; the operands of a
  // needed node must be needed too (an empty window's need not). fuse: a
  // name used as a formula is read as a truth value only and a negated name
  // in one step, so that num[] of such a name and bit[] of a name under a
  // needed ! are not written (the monitor reads neither).
  // truthTests: a number used as a formula gets its truth test into
  // bit[]; without them the Boolean operators read its num[] as it is
  // ("not 0"), so that one array of doubles can serve as both num and bit:
  // every node's value in its place, numbers as they are, truth values 1
  // or 0.
  static StateProgram build(const Formula &formula, const std::vector<char> &needed, bool fuse,
                            bool truthTests = true);

  // Every node that is not a temporal operator, nothing fused, no truth
  // tests: run on one array of doubles (num == bit), it holds the value of
  // every node, its operands included; a temporal node keeps the value the
  // array gives it.
  static StateProgram allOf(const Formula &formula);

  template <class Row, class Bit> void run(const Row &row, double *num, Bit *bit) const;

  bool empty() const { return program_.empty(); }

private:
  // clang-format off
  enum class Code : unsigned char {
    Time, Column, Const, Neg, Add, Sub, Mul, Div,          // numbers, into num[out]
    Lit, LitNot, Truth, Less, LessEq, Greater, GreaterEq,  // truth values, into bit[out]
    Equal, NotEqual, True, False, Not, And, Or, Implies,
  };
  // clang-format on

  struct Instr {
    Code code;
    int out, a, b; // node indices; a is the column - 1 for Column, Lit and LitNot
    double value;  // Const
  };
  std::vector<Instr> program_;
};

template <class Row, class Bit>
void StateProgram::run(const Row &row, double *num, Bit *bit) const {
  // A truth value as 1 or 0: bytes are 1 or 0 already, as the program
  // writes them.
  auto truth = [](Bit x) -> unsigned {
    if constexpr (std::is_integral_v<Bit>)
      return x;
    else
      return x != 0;
  };
  for (const Instr &in : program_) {
    switch (in.code) {
    case Code::Time:
      num[in.out] = row.time();
      break;
    case Code::Column:
      num[in.out] = row.number(in.a);
      break;
    case Code::Const:
      num[in.out] = in.value;
      break;
    case Code::Neg:
      num[in.out] = -num[in.a];
      break;
    case Code::Add:
      num[in.out] = num[in.a] + num[in.b];
      break;
    case Code::Sub:
      num[in.out] = num[in.a] - num[in.b];
      break;
    case Code::Mul:
      num[in.out] = num[in.a] * num[in.b];
      break;
    case Code::Div:
      num[in.out] = num[in.a] / num[in.b];
      break;
    case Code::Lit:
      bit[in.out] = row.truth(in.a);
      break;
    case Code::LitNot:
      bit[in.out] = !row.truth(in.a);
      break;
    case Code::Truth:
      bit[in.out] = num[in.a] != 0;
      break;
    case Code::Less:
      bit[in.out] = num[in.a] < num[in.b];
      break;
    case Code::LessEq:
      bit[in.out] = num[in.a] <= num[in.b];
      break;
    case Code::Greater:
      bit[in.out] = num[in.a] > num[in.b];
      break;
    case Code::GreaterEq:
      bit[in.out] = num[in.a] >= num[in.b];
      break;
    case Code::Equal:
      bit[in.out] = num[in.a] == num[in.b];
      break;
    case Code::NotEqual:
      bit[in.out] = num[in.a] != num[in.b];
      break;
    case Code::True:
      bit[in.out] = 1;
      break;
    case Code::False:
      bit[in.out] = 0;
      break;
    case Code::Not:
      bit[in.out] = truth(bit[in.a]) ^ 1;
      break;
    case Code::And:
      bit[in.out] = truth(bit[in.a]) & truth(bit[in.b]);
      break;
    case Code::Or:
      bit[in.out] = truth(bit[in.a]) | truth(bit[in.b]);
      break;
    case Code::Implies:
      bit[in.out] = (truth(bit[in.a]) ^ 1) | truth(bit[in.b]);
      break;
    }
  }
}

} // namespace bltl

#endif
