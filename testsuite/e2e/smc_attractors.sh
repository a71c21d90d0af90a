#!/usr/bin/env bash
# smc attractors: the published attractor tables of the example networks
# (the yeast cell cycle's seven steady states and basins, Li et al. 2004;
# the mammalian cell cycle's cycle and complex attractor, Faure et al.
# 2006; T-LGL's apoptosis steady state), the same answer as a table, as
# JSON Lines and on any number of threads, the symbolic search beyond the
# exact sizes (T-LGL, a published apoptosis network, a node-table limit),
# steady states by SAT, sampled runs with their intervals, and every bad option as
# one line with status 1.
#
#   smc_attractors.sh [large]
# "large" runs the cases of seconds to a minute instead (label stress,
# outside the default run): a 25-node space on 1 and 6 threads, T-LGL's
# survival attractors by sampling.
source "$(dirname "$0")/lib.sh"
: "${SMC:?SMC is not set}" "${SMC_SOURCE_DIR:?}"
EXAMPLES=$SMC_SOURCE_DIR/examples

if [ "${1:-}" = large ]; then
  begin "a 25-node space: every start state counted once, the same on 1 and 6 threads, its steady states those of SAT"
  {
    echo "targets, factors"
    for i in $(seq 0 24); do
      echo "x$i, (x$(((7 * i + 1) % 25)) & !x$(((11 * i + 2) % 25))) | (x$(((3 * i + 4) % 25)) & x$(((i + 5) % 25)))"
    done
  } > net25.bnet
  run "$SMC" attractors net25.bnet --json --threads 1
  expect_rc 0
  cp out.txt one.txt
  run "$SMC" attractors net25.bnet --json --threads 6
  cmp -s one.txt out.txt || e2e_mismatch "6 threads give another answer"
  total=$(grep -o '"basin":[0-9]*' one.txt | cut -d: -f2 | awk '{ s += $1 } END { printf "%d\n", s }')
  [ "$total" = 33554432 ] || e2e_mismatch "the basins add up to $total, not 2^25"
  grep '"kind":"steady"' one.txt | grep -o '"states":\[[^]]*\]' > exact.txt
  run "$SMC" attractors net25.bnet --steady --json
  grep -o '"states":\[[^]]*\]' out.txt > steady.txt
  cmp -s exact.txt steady.txt || e2e_mismatch "the exact steady states are not SAT's"

  begin "T-LGL under single updates: apoptosis and the survival attractors (Saadatpour et al. 2011)"
  run "$SMC" attractors "$EXAMPLES/tlgl.sbml" --scheme single --samples 200 --seed 1 --threads 6 --json
  expect_rc 0
  apoptosis=$(sed -n '/"Apoptosis"/{s/.*"nodes":\[\(.*\)\].*/\1/;s/,/\n/g;p}' out.txt | grep -n '"Apoptosis"' | cut -d: -f1)
  grep -q '"kind":"steady"' out.txt || e2e_mismatch "no apoptosis steady state"
  survival=0
  while read -r line; do
    states=$(printf '%s\n' "$line" | grep -o '"[01]*"' | tr -d '"')
    alive=1
    for state in $states; do
      [ "${state:$((apoptosis - 1)):1}" = 0 ] || alive=0
    done
    [ $alive = 1 ] && survival=$((survival + 1))
  done < <(grep '"kind":"complex"' out.txt)
  [ $survival -ge 1 ] || e2e_mismatch "no complex attractor with Apoptosis off"
  finish
fi

# counter N: an N-bit counter (one cycle through all 2^N states); loops N:
# N nodes that keep their values (2^N steady states); every node free.
counter() {
  awk -v n="$1" 'BEGIN {
    for (i = 0; i < n; i++) print "x" i " = Random"
    print "x0* = not x0"
    for (i = 1; i < n; i++) {
      c = "x0"; for (j = 1; j < i; j++) c = c " and x" j
      print "x" i "* = (x" i " and not (" c ")) or (not x" i " and (" c "))"
    }
  }'
}
loops() {
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) print "x" i " = Random"
                         for (i = 0; i < n; i++) print "x" i "* = x" i }'
}

