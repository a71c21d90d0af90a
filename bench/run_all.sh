#!/usr/bin/env bash
# Runs every benchmark under bench/ one after the other and prints one
# Markdown table of their key figures against their targets, with the peak
# resident size of each program on its benchmark (/usr/bin/time -f %M).
#
#   bench/run_all.sh [--quick] [BUILD_DIR]
#
# BUILD_DIR holds smcrun, smcrun_par and, when MPI was found, smcrun_mpi
# (default: build, the folder of the default preset). bltlcheck is built
# Release by the checker benchmark itself. The full run takes about 12 to 16
# minutes on 15 cores (the scaling benchmark about 6 of them); --quick runs
# every benchmark with small settings in a minute or two (its figures are
# rough). Environment: WORK_DIR (default
# build-benchall) keeps the checker's build and trace and, in logs/, the
# full output of each benchmark and the table; PYTHON is the interpreter of
# the simulator benchmark (default /usr/bin/python3). Progress goes to
# standard error, the table to standard output.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
quick=0
build=$repo/build
for arg in "$@"; do
  case $arg in
    --quick) quick=1 ;;
    -*) echo "usage: bench/run_all.sh [--quick] [BUILD_DIR]" >&2; exit 2 ;;
    *) build=$arg ;;
  esac
done
"$repo/tools/deps.sh" bench || exit 1
[ -d "$build" ] || { echo "run_all.sh: no build folder $build" >&2; exit 1; }
build=$(cd "$build" && pwd)
WORK_DIR=${WORK_DIR:-$repo/build-benchall}
PYTHON=${PYTHON:-/usr/bin/python3}
mkdir -p "$WORK_DIR/logs" || exit 1
WORK_DIR=$(cd "$WORK_DIR" && pwd)
logs=$WORK_DIR/logs
rm -f "$logs"/*.txt "$logs"/*.err "$logs"/*.rss "$logs"/table.md
cores=$(nproc)
hz=$(getconf CLK_TCK)

say() { printf '%s\n' "$*" >&2; }
die() { say "run_all.sh: $*"; exit 1; }

for prog in smcrun smcrun_par; do
  [ -x "$build/src/driver/$prog" ] || die "no $prog in $build/src/driver (cmake --preset default && cmake --build build)"
done
[ -x /usr/bin/time ] || die "/usr/bin/time is needed for the peak memory (apt-get install time)"
[ -x "$PYTHON" ] || die "no interpreter $PYTHON"
mpi=0
if [ -x "$build/src/driver/smcrun_mpi" ] && command -v mpirun > /dev/null && command -v mpicc > /dev/null; then
  mpi=1
fi

# Settings: full, then quick.
if [ "$quick" = 0 ]; then
  drvSamples=1000 drvRepeats=15
  parEnv=(REPS=3 RUN_SECONDS=1 "THREADS=$(seq -s ' ' 1 "$cores")" "MODES=fixed spread")
  simRuns=300
  mpiEnv=(REPS=3 MS=20)
else
  drvSamples=200 drvRepeats=3
  parEnv=(REPS=1 RUN_SECONDS=0.3 MIN_SAMPLES=30 "THREADS=1 $cores" "MODES=fixed spread")
  simRuns=20
  mpiEnv=(REPS=1 MS=5 "CONFIGS=1x2 2x2" SHORT_SECONDS=0.2 LONG_SECONDS=0.6)
fi

# The programs run with their own defaults: smcrun_par and smcrun_mpi wait
# passively unless a wait policy is set.
unset OMP_WAIT_POLICY OMP_NUM_THREADS

scratch=$(mktemp -d "${TMPDIR:-/tmp}/smc-bench-all.XXXXXX") || exit 1
sampler=
cleanup() {
  [ -n "$sampler" ] && kill "$sampler" 2> /dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# The 1-minute load average every 10 s of the run (it counts the benchmarks'
# own processes too).
(while :; do cut -d' ' -f1 /proc/loadavg; sleep 10; done) > "$logs/loadavg.txt" &
sampler=$!

# Busy and stolen CPU time of the CPUs this run may use (its affinity set,
# e.g. under taskset; nproc counts the same set), in ticks: the other load
# is then compared with the cores the benchmarks share, not the machine's.
cpuSet=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
cpuList=$(echo "$cpuSet" | tr ',' '\n' | awk -F- '{for (c = $1; c <= ($2 == "" ? $1 : $2); c++) printf "%d ", c}')
machineTicks() {
  awk -v set="$cpuList" 'BEGIN {n = split(set, c, " "); for (i = 1; i <= n; i++) want["cpu" c[i]] = 1}
    $1 in want {t += $2 + $3 + $4 + $7 + $8 + $9} END {print t + 0}' /proc/stat
}

# bench <name> <command...>: runs one benchmark with its output in
# logs/<name>.txt and records in others[name] the cores that other
# processes kept busy meanwhile (machine CPU minus the benchmark's own).
declare -A status others
bench() {
  local name=$1 k0 k1 t0 t1
  shift
  say "== $name: $*"
  k0=$(machineTicks)
  t0=$EPOCHREALTIME
  /usr/bin/time -f '%U %S' -o "$scratch/$name.cpu" "$@" > "$logs/$name.txt" 2> "$logs/$name.err"
  status[$name]=$?
  t1=$EPOCHREALTIME
  k1=$(machineTicks)
  others[$name]=$(awk -v t0="$t0" -v t1="$t1" -v k0="$k0" -v k1="$k1" -v hz="$hz" \
    'END {printf "%.1f", ((k1 - k0) / hz - $1 - $2) / (t1 - t0)}' "$scratch/$name.cpu")
  say "   status ${status[$name]}, $(awk -v t0="$t0" -v t1="$t1" 'BEGIN {printf "%.0f", t1 - t0}') s," \
    "other load ${others[$name]} cores; log $logs/$name.txt"
}

# Wrappers that log the peak resident size of every run of a program that a
# benchmark starts, in KiB with the thread count. /usr/bin/time adds one fork
# and exec (about a millisecond) to runs of a second or more.
wrap() { # wrap <program> <log> <label>
  printf '#!/bin/sh\nexec /usr/bin/time -a -o '\''%s'\'' -f "%%M %s" '\''%s'\'' "$@"\n' "$2" "$3" "$1"
}

started=$(date '+%Y-%m-%d %H:%M')
load0=$(cut -d' ' -f1-3 /proc/loadavg)

# 1. Driver overhead.
bench driver "$here/driver/run.sh" "$build" "$drvSamples" "$drvRepeats"

# 2. smcrun_par scaling (PASSIVE=0: the program is passive by default).
wrap "$build/src/driver/smcrun_par" "$logs/par.rss" 'T = ${OMP_NUM_THREADS:-?}' > "$scratch/smcrun_par"
chmod +x "$scratch/smcrun_par"
: > "$logs/par.rss"
bench parallel env "${parEnv[@]}" PASSIVE=0 SMCRUN_PAR="$scratch/smcrun_par" "$here/parallel/run.sh"

# 3. bltlcheck throughput and start-up, then its peak on the whole-trace case.
bench checker "$here/checker/run.sh" "$WORK_DIR/checker"
chkPeak=-
if [ "${status[checker]}" = 0 ]; then
  chkPeak=$(cd "$WORK_DIR/checker" &&
    { /usr/bin/time -f %M cmake/src/checker/bltlcheck whole.bltl big.csv > /dev/null; } 2>&1 | tail -n 1)
fi

# 4. Simulator start-up.
bench sim "$PYTHON" "$here/sim/bench.py" --python "$PYTHON" --runs "$simRuns"

# 5. smcrun_mpi against smcrun_par, through a build folder of wrappers.
if [ "$mpi" = 1 ]; then
  mkdir -p "$scratch/mpibuild/src/driver"
  wrap "$build/src/driver/smcrun_mpi" "$logs/mpi.rss" 'P = ${OMPI_COMM_WORLD_SIZE:-?}, T = ${OMP_NUM_THREADS:-?}' > "$scratch/mpibuild/src/driver/smcrun_mpi"
  ln -s "$build/src/driver/smcrun_par" "$scratch/mpibuild/src/driver/smcrun_par"
  chmod +x "$scratch/mpibuild/src/driver/smcrun_mpi"
  : > "$logs/mpi.rss"
  bench mpi env "${mpiEnv[@]}" "$here/mpi/run.sh" "$scratch/mpibuild"
fi

kill "$sampler" 2> /dev/null
wait "$sampler" 2> /dev/null
sampler=

# ---- The table.
# cell <log> [awk options] <awk program>: figures taken from a benchmark's
# output. The tables are Markdown, so a program that reads their rows by
# column splits on '|' (-F'|'); its other lines are then split by hand.
cell() { local log=$1; shift; awk "$@" "$logs/$log.txt"; }
failedRow() { echo "| $1 | failed (status ${status[$2]}): see $logs/$2.err | | failed |"; }

{
  echo "Run of $started, $([ "$quick" = 1 ] && echo "quick mode (rough figures)" || echo "full mode")."
  echo "Machine: $cores cores (nproc), $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)," \
    "$(. /etc/os-release && echo "$PRETTY_NAME")."
  echo "Programs: $build ($(sed -n 's/^CMAKE_BUILD_TYPE:STRING=\(..*\)/\1 build/p' "$build/CMakeCache.txt" 2> /dev/null | grep . || echo "build type unknown")); bltlcheck: Release build of the checker benchmark."
  echo "Simulator interpreter: $PYTHON ($("$PYTHON" --version 2>&1 | head -n 1))."
  echo "Load average (1 min) at the start: $load0; during the run, sampled every 10 s:" \
    "$(sort -g "$logs/loadavg.txt" | awk 'NR == 1 {lo = $1} {hi = $1} END {print lo " to " hi}') (the benchmarks' own processes included)."
  printf 'CPU used by other processes on the %s CPUs of this run (%s; cores, mean over each benchmark):' "$cores" "$cpuSet"
  for b in driver parallel checker sim mpi; do
    [ -n "${others[$b]:-}" ] && printf ' %s %s;' "$b" "${others[$b]}"
  done
  echo
  echo
  echo "| benchmark | figure measured | target | met |"
  echo "|---|---|---|---|"

  # Driver.
  if [ "${status[driver]}" = 0 ]; then
    awk -F'|' '
      /^\| smcrun \|/ {n = $4 + 0; d = $6 + 0} /^\| spawn loop \(/ {b = $6 + 0}
      /^\| spawn loop clearing/ {c = $6 + 0} /^\| system\(\) loop/ {y = $6 + 0}
      /^smcrun \/ spawn loop =/ {split($0, f, " "); r = f[6]} /^median of the [0-9]+ pair ratios =/ {split($0, f, " "); p = f[length(f)]}
      /^smcrun \/ spawn loop clearing the trace =/ {k = split($0, f, " "); rc = f[k]}
      /pair ratios against it =/ {k = split($0, f, " "); pc = f[k]}
      END {
        printf "| driver overhead (smcrun, %d samples) | %.1f us per sample against %.1f us for a C loop of two posix_spawnp + waitpid: ratio %s (median of the pair ratios %s); two system() calls: %.1f us | at most 1.02 | %s |\n", n, d, b, r, p, y, (r != "" && r + 0 <= 1.02 ? "yes" : "**no**")
        printf "| driver overhead beyond the trace protocol | against %.1f us for the same loop that also clears the trace around each simulator run (lstat, unlink, lstat): ratio %s (pairs %s) | at most 1.02 | %s |\n", c, rc, pc, (rc != "" && rc + 0 <= 1.02 ? "yes" : "**no**")
      }' "$logs/driver.txt"
  else
    failedRow "driver overhead" driver
  fi

  # smcrun_par scaling: one row per T with the fixed and the spread figures,
  # one for exp at the core count when it was measured.
  if [ "${status[parallel]}" = 0 ]; then
    awk -F'|' -v c="$cores" '
      function trim(x) { gsub(/^ +| +$/, "", x); return x }
      NF >= 14 && $2 ~ /^ *[0-9]+ *$/ {
        t = trim($2) + 0; m = trim($3)
        rp[t, m] = trim($5); rx[t, m] = trim($6); r[t, m] = trim($7); j[t, m] = trim($12); l[t, m] = trim($13)
        if (!(t in seen)) { seen[t] = 1; order[++k] = t }
      }
      END {
        split("fixed spread", modes, " ")
        label["fixed"] = "fixed 20 ms"; label["spread"] = "spread 5 to 35 ms"
        want["fixed"] = 0.95; want["spread"] = 0.9
        for (i = 1; i <= k; i++) {
          t = order[i]; cell = ""; met = ""; dist = ""
          for (q = 1; q <= 2; q++) {
            m = modes[q]
            if (!((t, m) in r)) continue
            cell = cell (cell == "" ? "" : "; ") sprintf("%s: %s samples/s against %s for xargs -P, ratio %.3f (jitter bound %s)", label[m], rp[t, m], rx[t, m], r[t, m], j[t, m])
            if (met == "") met = "yes"
            if (r[t, m] + 0 < want[m]) met = "**no**"
            if (l[t, m] ~ /disturbed/) { x = l[t, m]; sub(/ \(disturbed\)/, "", x); dist = dist (dist == "" ? "" : ", ") m " " x }
          }
          if (cell == "") continue
          if (dist != "") met = met " (disturbed: other load " dist " cores)"
          printf "| smcrun_par scaling, T = %d | %s | at least 0.95 fixed, 0.90 spread | %s |\n", t, cell, met
        }
        if ((c, "exp") in r) {
          h = 0; for (q = 1; q <= c; q++) h += 1 / q
          printf "| smcrun_par, T = %d, exponential 20 ms | ratio to xargs -P %.3f (jitter bound %s; lockstep would leave 1 - 1/H_T = %.0f%% idle) | none set | - |\n", c, r[c, "exp"], j[c, "exp"], 100 * (1 - 1 / h)
        }
      }' "$logs/parallel.txt"
  else
    failedRow "smcrun_par scaling" parallel
  fi

  # bltlcheck.
  if [ "${status[checker]}" = 0 ]; then
    cell checker '
      /^minimal reader, parsing only/ {p = $(NF - 2)}
      /^bltlcheck G<=1e7 \(\.\.\.\), 10\^6 rows/ {w = $(NF - 2)}
      /^side by side: bltlcheck G<=2000000 true/ {ra = $(NF - 2); rb = $(NF - 1); rr = $NF}
      /^bltlcheck start-up/ {s = $(NF - 2)}
      /^\/bin\/true/ {t = $(NF - 2)}
      END {
        r = w / p
        printf "| bltlcheck throughput, 10^6 rows x 10 variables | %s ms against %s ms for a parse-only from_chars reader: ratio %.2f | at most 1.5 | %s |\n", w, p, r, (r <= 1.5 ? "yes" : "**no**")
        printf "| bltlcheck reading, 10^6 rows x 10 Booleans, G<=2000000 true | %s ms against %s ms for an integer from_chars reader, side by side: ratio %s | at most 1.3 | %s |\n", rb, ra, rr, (rr <= 1.3 ? "yes" : "**no**")
        printf "| bltlcheck start-up, 3-row trace | %s ms (/bin/true: %s ms) | under 3 ms | %s |\n", s, t, (s < 3 ? "yes" : "**no**")
      }'
  else
    failedRow "bltlcheck" checker
  fi

  # Simulator.
  if [ "${status[sim]}" = 0 ]; then
    cell sim '
      /^python -c pass/ {b = $(NF - 3)}
      /^model async, compiled/ {c = $(NF - 3); cr = $(NF - 1)}
      /^model async, source/ {s = $(NF - 3); sr = $(NF - 1)}
      END {
        printf "| simulator start-up, 10 nodes x 100 steps, bytecode cached | %s ms against %s ms for python -c pass: ratio %s | at most 1.5 | %s |\n", c, b, cr, (cr <= 1.5 ? "yes" : "**no**")
        printf "| simulator start-up, no bytecode cache (worst case) | %s ms: ratio %s | at most 1.5 | %s |\n", s, sr, (sr <= 1.5 ? "yes" : "**no**")
      }'
  else
    failedRow "simulator start-up" sim
  fi

  # smcrun_mpi.
  if [ "$mpi" = 1 ] && [ "${status[mpi]}" = 0 ]; then
    cell mpi -F'|' '
      function trim(x) { gsub(/^ +| +$/, "", x); return x }
      NF >= 11 && $2 ~ /^ *[0-9]+ *$/ {
        for (i = 2; i <= 10; i++) v[i] = trim($i)
        printf "| smcrun_mpi throughput, P = %s x T = %s, start-up excluded | %s samples/s against %s for smcrun_par with %s threads: ratio %.3f (start-up: smcrun_mpi %.2f s, smcrun_par %.2f s) | at least 0.95 | %s |\n", v[2], v[3], v[6], v[7], v[4], v[8], v[9], v[10], (v[8] + 0 >= 0.95 ? "yes" : "**no**")
      }
      /^Start and end/ {st = $0; sub(/.*smcrun_mpi /, "", st); split(st, f, ": "); pt = f[1]; sv = f[2]; sub(/,.*/, "", sv)}
      /^P = [0-9]+: / {co = co (co == "" ? "" : ", ") $0}
      END {
        printf "| smcrun_mpi job start and end, %s, no test | %.2f s | none set | - |\n", pt, sv
        printf "| smcrun_mpi collectives of one iteration (MPI_Igather + MPI_Ibcast) | %s us | none set | - |\n", co
      }'
  elif [ "$mpi" = 1 ]; then
    failedRow "smcrun_mpi" mpi
  fi

  # Peak resident size of each program on its benchmark.
  peakOf() { sort -n "$1" 2> /dev/null | tail -n 1 | awk '{m = $1; sub(/^[0-9]+ /, ""); print m " KiB (" $0 ")"}'; }
  d=$(awk -F'|' '/^\| smcrun \|/ {print $7 + 0}' "$logs/driver.txt")
  b=$(awk -F'|' '/^\| spawn loop \(/ {print $7 + 0}' "$logs/driver.txt")
  echo "| peak memory: smcrun | ${d:--} KiB on the driver benchmark (C spawn loop: ${b:--} KiB) | none set | - |"
  echo "| peak memory: smcrun_par | $(peakOf "$logs/par.rss"), the largest of its runs on the scaling benchmark | none set | - |"
  if [ "$mpi" = 1 ]; then
    echo "| peak memory: smcrun_mpi | $(peakOf "$logs/mpi.rss") per process, the largest on its benchmark | none set | - |"
  fi
  r=$(awk '/^minimal reader, keeping/ {print $(NF - 1)}' "$logs/checker.txt")
  echo "| peak memory: bltlcheck | $chkPeak KiB on the 10^6-row whole-trace case (reader keeping the values: ${r:--} KiB) | none set | - |"
  s=$(awk '/^model async, compiled/ {print $NF}' "$logs/sim.txt")
  p=$(awk '/^python -c pass/ {print $NF}' "$logs/sim.txt")
  echo "| peak memory: simulator | ${s:--} KiB, one model run ($PYTHON -c pass: ${p:--} KiB) | none set | - |"
  if [ "$mpi" = 0 ]; then
    echo
    echo "smcrun_mpi is not built in $build (or mpirun or mpicc is missing): its rows are left out."
  fi
  echo
  echo "Peak memory is /usr/bin/time -f %M: the largest resident set of the program and of the processes it"
  echo "waited for (stub tools, all smaller). Full outputs: $logs/."
} | tee "$logs/table.md"
