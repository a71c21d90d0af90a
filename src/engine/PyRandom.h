// PyRandom: the generator of CPython's random module, so that a run of the
// C++ simulator draws exactly the numbers that boolsim draws for the same
// seed. MT19937 (M. Matsumoto, T. Nishimura: Mersenne Twister, ACM TOMACS
// 8(1), 1998) seeded as Modules/_randommodule.c seeds it from an integer:
// init_by_array over the 32-bit words of the integer's absolute value,
// least significant first (the key [0] for 0). random() joins 27 and 26
// bits into a double in [0, 1) with 53 random bits; getrandbits(k), for
// 1 <= k <= 32, keeps the top k bits of one 32-bit output.
//
// Every generator of the simulator offers random(), getrandbits(k) and,
// through the free function randbelow, CPython's Random._randbelow.
#ifndef SMC_ENGINE_PYRANDOM_H
#define SMC_ENGINE_PYRANDOM_H

#include <cstdint>
#include <string_view>
#include <vector>

namespace smc::engine {

class PyRandom {
public:
  // random.Random(seed).
  explicit PyRandom(std::uint64_t seed = 0);
  // random.Random(n) for the integer n whose 32-bit words, least
  // significant first, are key (empty: 0).
  explicit PyRandom(const std::vector<std::uint32_t> &key);

  // The 32-bit words of a decimal integer of any size (ASCII digits only,
  // at least one): false for any other text.
  static bool keyFromDecimal(std::string_view digits, std::vector<std::uint32_t> &key);

  std::uint32_t next32() {
    if (index_ >= n)
      refill();
    std::uint32_t y = mt_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
  }

  double random() {
    std::uint32_t a = next32() >> 5, b = next32() >> 6;
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
  }

  std::uint32_t getrandbits(int k) { return next32() >> (32 - k); }

private:
  static constexpr int n = 624;
  void initGenrand(std::uint32_t s);
  void initByArray(const std::vector<std::uint32_t> &key);
  void refill();

  std::uint32_t mt_[n];
  int index_ = n + 1;
};

// The number of bits of n (int.bit_length()): one count-leading-zeros
// instruction.
inline int bitLength(std::uint32_t n) { return n ? 32 - __builtin_clz(n) : 0; }

// A uniform integer in [0, n) for n >= 1: rejection sampling on
// getrandbits(bit_length(n)), the method of CPython's Random._randbelow.
// Always inlined: it is the inner draw of every asynchronous step (one per
// node), where a call and its loop setup cost as much as the draw itself.
template <class Rng>
inline __attribute__((always_inline)) std::uint32_t randbelow(Rng &rng, std::uint32_t n) {
  const int k = bitLength(n);
  std::uint32_t r = rng.getrandbits(k);
  while (r >= n)
    r = rng.getrandbits(k);
  return r;
}

} // namespace smc::engine

#endif
