#!/usr/bin/env bash
# Scaling benchmark of smcrun_par: throughput (samples per second) at every
# T from 1 to the core count, for samples of fixed CPU cost and of CPU cost
# spread uniformly over [SAMPLE_MS / 4, 7 SAMPLE_MS / 4] (5 to 35 ms by
# default), beside the same number of sample commands run by `xargs -P T`
# (the ceiling for process-level parallelism). Samples of exponentially
# distributed cost are an option (MODES).
#
# The interpreter is a stub: sample.c, compiled and placed first on PATH as
# `python`, burns the sample's CPU time and writes the trace file; the checker
# is ../stubs/exitcode.c built to exit 51. Each xargs job is pair.c, which
# starts the same two argument vectors that a smcrun_par thread starts for
# one sample, directly with posix_spawnp (no shell), and waits for each. A
# CHB line fixes the sample count of every run. The two programs take turns
# within each repetition, the first of the pair alternating.
#
# Usage: bench/parallel/run.sh
# Environment (all optional):
#   SMCRUN_PAR  smcrun_par binary to measure (default: build it with CMake,
#               Release, in BUILD_DIR)
#   BUILD_DIR   build folder (default <repo>/build-bench)
#   SAMPLE_MS   mean CPU time of one simulator run in ms (default 20)
#   RUN_SECONDS wall time aimed at for one run (default 1)
#   MIN_SAMPLES fewest samples of a run of variable durations (default 150),
#               so that the mean of the drawn durations, different on the
#               two sides, is within a few percent of SAMPLE_MS
#   REPS        repetitions per measurement; the median is reported (default 3)
#   THREADS     thread counts (default every T from 1 to nproc)
#   MODES       sample modes among fixed, spread and exp (default "fixed spread")
#   PASSIVE     1: also measure smcrun_par with OMP_WAIT_POLICY=passive set
#               from outside; 0 (default): leave that out, since smcrun_par
#               chooses the passive wait itself unless the variable is set
# Output: one Markdown table of throughput, with exp also one of the cost
# of lockstep for exponential durations, and a line on the targets (0.95
# for fixed samples and 0.9 for spread ones, at every T); progress on stderr.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
cores=$(nproc)
SAMPLE_MS=${SAMPLE_MS:-20}
RUN_SECONDS=${RUN_SECONDS:-1}
MIN_SAMPLES=${MIN_SAMPLES:-150}
REPS=${REPS:-3}
THREADS=${THREADS:-$(seq -s ' ' 1 "$cores")}
MODES=${MODES:-"fixed spread"}
PASSIVE=${PASSIVE:-0}
for mode in $MODES; do
  case $mode in fixed | spread | exp) ;; *) echo "run.sh: unknown mode $mode" >&2; exit 2 ;; esac
done
BUILD_DIR=${BUILD_DIR:-$repo/build-bench}
hz=$(getconf CLK_TCK)