if [ "${1:-}" = limits ]; then
  # Runs under an address-space limit (ulimit -v), which ASan and valgrind,
  # reserving far more address space, cannot run under.
  (ulimit -v 1000000 && "$SMC" --version) > /dev/null 2>&1 ||
    skip "this build of smc does not run under ulimit -v"
  begin "under ulimit -v: counts and label arrays beyond the memory refused before allocating"
  loops 30 > loops30.bn
  cp "$EXAMPLES/yeast.bnet" .
  while IFS='|' read -r args message; do
    # shellcheck disable=SC2086
    (ulimit -v 400000 && exec "$SMC" attractors $args) > out.txt 2> err.txt
    RC=$?
    expect_rc 1
    expect_out < /dev/null
    expect_line "$message" err.txt
    [ "$(wc -l < err.txt)" = 1 ] || e2e_mismatch "$args: not one line"
  done <<'CASES'
loops30.bn|^smc: the exact sync search of 30 moving nodes needs 512 MiB for its labels \(2\^30 × 4 bits\), more than the 391 MiB this process may use; --steady or --samples N take less$
yeast.bnet --samples 100000000 --seed 1|^smc: --samples 100000000: the runs' outcomes, 9 bytes each at the least: 858 MiB in all, more than the 391 MiB this process may use \(at most 45511111 runs\)$
CASES
  finish
  exit
fi

begin "the yeast cell cycle: Li et al.'s seven steady states and basins"
run "$SMC" attractors "$EXAMPLES/yeast.bnet" --threads 2
expect_rc 0
expect_err < /dev/null
sed 1d out.txt > table.txt
cat > expected <<'TABLE'
#  kind    size  basin  Cln3  MBF  SBF  Cln12  Cdh1  Swi5  Cdc20  Clb56  Sic1  Clb12  Mcm1
1  steady     1      7  0     0    0    0      0     0     0      0      0     0      0   
2  steady     1    151  0     0    1    1      0     0     0      0      0     0      0   
3  steady     1      1  0     0    0    0      1     0     0      0      0     0      0   
4  steady     1      9  0     0    0    0      0     0     0      0      1     0      0   
5  steady     1      7  0     1    0    0      0     0     0      0      1     0      0   
6  steady     1   1764  0     0    0    0      1     0     0      0      1     0      0   
7  steady     1    109  0     1    0    0      1     0     0      0      1     0      0   
TABLE
diff -u expected table.txt || e2e_mismatch "the yeast table differs"
expect_line '^smc attractors: .*yeast.bnet, scheme sync, exact, 2048 start states: 7 attractors$'

begin "JSON Lines: the nodes and scheme, then one line per attractor, on any number of threads"
run "$SMC" attractors "$EXAMPLES/yeast.bnet" --json --threads 1
expect_rc 0
cp out.txt one.txt
head -1 one.txt | grep -q '"nodes":\["Cln3","MBF","SBF","Cln12","Cdh1","Swi5","Cdc20","Clb56","Sic1","Clb12","Mcm1"\]' ||
  e2e_mismatch "no node list"
head -1 one.txt | grep -q '"scheme":"sync"' || e2e_mismatch "no scheme"
[ "$(grep -o '"basin":[0-9]*' one.txt | cut -d: -f2 | sort -rn | tr '\n' ' ')" = "1764 151 109 9 7 7 1 " ] ||
  e2e_mismatch "basins $(grep -o '"basin":[0-9]*' one.txt | tr '\n' ' ')"
grep -q '"basin":1764,"index":6,"kind":"steady","size":1,"states":\["00001000100"\]' one.txt ||
  e2e_mismatch "the G1 state is not 00001000100"
