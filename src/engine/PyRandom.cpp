// MT19937 with CPython's seeding from an integer (see PyRandom.h); the
// routines follow the reference code of Matsumoto and Nishimura (mt19937ar.c,
// 2002), which Modules/_randommodule.c carries.
#include "PyRandom.h"

namespace smc::engine {

namespace {
constexpr int m = 397;
constexpr std::uint32_t matrixA = 0x9908b0dfu;
constexpr std::uint32_t upperMask = 0x80000000u;
constexpr std::uint32_t lowerMask = 0x7fffffffu;
} // namespace

PyRandom::PyRandom(std::uint64_t seed) {
  std::vector<std::uint32_t> key;
  while (seed) {
    key.push_back(static_cast<std::uint32_t>(seed));
    seed >>= 32;
  }
  initByArray(key);
}

PyRandom::PyRandom(const std::vector<std::uint32_t> &key) { initByArray(key); }

bool PyRandom::keyFromDecimal(std::string_view digits, std::vector<std::uint32_t> &key) {
  key.clear();
  if (digits.empty())
    return false;
  for (char c : digits) {
    if (c < '0' || c > '9')
      return false;
    std::uint64_t carry = static_cast<std::uint64_t>(c - '0');
    for (std::uint32_t &w : key) {
      std::uint64_t t = std::uint64_t{w} * 10 + carry;
      w = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry)
      key.push_back(static_cast<std::uint32_t>(carry));
  }
  return true;
}

void PyRandom::initGenrand(std::uint32_t s) {
  mt_[0] = s;
  for (int i = 1; i < n; ++i)
    mt_[i] = 1812433253u * (mt_[i - 1] ^ (mt_[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
  index_ = n;
}

void PyRandom::initByArray(const std::vector<std::uint32_t> &key) {
  // An integer of value 0 seeds with the one-word key [0].
  std::vector<std::uint32_t> k0 = key.empty() ? std::vector<std::uint32_t>{0} : key;
  const std::size_t length = k0.size();
  initGenrand(19650218u);
  std::size_t i = 1, j = 0;
  for (std::size_t k = length > std::size_t(n) ? length : std::size_t(n); k; --k) {
    mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1664525u)) + k0[j] +
             static_cast<std::uint32_t>(j);
    ++i;
    ++j;
    if (i >= std::size_t(n)) {
      mt_[0] = mt_[n - 1];
      i = 1;
    }
    if (j >= length)
      j = 0;
  }
  for (int k = n - 1; k; --k) {
    mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1566083941u)) -
             static_cast<std::uint32_t>(i);
    ++i;
    if (i >= std::size_t(n)) {
      mt_[0] = mt_[n - 1];
      i = 1;
    }
  }
  mt_[0] = 0x80000000u;
}

void PyRandom::refill() {
  static const std::uint32_t mag01[2] = {0u, matrixA};
  int kk = 0;
  for (; kk < n - m; ++kk) {
    std::uint32_t y = (mt_[kk] & upperMask) | (mt_[kk + 1] & lowerMask);
    mt_[kk] = mt_[kk + m] ^ (y >> 1) ^ mag01[y & 1u];
  }
  for (; kk < n - 1; ++kk) {
    std::uint32_t y = (mt_[kk] & upperMask) | (mt_[kk + 1] & lowerMask);
    mt_[kk] = mt_[kk + (m - n)] ^ (y >> 1) ^ mag01[y & 1u];
  }
  std::uint32_t y = (mt_[n - 1] & upperMask) | (mt_[0] & lowerMask);
  mt_[n - 1] = mt_[m - 1] ^ (y >> 1) ^ mag01[y & 1u];
  index_ = 0;
}

} // namespace smc::engine
