// The picture of a simulated run (RunDrawing.h).
#include "RunDrawing.h"

#include <algorithm>

namespace smc::cli {

namespace {
constexpr double cell = 12;     // side of one cell, px
constexpr double charWidth = 7; // of the 11 px monospace labels, px
constexpr const char *activeFill = "#1f5fa8";

double labelsLeft(const std::vector<std::string> &names) {
  std::size_t longest = 1;
  for (const std::string &n : names)
    longest = std::max(longest, n.size());
  return 8 + charWidth * static_cast<double>(longest) + 6;
}

// The title's line (13 px, about 8 px a character), then the key's line and
// the step numbers above the grid.
constexpr double titleChar = 8;
constexpr double titleHeight = 22;
constexpr double gridTop = titleHeight + 34;

// The key beside the "step" title: a filled cell is on, an empty one off.
constexpr double keyLeft = 48, keyWidth = 96;

// Wide enough for the labels, the grid (or the key) and the title.
double pictureWidth(const std::vector<std::string> &names, std::uint64_t steps,
                    const std::string &title) {
  const double grid =
      labelsLeft(names) + std::max((static_cast<double>(steps) + 1) * cell + 8, keyLeft + keyWidth);
  return std::max(grid, 16 + titleChar * static_cast<double>(title.size()));
}
} // namespace

RunDrawing::RunDrawing(engine::Output &out, const std::vector<std::string> &names,
                       std::uint64_t steps, const std::string &title)
    : out_(out), doc_(pictureWidth(names, steps, title),
                      gridTop + static_cast<double>(names.size()) * cell + 8, "monospace"),
      nodes_(names.size()), left_(labelsLeft(names)), top_(gridTop) {
  const double columns = static_cast<double>(steps) + 1;
  // Label every k-th step, k from 1, 2, 5, 10, 20, 50, ... so that the
  // numbers do not overlap.
  const double label = charWidth * static_cast<double>(std::to_string(steps).size()) + 4;
  std::uint64_t every = 1;
  for (std::uint64_t base = 1;; base *= 10) {
    if (base * cell >= label) {
      every = base;
      break;
    }
    if (2 * base * cell >= label) {
      every = 2 * base;
      break;
    }
    if (5 * base * cell >= label) {
      every = 5 * base;
      break;
    }
  }
  doc_.text(8, 17, title, "start", 13, "class=\"title\"");
  doc_.text(left_, titleHeight + 12, "step");
  plot::legend(doc_, left_ + keyLeft, titleHeight + 8, {{"on", activeFill, false, "", true}});
  plot::legend(doc_, left_ + keyLeft + keyWidth / 2, titleHeight + 8,
               {{"off", "none", false, "", true}});
  for (std::size_t i = 0; i < nodes_; ++i)
    doc_.text(left_ - 6, top_ + static_cast<double>(i) * cell + cell - 2, names[i], "end");
  for (std::uint64_t t = 0; t <= steps; t += every) {
    doc_.text(left_ + static_cast<double>(t) * cell + cell / 2, top_ - 6, std::to_string(t),
              "middle");
    if (steps - t < every)
      break;
  }
  doc_.rect(left_, top_, columns * cell, static_cast<double>(nodes_) * cell, "none", "#bbbbbb");
  doc_.drain(out_.buffer());
}

void RunDrawing::step(std::uint64_t t, const std::uint8_t *state) {
  const std::string title = "step " + std::to_string(t);
  for (std::size_t i = 0; i < nodes_; ++i)
    if (state[i])
      doc_.rect(left_ + static_cast<double>(t) * cell, top_ + static_cast<double>(i) * cell, cell,
                cell, activeFill, "none", 1, title);
  doc_.drain(out_.buffer());
  out_.maybeFlush();
}

void RunDrawing::finish() { out_.buffer() += doc_.finish(); }

} // namespace smc::cli