for threads in 3 7; do
  run "$SMC" attractors "$EXAMPLES/yeast.bnet" --json --threads $threads
  cmp -s one.txt out.txt || e2e_mismatch "$threads threads give another answer"
done

begin "the mammalian cell cycle: the synchronous 7-cycle, the asynchronous complex attractor"
# Faure et al. 2006: with the growth signal CycD a cycle of seven states
# (sync) or a complex attractor (BoolNet's 112 states under single
# updates; 70 under async, where every node is updated once per step);
# without it the quiescent steady state. Every state with --states; by
# default an attractor of more than 16 states is its size and constant
# nodes (CycD on, Rb and p27 off in both complex ones).
for pair in "sync cycle 7" "single complex 112" "async complex 70"; do
  set -- $pair
  run "$SMC" attractors "$EXAMPLES/cellcycle.bn" --scheme "$1" --json --states
  expect_rc 0
  expect_err < /dev/null
  [ "$(wc -l < out.txt)" = 3 ] || e2e_mismatch "$1: not two attractors"
  grep -q "\"index\":1,\"kind\":\"$2\",\"size\":$3," out.txt || e2e_mismatch "$1: no $2 of $3 states"
  grep -q '"index":2,"kind":"steady","size":1,"states":\["0100010100"\]' out.txt ||
    e2e_mismatch "$1: no quiescent steady state"
  [ "$(grep -o '"[01]\{10\}"' out.txt | wc -l)" = $(($3 + 1)) ] || e2e_mismatch "$1: not $3 + 1 states"
done
for scheme in single async; do
  run "$SMC" attractors "$EXAMPLES/cellcycle.bn" --scheme $scheme --json
  [ "$(sed -n 2p out.txt)" = '{"constant":{"CycD":1,"Rb":0,"p27":0},"index":1,"kind":"complex","size":'$([ $scheme = single ] && echo 112 || echo 70)'}' ] ||
    e2e_mismatch "$scheme: the compact row is $(sed -n 2p out.txt)"
done
run "$SMC" attractors "$EXAMPLES/cellcycle.bn" --scheme single
cat > expected <<'TABLE'
note: basin -: under single updates a start state may reach several attractors, so the start states do not split into basins; none are computed
note: an attractor of more than 16 states is shown by its constant nodes (* or oscillating: the nodes that take both values); --states lists the states
#  kind     size  basin  CycD  Rb  E2F  CycE  CycA  p27  Cdc20  Cdh1  UbcH10  CycB
1  complex   112      -  1     0   *    *     *     0    *      *     *       *
2  steady      1      -  0     1   0    0     0     1    0      1     0       0
TABLE
sed 1d out.txt | sed 's/ *$//' > table.txt
diff -u expected table.txt || e2e_mismatch "the compact table differs"

begin "T-LGL beyond the exact size: its attractors symbolically (BDDs), without basins"
run "$SMC" attractors "$EXAMPLES/tlgl.sbml"
expect_rc 0
expect_err < /dev/null
cat > expected <<'TABLE'
#  kind    size  basin  active nodes
1  steady     1      -  Apoptosis IL15 PDGF Stimuli
TABLE
grep -v '^note: \|^smc attractors: ' out.txt > table.txt
diff -u expected table.txt || e2e_mismatch "the T-LGL table differs"
expect_line '^smc attractors: .*tlgl.sbml, scheme sync, symbolic, 1 start state: 1 attractor$'
expect_line '^note: 51 nodes can change, more than the exact sync search takes \(32\): every attractor found symbolically \(BDDs\), without basins$'
run "$SMC" attractors "$EXAMPLES/tlgl.sbml" --json
head -1 out.txt | grep -q '"complete":true,"fixed":{},"initial":{},"method":"symbolic"' || e2e_mismatch "JSON does not say it is symbolic and complete"
grep -q '"constant":{.*"Apoptosis":1,.*},"index":1,"kind":"steady","size":1,"states":\["' out.txt || e2e_mismatch "no constant nodes and states: $(tail -1 out.txt | cut -c1-200)"
run "$SMC" attractors "$EXAMPLES/tlgl.sbml" --steady --json
head -1 out.txt | grep -q '"complete":false,"fixed":{},"initial":{},"method":"steady"' || e2e_mismatch "JSON does not say the steady states are partial"
run "$SMC" attractors "$EXAMPLES/tlgl.sbml" --steady
expect_line '^note: steady states only .*cycles and complex attractors are not covered$'