say() { printf '%s\n' "$*" >&2; }
die() {
  say "run.sh: $*"
  exit 1
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/smc-bench-par.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/bin" "$tmp/work"

# The stubs: static when the C library allows it, which makes process
# start-up cheaper and the same on both sides.
compile() {
  cc -O2 -Wall -Wextra -static -o "$2" "$here/$1" -lm 2>/dev/null ||
    cc -O2 -Wall -Wextra -o "$2" "$here/$1" -lm || die "cannot compile $1"
}
compile sample.c "$tmp/bin/python"
cc -O2 -Wall -Wextra -DEXIT_CODE=51 -o "$tmp/check51" "$here/../stubs/exitcode.c" ||
  die "cannot compile exitcode.c"
compile pair.c "$tmp/pair"

if [ -z "${SMCRUN_PAR:-}" ]; then
  say "building smcrun_par in $BUILD_DIR"
  cmake -S "$repo" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DSMC_WERROR=ON >"$tmp/cmake.log" 2>&1 ||
    die "cmake configure failed, see $BUILD_DIR"
  cmake --build "$BUILD_DIR" -j8 --target smcrun_par >>"$tmp/cmake.log" 2>&1 ||
    die "cmake build failed: $(tail -5 "$tmp/cmake.log")"
  SMCRUN_PAR=$(find "$BUILD_DIR" -name smcrun_par -type f -perm -u+x | head -1)
fi
[ -x "${SMCRUN_PAR:-}" ] || die "no smcrun_par binary: ${SMCRUN_PAR:-}"
SMCRUN_PAR=$(cd "$(dirname "$SMCRUN_PAR")" && pwd)/$(basename "$SMCRUN_PAR")

export PATH="$tmp/bin:$PATH"
[ "$(command -v python)" = "$tmp/bin/python" ] || die "stub python is not first on PATH"
: >"$tmp/work/prop"

# Busy and unavailable (stolen) CPU time of the whole machine, in ticks.
machineTicks() {
  awk '/^cpu /{print $2 + $3 + $4 + $7 + $8 + $9}' /proc/stat
}

# measure <label> <command...>: runs the command in the work folder and sets
# wall (s), own (CPU s of the command and its children) and others (cores
# kept busy by everything else during the run, stolen time included).
measure() {
  local label=$1
  shift
  local t0 t1 k0 k1
  k0=$(machineTicks)
  t0=$EPOCHREALTIME
  (cd "$tmp/work" && /usr/bin/time -f '%U %S' -o "$tmp/time" "$@" >"$tmp/out" 2>"$tmp/err") ||
    die "$label failed: $(head -3 "$tmp/err")"
  t1=$EPOCHREALTIME
  k1=$(machineTicks)
  read -r wall own others < <(awk -v t0="$t0" -v t1="$t1" -v k0="$k0" -v k1="$k1" -v hz="$hz" \
    '{w = t1 - t0; o = $1 + $2; printf "%.4f %.4f %.2f\n", w, o, ((k1 - k0) / hz - o) / w}' "$tmp/time")
}

median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# CHB line whose bound is the sample count n: with c = 0.95 and
# delta = sqrt(ln 20 / (2 (n - 0.5))) the bound ln(20) / (2 delta^2) is
# n - 0.5, which rounds up to n.
chbLine() {
  awk -v n="$1" 'BEGIN {printf "CHB %.15g 0.95\n", sqrt(log(20) / (2 * (n - 0.5)))}'
}

# jitter <T> <file of sample wall times>: mean / E[max of T sample times],
# the throughput ratio that barriers after every T samples allow when the
# samples take the measured times (E[max] by resampling, 20000 draws).
jitter() {
  awk -v t="$1" '{v[NR] = $1; s += $1}
    END {srand(1); for (i = 0; i < 20000; i++) {mx = 0; for (j = 0; j < t; j++) {x = v[int(rand() * NR) + 1]; if (x > mx) mx = x}; sm += mx}
         printf "%.3f %.2f %.2f\n", (s / NR) / (sm / 20000), s / NR, sm / 20000}' "$2"
}

# smcrunPar <T> <n> <label> [VAR=value]: one run of smcrun_par, checked.
smcrunPar() {
  local t=$1 n=$2 label=$3
  shift 3
  rm -f "$tmp"/work/_*trace.txt
  measure "$label" env "$@" OMP_NUM_THREADS="$t" "$SMCRUN_PAR" tests.txt model "$tmp/check51" prop trace.txt
  local got
  got=$(sed -n 's/.*, samples = \([0-9]*\).*/\1/p' "$tmp/out")
  [ "$got" = "$n" ] || die "$label drew ${got:-no} samples, expected $n: $(cat "$tmp/out")"
  grep -q "^Number of threads: $t\$" "$tmp/out" || die "$label did not run $t threads"
  # Every thread has its own trace; one whose last run was ended when the
  # run stopped may have left none.
  local k files
  files=$(cd "$tmp/work" && ls _*trace.txt 2>/dev/null | sort | tr '\n' ' ')
  for f in $files; do
    k=${f#_}
    k=${k%trace.txt}
    case $k in '' | *[!0-9]*) die "$label: unexpected trace file $f" ;; esac
    [ "$k" -lt "$t" ] || die "$label: trace file $f of a thread beyond $t"
  done
  [ -n "$files" ] || die "$label: no trace file"
}

# modelLine <mode>: the stub's model file for a sample mode.
modelLine() {
  case $1 in
    spread) awk -v m="$SAMPLE_MS" 'BEGIN {printf "spread %g %g\n", m / 4, 7 * m / 4}' ;;
    *) echo "$1 $SAMPLE_MS" ;;
  esac
}

