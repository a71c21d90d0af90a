# Shared helpers of the end-to-end scripts: a scratch folder per case, a
# stub python first on PATH, a run wrapper and whole-output comparisons.
#
# A script sources this file, then for each case:
#   begin "what the case shows"     fresh folder, made the working directory
#   model 'sh commands'             writes model.sh, run by the stub python
#   checker 'sh commands'           replaces the default checker ./chk
#   run "$SMCRUN" tests.txt model.sh ./chk prop trace
#   expect_rc 0
#   expect_out <<'EOF' ... EOF      whole standard output, timings masked
#   expect_err <<'EOF' ... EOF      whole standard error
# To end the shell that system() started (and so have the driver see a
# signal), a model or checker kills its parent: kill -9 $PPID.
# Each script ends with `finish`, which prints "N passed, N failed".
#
# The stub python runs the model file with /bin/sh, passing the trace name
# and, in the parallel program, the seed: a model is a few shell lines that
# write whatever the checker should read. When STUB_LOG is set, every call
# is appended to it as one line.
set -u

E2E_DIR=${E2E_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}
E2E_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/smc-e2e.XXXXXX")
trap 'rm -rf "$E2E_ROOT"' EXIT
mkdir -p "$E2E_ROOT/bin"
cp "$E2E_DIR/stubs/python" "$E2E_ROOT/bin/python"
chmod +x "$E2E_ROOT/bin/python"
export PATH="$E2E_ROOT/bin:$PATH"

e2e_pass=0
e2e_fail=0
e2e_case=""
e2e_case_ok=1
e2e_count=0

# Ends the previous case and starts a new one in a fresh folder.
begin() {
  e2e_end_case
  e2e_case=$1
  e2e_case_ok=1
  e2e_count=$((e2e_count + 1))
  CASE="$E2E_ROOT/case$e2e_count"
  mkdir -p "$CASE"
  cd "$CASE" || exit 2
  unset STUB_LOG
  # The default checker exits with the code that the trace file holds.
  printf '#!/bin/sh\nexit $(cat "$2")\n' > chk
  chmod +x chk
  : > prop
}

e2e_end_case() {
  [ -n "$e2e_case" ] || return 0
  if [ "$e2e_case_ok" = 1 ] && [ ! -e "$CASE/.mismatch" ]; then
    e2e_pass=$((e2e_pass + 1))
  else
    e2e_fail=$((e2e_fail + 1))
    echo "FAILED: $e2e_case"
  fi
  e2e_case=""
}

# Writes the model script run by the stub python ($1 trace, $2 seed).
model() { printf '%s\n' "$1" > model.sh; }

# Replaces the default checker ./chk by a shell script holding the given
# lines ($1 property, $2 trace).
checker() {
  printf '#!/bin/sh\n%s\n' "$1" > chk
  chmod +x chk
}

# Writes the test file.
tests() { printf '%s\n' "$@" > tests.txt; }

# Runs a command with a time limit, keeping its output and exit status.
run() {
  timeout 120 "$@" > out.txt 2> err.txt
  RC=$?
}

# Marks the case failed. The mark is also a file, so that a check run in a
# subshell (printf ... | expect_err) still counts.
e2e_mismatch() {
  e2e_case_ok=0
  : >> "$CASE/.mismatch"
  echo "--- $e2e_case: $1"
}

expect_rc() {
  [ "$RC" = "$1" ] || e2e_mismatch "exit status $RC, expected $1"
}

# Masks the figures of the report, which vary from run to run.
e2e_mask() {
  sed -e 's/^Elapsed cpu time: .*/Elapsed cpu time: <t>/' \
      -e 's/^Elapsed wall time: [0-9][0-9]*$/Elapsed wall time: <t>/' \
      -e 's/^Number of processors: [0-9][0-9]*$/Number of processors: <p>/'
}

expect_out() {
  e2e_mask < out.txt > out.masked
  if ! diff -u - out.masked > diff.txt; then
    e2e_mismatch "standard output differs"
    cat diff.txt
  fi
}

expect_err() {
  if ! diff -u - err.txt > diff.txt; then
    e2e_mismatch "standard error differs"
    cat diff.txt
  fi
}

# Checks that a file (or standard output, by default) holds a line
# matching the extended regular expression.
expect_line() {
  local file=${2:-out.txt}
  grep -E -q -- "$1" "$file" || e2e_mismatch "no line matching '$1' in $file"
}

finish() {
  e2e_end_case
  echo "$e2e_pass passed, $e2e_fail failed"
  [ "$e2e_fail" = 0 ]
}
