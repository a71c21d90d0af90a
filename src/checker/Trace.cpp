// The incremental trace reader (see Trace.h).
#include "Trace.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_set>

#include "Names.h"

namespace bltl {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

const char *skipBlanks(const char *p, const char *end) {
  while (p < end && isBlank(*p))
    ++p;
  return p;
}

// The end of the field text that starts at p: the next comma, blank or end.
const char *fieldEnd(const char *p, const char *end) {
  while (p < end && *p != ',' && !isBlank(*p))
    ++p;
  return p;
}

} // namespace

bool TraceReader::fail(const char *begin, const char *end, const char *at, std::string message) {
  failed = true;
  diag = Diag{line, static_cast<int>(at - begin) + 1, std::move(message), std::string(begin, end)};
  return false;
}

bool TraceReader::tooLong() {
  failed = true;
  diag = Diag{line + 1, 0, "the line is longer than the limit of " + sizeText(maxLine), ""};
  return false;
}

// Appends to the incomplete last line, refusing it once it is too long.
// Past 1 MiB the line's storage is taken at the limit's size at once: the
// system gives it pages only as the line fills them, and the line is never
// copied into a larger buffer, which would hold it twice.
bool TraceReader::keepPending(const char *begin, const char *end) {
  size_t n = static_cast<size_t>(end - begin);
  if (n > maxLine - pending.size())
    return tooLong();
  if (pending.capacity() < pending.size() + n) {
    size_t want = pending.size() + n <= (size_t(1) << 20) ? 2 * (pending.size() + n) : maxLine;
    pending.reserve(want < maxLine ? want : maxLine);
  }
  pending.append(begin, n);
  return true;
}

bool TraceReader::feed(const char *data, size_t size) {
  if (failed)
    return false;
  const char *p = data;
  const char *end = data + size;
  if (!pending.empty()) {
    const char *nl = static_cast<const char *>(std::memchr(p, '\n', size));
    if (!nl)
      return keepPending(p, end);
    if (!keepPending(p, nl))
      return false;
    std::string whole;
    whole.swap(pending);
    if (!parseLine(whole.data(), whole.data() + whole.size()))
      return false;
    p = nl + 1;
  }
  while (p < end) {
    const char *nl = static_cast<const char *>(std::memchr(p, '\n', end - p));
    if (!nl)
      return keepPending(p, end);
    if (!parseLine(p, nl))
      return false;
    p = nl + 1;
  }
  return true;
}

bool TraceReader::finish() {
  if (failed)
    return false;
  if (!pending.empty()) {
    std::string whole;
    whole.swap(pending);
    if (!parseLine(whole.data(), whole.data() + whole.size()))
      return false;
  }
  if (!hasHeader()) {
    failed = true;
    diag = Diag{line > 0 ? line : 1, 0, "the trace has no header line", ""};
    return false;
  }
  if (rows == 0) {
    failed = true;
    diag = Diag{headerLine, 0, "the trace has a header but no data line", ""};
    return false;
  }
  return true;
}

bool TraceReader::parseLine(const char *begin, const char *end) {
  if (static_cast<size_t>(end - begin) > maxLine)
    return tooLong();
  ++line;
  if (end > begin && end[-1] == '\r')
    --end;
  const char *p = skipBlanks(begin, end);
  if (p == end || *p == '#')
    return true;
  return hasHeader() ? parseRow(begin, end) : parseHeader(begin, end);
}

bool TraceReader::parseHeader(const char *begin, const char *end) {
  headerLine = line;
  std::unordered_set<std::string> seen;
  std::vector<std::string> found;
  const char *p = begin;
  for (;;) {
    p = skipBlanks(p, end);
    const char *b = p;
    const char *e = fieldEnd(p, end);
    if (b == e)
      return fail(begin, end, b, "expected a column name");
    if (!isNameStart(*b))
      return fail(begin, end, b, "column name '" + quote(std::string(b, e)) +
                                     "' must start with a letter or '_'");
    for (const char *q = b; q < e; ++q)
      if (!isNameChar(*q))
        return fail(begin, end, q, "column name '" + quote(std::string(b, e)) +
                                       "' may hold only letters, digits and '_'");
    std::string name(b, e);
    if (found.empty() && name != "time")
      return fail(begin, end, b, "the first column must be 'time', not '" + quote(name) + "'");
    if (!seen.insert(name).second)
      return fail(begin, end, b, "column '" + name + "' appears twice");
    found.push_back(std::move(name));
    p = skipBlanks(e, end);
    if (p == end)
      break;
    if (*p != ',')
      return fail(begin, end, p, "expected ',' or the end of the line after a column name");
    ++p;
  }
  names = std::move(found);
  return true;
}

