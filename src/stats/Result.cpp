// Result: the parameter list and the number format of labels and estimates.
#include "Result.h"

#include <sstream>

namespace smc {

void Params::add(const char *name, double value) { list.push_back({name, value}); }

std::optional<double> Params::find(const std::string &name) const {
  for (const Param &param : list)
    if (name == param.name)
      return param.value;
  return std::nullopt;
}

std::string formatNumber(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

} // namespace smc
