// Output files written beside their targets and renamed over them, and the
// check of standard output at the end (OutputFile.h; std::cout's part is
// StdoutStream.cpp, so that a program of stdio alone carries no iostreams).
#include "OutputFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace smc {

namespace {

// The folder part of path ("" for a bare name, ending in '/' otherwise) and
// its last name.
void splitPath(const std::string &path, std::string &folder, std::string &name) {
  const std::size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a new file beside path, named ".NAME.PID.N.tmp" (NAME cut short
// so that the whole stays within a file name's length); returns its
// descriptor and name, or -1 with errno set.
int createBeside(const std::string &path, mode_t mode, std::string &created) {
  std::string folder, name;
  splitPath(path, folder, name);
  if (name.size() > 200)
    name.resize(200);
  const std::string stem = folder + "." + name + "." + std::to_string(getpid()) + ".";
  for (int n = 0; n < 100; ++n) {
    const std::string candidate = stem + std::to_string(n) + ".tmp";
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      created = candidate;
      return fd;
    }
    if (errno != EEXIST)
      return -1;
  }
  errno = EEXIST;
  return -1;
}

int errnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// The new files not yet in place, for removeNewFiles in a signal handler:
// fixed slots, each free (0), being filled (1) or holding a name (2).
constexpr int newFileSlots = 32;
char newFileNames[newFileSlots][PATH_MAX];
std::atomic<int> newFileState[newFileSlots];

int rememberNewFile(const std::string &name) {
  if (name.size() >= PATH_MAX)
    return -1;
  for (int i = 0; i < newFileSlots; ++i) {
    int expected = 0;
    if (newFileState[i].compare_exchange_strong(expected, 1)) {
      std::memcpy(newFileNames[i], name.c_str(), name.size() + 1);
      newFileState[i].store(2);
      return i;
    }
  }
  return -1; // more at once than the slots: that one is not removed on a signal
}

void forgetNewFile(int slot) {
  if (slot >= 0)
    newFileState[slot].store(0);
}

} // namespace

void removeNewFiles() {
  for (int i = 0; i < newFileSlots; ++i)
    if (newFileState[i].load() == 2)
      unlink(newFileNames[i]);
}

OutputFile::~OutputFile() { discard(); }

int OutputFile::open(const std::string &path) {
  discard();
  path_.clear();
  error_ = 0;
  if (path.empty())
    return ENOENT;
  struct stat old;
  bool exists = true;
  if (lstat(path.c_str(), &old) != 0) {
    if (errno != ENOENT)
      return errno;
    exists = false;
  }
  // A file that this process may not write stays refused, as opening it
  // would refuse it, even where the folder would let it be replaced.
  if (exists && S_ISREG(old.st_mode) && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
    return errno;
  int fd = -1;
  if (!exists || S_ISREG(old.st_mode)) {
    // A new file: as fopen would make it, or with the old file's mode.
    fd = createBeside(path, exists ? (old.st_mode & 0777) : 0666, temp_);
    if (fd < 0) {
      const int e = errno;
      // A folder that takes no new file may still hold a file that can be
      // written: that one is written in place.
      if (!exists || (e != EACCES && e != EPERM && e != EROFS))
        return e;
    } else {
      slot_ = rememberNewFile(temp_);
    }
    if (fd >= 0 && exists) {
      // Best effort: a process that may not give the file away keeps it
      // its own. The mode after the owner, since a change of owner clears
      // the set-user-ID bit.
      if (old.st_uid != geteuid() || old.st_gid != getegid())
        (void)!fchown(fd, old.st_uid, old.st_gid);
      (void)!fchmod(fd, old.st_mode & 07777);
    }
  }
  if (fd < 0) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
      return errno;
  }
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int e = errnoOr(ENOMEM);
    ::close(fd);
    if (!temp_.empty())
      unlink(temp_.c_str());
    forgetNewFile(slot_);
    slot_ = -1;
    temp_.clear();
    return e;
  }
  path_ = path;
  return 0;
}

bool OutputFile::write(const char *data, std::size_t size) {
  if (file_ == nullptr || error_ != 0)
    return false;
  errno = 0;
  if (std::fwrite(data, 1, size, file_) != size) {
    error_ = errnoOr(EIO);
    return false;
  }
  return true;
}

