// The trace text of a run, as boolsim renders it.
#include <gtest/gtest.h>

#include <string>

#include "TraceWriter.h"

namespace {

using namespace smc::engine;

TEST(TraceWriter, TraceTextAsBoolsimRendersIt) {
  std::string out;
  appendTraceHeader(out, {"A", "Bb"});
  const std::uint8_t s0[] = {1, 0}, s1[] = {0, 0};
  appendTraceRow(out, 0, s0, 2);
  appendTraceRow(out, 10, s1, 2);
  EXPECT_EQ(out, "time,A,Bb\n0,1,0\n10,0,0\n");
}

} // namespace
