// FastRandom: the generator of the sampler, xoshiro256** (D. Blackman,
// S. Vigna: Scrambled linear pseudorandom number generators, ACM TOMS
// 47(4), 2021), with the random()/getrandbits(k) interface of PyRandom, so
// that the simulator runs on either. Sample i of a run with seed s starts
// from its own state, four outputs of SplitMix64 (G. Steele, D. Lea,
// C. Flood: Fast splittable pseudorandom number generators, OOPSLA 2014)
// started at mix(mix(s) + i): the draws of a sample depend on (s, i) alone,
// never on the thread that draws it or on the samples before it.
#ifndef SMC_ENGINE_FASTRANDOM_H
#define SMC_ENGINE_FASTRANDOM_H

#include <cstdint>

namespace smc::engine {

// SplitMix64's output function (a bijection of 64-bit words).
inline std::uint64_t mix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

class FastRandom {
public:
  // The generator of sample `index` of a run with seed `seed`.
  static FastRandom forSample(std::uint64_t seed, std::uint64_t index) {
    return FastRandom(mix64(mix64(seed) + index));
  }

  // A generator in the given state (not all zero), for tests.
  static FastRandom fromState(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
    FastRandom r(0);
    r.s_[0] = a;
    r.s_[1] = b;
    r.s_[2] = c;
    r.s_[3] = d;
    return r;
  }

  // Seeds the state with SplitMix64 started at x.
  explicit FastRandom(std::uint64_t x) {
    for (std::uint64_t &w : s_) {
      x += 0x9e3779b97f4a7c15ull;
      w = mix64(x);
    }
  }

  std::uint64_t next64() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

  // A double in [0, 1) with 53 random bits.
  double random() { return static_cast<double>(next64() >> 11) * (1.0 / 9007199254740992.0); }

  // k random bits, 1 <= k <= 32.
  std::uint32_t getrandbits(int k) { return static_cast<std::uint32_t>(next64() >> (64 - k)); }

private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t s_[4];
};

} // namespace smc::engine

#endif