int OutputFile::close() {
  if (file_ == nullptr)
    return error_;
  int e = error_;
  errno = 0;
  if (std::fflush(file_) != 0 && e == 0)
    e = errnoOr(EIO);
  if (std::ferror(file_) && e == 0)
    e = EIO;
  errno = 0;
  if (std::fclose(file_) != 0 && e == 0)
    e = errnoOr(EIO);
  file_ = nullptr;
  error_ = e;
  return e;
}

int OutputFile::commit() {
  if (error_ != 0)
    return error_;
  if (file_ != nullptr)
    return EBUSY;
  if (temp_.empty())
    return 0;
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int e = errno;
    discard();
    return e;
  }
  forgetNewFile(slot_);
  slot_ = -1;
  temp_.clear();
  return 0;
}

void OutputFile::discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    forgetNewFile(slot_);
    slot_ = -1;
    temp_.clear();
  }
}

std::optional<OutputFailure> commitAll(std::initializer_list<OutputFile *> outputs) {
  std::optional<OutputFailure> failure;
  std::size_t i = 0;
  for (OutputFile *out : outputs) {
    const int e = out->close();
    if (e != 0 && !failure)
      failure = OutputFailure{i, e};
    ++i;
  }
  i = 0;
  for (OutputFile *out : outputs) {
    if (!failure)
      if (const int e = out->commit())
        failure = OutputFailure{i, e};
    if (failure)
      out->discard();
    ++i;
  }
  return failure;
}

namespace {

// What a path names, for sameFile: an existing file's device and inode; for
// a file not made yet, its folder's device and inode and its name there,
// after the symbolic links that lead to it (writing through a link to a
// missing file makes that file).
struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;
  bool operator==(const Identity &o) const {
    return dev == o.dev && ino == o.ino && name == o.name;
  }
};

bool identify(std::string path, Identity &id) {
  for (int links = 0; links < 40; ++links) {
    struct stat s;
    if (stat(path.c_str(), &s) == 0) {
      id = {s.st_dev, s.st_ino, ""};
      return true;
    }
    if (errno != ENOENT)
      return false;
    const std::string::size_type slash = path.find_last_of('/');
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    if (n > 0 && n < static_cast<ssize_t>(sizeof target)) {
      const std::string to(target, static_cast<std::size_t>(n));
      path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
      continue;
    }
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || stat(folder.c_str(), &s) != 0)
      return false;
    id = {s.st_dev, s.st_ino, name};
    return true;
  }
  return false;
}

} // namespace

bool sameFile(const std::string &a, const std::string &b) {
  Identity ia, ib;
  if (identify(a, ia) && identify(b, ib))
    return ia == ib;
  char ra[PATH_MAX], rb[PATH_MAX];
  return realpath(a.c_str(), ra) != nullptr && realpath(b.c_str(), rb) != nullptr &&
         std::strcmp(ra, rb) == 0;
}

namespace {
const char *stdoutProgram = nullptr;
} // namespace

namespace detail {
int (*finishStream)() = nullptr;
} // namespace detail

void nameStdout(const char *program) { stdoutProgram = program; }

int finishStdout(int status, int errorStatus) {
  // std::cout first: it writes into stdout.
  const int streamError = detail::finishStream != nullptr ? detail::finishStream() : 0;
  errno = 0;
  const bool flushFailed = std::fflush(stdout) != 0;
  const int flushError = errno;
  if (status == errorStatus)
    return status;
  int e = streamError > 0 ? streamError : 0;
  bool lost = streamError != 0 || flushFailed || std::ferror(stdout);
  if (e == 0 && flushFailed)
    e = flushError;
  // What only a close can tell (a file system that reports its errors then):
  // a duplicate is closed, so that standard output itself stays open. A
  // closed standard output that nothing was written to is no error.
  const int copy = dup(STDOUT_FILENO);
  if (copy >= 0 && ::close(copy) != 0 && errno != EINTR) {
    lost = true;
    if (e == 0)
      e = errno;
  }
  if (!lost)
    return status;
  const char *program = stdoutProgram != nullptr ? stdoutProgram : program_invocation_short_name;
  if (e != 0)
    std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(e));
  else
    std::fprintf(stderr, "%s: write error\n", program);
  std::fflush(stderr);
  return errorStatus;
}

} // namespace smc
