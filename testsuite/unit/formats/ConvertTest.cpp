// Choosing formats by suffix or name, and convert() on files: chains of
// conversions through every format keep the model, errors name the file,
// .bn input follows its @model.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Formats.h"

using namespace smc::engine;
using namespace smc::engine::formats;

namespace {

TEST(Convert, FormatsBySuffixAndName) {
  struct Row {
    const char *path;
    std::optional<Format> want;
  } suffixes[] = {
      {"m.bn", Format::Bn},        {"dir/m.bnet", Format::Bnet}, {"m.sbml", Format::Sbml},
      {"a.b/m.xml", Format::Sbml}, {"m.txt", std::nullopt},      {"a.bn/m", std::nullopt},
      {"m", std::nullopt},         {"m.BNET", std::nullopt},
  };
  for (const Row &r : suffixes)
    EXPECT_EQ(formatFromSuffix(r.path), r.want) << r.path;
  for (Format f : {Format::Bn, Format::Bnet, Format::BoolNet, Format::Sbml})
    EXPECT_EQ(formatFromName(formatName(f)), f);
  EXPECT_EQ(formatFromName("xml"), std::nullopt);
}

std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Convert, ChainThroughEveryFormatKeepsTheModel) {
  std::string dir = testing::TempDir();
  std::string start = dir + "conv_start.bnet";
  std::ofstream(start) << "targets, factors\nA, B & !C | 1 & C\nB, !A\nC, C\n";
  ConvertOptions toBoolNet;
  toBoolNet.to = Format::BoolNet;
  ConvertOptions fromBoolNet;
  fromBoolNet.from = Format::BoolNet;
  ASSERT_FALSE(convert(start, dir + "conv_1.sbml"));
  ASSERT_FALSE(convert(dir + "conv_1.sbml", dir + "conv_2.txt", toBoolNet));
  ASSERT_FALSE(convert(dir + "conv_2.txt", dir + "conv_3.bnet", fromBoolNet));
  ASSERT_FALSE(convert(dir + "conv_3.bnet", dir + "conv_4.xml"));
  ReadResult a = readModelFile(start, Format::Bnet);
  ReadResult b = readModelFile(dir + "conv_4.xml");
  ASSERT_TRUE(a.ok() && b.ok());
  for (int s = 0; s < 8; ++s) {
    std::vector<std::uint8_t> state = {std::uint8_t(s & 1), std::uint8_t((s >> 1) & 1),
                                       std::uint8_t((s >> 2) & 1)};
    EXPECT_EQ(syncSuccessor(a.net, state), syncSuccessor(b.net, state)) << s;
  }
  EXPECT_NE(slurp(dir + "conv_1.sbml").find("<model id=\"conv_1\""), std::string::npos);
}

TEST(Convert, ErrorsNameTheFile) {
  std::string dir = testing::TempDir();
  std::string bad = dir + "conv_bad.bnet";
  std::ofstream(bad) << "A, B\nB, &\n";
  struct Row {
    std::string in, out;
    ConvertOptions options;
    std::string text;
  } rows[] = {
      {bad,
       dir + "conv_x.sbml",
       {},
       bad + ":2: in the rule for 'B': expected a gene name, 0, 1, '!' or '(' but found '&'"},
      {dir + "conv_missing.bnet",
       dir + "conv_x.sbml",
       {},
       dir + "conv_missing.bnet: cannot read the model: No such file or directory"},
      {bad,
       dir + "conv_x",
       {},
       dir + "conv_x: cannot tell the format from the name: name it with "
             "bn, bnet, boolnet or sbml"},
      {bad, dir + "no/such/dir/x.sbml", {}, ""},
  };
  for (Row &r : rows) {
    std::optional<FormatError> e = convert(r.in, r.out, r.options);
    ASSERT_TRUE(e) << r.in;
    if (!r.text.empty()) {
      EXPECT_EQ(e->text(), r.text);
    }
  }
  // A model read but not writable in the target format (a node named
  // time is refused by every reader, a keyword of .bn is not).
  std::string named = dir + "conv_random.bnet";
  std::ofstream(named) << "Random, !Random\n";
  std::optional<FormatError> e = convert(named, dir + "conv_random.bn");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text(), dir + "conv_random.bn: the node name 'Random' is a reserved word in .bn");
}

// .bn input is read as every smc command reads it: a settings file that
// names its model with @model converts that model under its settings, and
// the input check sees both files before anything is written.
TEST(Convert, BnInputFollowsItsModel) {
  std::string dir = testing::TempDir();
  std::ofstream(dir + "conv_named.bnet") << "A, !A\nB, A\n";
  std::string in = dir + "conv_settings.bn";
  std::ofstream(in) << "@model conv_named.bnet\nA = True\n";
  ConvertOptions o;
  std::vector<std::string> seen;
  o.checkInputs = [&](const std::vector<std::string> &files) -> std::optional<FormatError> {
    seen = files;
    return std::nullopt;
  };
  ASSERT_FALSE(convert(in, dir + "conv_out.bn", o));
  EXPECT_EQ(seen, (std::vector<std::string>{in, dir + "conv_named.bnet"}));
  ReadResult back = readModelFile(dir + "conv_out.bn");
  ASSERT_TRUE(back.ok()) << back.error->text();
  ASSERT_EQ(back.net.nodes.size(), 2u);
  EXPECT_EQ(back.net.nodes[0].init, Init::True);
  // A refusal of the check ends the conversion before the output exists.
  o.checkInputs = [](const std::vector<std::string> &files) -> std::optional<FormatError> {
    return FormatError{files.back(), 0, "", "refused"};
  };
  std::optional<FormatError> e = convert(in, dir + "conv_never.bnet", o);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text(), dir + "conv_named.bnet: refused");
  EXPECT_FALSE(std::ifstream(dir + "conv_never.bnet").good());
}

} // namespace
