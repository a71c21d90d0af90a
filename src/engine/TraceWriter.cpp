// Trace text and SVG drawing of a run (TraceWriter.h).
#include "TraceWriter.h"

#include <algorithm>
#include <charconv>

namespace smc::engine {

namespace {
constexpr double cell = 12;       // side of one cell, px
constexpr double charWidth = 7;   // of the 11 px monospace labels, px
constexpr const char *activeFill = "#1f5fa8";

void appendNumber(std::string &out, std::uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void appendCoord(std::string &out, double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  out += buf;
}

std::string escapeXml(const std::string &s) {
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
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

void appendTraceRow(std::string &out, std::uint64_t t, const std::uint8_t *state,
                    std::size_t n) {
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

SvgWriter::SvgWriter(Output &out, const std::vector<std::string> &names, std::uint64_t steps)
    : out_(out), nodes_(names.size()) {
  std::size_t longest = 1;
  for (const std::string &n : names)
    longest = std::max(longest, n.size());
  left_ = 8 + charWidth * static_cast<double>(longest) + 6;
  top_ = 34;
  const double columns = static_cast<double>(steps) + 1;
  const double width = left_ + columns * cell + 8;
  const double height = top_ + static_cast<double>(nodes_) * cell + 8;
  // Label every k-th step, k from 1, 2, 5, 10, 20, 50, ... so that the
  // numbers do not overlap.
  std::size_t digits = std::to_string(steps).size();
  std::uint64_t every = 1;
  for (std::uint64_t base = 1;; base *= 10) {
    if (base * cell >= charWidth * static_cast<double>(digits) + 4) {
      every = base;
      break;
    }
    if (2 * base * cell >= charWidth * static_cast<double>(digits) + 4) {
      every = 2 * base;
      break;
    }
    if (5 * base * cell >= charWidth * static_cast<double>(digits) + 4) {
      every = 5 * base;
      break;
    }
  }
  std::string &o = out_.buffer();
  o += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  appendCoord(o, width);
  o += "\" height=\"";
  appendCoord(o, height);
  o += "\">\n<style>text{font-family:monospace;font-size:11px}</style>\n"
       "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  o += "<text x=\"";
  appendCoord(o, left_);
  o += "\" y=\"12\">step</text>\n";
  for (std::size_t i = 0; i < nodes_; ++i) {
    o += "<text x=\"";
    appendCoord(o, left_ - 6);
    o += "\" y=\"";
    appendCoord(o, top_ + static_cast<double>(i) * cell + cell - 2);
    o += "\" text-anchor=\"end\">" + escapeXml(names[i]) + "</text>\n";
  }
  for (std::uint64_t t = 0; t <= steps; t += every) {
    o += "<text x=\"";
    appendCoord(o, left_ + static_cast<double>(t) * cell + cell / 2);
    o += "\" y=\"";
    appendCoord(o, top_ - 6);
    o += "\" text-anchor=\"middle\">";
    appendNumber(o, t);
    o += "</text>\n";
    if (steps - t < every)
      break;
  }
  o += "<rect x=\"";
  appendCoord(o, left_);
  o += "\" y=\"";
  appendCoord(o, top_);
  o += "\" width=\"";
  appendCoord(o, columns * cell);
  o += "\" height=\"";
  appendCoord(o, static_cast<double>(nodes_) * cell);
  o += "\" fill=\"none\" stroke=\"#bbbbbb\"/>\n";
}

void SvgWriter::step(std::uint64_t t, const std::uint8_t *state) {
  std::string &o = out_.buffer();
  for (std::size_t i = 0; i < nodes_; ++i) {
    if (!state[i])
      continue;
    o += "<rect x=\"";
    appendCoord(o, left_ + static_cast<double>(t) * cell);
    o += "\" y=\"";
    appendCoord(o, top_ + static_cast<double>(i) * cell);
    o += "\" width=\"12\" height=\"12\" fill=\"";
    o += activeFill;
    o += "\"><title>";
    o += "step ";
    appendNumber(o, t);
    o += "</title></rect>\n";
  }
  out_.maybeFlush();
}

void SvgWriter::finish() { out_.buffer() += "</svg>\n"; }

} // namespace smc::engine