begin "single and async beyond the exact sizes: complex attractors as their constant and oscillating nodes"
# The apoptosis network of Mai et al. 2009 (41 nodes, Biodivine benchmark):
# eight complex attractors under single updates, none of them steady.
run "$SMC" attractors "$SMC_SOURCE_DIR/testsuite/data/bbm/bbm020-APOPTOSIS-NETWORK.bnet" --scheme single
expect_rc 0
expect_err < /dev/null
expect_line '^smc attractors: .*, scheme single, symbolic, 2199023255552 start states: 8 attractors$'
expect_line '^1  complex     32      -  \(none\); oscillating: v_A20 v_BclX v_IAP v_IkB v_NFkB$'
[ "$(grep -c '^[0-9]  complex ' out.txt)" = 8 ] || e2e_mismatch "not eight complex attractors"
# Eight independent negative loops of two nodes (16 nodes, beyond async's
# 14): one attractor, the whole space; with a0 fixed on, a0 and b0 constant.
{
  echo "targets, factors"
  for i in 0 1 2 3 4 5 6 7; do echo "a$i, !b$i"; echo "b$i, a$i"; done
} > loops.bnet
run "$SMC" attractors loops.bnet --scheme async --json
expect_rc 0
[ "$(sed -n 2p out.txt)" = '{"constant":{},"index":1,"kind":"complex","size":65536}' ] ||
  e2e_mismatch "async: $(sed -n 2p out.txt)"
head -1 out.txt | grep -q '"method":"symbolic",.*"starts":65536}$' || e2e_mismatch "async: $(head -1 out.txt)"
run "$SMC" attractors loops.bnet --scheme async --fix a0=1 --json
expect_rc 0
[ "$(sed -n 2p out.txt)" = '{"constant":{"a0":1,"b0":1},"index":1,"kind":"complex","size":16384}' ] ||
  e2e_mismatch "async, a0 fixed: $(sed -n 2p out.txt)"
run "$SMC" attractors loops.bnet --scheme async --bdd-nodes 1000
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
smc: the symbolic attractor search needs more than 1000 BDD nodes (--bdd-nodes N raises the limit)
ERR
# The header of --steady counts steady states, not attractors: 33
# oscillating nodes have attractors but no steady state.
awk 'BEGIN { for (i = 0; i < 33; i++) print "x" i " = Random"
             for (i = 0; i < 33; i++) print "x" i "* = not x" i }' > flip33.bn
while IFS='|' read -r model header; do
  eval "run \"\$SMC\" attractors $model"
  expect_rc 0
  head -n 1 out.txt | grep -qE "$header" || e2e_mismatch "$model: $(head -n 1 out.txt)"
done <<'CASES'
"$EXAMPLES/tlgl.sbml" --steady|, steady states by SAT: 1 steady state$
flip33.bn --steady|, steady states by SAT: 0 steady states$
"$EXAMPLES/yeast.bnet" --steady|, steady states by SAT: 7 steady states$
CASES

begin "--steady lists the same steady states as the exact search"
run "$SMC" attractors "$EXAMPLES/yeast.bnet" --steady --json
expect_rc 0
grep -o '"states":\[[^]]*\]' out.txt > steady.txt
run "$SMC" attractors "$EXAMPLES/yeast.bnet" --json
grep -o '"states":\[[^]]*\]' out.txt > exact.txt
cmp -s steady.txt exact.txt || e2e_mismatch "SAT and the exact search differ"

