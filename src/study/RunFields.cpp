// The report fields of a model's run (see RunFields.h).
#include "RunFields.h"

#include <utility>

#include "BnReader.h"
#include "Result.h"

namespace smc::cli {

namespace {

// Conditions as the report's assignments: "NODE=0", "NODE=random".
ReportValue assignments(const std::vector<Condition> &conditions) {
  std::vector<std::pair<std::string, std::string>> shown;
  for (const Condition &c : conditions)
    shown.emplace_back(c.node, shownValue(c.value));
  return ReportValue(shown);
}

} // namespace

// What was run, for the report: the model file and its format, the
// horizon, the scheme and the noise (the probability of every node, then
// the nodes whose own probability differs, in column order), and the
// fixed nodes and initial values that applied (text: only when there are
// any; JSON: always, as objects).
std::vector<ReportField> runFields(const std::string &path, const ModelRun &m) {
  std::vector<std::pair<std::string, double>> nodes;
  for (std::size_t i = 0; i < m.network.nodes.size(); ++i)
    if (m.settings.noise[i] != m.noise)
      nodes.emplace_back(m.network.nodes[i].name, m.settings.noise[i]);
  const std::string format = engine::formats::formatName(m.format);
  std::string noise = formatNumber(m.noise);
  if (!nodes.empty()) {
    noise += " (";
    for (std::size_t i = 0; i < nodes.size(); ++i)
      noise += (i == 0 ? "" : ", ") + nodes[i].first + " " + formatNumber(nodes[i].second);
    noise += ")";
  }
  return {{"", "Model", path + " (" + format + ")"},
          {"model", "", path},
          {"format", "", format},
          {"steps", "Steps", m.settings.steps},
          {"scheme", "Scheme", schemeName(m.settings.scheme)},
          {"", "Noise", noise},
          {"noise", "", m.noise},
          {"node_noise", "", ReportValue(nodes)},
          {"fixed", m.fixed.empty() ? "" : "Fixed", assignments(m.fixed)},
          {"initial", m.initial.empty() ? "" : "Initial", assignments(m.initial)}};
}

} // namespace smc::cli
