// A PATH of the test's own choosing for the cases that look up the Python
// interpreter: a folder holding stub programs of the given names (or none)
// is the whole PATH, and SMC_PYTHON is unset, for the life of the object.
// So a case expects what the program will really run, whatever the machine
// happens to have installed.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>

class Interpreters {
public:
  explicit Interpreters(std::initializer_list<const char *> names) {
    folder_ = testing::TempDir() + "/smc-interpreters-" + std::to_string(getpid());
    std::system(("rm -rf '" + folder_ + "' && mkdir -p '" + folder_ + "'").c_str());
    for (const char *name : names) {
      const std::string stub = folder_ + "/" + name;
      std::ofstream(stub) << "#!/bin/sh\nexit 0\n";
      chmod(stub.c_str(), 0755);
    }
    save("PATH", path_, hadPath_);
    save("SMC_PYTHON", python_, hadPython_);
    setenv("PATH", folder_.c_str(), 1);
    unsetenv("SMC_PYTHON");
  }
  ~Interpreters() {
    restore("PATH", path_, hadPath_);
    restore("SMC_PYTHON", python_, hadPython_);
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  Interpreters(const Interpreters &) = delete;
  Interpreters &operator=(const Interpreters &) = delete;

private:
  static void save(const char *name, std::string &value, bool &had) {
    const char *old = std::getenv(name);
    had = old != nullptr;
    value = had ? old : "";
  }
  static void restore(const char *name, const std::string &value, bool had) {
    if (had)
      setenv(name, value.c_str(), 1);
    else
      unsetenv(name);
  }

  std::string folder_, path_, python_;
  bool hadPath_ = false, hadPython_ = false;
};
