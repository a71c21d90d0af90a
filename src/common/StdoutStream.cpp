// std::cout's part of the standard-output check (OutputFile.h): a buffer
// that keeps the reason of the first failed write, which a later flush can
// no longer tell. In a file of its own, so that a program that writes
// through stdio alone (bltlcheck) links no iostreams.
#include <errno.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <streambuf>

#include "OutputFile.h"

namespace smc {

namespace {

// The errno of the first failed write to std::cout, 0 if none.
std::atomic<int> streamError{0};

void noteError() {
  int none = 0;
  streamError.compare_exchange_strong(none, errno != 0 ? errno : EIO);
}

// std::cout's buffer while watched: every character straight to the C
// library's stdout, as the buffer it replaces passes them on (so that
// std::cout and stdio output keep their order).
class WatchedStdout : public std::streambuf {
protected:
  int overflow(int c) override {
    if (c == traits_type::eof())
      return traits_type::not_eof(c);
    errno = 0;
    if (std::fputc(c, stdout) == EOF) {
      noteError();
      return traits_type::eof();
    }
    return c;
  }
  std::streamsize xsputn(const char *s, std::streamsize n) override {
    errno = 0;
    const std::size_t written = std::fwrite(s, 1, static_cast<std::size_t>(n), stdout);
    if (written != static_cast<std::size_t>(n))
      noteError();
    return static_cast<std::streamsize>(written);
  }
  int sync() override {
    errno = 0;
    if (std::fflush(stdout) != 0) {
      noteError();
      return -1;
    }
    return 0;
  }
};

int finishStream() {
  std::cout.flush();
  const int e = streamError.load();
  return e != 0 ? e : std::cout.bad() ? -1 : 0;
}

} // namespace

void watchStdout(const char *program) {
  nameStdout(program);
  // Never destroyed: std::cout is flushed once more when the process ends,
  // after the static objects of this file are gone.
  static WatchedStdout *buffer = new WatchedStdout;
  std::cout.rdbuf(buffer);
  detail::finishStream = finishStream;
}

} // namespace smc
