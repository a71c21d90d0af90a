// The --vary text of smc sweep (parseVary): the parameters, the three ways
// of giving values (a list, an evenly spaced range, a log-spaced range) and
// node names for a screen, and every refusal with its message.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sweep.h"

namespace {

using smc::cli::parseVary;
using smc::cli::Vary;
using Kind = Vary::Kind;

struct Accepted {
  const char *text;
  Kind kind;
  std::string node;
  std::vector<double> numbers;
  std::vector<std::string> names;
  bool logSpaced;
  const char *why;
};

TEST(Vary, ReadsEveryParameterAndEveryFormOfValues) {
  const Accepted cases[] = {
      {"noise=0,0.01,0.05", Kind::Noise, "", {0, 0.01, 0.05}, {}, false, "a list"},
      {" noise = 0 , 0.5 ", Kind::Noise, "", {0, 0.5}, {}, false, "blanks around every part"},
      {"noise=0.2", Kind::Noise, "", {0.2}, {}, false, "a list of one"},
      {"noise=0:1:5", Kind::Noise, "", {0, 0.25, 0.5, 0.75, 1}, {}, false, "both ends included"},
      {"noise=0.5:0:3", Kind::Noise, "", {0.5, 0.25, 0}, {}, false, "a falling range"},
      {"noise=0.3:0.9:1", Kind::Noise, "", {0.3}, {}, false, "COUNT 1 is START alone"},
      {"noise=0.001:0.1:3:log", Kind::Noise, "", {0.001, 0.01, 0.1}, {}, true, "decades"},
      {"noise=0.1:0.1:2:log", Kind::Noise, "", {0.1, 0.1}, {}, true, "START = STOP, log"},
      {"noise A=0:0.2:3", Kind::NodeNoise, "A", {0, 0.1, 0.2}, {}, false, "one node's rate"},
      {"noise  CycD =1", Kind::NodeNoise, "CycD", {1}, {}, false, "the node's name trimmed"},
      {"noise=1e-400,1E-1,.5", Kind::Noise, "", {0, 0.1, 0.5}, {}, false, "as --noise reads"},
      {"steps=0:4:5", Kind::Steps, "", {0, 1, 2, 3, 4}, {}, false, "horizons"},
      {"steps=0:10:4", Kind::Steps, "", {0, 3, 7, 10}, {}, false, "rounded to whole steps"},
      {"steps=2.4,2.6,1e15", Kind::Steps, "", {2, 3, 1e15}, {}, false, "up to 10^15"},
      {"knockout=A,B", Kind::Knockout, "", {}, {"A", "B"}, false, "node names"},
      {"knockout=*", Kind::Knockout, "", {}, {"*"}, false, "every node"},
      {"overexpress= A , B ", Kind::Overexpress, "", {}, {"A", "B"}, false, "names trimmed"},
  };
  for (const Accepted &c : cases) {
    SCOPED_TRACE(std::string(c.text) + ": " + c.why);
    Vary v;
    std::string error;
    ASSERT_TRUE(parseVary(c.text, v, error)) << error;
    EXPECT_EQ(v.kind, c.kind);
    EXPECT_EQ(v.node, c.node);
    EXPECT_EQ(v.names, c.names);
    EXPECT_EQ(v.logSpaced, c.logSpaced);
    ASSERT_EQ(v.numbers.size(), c.numbers.size());
    for (std::size_t i = 0; i < c.numbers.size(); ++i)
      EXPECT_NEAR(v.numbers[i], c.numbers[i], 1e-12 * std::max(1.0, c.numbers[i])) << i;
    // A range ends exactly at STOP, whatever the rounding of the steps.
    if (std::string(c.text).find(':') != std::string::npos && c.kind != Kind::Steps) {
      EXPECT_EQ(v.numbers.back(), c.numbers.back());
    }
  }
}

TEST(Vary, RefusesWithTheReason) {
  const struct {
    const char *text, *reason;
  } cases[] = {
      {"noise", "expected PARAMETER=VALUES"},
      {"rate=0.1",
       "unknown parameter 'rate' (noise, 'noise NODE', steps, knockout or overexpress)"},
      {"noise =0.1=2", "'0.1=2' is not a number"},
      {"=0.1", "unknown parameter '' (noise, 'noise NODE', steps, knockout or overexpress)"},
      {"noise=", "'' is not a number"},
      {"noise=0,x", "'x' is not a number"},
      {"noise=0,,1", "'' is not a number"},
      {"noise=inf", "'inf' is not a number"},
      {"noise=nan", "'nan' is not a number"},
      {"noise=0:1", "'0:1' is not a number"},
      {"noise=0,1.5", "a noise rate must be from 0 to 1"},
      {"noise=-0.01", "a noise rate must be from 0 to 1"},
      {"noise=0:1.5:3", "a noise rate must be from 0 to 1"},
      {"noise A=2", "a noise rate must be from 0 to 1"},
      // A rate is written as --noise takes it: decimal, no sign or hex.
      {"noise=0x1p-3", "'0x1p-3' is not a decimal number from 0 to 1"},
      {"noise=0,+0.5", "'+0.5' is not a decimal number from 0 to 1"},
      {"noise A=-0", "'-0' is not a decimal number from 0 to 1"},
      {"noise=0x0:0.1:3", "'0x0' is not a decimal number from 0 to 1"},
      {"noise=0:0X1P-1:3", "'0X1P-1' is not a decimal number from 0 to 1"},
      {"noise=0:0.1:0", "expected START:STOP:COUNT[:log] with a whole COUNT from 1 to 10000"},
      {"noise=0:0.1:2.5", "expected START:STOP:COUNT[:log] with a whole COUNT from 1 to 10000"},
      {"noise=0:0.1:10001", "expected START:STOP:COUNT[:log] with a whole COUNT from 1 to 10000"},
      {"noise=a:0.1:3", "expected START:STOP:COUNT[:log] with a whole COUNT from 1 to 10000"},
      {"noise=0:0.1:3:lin", "the fourth part of a range can only be 'log'"},
      {"noise=0:0.1:3:log", "a log-spaced range needs START and STOP above 0"},
      {"noise=0.1:0:3:log", "a log-spaced range needs START and STOP above 0"},
      {"noise=0:0.1:3:log:x", "'0:0.1:3:log:x' is not a number"},
      {"steps=-1", "steps must be from 0 to 10^15"},
      {"steps=2e15", "steps must be from 0 to 10^15"},
      {"knockout=", "no node names"},
      {"knockout=A,,B", "an empty node name"},
      {"overexpress=A, ", "an empty node name"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    Vary v;
    std::string error;
    EXPECT_FALSE(parseVary(c.text, v, error));
    EXPECT_EQ(error, "--vary '" + std::string(c.text) + "': " + c.reason);
  }
}

} // namespace
