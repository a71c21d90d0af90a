// One check of a property on a trace that arrives piece by piece: the trace
// reader, name resolution against the header, and the evaluator, with the
// decision of when to evaluate and when to stop reading.
//
// A pass runs whenever the evaluator finds it worth its cost, and at the end
// of the input; the check stops as soon as position 0 is known. When a line
// is malformed, the rows before it are evaluated first: the error is
// reported only if they do not decide the verdict. So the outcome depends
// on the trace's content alone, not on how it was cut into pieces, and a
// line that the verdict does not need is never checked.
#ifndef BLTL_CHECKER_H
#define BLTL_CHECKER_H

#include <cstdio>
#include <memory>
#include <string>

#include "Evaluator.h"
#include "Formula.h"
#include "Trace.h"

namespace bltl {

enum class Outcome { Undecided, Holds, Fails, Error };

class Checker {
public:
  // formula: parsed, names not yet resolved; propertyText: its source, for
  // the diagnostic of an unknown name; maxLine: the longest trace line
  // accepted (see TraceReader).
  Checker(Formula formula, std::string propertyText, size_t maxLine = maxInputBytes);

  // The next bytes of the trace. Undecided asks for more.
  Outcome feed(const char *data, size_t size);

  // The end of the trace. Never Undecided.
  Outcome finish();

  // Reads the trace from a stream in pieces of growing size (4 KiB, then
  // doubling up to 1 MiB) until the outcome is known. A read error is an
  // Error with a diagnostic without position.
  Outcome readFrom(std::FILE *stream);

  // The error of an Error outcome, in the property file when
  // errorInProperty, else in the trace.
  Diag diag;
  bool errorInProperty = false;

  size_t rowsRead() const { return reader.rows; }

private:
  Outcome consume(bool readerOk, bool final);

  Formula formula;
  std::string propertyText;
  TraceReader reader;
  std::unique_ptr<Evaluator> evaluator;
};

} // namespace bltl

#endif
