// CPython's generator in C++: known values, the seeding of integers of
// every size, and a cross-check against the interpreter on many seeds and
// long runs (past the refills of the 624-word state).
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "PyRandom.h"
#include "Python.h"

namespace {

using smc::engine::PyRandom;

PyRandom fromDecimal(const std::string &s) {
  std::vector<std::uint32_t> key;
  EXPECT_TRUE(PyRandom::keyFromDecimal(s, key)) << s;
  return PyRandom(key);
}

// _random.Random(seed): getrandbits(32), random(), getrandbits(1), printed by
// CPython 3.11 (random() as float.hex()). Keys of one, two, three and four
// words.
TEST(PyRandom, KnownValuesOfCPython) {
  struct Row {
    const char *seed;
    std::uint32_t bits32;
    double random;
    std::uint32_t bit;
  };
  const Row rows[] = {
      {"0", 3626764237u, 0x1.8a7dbee104a64p-2, 1},
      {"1", 577090037u, 0x1.236eb0b63c5abp-1, 1},
      {"42", 2746317213u, 0x1.c803160cce358p-4, 1},
      {"4294967296", 485306839u, 0x1.67be2eb57b6a8p-2, 1},
      {"18446744073709551617", 437050517u, 0x1.b6cf9f2e634a3p-1, 0},
      {"1267650600228229401496703205376", 3258412053u, 0x1.49a2d87384788p-4, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.seed);
    PyRandom r = fromDecimal(row.seed);
    EXPECT_EQ(r.getrandbits(32), row.bits32);
    EXPECT_EQ(r.random(), row.random);
    EXPECT_EQ(r.getrandbits(1), row.bit);
  }
  // The 64-bit constructor agrees with the decimal one.
  PyRandom a(18446744073709551615ull), b = fromDecimal("18446744073709551615");
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(a.next32(), b.next32());
}

TEST(PyRandom, DecimalKeys) {
  struct Row {
    const char *text;
    std::vector<std::uint32_t> key;
  };
  const Row rows[] = {
      {"0", {}},
      {"007", {7}},
      {"4294967295", {0xffffffffu}},
      {"4294967296", {0, 1}},
      {"18446744073709551616", {0, 0, 1}},
  };
  for (const Row &row : rows) {
    std::vector<std::uint32_t> key;
    ASSERT_TRUE(PyRandom::keyFromDecimal(row.text, key)) << row.text;
    EXPECT_EQ(key, row.key) << row.text;
  }
  std::vector<std::uint32_t> key;
  for (const char *bad : {"", "-1", "1.0", " 1", "1x", "\xef\xbc\x94"})
    EXPECT_FALSE(PyRandom::keyFromDecimal(bad, key)) << bad;
}

TEST(PyRandom, RandbelowRejectsAboveTheRange) {
  // randbelow(5) draws 3 bits and redraws 5, 6 and 7: compare with the
  // top 3 bits of the plain stream.
  PyRandom a(7), b(7);
  for (int i = 0; i < 200; ++i) {
    std::uint32_t r;
    do
      r = b.next32() >> 29;
    while (r >= 5);
    EXPECT_EQ(smc::engine::randbelow(a, 5), r);
  }
}

// The bit length by count-leading-zeros equals int.bit_length() (the
// shifts until nothing is left) at 0 and on both sides of every power of
// two, where an off-by-one would change how many bits randbelow draws.
TEST(PyRandom, BitLengthCountsTheBits) {
  std::vector<std::uint32_t> values = {0, 0xffffffffu};
  for (int k = 0; k < 32; ++k)
    for (std::uint32_t d : {0u, 1u, 2u})
      values.insert(values.end(), {(1u << k) - d, (1u << k) + d});
  for (std::uint32_t n : values) {
    int shifts = 0;
    for (std::uint32_t m = n; m; m >>= 1)
      ++shifts;
    EXPECT_EQ(smc::engine::bitLength(n), shifts) << n;
  }
}

// Every draw of the interpreter for 1500 seeds (small, and beyond one and
// two words), and 2000 draws in a row for a few (across refills).
TEST(PyRandom, AgreesWithTheInterpreter) {
  if (!smc::test::havePython())
    GTEST_SKIP() << "no " << SMC_PYTHON3;
  const char *script = R"(
import random, sys
seeds = list(range(1000)) + [2**32 - 1 + i for i in range(250)] + [2**64 + 7 * i for i in range(250)]
for s in seeds:
    r = random.Random(s)
    out = [r.getrandbits(32), r.getrandbits(7), r.getrandbits(1), r._randbelow(10), r._randbelow(1)]
    print(s, " ".join(map(str, out)), r.random().hex())
for s in (3, 2**40):
    r = random.Random(s)
    print(s, "long", " ".join(str(r.getrandbits(32)) for _ in range(2000)))
)";
  std::string out;
  ASSERT_TRUE(smc::test::runPython({"-c", script}, out));
  std::istringstream in(out);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string seed, word;
    f >> seed;
    SCOPED_TRACE(line.substr(0, 60));
    PyRandom r = fromDecimal(seed);
    if (line.find(" long ") != std::string::npos) {
      f >> word;
      std::uint32_t v;
      while (f >> v)
        ASSERT_EQ(r.getrandbits(32), v);
    } else {
      std::uint32_t b32, b7, b1, below10, below1;
      std::string hex;
      f >> b32 >> b7 >> b1 >> below10 >> below1 >> hex;
      ASSERT_EQ(r.getrandbits(32), b32);
      ASSERT_EQ(r.getrandbits(7), b7);
      ASSERT_EQ(r.getrandbits(1), b1);
      ASSERT_EQ(smc::engine::randbelow(r, 10), below10);
      ASSERT_EQ(smc::engine::randbelow(r, 1), below1);
      ASSERT_EQ(r.random(), std::strtod(hex.c_str(), nullptr));
    }
    ++lines;
  }
  EXPECT_EQ(lines, 1502);
}

} // namespace
