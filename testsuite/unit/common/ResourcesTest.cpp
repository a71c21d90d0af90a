// The machine's resources as the count checks read them: the memory under
// an address-space limit (what `ulimit -v` sets, read in a child so that
// this process keeps its own), the thread limit and its name, and the sizes
// as messages say them.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "Resources.h"

namespace {

TEST(Resources, MemoryTextSaysSizesInBinaryUnits) {
  struct Case {
    double bytes;
    const char *text;
  };
  for (const Case &c : {Case{0, "0 bytes"}, Case{1023, "1023 bytes"}, Case{1536, "1.5 KiB"},
                        Case{512.0 * 1024 * 1024, "512 MiB"},
                        // Just under 2 TiB: rounded, without a ".0".
                        Case{4294967295.0 * 64 * 8, "2 TiB"}, Case{400000.0 * 1024, "391 MiB"},
                        // Beyond 64 bits (2^63 runs of 9 bytes).
                        Case{9223372036854775807.0 * 9, "72 EiB"}})
    EXPECT_EQ(smc::memoryText(c.bytes), c.text) << c.bytes;
}

TEST(Resources, UsableMemoryFollowsTheAddressSpaceLimit) {
  const std::uint64_t limit = std::uint64_t{300} << 20;
  ASSERT_GT(smc::usableMemory(), 0u);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit r;
    getrlimit(RLIMIT_AS, &r);
    r.rlim_cur = limit;
    if (setrlimit(RLIMIT_AS, &r) != 0)
      _exit(2);
    _exit(smc::usableMemory() == limit ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "usableMemory() is not the limit of 300 MiB";
}

TEST(Resources, ThreadLimitNamesTheBoundThatDecidedIt) {
  std::string what;
  const std::uint64_t most = smc::threadLimit(&what);
  EXPECT_GE(most, 1u);
  // No kernel takes a pid_max above 2^22.
  EXPECT_LE(most, std::uint64_t{1} << 22);
  EXPECT_NE(what.find("the "), std::string::npos) << what;
}

} // namespace
