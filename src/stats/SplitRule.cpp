// The SPLIT line and its two-stage stopping rule (see SplitRule.h).
#include "SplitRule.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include <gsl/gsl_cdf.h>

#include "Registry.h"
#include "Result.h"

namespace smc {

bool isSplitLine(const std::string &line) {
  std::string w = firstWord(line);
  for (char &ch : w)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return w == "SPLIT";
}

std::optional<SplitLine> parseSplitLine(const std::string &line, std::string &error) {
  std::string::size_type end = 0;
  SplitLine s;
  s.label = firstWord(line, &end);
  std::istringstream in(line.substr(end));
  const char *names[] = {"relative half-width r", "confidence c"};
  double values[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    in >> std::ws;
    const bool nothingLeft = in.eof();
    in >> values[i];
    if (in.fail()) {
      error = line + (nothingLeft ? ": missing the " : ": bad number for the ") + names[i];
      return std::nullopt;
    }
    s.label += " " + formatNumber(values[i]);
  }
  if (!(values[0] > 0 && values[0] < 1)) {
    error = line + " : must have 0 < r < 1";
    return std::nullopt;
  }
  if (!(values[1] > 0 && values[1] < 1)) {
    error = line + " : must have 0 < c < 1";
    return std::nullopt;
  }
  s.parameters = {values[0], values[1]};
  return s;
}

void SplitRule::Moments::add(double x, std::uint32_t l) {
  ++n;
  const double k = static_cast<double>(n);
  const double d = x - mean;
  mean += d / k;
  m2 += d * (x - mean);
  hits += x > 0;
  levels += l;
}

double SplitRule::Moments::sd() const {
  return n > 1 ? std::sqrt(std::max(m2, 0.0) / static_cast<double>(n - 1)) : 0;
}

double relativeVarianceBound(std::uint64_t n, double m, double s2, double gamma) {
  if (n < 2 || !(m > 0))
    return std::numeric_limits<double>::infinity();
  const double df = static_cast<double>(n - 1);
  return s2 / (m * m) * df / gsl_cdf_chisq_Pinv(1 - gamma, df);
}

SplitRule::SplitRule(const SplitParameters &parameters, std::uint64_t cap, std::uint32_t particles,
                     std::uint32_t mostParticles)
    : p_(parameters), cap_(cap), z_(gsl_cdf_ugaussian_Pinv((1 + parameters.c) / 2)),
      particles_(particles), mostParticles_(mostParticles) {}

std::uint64_t SplitRule::wanted() const {
  const std::uint64_t done = runs();
  if (stage_ == Stage::Done || done >= cap_)
    return 0;
  std::uint64_t want = 0;
  if (stage_ == Stage::Pilot)
    want = pilotRuns - pilot_.n % pilotRuns;
  else
    want = planned_ - final_.n;
  return std::min(want, cap_ - done);
}

void SplitRule::add(double estimate, std::uint32_t levels) {
  if (stage_ == Stage::Pilot) {
    pilot_.add(estimate, levels);
    if (pilot_.n == pilotRuns && pilot_.hits < sparseHits && particles_ < mostParticles_) {
      discarded_ += pilot_.n;
      pilot_ = Moments{};
      particles_ = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(std::uint64_t{particles_} * particleGrowth, mostParticles_));
      return;
    }
    if (pilot_.n % pilotRuns == 0 && pilot_.hits >= pilotHits) {
      variance_ =
          relativeVarianceBound(pilot_.n, pilot_.mean, pilot_.sd() * pilot_.sd(), boundConfidence);
      const double need = std::ceil(z_ * z_ * variance_ / (p_.r * p_.r));
      const double most = static_cast<double>(std::numeric_limits<std::uint64_t>::max() / 2);
      planned_ = std::max<std::uint64_t>(
          pilotRuns, !(need < most) ? std::numeric_limits<std::uint64_t>::max() / 2
                                    : static_cast<std::uint64_t>(need));
      stage_ = Stage::Final;
    }
  } else if (stage_ == Stage::Final) {
    final_.add(estimate, levels);
    if (final_.n >= planned_)
      stage_ = Stage::Done;
  }
}

double SplitRule::estimate() const { return final_.n ? final_.mean : pilot_.mean; }

std::pair<double, double> SplitRule::interval() const {
  const double m = estimate();
  if (stage_ != Stage::Done || !(m > 0))
    return {std::max(0.0, m), m};
  const double n = static_cast<double>(final_.n);
  const double own = final_.sd() * final_.sd() / (m * m);
  const double e = z_ * std::sqrt(std::max(variance_, own) / n);
  if (e < 1)
    return {m / (1 + e), m / (1 - e)};
  return {m / (1 + e), m * (1 + e)};
}

std::uint64_t SplitRule::levels() const {
  const Moments &m = final_.n ? final_ : pilot_;
  return m.n ? static_cast<std::uint64_t>(std::llround(m.levels / static_cast<double>(m.n))) : 0;
}

} // namespace smc
