#!/usr/bin/env bash
# Makes sure the Debian packages that a job needs are installed. As root it
# installs what is missing; otherwise it prints the one apt-get line needed
# and fails. Usage: tools/deps.sh build|demo|ci|bench|skips
# (skips: one line for each optional group of packages that is missing,
# naming the tests that skip themselves without it; never fails).
set -eu

installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]; }

# The default suite runs without these; each row: the packages, the tests
# that skip themselves without them.
optional=(
  "openmpi-bin libopenmpi-dev|the MPI tests: e2e.mpi, e2e.smc_mpi, e2e.smc_mpi_study, e2e.smc_split_mpi, and the smcrun_mpi and smc_mpi cases of e2e.sequential and e2e.install"
  "r-cran-boolnet r-cran-xml|the cross-checks with R's BoolNet: boolnet.agreement, boolnet.attractors, sim.boolnet_r"
)
if [ "${1:-}" = skips ]; then
  for row in "${optional[@]}"; do
    missing=()
    for package in ${row%%|*}; do installed "$package" || missing+=("$package"); done
    [ ${#missing[@]} -eq 0 ] ||
      echo "Not installed: ${missing[*]}; skipped without them: ${row#*|}. As root: apt-get update && apt-get install -y ${missing[*]}"
  done
  exit 0
fi

# libxml2-dev: libsbml's pkg-config file requires libxml-2.0.
# The Python module (src/python) and its tests: pybind11 and the headers
# of Debian's python3, pandas and matplotlib for its tables and plots,
# pytest, and nbconvert with its kernel for docs/study.ipynb.
build=(cmake make g++ pkg-config libgsl-dev libboost-dev nlohmann-json3-dev libgtest-dev googletest python3
       procps bsdutils libsbml5-dev libxml2-dev libcli11-dev libcryptominisat5-dev libbdd-dev
       python3-dev pybind11-dev python3-pybind11 python3-pandas python3-matplotlib python3-pytest
       jupyter-nbconvert python3-nbclient python3-ipykernel)
case "${1:-build}" in
  build) wanted=("${build[@]}") ;;
  # The demo runs real model scripts through "python".
  demo) wanted=("${build[@]}" python-is-python3) ;;
  # CI adds the clang toolchain for ThreadSanitizer and the fuzzers, and
  # the tools of the robustness runs, Open MPI for smcrun_mpi, and R's
  # BoolNet (with XML, for its SBML reader) for the agreement tests.
  ci) wanted=("${build[@]}" python-is-python3 clang libomp-dev libclang-rt-dev valgrind bsdutils
              libopenmpi-dev openmpi-bin r-cran-boolnet r-cran-xml) ;;
  # The benchmarks: GNU time for peak resident sizes, Open MPI for the
  # smcrun_mpi rows, gnuplot for the validation plots.
  bench) wanted=("${build[@]}" time libopenmpi-dev openmpi-bin gnuplot-nox) ;;
  *) echo "usage: tools/deps.sh build|demo|ci|bench|skips" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  installed "$package" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  # A minimal Debian has no sudo: the line says to run it as root.
  echo "Missing Debian packages; install them as root (su -, or sudo where it is set up) with:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
