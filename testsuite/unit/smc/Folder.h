// A folder of its own for the files a unit test writes, removed at the end.
#ifndef SMC_TEST_FOLDER_H
#define SMC_TEST_FOLDER_H

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <string>

struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/smc-test-XXXXXX";
    path = ::mkdtemp(name);
  }
  ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
  Folder(const Folder &) = delete;
  Folder &operator=(const Folder &) = delete;
  // Writes name with text; returns its path.
  std::string write(const std::string &name, const std::string &text) const {
    std::ofstream(at(name)) << text;
    return at(name);
  }
  std::string at(const std::string &name) const { return path + "/" + name; }
};

#endif