rate() { awk -v n="$1" -v w="$2" 'BEGIN {print n / w}'; }
maxOf() { awk -v a="$1" -v b="$2" 'BEGIN {print (a > b ? a : b)}'; }

declare -A parRate xargsRate passRate parWall xargsWall samplesOf load jit
for t in $THREADS; do
  for mode in $MODES; do
    # Aim at RUN_SECONDS (at least MIN_SAMPLES for variable durations); a
    # multiple of T, which every loop of smcrun_par reaches exactly.
    least=1
    [ "$mode" = fixed ] || least=$MIN_SAMPLES
    n=$(awk -v t="$t" -v s="$RUN_SECONDS" -v ms="$SAMPLE_MS" -v least="$least" \
      'BEGIN {n = int(s * 1000 / (ms + 1) * t); if (n < least) n = least; n = int((n + t - 1) / t) * t; print (n < t ? t : n)}')
    chbLine "$n" >"$tmp/work/tests.txt"
    modelLine "$mode" >"$tmp/work/model"
    prs=() xrs=() srs=() pws=() xws=()
    worst=0
    : >"$tmp/times"
    for rep in $(seq 1 "$REPS"); do
      for side in $([ $((rep % 2)) = 1 ] && echo "par xargs" || echo "xargs par"); do
        if [ "$side" = par ]; then
          smcrunPar "$t" "$n" "smcrun_par T=$t"
          pws+=("$wall") prs+=("$(rate "$n" "$wall")") worst=$(maxOf "$worst" "$others")
          say "T=$t $mode rep $rep: smcrun_par         $n samples in ${wall}s (own CPU ${own}s, others ${others} cores)"
        else
          measure "xargs -P $t" env SAMPLE_TIMES="$tmp/times" sh -c "seq 1 $n |
            xargs -P $t -n 1 --process-slot-var=SLOT '$tmp/pair' model '$tmp/check51' prop trace.txt"
          xws+=("$wall") xrs+=("$(rate "$n" "$wall")") worst=$(maxOf "$worst" "$others")
          say "T=$t $mode rep $rep: xargs -P           $n samples in ${wall}s (own CPU ${own}s, others ${others} cores)"
        fi
      done

      if [ "$PASSIVE" = 1 ]; then
        smcrunPar "$t" "$n" "smcrun_par T=$t passive" OMP_WAIT_POLICY=passive
        srs+=("$(rate "$n" "$wall")") worst=$(maxOf "$worst" "$others")
        say "T=$t $mode rep $rep: smcrun_par passive $n samples in ${wall}s (own CPU ${own}s, others ${others} cores)"
      fi
    done
    key="$t $mode"
    samplesOf[$key]=$n
    parRate[$key]=$(printf '%s\n' "${prs[@]}" | median)
    xargsRate[$key]=$(printf '%s\n' "${xrs[@]}" | median)
    parWall[$key]=$(printf '%s\n' "${pws[@]}" | median)
    xargsWall[$key]=$(printf '%s\n' "${xws[@]}" | median)
    passRate[$key]=-
    [ "$PASSIVE" = 1 ] && passRate[$key]=$(printf '%s\n' "${srs[@]}" | median)
    load[$key]=$worst
    jit[$key]=$(jitter "$t" "$tmp/times")
  done
done