begin "--svg: a column per attractor, a row per node, the basin's share above"
run "$SMC" attractors "$EXAMPLES/yeast.bnet"
cp out.txt plain.txt
run "$SMC" attractors "$EXAMPLES/yeast.bnet" --svg yeast.svg
expect_rc 0
cmp -s plain.txt out.txt || e2e_mismatch "--svg changed the table"
[ "$(grep -c '<g class="attractor"' yeast.svg)" = 7 ] || e2e_mismatch "not seven columns"
# Li et al.'s largest basin, 1764 of 2048 (attractor 6); Cdh1 on in attractors 3, 6 and 7.
grep -q '>0.8613<' yeast.svg || e2e_mismatch "no basin share 0.8613"
[ "$(grep -c '<title>Cdh1 on</title>' yeast.svg)" = 3 ] || e2e_mismatch "Cdh1 is not on in three attractors (3, 6, 7)"
run "$SMC" attractors "$EXAMPLES/cellcycle.bn" --scheme single --svg cc.svg
[ "$(grep -c '<title>E2F oscillating</title>' cc.svg)" = 1 ] || e2e_mismatch "E2F does not oscillate in the complex attractor"
run "$SMC" attractors "$EXAMPLES/yeast.bnet" --svg nowhere/y.svg
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
smc: cannot write drawing 'nowhere/y.svg': No such file or directory
ERR

begin "--trap-spaces: the minimal trap spaces as patterns, any size"
# Yeast's seven are its steady states; the eight negative loops have the
# whole space as their one minimal trap space, and with a0 fixed on the
# subspace of a0 and b0 on; --max-states bounds the count.
run "$SMC" attractors "$EXAMPLES/yeast.bnet" --trap-spaces --json
expect_rc 0
expect_err < /dev/null
head -1 out.txt | grep -q '"complete":true,.*"method":"trap-spaces"' || e2e_mismatch "$(head -1 out.txt)"
{
  echo "targets, factors"
  for i in 0 1 2 3 4 5 6 7; do echo "a$i, !b$i"; echo "b$i, a$i"; done
} > loops.bnet
[ "$(grep -c '"kind":"trap space","size":1}$' out.txt)" = 7 ] || e2e_mismatch "not seven trap spaces of one state"
run "$SMC" attractors loops.bnet --trap-spaces --json
[ "$(sed -n 2p out.txt)" = '{"constant":{},"index":1,"kind":"trap space","size":65536}' ] ||
  e2e_mismatch "loops: $(sed -n 2p out.txt)"
run "$SMC" attractors loops.bnet --trap-spaces --fix a0=1 --json
[ "$(sed -n 2p out.txt)" = '{"constant":{"a0":1,"b0":1},"index":1,"kind":"trap space","size":16384}' ] ||
  e2e_mismatch "loops, a0 fixed: $(sed -n 2p out.txt)"
run "$SMC" attractors "$EXAMPLES/yeast.bnet" --trap-spaces --max-states 3
expect_rc 0
expect_line '^smc attractors: .*yeast.bnet, scheme sync, minimal trap spaces by SAT: 3 trap spaces$'
expect_line '^note: more minimal trap spaces exist than --max-states \(3\) lets through$'
expect_line '^#  kind        size  Cln3  MBF  SBF  Cln12  Cdh1  Swi5  Cdc20  Clb56  Sic1  Clb12  Mcm1$'
[ "$(grep -cE '^[1-3]  trap space     1(  [01] *){11}$' out.txt)" = 3 ] || e2e_mismatch "not three rows of states"
run "$SMC" attractors "$EXAMPLES/yeast.bnet" --trap-spaces --max-states 3 --json
head -1 out.txt | grep -q '"complete":false,' || e2e_mismatch "a cut list says it is complete"

