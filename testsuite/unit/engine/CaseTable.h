// Reads the shared table of model-reader cases (testsuite/data/bn-cases.txt;
// its header describes the format) for the unit tests.
#ifndef SMC_TEST_CASETABLE_H
#define SMC_TEST_CASETABLE_H

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace smc::test {

struct BnCase {
  std::string why;
  std::string text;       // the model text, escapes resolved
  bool ok = false;
  std::string dump;       // ok: the expected dump, one line per fact
  int line = 0;           // else: the expected error
  std::string message;
  bool settings = false;  // the text has setting lines
};

inline std::string unescapeModelLine(const std::string &l, bool &good) {
  std::string out;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (l[i] != '\\') {
      out += l[i];
      continue;
    }
    char c = i + 1 < l.size() ? l[i + 1] : '\0';
    ++i;
    if (c == '\\')
      out += '\\';
    else if (c == 't')
      out += '\t';
    else if (c == 'r')
      out += '\r';
    else if (c == 'x' && i + 2 < l.size() && std::isxdigit(static_cast<unsigned char>(l[i + 1])) &&
             std::isxdigit(static_cast<unsigned char>(l[i + 2]))) {
      out += static_cast<char>(std::stoi(l.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else
      good = false;
  }
  return out;
}

// Loads every case; a malformed table gives an empty list and the reason.
inline std::vector<BnCase> loadBnCases(const std::string &path, std::string &problem) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<std::string> lines;
  std::string all = ss.str();
  for (std::size_t start = 0; start < all.size();) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos)
      end = all.size();
    lines.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  std::vector<BnCase> cases;
  std::size_t i = 0;
  while (i < lines.size() && lines[i].rfind("=== ", 0) != 0)
    ++i;
  while (i < lines.size()) {
    BnCase c;
    c.why = lines[i++].substr(4);
    bool good = true;
    bool ended = false;
    while (i < lines.size() && lines[i].rfind("--- ", 0) != 0) {
      std::string raw = lines[i++];
      // \z at the end: the text ends without a newline; nothing may follow.
      bool last = raw.size() >= 2 && raw.compare(raw.size() - 2, 2, "\\z") == 0 &&
                  (raw.size() < 3 || raw[raw.size() - 3] != '\\');
      if (ended)
        good = false;
      if (last) {
        raw.resize(raw.size() - 2);
        ended = true;
      }
      std::string line = unescapeModelLine(raw, good);
      std::string body = line.substr(0, line.find('#'));
      std::size_t first = body.find_first_not_of(" \t\n\r\x0b\x0c\x1c\x1d\x1e\x1f");
      if (first != std::string::npos && body[first] == '@')
        c.settings = true;
      c.text += line + (last ? "" : "\n");
    }
    if (i >= lines.size() || !good) {
      problem = "case '" + c.why + "': no expectation or a bad escape";
      return {};
    }
    std::string expect = lines[i++].substr(4);
    if (expect == "ok") {
      c.ok = true;
      while (i < lines.size() && lines[i].rfind("=== ", 0) != 0) {
        if (!lines[i].empty())
          c.dump += lines[i] + "\n";
        ++i;
      }
    } else if (expect.rfind("error ", 0) == 0 && i < lines.size()) {
      c.line = std::stoi(expect.substr(6));
      c.message = lines[i++];
      while (i < lines.size() && lines[i].rfind("=== ", 0) != 0) {
        if (!lines[i].empty()) {
          problem = "case '" + c.why + "': text after the message";
          return {};
        }
        ++i;
      }
    } else {
      problem = "case '" + c.why + "': bad expectation '" + expect + "'";
      return {};
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

} // namespace smc::test

#endif