echo "Machine: $cores cores ($(nproc --all) online), $(awk -F': ' '/^model name/{print $2; exit}' /proc/cpuinfo)"
echo "Sample: stub python burning CPU time: fixed ${SAMPLE_MS} ms; spread $(modelLine spread | cut -d' ' -f2-3 | sed 's/ / to /') ms, uniform; exp: exponential, mean ${SAMPLE_MS} ms. Checker exiting 51; both started by posix_spawnp; median of $REPS runs"
echo
echo "| T | mode | samples | smcrun_par samples/s | xargs -P samples/s | ratio | smcrun_par wall s | xargs wall s | passive samples/s | passive ratio | jitter bound | other load (cores) |"
echo "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
verdict=met
for t in $THREADS; do
  for mode in $MODES; do
    key="$t $mode"
    ratio=$(awk -v a="${parRate[$key]}" -v b="${xargsRate[$key]}" 'BEGIN {printf "%.3f", a / b}')
    flag=""
    if awk -v l="${load[$key]}" -v t="$t" -v c="$cores" 'BEGIN {exit !(l > c - t + 0.5)}'; then
      flag=" (disturbed)"
    fi
    awk -v t="$t" -v m="$mode" -v n="${samplesOf[$key]}" -v p="${parRate[$key]}" -v x="${xargsRate[$key]}" \
      -v r="$ratio" -v pw="${parWall[$key]}" -v xw="${xargsWall[$key]}" -v s="${passRate[$key]}" \
      -v j="${jit[$key]%% *}" -v l="${load[$key]}" -v f="$flag" \
      'BEGIN {
         ps = "-"; pr = "-"; if (s != "-") {ps = sprintf("%.1f", s); pr = sprintf("%.3f", s / x)}
         printf "| %d | %s | %d | %.1f | %.1f | %s | %.2f | %.2f | %s | %s | %s | %.1f%s |\n", t, m, n, p, x, r, pw, xw, ps, pr, j, l, f
       }'
    case $mode in fixed) want=0.95 ;; spread) want=0.9 ;; *) want= ;; esac
    if [ -n "$want" ] && [ "$t" -le "$cores" ] && awk -v r="$ratio" -v w="$want" 'BEGIN {exit !(r < w)}'; then
      [ "$verdict" = met ] && verdict="NOT met (first miss: T=$t, $mode, ratio $ratio)"
    fi
  done
done
echo
echo "ratio = smcrun_par / xargs -P; passive = smcrun_par with OMP_WAIT_POLICY=passive set from outside;"
echo "jitter bound = mean / E[max of T] of the wall times of single samples measured in the xargs runs,"
echo "the most that a lockstep loop (a barrier after every T samples) would allow; a free-running loop"
echo "is not bound by it. Other load = the most CPU (cores, stolen time included) that other processes"
echo "used during any run of the row."
echo
echo "Target (smcrun_par >= 0.95 x xargs -P for fixed samples and >= 0.9 x for spread ones, at every"
echo "measured T up to $cores: $THREADS): $verdict"

case " $MODES " in *" fixed "*) ;; *) exit 0 ;; esac
case " $MODES " in *" exp "*) ;; *) exit 0 ;; esac
echo
echo "Exponential durations against what lockstep would cost. In a loop with a barrier after"
echo "every T samples an iteration lasts as long as its slowest sample: E[max of T exponentials]"
echo "= mean x H_T, so the threads would sit idle for 1 - 1/H_T of the time (less when the fixed"
echo "per-sample overhead o, taken from the T = 1 fixed run, is counted: lockstep exp/fixed ="
echo "(o + m) / (o + m H_T)). A free-running loop keeps exp/fixed near 1."
echo
echo "| T | H_T | smcrun_par exp/fixed | lockstep 1/H_T | lockstep with overhead | idle fraction | lockstep idle 1 - 1/H_T | smcrun_par/xargs, exp | jitter bound, exp | xargs exp/fixed |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
first=${THREADS%% *}
for t in $THREADS; do
  awk -v t="$t" -v m="$SAMPLE_MS" -v pf="${parRate[$t fixed]}" -v pe="${parRate[$t exp]}" \
    -v xf="${xargsRate[$t fixed]}" -v xe="${xargsRate[$t exp]}" -v one="${parRate[$first fixed]}" -v t1="$first" \
    -v j="${jit[$t exp]%% *}" \
    'BEGIN {
       h = 0; for (k = 1; k <= t; k++) h += 1 / k
       o = t1 * 1000 / one - m; if (o < 0) o = 0
       r = pe / pf
       printf "| %d | %.3f | %.3f | %.3f | %.3f | %.1f%% | %.1f%% | %.3f | %s | %.3f |\n",
         t, h, r, 1 / h, (o + m) / (o + m * h), 100 * (1 - r), 100 * (1 - 1 / h), pe / xe, j, xe / xf
     }'
done
echo
echo "o (per-sample time beside the burn, from smcrun_par at T = $first, fixed; meaningful for T = 1 only):" \
  "$(awk -v t="$first" -v r="${parRate[$first fixed]}" -v m="$SAMPLE_MS" 'BEGIN {printf "%.1f ms", t * 1000 / r - m}')"