begin "sampled runs: fractions with intervals, the same for any number of threads"
run "$SMC" attractors "$EXAMPLES/yeast.bnet" --samples 2000 --seed 1 --threads 1 --json
expect_rc 0
expect_err < /dev/null
cp out.txt one.txt
run "$SMC" attractors "$EXAMPLES/yeast.bnet" --samples 2000 --seed 1 --threads 4 --json
cmp -s one.txt out.txt || e2e_mismatch "4 threads give another answer"
head -1 one.txt | grep -q '"complete":false,"confidence":0.95,"fixed":{},"initial":{},"interval":"Clopper-Pearson","method":"samples","nodes":' ||
  e2e_mismatch "the first line does not describe the sampling"
# The G1 state's basin, 1764 of 2048 = 0.861, lies in its interval.
grep '"states":\["00001000100"\]' one.txt | grep -q '"interval":\[0\.8[0-9]*,0\.8[0-9]*\]' ||
  e2e_mismatch "the G1 interval is off: $(grep 00001000100 one.txt)"
run "$SMC" attractors "$EXAMPLES/yeast.bnet" --samples 100 --seed 1
expect_line '^note: the list holds only the attractors the sampled runs reached: it may be incomplete$'
expect_line '^smc attractors: .*100 sampled runs \(seed 1\), 95% Clopper-Pearson intervals: [0-9]+ attractors?$'

begin "the model's noise is ignored, with a note"
cat > noisy.bn <<'BN'
@steps 10
@noise 0.1
A = True
B = False
A* = B
B* = A
BN
run "$SMC" attractors noisy.bn --json
expect_rc 0
expect_err <<'ERR'
smc: note: the model's noise is ignored: attractors are those of the noise-free dynamics
ERR
grep -q '"kind":"cycle","size":2,"states":\["10","01"\]' out.txt || e2e_mismatch "no 2-cycle"

begin "study conditions: a knock-out holds its node everywhere, --init '*=random' starts from every free state"
# Cln3 knocked out: the 1024 start states with Cln3 off, every attractor
# with Cln3 off, the basins adding up to the starts; a settings file that
# names the model with @fix gives the same answer as --fix.
run "$SMC" attractors "$EXAMPLES/yeast.bnet" --fix Cln3=0 --json
expect_rc 0
expect_err < /dev/null
head -n 1 out.txt | grep -q '"fixed":{"Cln3":0}' || e2e_mismatch "the first line does not name the fix"
head -n 1 out.txt | grep -q '"starts":1024' || e2e_mismatch "not 1024 start states"
total=$(grep -o '"basin":[0-9]*' out.txt | cut -d: -f2 | awk '{ s += $1 } END { printf "%d\n", s }')
[ "$total" = 1024 ] || e2e_mismatch "the basins add up to $total, not 1024"
if grep '"kind"' out.txt | grep -o '"[01]\{11\}"' | grep -qv '^"0'; then
  e2e_mismatch "an attractor with Cln3 on"
fi
cp out.txt fixed.txt
printf '@model %s\n@fix Cln3 0\n' "$EXAMPLES/yeast.bnet" > mutant.bn
run "$SMC" attractors mutant.bn --json
expect_rc 0
cmp -s fixed.txt out.txt || e2e_mismatch "the settings file's @fix differs from --fix"
run "$SMC" attractors "$EXAMPLES/cellcycle.bn" --init '*=random'
expect_rc 0
head -n 1 out.txt | grep -q ', initial \*=random, scheme async, exact, 1024 start states: 2 attractors$' ||
  e2e_mismatch "'*=random': $(head -n 1 out.txt)"
run "$SMC" attractors "$EXAMPLES/cellcycle.bn" --init '*=random' --fix CycD=1
expect_rc 0
head -n 1 out.txt | grep -q 'fixed CycD=1, initial \*=random, scheme async, exact, 512 start states: 1 attractor$' ||
  e2e_mismatch "CycD=1 under '*=random': $(head -n 1 out.txt)"

