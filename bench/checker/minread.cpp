// The baseline of the benchmark: a minimal CSV reader that parses the same
// trace into doubles with std::from_chars and keeps them in one vector, as
// a checker that loads the whole trace would. It skips the header and does
// no checking beyond what from_chars does. Prints the value count and a sum.
// With --stream it keeps only the running sum: the cost of parsing alone.
// With --int it parses every field as an integer (std::from_chars into a
// long long), the least any reader of a 0/1 trace must do.
//
//   minread [--stream] [--int] trace.csv
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  bool stream = false, integers = false;
  for (int a = 1; a + 1 < argc; ++a) {
    if (std::strcmp(argv[a], "--stream") == 0)
      stream = true;
    else if (std::strcmp(argv[a], "--int") == 0)
      integers = true;
    else
      return 1;
  }
  if (argc < 2)
    return 1;
  std::FILE *f = std::fopen(argv[argc - 1], "rb");
  if (!f)
    return 1;
  std::setvbuf(f, nullptr, _IONBF, 0);
  std::vector<char> buf(1 << 20);
  std::string carry;
  std::vector<double> values;
  double streamSum = 0;
  size_t streamCount = 0;
  bool header = true;
  auto line = [&](const char *p, const char *end) {
    if (header) {
      header = false;
      return;
    }
    while (p < end) {
      double v;
      std::from_chars_result r;
      if (integers) {
        long long i;
        r = std::from_chars(p, end, i);
        v = static_cast<double>(i);
      } else {
        r = std::from_chars(p, end, v);
      }
      if (stream) {
        streamSum += v;
        ++streamCount;
      } else {
        values.push_back(v);
      }
      p = r.ptr + 1; // past the comma
    }
  };
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
    const char *p = buf.data(), *end = p + n;
    if (!carry.empty()) {
      const char *nl = static_cast<const char *>(std::memchr(p, '\n', end - p));
      if (!nl) {
        carry.append(p, end);
        continue;
      }
      carry.append(p, nl);
      line(carry.data(), carry.data() + carry.size());
      carry.clear();
      p = nl + 1;
    }
    while (p < end) {
      const char *nl = static_cast<const char *>(std::memchr(p, '\n', end - p));
      if (!nl) {
        carry.assign(p, end);
        break;
      }
      line(p, nl);
      p = nl + 1;
    }
  }
  if (!carry.empty())
    line(carry.data(), carry.data() + carry.size());
  double sum = streamSum;
  for (double v : values)
    sum += v;
  std::printf("%zu values, sum %.6f\n", values.size() + streamCount, sum);
  return 0;
}
