// The timing code of the engine benchmarks (bench.cpp, tlgl.cpp): the
// wall seconds since a point, a timed loop over sample indices, a whole
// file read, and the median of a round's values. Header only: each
// benchmark is built by its script from its one source file.
#ifndef SMC_BENCH_TIMING_H
#define SMC_BENCH_TIMING_H

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

inline double seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// The seconds of f(0), ..., f(samples - 1); count gets the sum of their
// results (the successes).
template <class F> double timeSamples(std::uint64_t samples, F &&f, std::uint64_t &count) {
  auto start = std::chrono::steady_clock::now();
  count = 0;
  for (std::uint64_t i = 0; i < samples; ++i)
    count += f(i);
  return seconds(start);
}

// The whole file, or "PROGRAM: cannot read PATH" and exit status 1.
inline std::string readFile(const std::string &path, const char *program) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "%s: cannot read %s\n", program, path.c_str());
    std::exit(1);
  }
  std::string text;
  char buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
    text.append(buf, got);
  std::fclose(f);
  return text;
}

// The upper median (the middle value of an odd count).
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace bench

#endif
