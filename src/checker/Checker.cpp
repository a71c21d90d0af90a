// The check of one property on one trace (see Checker.h).
#include "Checker.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace bltl {

namespace {

Outcome verdict(Value v) {
  return v == True ? Outcome::Holds : v == False ? Outcome::Fails : Outcome::Undecided;
}

} // namespace

Checker::Checker(Formula formula, std::string propertyText, size_t maxLine)
    : formula(std::move(formula)), propertyText(std::move(propertyText)), reader(maxLine) {}

Outcome Checker::feed(const char *data, size_t size) {
  return consume(reader.feed(data, size), false);
}

Outcome Checker::finish() { return consume(reader.finish(), true); }

Outcome Checker::readFrom(std::FILE *stream) {
  // Small first pieces keep a short check short; doubling keeps the number
  // of reads of a long trace small.
  std::vector<char> buf(1 << 20);
  size_t piece = 4096;
  for (;;) {
    size_t n = std::fread(buf.data(), 1, piece, stream);
    if (n > 0) {
      Outcome o = feed(buf.data(), n);
      if (o != Outcome::Undecided)
        return o;
    }
    if (n < piece) {
      if (std::ferror(stream)) {
        diag = Diag{0, 0, std::string("cannot read: ") + std::strerror(errno), ""};
        errorInProperty = false;
        return Outcome::Error;
      }
      return finish();
    }
    if (piece < buf.size())
      piece *= 2;
  }
}

Outcome Checker::consume(bool readerOk, bool final) {
  if (!evaluator && reader.hasHeader()) {
    std::vector<Diag> diags = resolveNames(formula, reader.names, propertyText);
    if (!diags.empty()) {
      diag = diags.front();
      errorInProperty = true;
      return Outcome::Error;
    }
    evaluator = std::make_unique<Evaluator>(formula);
  }
  if (evaluator) {
    const size_t columns = reader.names.size();
    evaluator->addRows(reader.values(), reader.valueCount() / columns, columns);
    reader.clearValues();
  }
  if (!readerOk) {
    // The rows before the bad line may decide the verdict on their own.
    if (evaluator) {
      Outcome o = verdict(evaluator->evaluate(false));
      if (o != Outcome::Undecided)
        return o;
    }
    diag = reader.diag;
    return Outcome::Error;
  }
  if (final)
    return verdict(evaluator->evaluate(true));
  if (evaluator && evaluator->passDue())
    return verdict(evaluator->evaluate(false));
  return Outcome::Undecided;
}

} // namespace bltl
