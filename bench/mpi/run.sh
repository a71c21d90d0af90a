#!/usr/bin/env bash
# Throughput of smcrun_mpi with P processes of T threads each, against
# smcrun_par with the same number of workers (P*T threads) on the same
# machine, with the start-up of each job (mpirun and MPI_Init for
# smcrun_mpi) measured apart and kept out of the throughput. Each program
# runs at two run lengths (a short and a long sample count, the same for
# both programs); the sampling rate is the difference of the sample counts
# over the difference of the wall times of the same round (a short and a
# long run of one program, one after the other), and the start-up is the
# intercept, the short run's wall time less its samples at that rate; the
# table gives the medians over the rounds of these and of the ratio of the
# two programs' rates in each round (side by side, so the shared load
# cancels). Then,
# as cross-checks, the start and end of a job that samples nothing, and the
# collectives of one iteration alone (collectives.c).
#
# The interpreter is not python: burn.c, compiled into a scratch bin folder
# under the name "python", burns the processor time that the model file
# names and writes the trace; the checker is ../stubs/exitcode.c, built to
# exit 51. The drivers start both directly (no shell).
#
# Usage: bench/mpi/run.sh [BUILD_DIR]   (default: build in the source tree)
# Environment: CONFIGS (P x T pairs, default "1x3 2x3 4x3", and "3x5" on 15
# or more cores; pairs with P*T above nproc are left out), MS (milliseconds
# per sample, default 20), SHORT_SECONDS and LONG_SECONDS (sampling time
# aimed at by the two run lengths, default 0.5 and 3), REPS (runs per
# figure, the median is kept; default 3).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
mpi_bin=$build/src/driver/smcrun_mpi
par_bin=$build/src/driver/smcrun_par
for bin in "$mpi_bin" "$par_bin"; do
  [ -x "$bin" ] || { echo "not built: $bin" >&2; exit 1; }
done
cores=$(nproc)
default_configs="1x3 2x3 4x3"
[ "$cores" -ge 15 ] && default_configs="$default_configs 3x5"
CONFIGS=${CONFIGS:-$default_configs}
MS=${MS:-20}
SHORT_SECONDS=${SHORT_SECONDS:-0.5}
LONG_SECONDS=${LONG_SECONDS:-3}
REPS=${REPS:-3}

work=$(mktemp -d "${TMPDIR:-/tmp}/smc-bench-mpi.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cc -O2 -o "$work/bin/python" "$here/burn.c"
cc -O2 -DEXIT_CODE=51 -o "$work/chk" "$here/../stubs/exitcode.c"
mpicc -O2 -o "$work/collectives" "$here/collectives.c"
export PATH="$work/bin:$PATH"
cd "$work"
: > prop
echo "$MS" > burn.model
printf '# nothing\n' > none.tests

# --bind-to none: the ranks keep this script's CPU set (under taskset, the
# pinned cores); Open MPI's default and --bind-to core bind to the
# machine's first cores whatever the set. Checked below.
mpirun_=(mpirun --allow-run-as-root --oversubscribe --bind-to none)
own_set=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
for set in $("${mpirun_[@]}" -np 2 sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status); do
  [ "$set" = "$own_set" ] || { echo "a rank runs on CPUs $set, outside this script's $own_set" >&2; exit 1; }
done

# seconds COMMAND...: wall-clock seconds of one run; its output goes to out.txt.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" > out.txt 2> err.txt || { echo "failed: $*" >&2; cat err.txt >&2; exit 1; }
  end=$(date +%s%N)
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.4f\n", (b - a) / 1e9}'
}
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
samples_of() { sed -n 's/.*samples = \([0-9]*\),.*/\1/p' out.txt | tail -1; }

# CHB line whose bound is the sample count n: with c = 0.95 and
# delta = sqrt(ln 20 / (2 (n - 0.5))) the bound ln(20) / (2 delta^2) is
# n - 0.5, which rounds up to n.
chb_line() { awk -v n="$1" 'BEGIN {printf "CHB %.15g 0.95\n", sqrt(log(20) / (2 * (n - 0.5)))}'; }

# count SECONDS WORKERS: samples for that much sampling, a multiple of the
# workers (both programs then stop at exactly that count).
count() {
  awk -v s="$1" -v w="$2" -v ms="$MS" \
    'BEGIN {n = int(s * 1000 / (ms + 1) * w); n = int((n + w - 1) / w) * w; print (n < w ? w : n)}'
}

mpi_run() { # P T tests
  OMP_NUM_THREADS=$2 "${mpirun_[@]}" -np "$1" -x OMP_NUM_THREADS -x PATH \
    "$mpi_bin" "$3" burn.model ./chk prop trace
}
par_run() { # W tests
  OMP_NUM_THREADS=$1 "$par_bin" "$2" burn.model ./chk prop trace
}

