#!/usr/bin/env bash
# Makes sure the Debian packages that a job needs are installed. As root it
# installs what is missing; otherwise it prints the one apt-get line needed
# and fails. Usage: tools/deps.sh build|demo|ci|bench
set -eu

# libxml2-dev: libsbml's pkg-config file requires libxml-2.0.
build=(cmake make g++ pkg-config libgsl-dev libboost-dev nlohmann-json3-dev libgtest-dev googletest python3
       procps bsdutils libsbml5-dev libxml2-dev libcli11-dev libcryptominisat5-dev libbdd-dev)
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
  *) echo "usage: tools/deps.sh build|demo|ci|bench" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
