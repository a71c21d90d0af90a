// The tool protocol: quoting arguments for the shell, the two command lines
// (with the interpreter that SMC_PYTHON names), the decoding of wait
// statuses, and the trace around a simulator run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Interpreters.h"
#include "Tools.h"

namespace {

// What /bin/sh makes of a quoted argument: printf writes it back unchanged
// when the quoting is right.
std::string throughShell(const std::string &quoted) {
  // The quoted text is pasted in as it stands, so the shell has to undo the quoting itself. The
  // '%s' format keeps a percent sign or backslash in the argument from being interpreted. If bad
  // quoting let a blank split the argument, printf would reuse the format for each word, and "my
  // model.sh" would come back as "mymodel.sh".
  const std::string command = "printf '%s' " + quoted;
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return "<popen failed>";
  std::string out;
  char buffer[256];
  std::size_t got;
  // The buffer is never null-terminated, so the count from fread says how much of it counts.
  // Reading the pipe this way also keeps newlines at the end, which the shell's own command
  // substitution would strip.
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, got);
  pclose(pipe);
  return out;
}

// Each row is checked twice, for its exact spelling and for what the shell makes of it. In "it's"
// the embedded quote closes the quoted part, follows as \' and opens a new part, which gives
// 'it'\''s'.
TEST(Tools, ShellQuoteLeavesPlainArgumentsAlone) {
  struct Case {
    const char *arg;
    const char *quoted;
    const char *why;
  } cases[] = {
      {"model.sh", "model.sh", "an ordinary file name stays verbatim"},
      {"ABCXYZabcxyz0189_./,:=@%+-", "ABCXYZabcxyz0189_./,:=@%+-", "every literal character"},
      {"../models/a-b_c.py", "../models/a-b_c.py", "a relative path"},
      {"", "''", "an empty argument still counts as one"},
      {"my model.sh", "'my model.sh'", "a blank"},
      {"a;rm x", "'a;rm x'", "a command separator"},
      {"it's", "'it'\\''s'", "an embedded single quote"},
      {"'", "''\\'''", "a lone single quote"},
      {"$HOME", "'$HOME'", "no expansion"},
      {"`id`", "'`id`'", "no command substitution"},
      {"a\"b", "'a\"b'", "a double quote"},
      {"a\\b", "'a\\b'", "a backslash"},
      {"*.sh", "'*.sh'", "no globbing"},
      {"~/m", "'~/m'", "no tilde expansion"},
      {"a\tb", "'a\tb'", "a tab"},
      {"a\nb", "'a\nb'", "a newline"},
      {"a|b&c>d<e(f)", "'a|b&c>d<e(f)'", "pipes, background, redirections, subshells"},
      {"x{a,b}[c]!#", "'x{a,b}[c]!#'", "braces, brackets, history, comment"},
      {"mod\xc3\xa9le.sh", "'mod\xc3\xa9le.sh'", "bytes outside ASCII are quoted"},
  };
  for (const Case &c : cases) {
    // The round trip alone would also accept needless quoting, such as 'model.sh' for model.sh;
    // this comparison pins the one spelling that command texts are expected to have.
    EXPECT_EQ(smc::shellQuote(c.arg), c.quoted) << c.why;
    EXPECT_EQ(throughShell(smc::shellQuote(c.arg)), c.arg) << "shell round trip: " << c.why;
  }
}