# timed <file> <expected samples> COMMAND...: one run, its wall time
# appended to the file, its sample count checked.
timed() {
  local file=$1 n=$2
  shift 2
  seconds "$@" >> "$file"
  local got
  got=$(samples_of)
  [ "$got" = "$n" ] || { echo "$* drew ${got:-no} samples, expected $n" >&2; exit 1; }
}

echo "Machine: $cores cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
echo "Open MPI $(mpirun --version | sed -n 's/.*(Open MPI) //p'); stub sample: $MS ms of processor time;" \
  "run lengths aimed at ${SHORT_SECONDS} s and ${LONG_SECONDS} s of sampling; median of $REPS runs"
echo
echo "Throughput without start-up (rate from the two run lengths) and start-up (intercept):"
echo
echo "| P | T | workers | samples short / long | smcrun_mpi samples/s | smcrun_par samples/s | ratio | smcrun_mpi start-up s | smcrun_par start-up s |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
verdict=met
ps=""
checked=""
for config in $CONFIGS; do
  p=${config%x*} t=${config#*x}
  w=$((p * t))
  if [ "$w" -gt "$cores" ]; then
    echo "(P = $p x T = $t left out: $w workers on $cores cores)" >&2
    continue
  fi
  case " $ps " in *" $p "*) ;; *) ps="$ps $p" ;; esac
  checked="$checked $config"
  ns=$(count "$SHORT_SECONDS" "$w")
  nl=$(count "$LONG_SECONDS" "$w")
  chb_line "$ns" > short.tests
  chb_line "$nl" > long.tests
  : > mpi.short; : > mpi.long; : > par.short; : > par.long
  for ((i = 1; i <= REPS; ++i)); do
    # The two programs take turns, the first alternating.
    for side in $([ $((i % 2)) = 1 ] && echo "mpi par" || echo "par mpi"); do
      if [ "$side" = mpi ]; then
        timed mpi.short "$ns" mpi_run "$p" "$t" short.tests
        timed mpi.long "$nl" mpi_run "$p" "$t" long.tests
      else
        timed par.short "$ns" par_run "$w" short.tests
        timed par.long "$nl" par_run "$w" long.tests
      fi
    done
    echo "P = $p x T = $t, run $i: mpi $(tail -1 mpi.short) s / $(tail -1 mpi.long) s, par $(tail -1 par.short) s / $(tail -1 par.long) s" >&2
  done
  # Per round: each program's rate and start-up from its own short and
  # long run, and the ratio of the two rates; then the medians.
  paste mpi.short mpi.long par.short par.long | awk -v ns="$ns" -v nl="$nl" '{
      rm = (nl - ns) / ($2 - $1); rq = (nl - ns) / ($4 - $3)
      print rm, rq, rm / rq, $1 - ns / rm, $3 - ns / rq
    }' > rounds.txt
  col() { awk -v c="$1" '{print $c}' rounds.txt | median; }
  row=$(printf '| %d | %d | %d | %d / %d | %.1f | %.1f | %.3f | %.3f | %.3f |' "$p" "$t" "$w" "$ns" "$nl" \
    "$(col 1)" "$(col 2)" "$(col 3)" "$(col 4)" "$(col 5)")
  echo "$row"
  ratio=$(echo "$row" | awk -F'|' '{print $8 + 0}')
  if awk -v r="$ratio" 'BEGIN {exit !(r < 0.95)}'; then
    [ "$verdict" = met ] && verdict="NOT met (first miss: P = $p x T = $t, ratio $ratio)"
  fi
done
echo
echo "Rates: (long - short samples) over (long - short wall time) of the same round; ratio ="
echo "smcrun_mpi / smcrun_par rate in the same round, start-up excluded. Start-up = short run's wall"
echo "time less its samples at that rate: the job's start and end (mpirun, the processes, MPI_Init and"
echo "MPI_Finalize for smcrun_mpi). Each figure is the median over the $REPS rounds."
echo
left=""
for config in $CONFIGS; do
  case " $checked " in *" $config "*) ;; *) left="$left $config" ;; esac
done
echo "Target (smcrun_mpi P x T >= 0.95 x smcrun_par with P*T threads, start-up excluded), checked for${checked:- none}: $verdict${left:+ (left out, more workers than cores:$left)}"
echo
pmax=$(printf '%s\n' $ps | sort -n | tail -1)
tnone=${CONFIGS%% *}
tnone=${tnone#*x}
echo "Start and end of a job that samples nothing (no-test file), seconds:" \
  "smcrun_mpi P = $pmax x T = $tnone: $(for ((i = 0; i < REPS; ++i)); do seconds mpi_run "$pmax" "$tnone" none.tests; done | median)," \
  "smcrun_par T = $tnone: $(for ((i = 0; i < REPS; ++i)); do seconds par_run "$tnone" none.tests; done | median)"
echo
echo "Collectives of one iteration alone (one MPI_Igather and one MPI_Ibcast), microseconds:"
for p in $ps; do
  coll=$(for ((i = 0; i < REPS; ++i)); do "${mpirun_[@]}" -np "$p" ./collectives 200000; done | median)
  echo "P = $p: $coll"
done