bool TraceReader::parseRow(const char *begin, const char *end) {
  const size_t columns = names.size();
  // The row is written in place and counted once whole. The storage grows
  // in large steps, is not cleared (the pages it does not reach are never
  // touched) and is kept when the caller takes the rows.
  if (capacity < held + columns) {
    size_t grown = 2 * (held + columns) + 1024;
    std::unique_ptr<double[]> bigger(new double[grown]);
    std::copy(store.get(), store.get() + held, bigger.get());
    store = std::move(bigger);
    capacity = grown;
  }
  double *out = store.get() + held;
  // Fast path for a row as simulators write it: every field an integer of
  // at most 15 digits with an optional '-' (the time's many digits, the
  // Booleans' one), no blanks, a comma between fields, and a time that does
  // not decrease. Doubles hold such integers exactly, so the value is the
  // one from_chars gives. At the first field that is anything else the
  // general path below takes over at that field's start, so its messages
  // and positions stay what they are.
  const char *p = begin;
  size_t c = 0;
  for (; c < columns; ++c) {
    const bool last = c + 1 == columns;
    const char *q;
    double v;
    if ((last ? end - p == 1 : end - p >= 2 && p[1] == ',') &&
        static_cast<unsigned>(*p - '0') < 10) {
      v = *p - '0';
      q = p + 1;
    } else {
      q = p + (p < end && *p == '-');
      const char *digits = q;
      const char *limit = end - q > 16 ? q + 16 : end;
      unsigned long long whole = 0;
      while (q < limit && static_cast<unsigned>(*q - '0') < 10)
        whole = whole * 10 + static_cast<unsigned>(*q++ - '0');
      if (q == digits || q - digits > 15 || (last ? q != end : q == end || *q != ','))
        break;
      v = *p == '-' ? -static_cast<double>(whole) : static_cast<double>(whole);
    }
    if (c == 0) {
      if (rows > 0 && v < lastTime)
        break;
      lastTime = v;
    }
    out[c] = v;
    p = q + 1;
  }
  if (c == columns) {
    held += columns;
    ++rows;
    return true;
  }
  for (; c < columns; ++c) {
    // A one-digit field written without blanks (a Boolean after a field
    // that ended the fast path above): the digit, then the comma or the end
    // of the line.
    if (c > 0 && p < end && static_cast<unsigned>(*p - '0') < 10) {
      if (c + 1 < columns ? end - p >= 2 && p[1] == ',' : end - p == 1) {
        out[c] = *p - '0';
        p += c + 1 < columns ? 2 : 1;
        continue;
      }
    }
    p = skipBlanks(p, end);
    if (p == end || *p == ',') {
      return fail(begin, end, p, "expected a number in column '" + names[c] + "'");
    }
    // from_chars takes no '+' sign and does take "inf" and "nan"; the
    // trace format wants the opposite on both counts.
    const char *q = p;
    if (*q == '+' && q + 1 < end && q[1] != '-')
      ++q;
    const char *digits = *q == '-' ? q + 1 : q;
    double v;
    std::from_chars_result r{q, std::errc::invalid_argument};
    // Fast path for integers of at most 15 digits (times, Booleans), which
    // doubles hold exactly: the same value as from_chars, at a fraction of
    // the cost. Anything else goes to from_chars.
    const char *e = digits;
    unsigned long long whole = 0;
    while (e < end && e - digits < 16 && static_cast<unsigned>(*e - '0') < 10)
      whole = whole * 10 + static_cast<unsigned>(*e++ - '0');
    if (e > digits && e - digits <= 15 && (e == end || *e == ',' || isBlank(*e))) {
      v = *q == '-' ? -static_cast<double>(whole) : static_cast<double>(whole);
      r = std::from_chars_result{e, std::errc()};
    } else if (digits < end && ((*digits >= '0' && *digits <= '9') || *digits == '.')) {
      r = std::from_chars(q, end, v);
    }
    if (r.ec == std::errc::result_out_of_range) {
      return fail(begin, end, p, "number '" + quote(std::string(p, r.ptr)) + "' is out of range");
    }
    if (r.ec != std::errc()) {
      return fail(begin, end, p,
                  "expected a finite number in column '" + names[c] + "', found '" +
                      quote(std::string(p, fieldEnd(p, end))) + "'");
    }
    if (c == 0) {
      if (rows > 0 && v < lastTime) {
        char prev[32];
        std::to_chars_result t = std::to_chars(prev, prev + sizeof prev, lastTime);
        return fail(begin, end, p,
                    "time decreases: " + quote(std::string(p, r.ptr)) + " after " +
                        std::string(prev, t.ptr));
      }
      lastTime = v;
    }
    out[c] = v;
    p = skipBlanks(r.ptr, end);
    if (c + 1 < columns) {
      if (p == end) {
        return fail(begin, end, p,
                    "expected " + std::to_string(columns) + " fields as in the header, found " +
                        std::to_string(c + 1));
      }
      if (*p != ',') {
        return fail(begin, end, p, "expected ',' after the number in column '" + names[c] + "'");
      }
      ++p;
    } else if (p != end) {
      if (*p == ',')
        return fail(begin, end, p,
                    "expected " + std::to_string(columns) + " fields as in the header, found more");
      return fail(begin, end, p,
                  "expected the end of the line after the number in column '" + names[c] + "'");
    }
  }
  held += columns;
  ++rows;
  return true;
}

} // namespace bltl
