// The trace of a run: the CSV text that bltlcheck reads, byte for byte as
// sim/boolsim/trace.py renders it ("time,<node>,..." then one line
// "t,v,v,..." per step, values 0 or 1, every line ending in a newline),
// written step by step through a buffered output, so a long run needs no
// memory for its states. (The run's SVG picture is smc's, src/plot/RunDrawing.)
#ifndef SMC_ENGINE_TRACEWRITER_H
#define SMC_ENGINE_TRACEWRITER_H

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace smc::engine {

// Appends the trace's header line / one step's line.
void appendTraceHeader(std::string &out, const std::vector<std::string> &names);
void appendTraceRow(std::string &out, std::uint64_t t, const std::uint8_t *state, std::size_t n);

// Buffers text and writes it to a stream in large pieces; ok() is false
// once a write has failed.
class Output {
public:
  explicit Output(std::FILE *f) : f_(f) {}
  std::string &buffer() { return buf_; }
  void maybeFlush() {
    if (buf_.size() >= (1u << 16))
      flush();
  }
  bool flush();
  bool ok() const { return ok_; }
  // errno of the first failed write, 0 if none.
  int error() const { return error_; }

private:
  std::FILE *f_;
  std::string buf_;
  bool ok_ = true;
  int error_ = 0;
};

} // namespace smc::engine

#endif
