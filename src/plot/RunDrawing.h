// RunDrawing: the SVG picture of one simulated run (`smc simulate --svg`):
// a title line (what was run), one row per node, one column per step, active
// cells filled, node names and step numbers on the axes, drawn with the shared drawing module
// (Plot). It is written step by step, so a long run needs no memory for its states.
#ifndef SMC_RUNDRAWING_H
#define SMC_RUNDRAWING_H

#include <cstdint>
#include <string>
#include <vector>

#include "Plot.h"
#include "TraceWriter.h"

namespace smc::cli {

class RunDrawing {
public:
  // steps: the last step of the run (columns 0..steps); title: the line
  // drawn above the grid (the picture is widened to hold it).
  RunDrawing(engine::Output &out, const std::vector<std::string> &names, std::uint64_t steps,
             const std::string &title);
  void step(std::uint64_t t, const std::uint8_t *state);
  void finish();

private:
  engine::Output &out_;
  plot::Document doc_;
  std::size_t nodes_;
  double left_ = 0, top_ = 0;
};

} // namespace smc::cli

#endif
