#!/usr/bin/env bash
# Results that never lie: a result that could not be written is an error
# (one line, status 1, bltlcheck's 2) in every program, an output file that
# fails keeps the old file (a new file beside it is renamed over it when
# complete), outputs that are not regular files are written in place, and an
# output never replaces an input.
#
#   outputs.sh plain     /dev/full, modes, in-place outputs, inputs named
#                        as outputs: runs anywhere
#   outputs.sh mounted   full disks (a 64 KiB tmpfs) and read-only folders
#                        (a read-only tmpfs): needs mount, skipped without
#   outputs.sh           both (the mounted cases left out where they cannot run)
source "$(dirname "$0")/lib.sh"
: "${SMC:?SMC is not set}" "${SMCRUN:?}" "${SMCRUN_PAR:?}" "${BLTLCHECK:?}" "${SMC_SOURCE_DIR:?}"
EXAMPLES=$SMC_SOURCE_DIR/examples
PART=${1:-}
LOST='write error: No space left on device'

# tiny.bn and its property in the case's folder.
tiny() {
  cp "$EXAMPLES/tiny.bn" "$EXAMPLES/tiny-half.bltl" .
}

# A model whose .bnet is larger than the small file system: N nodes in a
# ring, each reading its successor.
big_model() {
  awk 'BEGIN { n = 6000
    for (i = 1; i <= n; i++) printf "Node%d = True\n", i
    for (i = 1; i <= n; i++) printf "Node%d* = Node%d and not Node%d\n", i, i % n + 1, i
    print "@steps 5" }' > big.bn
}

# The driver programs' stub model and checker: every sample a success.
seed_run_files() {
  tests "CHB 0.1 0.9"
  model 'echo 51 > "$1"'
}

# Expects the file to hold exactly the given text (second argument) or to be
# the same as a kept copy (cmp FILE COPY).
expect_kept() {
  cmp -s "$1" "$2" || e2e_mismatch "$1 changed"
}

# Expects no new file (".NAME.PID.N.tmp") left in the folder.
expect_no_new_files() {
  local left
  left=$(find "$1" -maxdepth 1 -name '.*.tmp' | head -3)
  [ -z "$left" ] || e2e_mismatch "new files left behind: $left"
}

