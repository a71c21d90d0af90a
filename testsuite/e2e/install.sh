#!/usr/bin/env bash
# The installed tree, as a user meets it after `cmake --install`: the
# programs, the simulator, the examples and the man pages land under the
# prefix, and an installed example runs from an unrelated folder with the
# installed programs alone.
source "$(dirname "$0")/lib.sh"
: "${SMC_BUILD_DIR:?}" "${CMAKE:=cmake}" "${SMC_SOURCE_DIR:?}"
PYTHON3=$(command -v /usr/bin/python3 || command -v python3) || skip "no python3 on this machine"
ln -sf "$PYTHON3" "$E2E_ROOT/bin/python"
pages=(smcrun smcrun_par bltlcheck smc)
[ -z "${SMCRUN_MPI:-}" ] || pages+=(smcrun_mpi)

begin "cmake --install puts every part under the prefix"
prefix=$CASE/prefix
"$CMAKE" --install "$SMC_BUILD_DIR" --prefix "$prefix" > install.log 2>&1 || e2e_mismatch "install failed"
for f in bin/smcrun bin/smcrun_par bin/bltlcheck bin/smc share/smc/sim/boolsim/__init__.py \
         share/smc/examples/cellcycle.py share/smc/examples/cellcycle.bn share/smc/examples/cellcycle.txt; do
  [ -e "$prefix/$f" ] || e2e_mismatch "missing $f"
done
[ -z "${SMCRUN_MPI:-}" ] || [ -e "$prefix/bin/smcrun_mpi" ] || e2e_mismatch "missing bin/smcrun_mpi"
[ -z "${SMC_MPI:-}" ] || [ -e "$prefix/bin/smc_mpi" ] || e2e_mismatch "missing bin/smc_mpi"
for page in "${pages[@]}"; do
  [ -e "$prefix/share/man/man1/$page.1" ] || e2e_mismatch "missing man page $page.1"
  man -l "$prefix/share/man/man1/$page.1" > /dev/null 2>&1 || ! command -v man > /dev/null ||
    e2e_mismatch "man page $page.1 does not format"
done

begin "an installed example runs from another folder"
mkdir elsewhere && cd elsewhere
ex=$prefix/share/smc/examples
run "$prefix/bin/smcrun" "$ex/tiny-certain.txt" "$ex/tiny.py" "$prefix/bin/bltlcheck" "$ex/tiny-one.bltl" trace.csv
expect_rc 0
expect_line '^SPRT 0\.5 100 0\.1: Accept Null hypothesis, successes = 12, samples = 12$'
expect_line '^CHB 0\.15 0\.9: estimate = 1, successes = 52, samples = 52, C-H bound = 52$'
expect_err < /dev/null
run "$prefix/bin/smc" check "$ex/tiny.bn" "$ex/tiny-one.bltl" -f "$ex/tiny-certain.txt" --seed 1
expect_rc 0
expect_line '^CHB 0\.15 0\.9: estimate = 1, successes = 52, samples = 52, C-H bound = 52$'

begin "a user's own model finds the installed simulator"
cat > toggle.py <<PY
import sys
sys.path.insert(0, "$prefix/share/smc/sim")
import boolsim
boolsim.main("""
A = True
B = False
A* = not B
B* = not A
""", steps=5, scheme="sync")
PY
printf 'G<=5 (A & !B)\n' > always.bltl
tests "SPRT 0.5 100 0.1"
run "$prefix/bin/smcrun" tests.txt toggle.py "$prefix/bin/bltlcheck" always.bltl trace.csv
expect_rc 0
expect_line '^SPRT 0\.5 100 0\.1: Accept Null hypothesis, successes = 12, samples = 12$'

# The EXAMPLE of each program's man page, as a user types it after the
# README's install (cmake --install build --prefix ~/.local, with
# ~/.local/bin on PATH), in a home of the case's own: it must decide every
# test and write its traces in the user's folder, not in the installed
# examples.
example() {
  awk '/^\.SH EXAMPLE/ { example = 1 } example && /^\.nf/ { on = 1; next }
       on && /^\.fi/ { exit } on { print }' "$1" | sed -e 's/\\e/\\/g' -e 's/\\-/-/g'
}
for page in smcrun smcrun_par smcrun_mpi; do
  [ "$page" != smcrun_mpi ] || { [ -n "${SMCRUN_MPI:-}" ] && command -v mpirun > /dev/null; } ||
    continue
  begin "the EXAMPLE of $page(1) runs after the README's install, from the user's own folder"
  home=$CASE/home
  mkdir -p "$home"
  HOME=$home "$CMAKE" --install "$SMC_BUILD_DIR" --prefix "$home/.local" > install.log 2>&1 ||
    e2e_mismatch "install failed"
  example "$SMC_SOURCE_DIR/man/$page.1" > example.sh
  [ -s example.sh ] || e2e_mismatch "no example in $page.1"
  ls "$home/.local/share/smc/examples" > examples.before
  # Open MPI's own switches for a test machine (root, few cores), which
  # the example leaves to the user.
  HOME=$home PATH="$home/.local/bin:$PATH" OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 \
    OMPI_MCA_rmaps_base_oversubscribe=1 run bash example.sh
  expect_rc 0
  expect_line '^CHB 0\.1 0\.9: estimate = [0-9.]+, successes = [0-9]+, samples = 1[0-9][0-9], C-H bound = 116$'
  ls "$home/smc-try" | grep -q 'trace\.csv$' || e2e_mismatch "no trace in ~/smc-try"
  ls "$home/.local/share/smc/examples" | cmp -s - examples.before ||
    e2e_mismatch "the example wrote into the installed examples"
done

finish