begin "bad options and models: one line, status 1"
printf 'targets, factors\nA, !A\n' > net.bnet
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  run "$SMC" attractors $args
  expect_rc 1
  printf '%s\n' "$message" | expect_err
  expect_out < /dev/null
done <<'CASES'
net.bnet --scheme random|smc: --scheme: random not in {sync,async,single}
net.bnet --samples 0|smc: --samples: Value 0 not in range 1 to 9223372036854775807
net.bnet --samples x|smc: --samples: Value x is not a decimal whole number
net.bnet --seed 3|smc: --seed is for --samples
net.bnet --samples 5 --seed -1|smc: --seed: Value -1 is not a decimal whole number
net.bnet --steady --samples 5|smc: --steady and --samples exclude each other
net.bnet --trap-spaces --steady|smc: --trap-spaces and --steady exclude each other
net.bnet --trap-spaces --samples 5|smc: --trap-spaces and --samples exclude each other
net.bnet --threads 0|smc: --threads: Value 0 not in range 1 to 4096
net.bnet --max-states 0|smc: --max-states: Value 0 not in range 1 to 4294967295
net.bnet --bdd-nodes 999|smc: --bdd-nodes: Value 999 not in range 1000 to 2147483647
missing.bnet|smc: missing.bnet: cannot read the model: No such file or directory
CASES

begin "counts whose memory no machine holds, and attractors beyond --max-states: one line, status 1"
counter 17 > counter17.bn
loops 17 > loops17.bn
loops 40 > loops40.bn
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  eval "run \"\$SMC\" attractors $args"
  expect_rc 1
  expect_out < /dev/null
  expect_line "$message" err.txt
  [ "$(wc -l < err.txt)" = 1 ] || e2e_mismatch "$args: not one line"
done <<'CASES'
"$EXAMPLES/yeast.bnet" --samples 9223372036854775807|^smc: --samples 9223372036854775807: the runs' outcomes, 9 bytes each at the least: 72 EiB in all, more than the .* this process may use \(at most [0-9]+ runs\)$
"$EXAMPLES/tlgl.sbml" --samples 10 --seed 1 --threads 8 --max-states 4294967295|^smc: --max-states 4294967295: the states a run's exploration may hold, 64 bytes each at the least, on each of 8 threads: 2 TiB in all, more than the .* this process may use \(at most [0-9]+ states\)$
loops40.bn --steady --max-states 4294967295|^smc: --max-states 4294967295: the steady states listed, 320 bytes each at the least: 1.2 TiB in all, more than the .* this process may use \(at most [0-9]+ steady states\)$
counter17.bn|^smc: the exact sync search lists at most --max-states \(100000\) attractor states, and the attractors hold more \(about 65 bytes each\): a larger --max-states lifts the limit$
loops17.bn --threads 3|^smc: the exact sync search lists at most --max-states \(100000\) attractor states, and the attractors hold more \(about 65 bytes each\): a larger --max-states lifts the limit$
CASES
# --max-states lifts the limit; a count bounded by the model's space (yeast's
# 2^11 states) is not refused.
while IFS='|' read -r args header; do
  # shellcheck disable=SC2086
  eval "run \"\$SMC\" attractors $args"
  expect_rc 0
  head -n 1 out.txt | grep -qE "$header" || e2e_mismatch "$args: $(head -n 1 out.txt)"
  # The one cycle, longer than a walk's kept path (2^16), is found whole.
  case $args in counter17*)
    grep -q '"basin":131072,"index":1,"kind":"cycle","size":131072,' out.txt ||
      e2e_mismatch "counter17: not one cycle of 2^17 states: $(tail -n 1 out.txt | cut -c1-80)"
  esac
done <<'CASES'
counter17.bn --max-states 131072 --json --states|"method":"exact"
loops17.bn --max-states 131072 --threads 3|exact, 131072 start states: 131072 attractors$
"$EXAMPLES/yeast.bnet" --samples 10 --seed 1 --max-states 4294967295|: [0-9]+ attractors?$
CASES

finish