plain_cases() {
# --- 1. A result that could not be written is an error ------------------

# Each row: the program and its arguments, writing to /dev/full. Without
# the check, each ended with 0 (3 for the undecided run) and the result was
# lost without a word.
begin "every program: standard output on /dev/full is one line and status 1"
tiny
seed_run_files
rows=(
  "smc|$SMC check tiny.bn tiny-half.bltl -t CHB\ 0.1\ 0.9 --seed 1"
  "smc|$SMC check tiny.bn tiny-half.bltl -t CHB\ 0.1\ 0.9 --seed 1 --json"
  "smc|$SMC check tiny.bn tiny-half.bltl -t CHB\ 0.1\ 0.9 --seed 1 --max-samples 5"
  "smc|$SMC --help"
  "smcrun|$SMCRUN tests.txt model.sh ./chk prop trace"
  "smcrun_par|$SMCRUN_PAR tests.txt model.sh ./chk prop trace"
  "smcrun|$SMCRUN --version"
)
for row in "${rows[@]}"; do
  program=${row%%|*}
  eval "set -- ${row#*|}"
  OMP_NUM_THREADS=2 timeout 120 "$@" > /dev/full 2> err.txt
  RC=$?
  [ "$RC" = 1 ] || e2e_mismatch "$*: exit status $RC, expected 1"
  printf '%s: %s\n' "$program" "$LOST" | expect_err
done

begin "bltlcheck: a printed property that is lost is its error status 2"
run "$BLTLCHECK" "$EXAMPLES/tiny-half.bltl"
expect_rc 0
"$BLTLCHECK" "$EXAMPLES/tiny-half.bltl" > /dev/full 2> err.txt
RC=$?
expect_rc 2
printf 'bltlcheck: %s\n' "$LOST" | expect_err

begin "an error already reported keeps its line and status, with no second line"
tiny
"$SMC" check tiny.bn missing.bltl -t 'CHB 0.1 0.9' > /dev/full 2> err.txt
RC=$?
expect_rc 1
expect_err <<'ERR'
smc: missing.bltl: cannot open: No such file or directory
ERR

# Under mpirun, standard output is a pipe to the launcher, whose own writes
# are its business; started on their own, the programs see the full disk.
if [ -n "${SMC_MPI:-}" ]; then
  begin "smc_mpi on its own (no mpirun): the same line, status 1"
  tiny
  timeout 120 "$SMC_MPI" check tiny.bn tiny-half.bltl -t 'CHB 0.1 0.9' --seed 1 > /dev/full 2> err.txt
  RC=$?
  expect_rc 1
  printf 'smc_mpi: %s\n' "$LOST" | expect_err
fi
if [ -n "${SMCRUN_MPI:-}" ]; then
  begin "smcrun_mpi on its own (no mpirun): the line first, status 1"
  seed_run_files
  OMP_NUM_THREADS=2 timeout 120 "$SMCRUN_MPI" tests.txt model.sh ./chk prop trace > /dev/full 2> err.txt
  RC=$?
  expect_rc 1
  # The program's one line; Open MPI's notice of the abort follows it.
  [ "$(head -1 err.txt)" = "smcrun_mpi: $LOST" ] || e2e_mismatch "first error line: $(head -1 err.txt)"
fi

# --- 2. Output files: beside the target, then renamed ----------------------

begin "simulate and convert: the old file's mode is kept, a new file is made as fopen makes it"
tiny
"$SMC" simulate tiny.bn --seed 4 > expected.csv
printf 'old\n' > t.csv
chmod 640 t.csv
run "$SMC" simulate tiny.bn --seed 4 -o t.csv --svg new.svg
expect_rc 0
expect_err < /dev/null
cmp -s t.csv expected.csv || e2e_mismatch "t.csv is not the trace"
[ "$(stat -c %a t.csv)" = 640 ] || e2e_mismatch "t.csv has mode $(stat -c %a t.csv), expected 640"
[ "$(stat -c %a new.svg)" = "$(: > made; stat -c %a made)" ] || e2e_mismatch "new.svg has mode $(stat -c %a new.svg)"
printf 'old\n' > t.bnet
chmod 600 t.bnet
run "$SMC" convert tiny.bn t.bnet
expect_rc 0
[ "$(stat -c %a t.bnet)" = 600 ] || e2e_mismatch "t.bnet has mode $(stat -c %a t.bnet), expected 600"
grep -q '^B, A$' t.bnet || e2e_mismatch "t.bnet is not the conversion"
expect_no_new_files .

begin "what is not a regular file is written in place: /dev/stdout, a FIFO, a symbolic link"
tiny
"$SMC" simulate tiny.bn --seed 4 > expected.csv
run "$SMC" simulate tiny.bn --seed 4 -o /dev/stdout
expect_rc 0
cmp -s out.txt expected.csv || e2e_mismatch "-o /dev/stdout is not the trace on standard output"
expect_no_new_files /dev
mkfifo pipe
cat pipe > got.csv &
reader=$!
run "$SMC" simulate tiny.bn --seed 4 -o pipe
wait "$reader"
expect_rc 0
cmp -s got.csv expected.csv || e2e_mismatch "the FIFO's reader did not get the trace"
[ -p pipe ] || e2e_mismatch "the FIFO was replaced"
printf 'old\n' > real.csv
ln -s real.csv link.csv
run "$SMC" simulate tiny.bn --seed 4 -o link.csv
expect_rc 0
[ -L link.csv ] || e2e_mismatch "the symbolic link was replaced"
cmp -s real.csv expected.csv || e2e_mismatch "the link's file is not the trace"

begin "a stop signal during the run removes the new files and keeps the old ones"
tiny
printf 'old trace\n' > t.csv
printf 'old drawing\n' > t.svg
cp t.csv t.orig
cp t.svg svg.orig
# A run far longer than the case: it is stopped once its new files exist.
"$SMC" simulate tiny.bn --seed 1 --steps 100000000 -o t.csv --svg t.svg > out.txt 2> err.txt &
GROUP=$!
for i in $(seq 1000); do
  [ "$(find . -maxdepth 1 -name '.t.*.tmp' | wc -l)" = 2 ] && break
  sleep 0.01
done
kill -TERM "$GROUP"
await_end 120
expect_rc 143
expect_kept t.csv t.orig
expect_kept t.svg svg.orig
expect_no_new_files .

# --- 3. An output never replaces an input -------------------------------

# Each row: the command's arguments after "smc" and the one error line.
# Before, each ran and replaced the model (status 0); afterwards every
# input must be as it was.
begin "an output that is an input, by any name, is refused and the input kept"
tiny
printf 'A, !A\nB, A\n' > m.bnet
printf '@model m.bnet\n@steps 4\n' > s.bn
ln tiny.bn hard.bn
ln -s tiny.bn soft.bn
# A start file, named on the command line or by a settings file.
printf 'A\n1\n' > st.csv
printf '@model tiny.bn\n@init-file st.csv\n' > w.bn
cp tiny.bn tiny.orig
cp m.bnet m.orig
cp s.bn s.orig
cp st.csv st.orig
while IFS='|' read -r args line; do
  eval "set -- $args"
  run "$SMC" "$@"
  expect_rc 1
  printf '%s\n' "$line" | expect_err
done <<'ROWS'
simulate tiny.bn --seed 1 -o tiny.bn|smc: cannot write trace 'tiny.bn': it is the model 'tiny.bn'
simulate tiny.bn --seed 1 -o ./tiny.bn|smc: cannot write trace './tiny.bn': it is the model 'tiny.bn'
simulate tiny.bn --seed 1 --svg hard.bn|smc: cannot write drawing 'hard.bn': it is the model 'tiny.bn'
simulate soft.bn --seed 1 -o tiny.bn|smc: cannot write trace 'tiny.bn': it is the model 'soft.bn'
simulate s.bn --seed 1 -o m.bnet|smc: cannot write trace 'm.bnet': it is the model 'm.bnet'
simulate s.bn --seed 1 -o x.csv --svg x.csv|smc: the trace and the drawing are the same file 'x.csv'
convert tiny.bn tiny.bn|smc: tiny.bn: cannot write: it is the model 'tiny.bn'
convert tiny.bn ./hard.bn|smc: ./hard.bn: cannot write: it is the model 'tiny.bn'
convert s.bn m.bnet|smc: m.bnet: cannot write: it is the model 'm.bnet'
convert s.bn s.bn|smc: s.bn: cannot write: it is the model 's.bn'
simulate tiny.bn --seed 1 --init-file st.csv -o st.csv|smc: cannot write trace 'st.csv': it is the start file 'st.csv'
simulate w.bn --seed 1 --svg ./st.csv|smc: cannot write drawing './st.csv': it is the model 'st.csv'
timecourse tiny.bn --delta 0.2 --confidence 0.8 --seed 1 --init-file st.csv --svg st.csv|smc: cannot write drawing 'st.csv': it is the start file 'st.csv'
sweep w.bn -e 'F<=3 C' --vary noise=0,0.1 -t 'CHB 0.2 0.8' --seed 1 -o st.csv|smc: st.csv: the table would replace the model file
sweep tiny.bn -e 'F<=3 C' --vary noise=0,0.1 -t 'CHB 0.2 0.8' --seed 1 --init-file st.csv --svg st.csv|smc: st.csv: the picture would replace the start file
convert tiny.bn st.csv --to bn --init-file st.csv|smc: st.csv: cannot write: it is the start file 'st.csv'
convert w.bn st.csv --to bn|smc: st.csv: cannot write: it is the model 'st.csv'
ROWS
expect_kept tiny.bn tiny.orig
expect_kept st.csv st.orig
expect_kept m.bnet m.orig
expect_kept s.bn s.orig
[ ! -e x.csv ] || e2e_mismatch "x.csv was written"

begin "an output beside the model, not the model, is written"
tiny
printf 'A, !A\nB, A\n' > m.bnet
printf '@model m.bnet\n@steps 4\n' > s.bn
run "$SMC" convert s.bn copy.bnet
expect_rc 0
expect_err < /dev/null
run "$SMC" simulate s.bn --seed 1 -o s.csv
expect_rc 0
expect_err < /dev/null
[ "$(head -1 s.csv)" = time,A,B ] || e2e_mismatch "s.csv is not the trace"

}

