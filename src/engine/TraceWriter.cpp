// Trace text of a run and its buffered output (TraceWriter.h).
#include "TraceWriter.h"

#include <charconv>

namespace smc::engine {

namespace {
void appendNumber(std::string &out, std::uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}
} // namespace

void appendTraceHeader(std::string &out, const std::vector<std::string> &names) {
  out += "time";
  for (const std::string &n : names) {
    out += ',';
    out += n;
  }
  out += '\n';
}

void appendTraceRow(std::string &out, std::uint64_t t, const std::uint8_t *state, std::size_t n) {
  appendNumber(out, t);
  for (std::size_t i = 0; i < n; ++i) {
    out += ',';
    out += state[i] ? '1' : '0';
  }
  out += '\n';
}

bool Output::flush() {
  if (ok_ && !buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) {
    ok_ = false;
    error_ = errno ? errno : EIO;
  }
  buf_.clear();
  if (ok_ && std::fflush(f_) != 0) {
    ok_ = false;
    error_ = errno ? errno : EIO;
  }
  return ok_;
}

} // namespace smc::engine
