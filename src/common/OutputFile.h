// Writing results so that a failure never passes for success and never
// costs the old file: OutputFile writes a command's output file to a new
// file beside its target and renames it over the target only once it is
// complete, and the standard-output check (watchStdout, finishStdout) turns
// a lost write to standard output into an error at the program's end, as
// the close_stdout of GNU tools does.
#ifndef SMC_OUTPUTFILE_H
#define SMC_OUTPUTFILE_H

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>

namespace smc {

// One output file of a command.
//
// A target that is a regular file, or that does not exist yet, is written
// to a new file in the same folder (".NAME.PID.N.tmp"), which takes the old
// file's mode (and, where this process may, its owner); commit() renames it
// over the target. A write that fails, or a command that gives up, removes
// the new file and leaves the old one as it was. A file that this process
// may not write is refused (EACCES), as opening it would be. Other hard
// links to the old file keep its old contents.
//
// Written in place, as by fopen(path, "wb"), are targets that are not
// regular files (a symbolic link such as /dev/stdout, a FIFO, a device),
// which replacing would undo, and existing files in a folder where no new
// file may be made (permission denied, a read-only mount): there a failed
// write leaves a partial file, as it always did.
class OutputFile {
public:
  OutputFile() = default;
  // Removes the new file unless it has been committed.
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // Opens the output for path; 0, or the errno of the failure (nothing is
  // left behind then). An OutputFile that was never opened is no output:
  // close and commit do nothing.
  int open(const std::string &path);

  // The stream to write to (null before open and after close).
  std::FILE *stream() const { return file_; }
  // The target ("" before a successful open).
  const std::string &path() const { return path_; }
  // The target itself is being written (see above).
  bool inPlace() const { return temp_.empty(); }

  // Writes the bytes, remembering the reason of the first failure for
  // close(); false once any write has failed.
  bool write(const char *data, std::size_t size);
  bool write(const std::string &text) { return write(text.data(), text.size()); }

  // Flushes and closes the stream: 0, or the errno of the first failure (a
  // write through write(), an error the stream has seen, the flush or the
  // close; EIO when the stream failed for a reason it did not keep).
  int close();

  // Renames the complete new file over the target; 0 or errno (the new
  // file is removed then; EBUSY before close, close's error after a failed
  // one). Nothing to do for an output written in place.
  int commit();

  // Closes the stream and removes the new file; the target keeps its old
  // contents. Nothing for an output written in place.
  void discard();

private:
  std::string path_, temp_;
  std::FILE *file_ = nullptr;
  int error_ = 0;
  int slot_ = -1; // of the new file, for removeNewFiles
};

// Removes every new file of an OutputFile that is not in place yet, so
// that a program stopped by a signal leaves no new file behind; the targets
// keep their old contents. Async-signal-safe: for a program's own signal
// handler, which then ends the process.
void removeNewFiles();

// The output of a group that failed and why.
struct OutputFailure {
  std::size_t index; // in the order given
  int error;         // errno
};

// Finishes the outputs of one command together: closes every one and,
// only once all are complete, renames each over its target in the order
// given, so that an output that cannot be written leaves every target as it
// was (only a rename that fails after an earlier one has succeeded, which
// takes a target that cannot be replaced, such as a mount point, leaves the
// earlier ones done). On a failure every new file not yet in place is
// removed.
std::optional<OutputFailure> commitAll(std::initializer_list<OutputFile *> outputs);

// True when a and b name the same file: the same device and inode; for a
// file that does not exist yet (a path through a symbolic link to a missing
// file included), the same folder and name, so that "x", "./x", "d/../x"
// and a link to x are one new file; where either cannot be looked at, the
// same path once resolved (realpath).
bool sameFile(const std::string &a, const std::string &b);

// The name that finishStdout's line begins with (without it, the name the
// program was started by). Enough for a program that writes through stdio
// alone.
void nameStdout(const char *program);

// nameStdout, and from here on std::cout keeps the reason of its first
// failed write (which a later flush can no longer tell). Call it first thing
// in main.
void watchStdout(const char *program);

// The last step of every exit: flushes std::cout and standard output and
// checks that everything written to them went out and that the output can
// be closed. An exit status other than errorStatus whose output was lost
// becomes errorStatus, after the one line "<program>: write error: <reason>"
// on standard error; errorStatus itself (an error already reported) is kept
// as it is. Standard output stays open (the check closes a duplicate of
// it), so that what the exit itself flushes still has a stream to go to.
int finishStdout(int status, int errorStatus = 1);

namespace detail {
// Set by watchStdout: flushes std::cout and returns 0, the errno of its
// first failed write, or -1 for a failure of unknown reason.
extern int (*finishStream)();
} // namespace detail

} // namespace smc

#endif
