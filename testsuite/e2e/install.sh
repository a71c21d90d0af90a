#!/usr/bin/env bash
# The installed tree, as a user meets it after `cmake --install`: the
# programs, the simulator, the examples and the man pages land under the
# prefix, and an installed example runs from an unrelated folder with the
# installed programs alone.
source "$(dirname "$0")/lib.sh"
: "${SMC_BUILD_DIR:?}" "${CMAKE:=cmake}"
ln -sf "$(command -v /usr/bin/python3 || command -v python3)" "$E2E_ROOT/bin/python"

begin "cmake --install puts every part under the prefix"
prefix=$CASE/prefix
"$CMAKE" --install "$SMC_BUILD_DIR" --prefix "$prefix" > install.log 2>&1 || e2e_mismatch "install failed"
for f in bin/smcrun bin/smcrun_par bin/bltlcheck share/man/man1/smcrun.1 share/man/man1/smcrun_par.1 \
         share/man/man1/bltlcheck.1 share/smc/sim/boolsim/__init__.py share/smc/examples/cellcycle.py \
         share/smc/examples/cellcycle.bn share/smc/examples/cellcycle.txt; do
  [ -e "$prefix/$f" ] || e2e_mismatch "missing $f"
done
for f in bin/smc share/man/man1/smc.1 ${SMC_MPI:+bin/smc_mpi}; do
  [ -e "$prefix/$f" ] || e2e_mismatch "missing $f"
done
for page in smcrun smcrun_par bltlcheck smc; do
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

finish