MOUNTS=()
# Unmounts every file system of the script (innermost first) before lib.sh's
# clean-up removes the folders.
unmount_all() {
  local i
  for ((i = ${#MOUNTS[@]} - 1; i >= 0; i--)); do
    umount "${MOUNTS[i]}" 2> /dev/null || umount -l "${MOUNTS[i]}" 2> /dev/null
  done
}
trap '[ "$BASHPID" != "$$" ] || { unmount_all; rm -rf "$E2E_ROOT"; }' EXIT
# mount_at DIR OPTIONS...: a tmpfs at DIR (made).
mount_at() {
  local dir=$1
  shift
  mkdir -p "$dir"
  mount -t tmpfs "$@" tmpfs "$dir" || { e2e_mismatch "cannot mount a tmpfs at $dir"; return 1; }
  MOUNTS+=("$(cd "$dir" && pwd)")
}

# Whether this machine lets the script mount a small file system (root, and
# mount allowed in its namespace); the reason why not on standard output.
can_mount() {
  [ "$(id -u)" = 0 ] || { echo "mounting a small file system needs root"; return 1; }
  mkdir -p "$E2E_ROOT/probe"
  mount -t tmpfs -o size=64k tmpfs "$E2E_ROOT/probe" 2> /dev/null || { echo "cannot mount a tmpfs here"; return 1; }
  umount "$E2E_ROOT/probe"
}

mounted_cases() {

begin "a full disk: a result written to standard output there is an error"
tiny
seed_run_files
mount_at F -o size=64k || return
head -c 1M /dev/zero > F/fill 2> /dev/null
"$SMC" check tiny.bn tiny-half.bltl -t 'CHB 0.1 0.9' --seed 1 > F/result.txt 2> err.txt
RC=$?
expect_rc 1
printf 'smc: %s\n' "$LOST" | expect_err
"$SMCRUN" tests.txt model.sh ./chk prop trace > F/result.txt 2> err.txt
RC=$?
expect_rc 1
printf 'smcrun: %s\n' "$LOST" | expect_err

begin "a full disk: convert keeps the old file and leaves no new one"
big_model
mount_at F -o size=64k || return
printf 'A, A\n' > F/out.bnet
cp F/out.bnet out.orig
run "$SMC" convert big.bn F/out.bnet
expect_rc 1
expect_err <<'ERR'
smc: F/out.bnet: cannot write: No space left on device
ERR
expect_kept F/out.bnet out.orig
expect_no_new_files F
# Where it fits, the same conversion is whole.
run "$SMC" convert big.bn whole.bnet
expect_rc 0
[ "$(wc -l < whole.bnet)" -ge 6000 ] && [ "$(stat -c %s whole.bnet)" -gt 65536 ] ||
  e2e_mismatch "the conversion must be larger than the file system"

begin "a full disk: simulate keeps the old trace, and a failing drawing keeps the trace too"
tiny
mount_at F -o size=64k || return
printf 'time,A,B,C\n0,1,0,0\n' > F/keep.csv
cp F/keep.csv keep.orig
run "$SMC" simulate tiny.bn --seed 1 --steps 20000 -o F/keep.csv
expect_rc 1
expect_err <<'ERR'
smc: cannot write trace 'F/keep.csv': No space left on device
ERR
expect_kept F/keep.csv keep.orig
expect_no_new_files F
printf 'old trace\n' > t3.csv
cp t3.csv t3.orig
run "$SMC" simulate tiny.bn --seed 1 --steps 20000 -o t3.csv --svg F/x.svg
expect_rc 1
expect_err <<'ERR'
smc: cannot write drawing 'F/x.svg': No space left on device
ERR
expect_kept t3.csv t3.orig
[ ! -e F/x.svg ] || e2e_mismatch "F/x.svg was left"
expect_no_new_files F
expect_no_new_files .

begin "a read-only folder: the drawing fails before the run, the trace keeps its old file"
tiny
mount_at R -o ro,size=64k || return
printf 'old trace\n' > t3.csv
cp t3.csv t3.orig
run "$SMC" simulate tiny.bn --seed 1 -o t3.csv --svg R/x.svg
expect_rc 1
expect_err <<'ERR'
smc: cannot write drawing 'R/x.svg': Read-only file system
ERR
expect_kept t3.csv t3.orig
expect_no_new_files .

begin "a writable file in a folder that takes no new file is written in place"
tiny
"$SMC" simulate tiny.bn --seed 4 > expected.csv
printf 'old\n' > writable.csv
mount_at R -o size=64k || return
: > R/t.csv
mount --bind writable.csv R/t.csv || { e2e_mismatch "cannot bind-mount a file"; return; }
MOUNTS+=("$CASE/R/t.csv")
mount -o remount,ro "$CASE/R" || { e2e_mismatch "cannot make the folder read-only"; return; }
: 2> /dev/null > R/new.csv && e2e_mismatch "the folder must take no new file"
run "$SMC" simulate tiny.bn --seed 4 -o R/t.csv
expect_rc 0
expect_err < /dev/null
cmp -s writable.csv expected.csv || e2e_mismatch "the file was not written in place"
}

case $PART in
plain) plain_cases ;;
mounted)
  why=$(can_mount) || skip "$why"
  mounted_cases
  ;;
"")
  plain_cases
  if why=$(can_mount); then mounted_cases; else echo "the mounted cases left out: $why"; fi
  ;;
*) echo "unknown part '$PART'" >&2; exit 2 ;;
esac

finish