TEST(Tools, CommandLines) {
  // This has to come before the table, whose rows call simulatorCommand while they are being
  // initialised. It also needs a name although nothing uses it later, because an unnamed temporary
  // would be gone at the end of its statement.
  const Interpreters onPath({"python"});
  struct Case {
    // This is a string of its own rather than a pointer, because the Command whose text each row
    // takes is a temporary that does not outlive the initialisation.
    std::string command;
    const char *expected;
    const char *why;
  } cases[] = {
      {smc::simulatorCommand("model.sh", "trace").text, "python model.sh trace", "the plain form"},
      {smc::checkerCommand("./chk", "prop", "trace").text, "./chk prop trace", "the plain form"},
      {smc::simulatorCommand("my model.sh", "t;x").text, "python 'my model.sh' 't;x'",
       "each argument quoted on its own"},
      {smc::checkerCommand("/opt/my chk", "it's", "").text, "'/opt/my chk' 'it'\\''s' ''",
       "the checker itself is quoted too"},
      {smc::simulatorCommand("-c.py", "-t").text, "python ./-c.py ./-t",
       "a model or trace name that begins with - is no option to python"},
      {smc::checkerCommand("./chk", "-p.bltl", "-t.csv").text, "./chk ./-p.bltl ./-t.csv",
       "nor a property or trace name to the checker"},
      {smc::simulatorCommand("-my model.py", "t").text, "python './-my model.py' t",
       "the ./ goes inside the quotes"},
      {smc::checkerCommand("./chk", "a-b", "t-").text, "./chk a-b t-", "a - elsewhere changes nothing"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.command, c.expected) << c.why;
}

// Wait statuses as system() returns them: the exit code in bits 8 to 15,
// the signal in bits 0 to 6 (0x80 marks a core dump), 0x7f with the signal
// above it for a stopped child, and -1 when no process could be started.
int exited(int code) { return code << 8; }
const int killed = 9;                 // SIGKILL
// The value is 0x8b: the low seven bits still give signal 11, so the core dump bit has to be
// masked off before the signal is read.
const int dumped = 11 | 0x80;         // SIGSEGV with a core dump
// The value is 0x137f. Bits 8 to 15 taken alone would look like exit code 19, so the low bits must
// be examined before an exit code is read.
const int stopped = 0x7f | (19 << 8); // stopped by SIGSTOP
// All bits are set, so bits 8 to 15 alone would read as 255, an exit code that the simulator table
// accepts.
const int noProcess = -1;

// Among the exit codes listed, just 1, 126 and 127 count as failure. Accepting the others means
// that exit code 2 passes here even when python could not open the script; runSimulator catches
// that case by the missing trace.
TEST(Tools, DecodesSimulatorStatuses) {
  using S = smc::SimStatus;
  struct Case {
    int status;
    S decoded;
    const char *why;
  } cases[] = {
      {exited(0), S::Finished, "success"},
      {exited(1), S::Failed, "the simulation failed"},
      {exited(2), S::Finished, "other exit codes are accepted"},
      {exited(125), S::Finished, "just below the shell's own codes"},
      {exited(126), S::Failed, "the shell could not run the interpreter"},
      {exited(127), S::Failed, "the shell could not find the interpreter"},
      {exited(128), S::Finished, "just above"},
      {exited(255), S::Finished, "the largest exit code"},
      {exited(51), S::Finished, "the checker's codes mean nothing here"},
      {killed, S::Abnormal, "ended by a signal"},
      {dumped, S::Abnormal, "ended by a signal with a core dump"},
      {stopped, S::Abnormal, "stopped"},
      {noProcess, S::Abnormal, "no process"},
      {1, S::Abnormal, "signal 1, not exit code 1"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(smc::decodeSimulator(c.status), c.decoded) << c.why;
}

// Unlike the simulator's, the checker's exit code is itself the answer, so a code other than 51
// and 52 gives Unknown instead of being accepted. Exit code 51 arrives as 51 * 256 = 13056, while
// a bare 51 has its bits where the signal belongs.
TEST(Tools, DecodesCheckerStatuses) {
  using C = smc::CheckStatus;
  struct Case {
    int status;
    C decoded;
    const char *why;
  } cases[] = {
      {exited(51), C::Held, "the property held"},
      {exited(52), C::NotHeld, "the property did not hold"},
      {exited(0), C::Unknown, "0 is no answer"},
      {exited(1), C::Unknown, "1 is no answer"},
      {exited(50), C::Unknown, "just below"},
      {exited(53), C::Unknown, "just above"},
      {exited(127), C::Unknown, "the shell could not find the checker"},
      {51, C::Abnormal, "signal 51 in the low bits, not exit code 51"},
      {killed, C::Abnormal, "ended by a signal"},
      {dumped, C::Abnormal, "ended by a signal with a core dump"},
      {stopped, C::Abnormal, "stopped"},
      {noProcess, C::Abnormal, "no process"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(smc::decodeChecker(c.status), c.decoded) << c.why;
}

// The first character alone decides. An empty path gets no ./ because that would turn a missing
// name into the current folder.
TEST(Tools, ToolPathPrefixesOnlyALeadingDash) {
  struct Case {
    const char *path;
    const char *expected;
    const char *why;
  } cases[] = {
      {"-E.py", "./-E.py", "python would read -E as an option"},
      {"-", "./-", "a lone dash is standard input to many tools"},
      {"--help", "./--help", "a long option"},
      {"m-.py", "m-.py", "a dash inside"},
      {"./-x", "./-x", "already a path"},
      {"/tmp/-x", "/tmp/-x", "absolute"},
      {"", "", "empty stays empty"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(smc::toolPath(c.path), c.expected) << c.why;
}

// A scratch folder for the trace cases, emptied first.
std::string scratch(const char *name) {
  // The name is the same on every run, so files of an earlier run may still be there; that is why
  // the folder is removed before it is made again.
  const std::string folder = testing::TempDir() + "/smc-tools-" + name;
  std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
  return folder;
}

bool exists(const std::string &path) {
  struct stat info;
  // lstat looks at the name itself and does not follow links. With stat, the dangling link would
  // count as absent and its row would fail although the link was left in place.
  return lstat(path.c_str(), &info) == 0;
}

// The result tells the caller whether the name is now free: in every row mustWrite is the opposite
// of stays. The rows share one folder, so their names must not clash.
TEST(Tools, ClearTraceRemovesOnlyRegularFiles) {
  const std::string folder = scratch("clear");
  struct Case {
    const char *name;
    const char *make;  // shell commands run in the folder first
    bool mustWrite;    // what clearTrace returns
    bool stays;        // whether the name still exists afterwards
    const char *why;
  } cases[] = {
      {"old", "echo 51 > old", true, false, "an old trace is removed"},
      {"empty", ": > empty", true, false, "an empty regular file too"},
      {"absent", "", true, false, "nothing there: the simulator must write it"},
      {"link", "echo 51 > target; ln -s target link", false, true,
       "a symbolic link is the user's set-up: left alone"},
      {"dangling", "ln -s nowhere dangling", false, true, "a dangling link too"},
      {"fifo", "mkfifo fifo", false, true, "a FIFO is left alone"},
      {"dir", "mkdir dir", false, true, "a folder is no trace to remove"},
      {"nofolder/t", "", true, false, "a missing folder: nothing there"},
  };
  for (const Case &c : cases) {
    // A row with nothing to prepare runs the no-op ":", since a command line that ends in && is a
    // syntax error.
    std::system(("cd '" + folder + "' && " + (c.make[0] ? c.make : ":")).c_str());
    const std::string path = folder + "/" + c.name;
    EXPECT_EQ(smc::clearTrace(path), c.mustWrite) << c.why;
    EXPECT_EQ(exists(path), c.stays) << c.why;
  }
  // The target was made by the link row and has no row of its own, so it is checked once the loop
  // is done.
  EXPECT_TRUE(exists(folder + "/target")) << "a link's target is never touched";
}

// EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. The
// anchors in the pattern require the error line to be all that appears on standard error.
TEST(ToolsDeathTest, ClearTraceRefusesATraceThatCannotBeRemoved) {
  // Files of /proc are regular files that even root cannot remove.
  EXPECT_EXIT(smc::clearTrace("/proc/version"), testing::ExitedWithCode(1),
              "^Error: cannot remove old trace: /proc/version\n$");
}

// The command of an argument vector, with its text as the drivers make it.
smc::Command command(const std::vector<std::string> &argv) {
  // The vector must not be empty, since front() supplies the program. The program is stored
  // unquoted in the argument vector and quoted in the text; the loop then adds the remaining
  // arguments from index 1.
  smc::Command made{{argv.front()}, smc::shellQuote(argv.front())};
  for (std::size_t i = 1; i < argv.size(); ++i)
    made = smc::withArgument(made, argv[i]);
  return made;
}

// The commands end with exit codes that decodeSimulator accepts, so the status cannot reveal the
// problem; only looking for the trace after the run can.
TEST(ToolsDeathTest, ASimulatorRunThatLeavesNoTraceEndsTheRun) {
  const std::string trace = scratch("run") + "/t";
  struct Case {
    smc::Command command;
    const char *why;
  } cases[] = {
      {command({"true"}), "an accepted exit code and no trace"},
      {command({"sh", "-c", "exit 2"}), "python's code for a script that it cannot open"},
      {command({"sh", "-c", "echo 51 > " + trace + "; rm " + trace}),
       "a trace written and removed again"},
  };
  for (const Case &c : cases) {
    // If runSimulator did not clear this file first, the old trace would pass for a new one. It is
    // written anew for each row because the child process works on the same file system and may
    // have removed it. The temporary stream is closed at the end of the statement, so the line is
    // on disk before the run.
    std::ofstream(trace) << "51\n"; // the trace of an earlier sample
    // The command's text becomes part of a regular expression, so a new row whose text holds
    // characters such as * or ( would need them escaped here.
    EXPECT_EXIT(smc::runSimulator(c.command, trace), testing::ExitedWithCode(1),
                "^Error: simulator wrote no trace: " + c.command.text + "\n$")
        << c.why;
  }
}

TEST(Tools, ASimulatorRunThatWritesItsTraceGoesOn) {
  const std::string folder = scratch("writes");
  const std::string trace = folder + "/t";
  std::ofstream(trace) << "old\n";
  // After the script, sh takes the next word as $0 and the one after it as $1, hence the second
  // "sh" before the trace. Passing the trace as an argument saves quoting it inside the script.
  // The call runs in the test process itself, so an error exit would end the whole program.
  smc::runSimulator(command({"sh", "-c", "echo new > \"$1\"", "sh", trace}), trace);
  std::ifstream in(trace);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "new") << "the trace is this run's";
}

// Sets SMC_PYTHON (or unsets it, for a null value) for the life of the
// object.
struct PythonSetting {
  // After construction this pointer serves only to tell whether the variable was set. Its text is
  // copied into saved at once, because changing the environment may invalidate what getenv
  // returned. Both initialisers run before the constructor's body, and old must stay declared
  // before saved.
  const char *old = std::getenv("SMC_PYTHON");
  std::string saved = old != nullptr ? old : "";
  explicit PythonSetting(const char *value) {
    if (value != nullptr)
      setenv("SMC_PYTHON", value, 1);
    else
      unsetenv("SMC_PYTHON");
  }
  // A variable that was unset is unset again rather than left empty, so that the two states stay
  // distinct for whatever runs next.
  ~PythonSetting() {
    if (old != nullptr)
      setenv("SMC_PYTHON", saved.c_str(), 1);
    else
      unsetenv("SMC_PYTHON");
  }
};

TEST(Tools, SmcPythonNamesTheInterpreter) {
  struct Case {
    const char *value; // SMC_PYTHON, or null for unset
    const char *program;
    const char *text;
    const char *why;
  } cases[] = {
      {nullptr, "python", "python model.sh trace", "unset: python from PATH"},
      {"", "python", "python model.sh trace", "empty counts as unset"},
      {"/usr/bin/python3", "/usr/bin/python3", "/usr/bin/python3 model.sh trace", "a path"},
      {"python3.11", "python3.11", "python3.11 model.sh trace", "a name looked for on PATH"},
      {"/opt/my python/bin/python3", "/opt/my python/bin/python3",
       "'/opt/my python/bin/python3' model.sh trace",
       "a path with a blank is one program, shown quoted"},
      {"python -E", "python -E", "'python -E' model.sh trace",
       "no words are split off: the whole value is the program"},
  };
  // With both names on PATH, the unset and empty rows must still choose python. The value
  // python3.11 is not in this list and is used all the same, so a given value is not checked
  // against PATH here.
  const Interpreters onPath({"python", "python3"});
  for (const Case &c : cases) {
    // The object lives for one round of the loop, so each row's value is undone before the next
    // row sets its own.
    const PythonSetting setting(c.value);
    EXPECT_EQ(smc::pythonProgram(), c.program) << c.why;
    const smc::Command made = smc::simulatorCommand("model.sh", "trace");
    // The argument vector carries the program without quotes, while the text shows it quoted where
    // needed; a path with a blank must be a single element here.
    EXPECT_EQ(made.argv, (std::vector<std::string>{c.program, "model.sh", "trace"})) << c.why;
    EXPECT_EQ(made.text, c.text) << c.why;
  }
}

TEST(Tools, WithoutSmcPythonThePathDecides) {
  // A machine without "python" (a fresh Debian has only python3) runs the
  // model in python3; with neither, the command names python, whose lookup
  // then fails with the usual "not found".
  struct Case {
    // An initializer_list only refers to its elements. They live as long as the table because the
    // rows are initialised directly from braces; a list copied out of a row would not keep them
    // alive.
    std::initializer_list<const char *> onPath;
    const char *program;
    const char *why;
  } cases[] = {
      {{"python", "python3"}, "python", "python first when both are there"},
      {{"python"}, "python", "python alone"},
      {{"python3"}, "python3", "only python3, as on a fresh Debian"},
      {{}, "python", "neither: python, reported as not found when run"},
  };
  for (const Case &c : cases) {
    // Each row gets a fresh object that ends with the round, so no interpreter of an earlier row
    // is left for a later one.
    const Interpreters path(c.onPath);
    EXPECT_EQ(smc::pythonProgram(), c.program) << c.why;
    EXPECT_EQ(smc::simulatorCommand("model.sh", "trace").text,
              std::string(c.program) + " model.sh trace")
        << c.why;
  }
}

TEST(Tools, SmcPythonRunsTheModel) {
  // A stub interpreter in a folder with a blank, not on PATH, that writes
  // its arguments into the trace: the simulator run reaches it.
  const std::string folder = scratch("python") + "/my python";
  // scratch made only the parent folder; the blank in the last part is why the path is quoted.
  std::system(("mkdir -p '" + folder + "'").c_str());
  const std::string stub = folder + "/py";
  // The stub receives the model as $1 and the trace as $2. printf repeats '%s|' for each argument,
  // so a bar ends every one, and an argument that was split or added would show as an extra field.
  std::ofstream(stub) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"$2\"\n";
  // A file made by a stream has no execute permission, without which the stub could not be started
  // as a program.
  chmod(stub.c_str(), 0755);
  const PythonSetting setting(stub.c_str());
  const std::string trace = folder + "/t";
  // No m.py exists in the scratch folder, and none is needed, since the stub only writes the name
  // down.
  EXPECT_EQ(smc::simulate(smc::simulatorCommand("m.py", trace), trace), "");
  std::ifstream in(trace);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "m.py|" + trace + "|");
}

// The tables above build their statuses by hand; here real shells produce them, which checks that
// the assumed bit layout is the platform's.
TEST(Tools, DecodesWhatSystemReallyReturns) {
  EXPECT_EQ(smc::decodeChecker(std::system("exit 51")), smc::CheckStatus::Held);
  EXPECT_EQ(smc::decodeChecker(std::system("exit 52")), smc::CheckStatus::NotHeld);
  // $$ is the process id of the shell that system() started, so that shell ends itself by the
  // signal instead of returning an exit code.
  EXPECT_EQ(smc::decodeChecker(std::system("kill -TERM $$")), smc::CheckStatus::Abnormal);
  EXPECT_EQ(smc::decodeSimulator(std::system("exit 1")), smc::SimStatus::Failed);
  // The redirection hides the shell's "not found" message from the test output; the exit code is
  // still 127.
  EXPECT_EQ(smc::decodeSimulator(std::system("exec 2>/dev/null; no-such-program-here")),
            smc::SimStatus::Failed);
  EXPECT_EQ(smc::decodeSimulator(std::system("exit 2")), smc::SimStatus::Finished);
}

} // namespace
