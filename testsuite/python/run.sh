#!/usr/bin/env bash
# Runs the Python module's tests with Debian's python3 (PYTHON3): `run.sh
# pytest FILE` (pytest, pandas needed) or `run.sh notebook FILE` (the
# notebook executed by jupyter-nbconvert, in a scratch folder, failing on
# any error). Exits 77, which CTest reports as skipped, when a tool is
# missing.
set -eu
: "${PYTHON3:=/usr/bin/python3}"
need() {
  "$PYTHON3" -c "import $1" 2> /dev/null || { echo "skipped: python3 has no $1"; exit 77; }
}
need pandas
case "$1" in
  pytest)
    need pytest
    exec "$PYTHON3" -m pytest -q -p no:cacheprovider "$2" ;;
  notebook)
    need matplotlib
    need nbclient
    need ipykernel
    nbconvert=/usr/bin/jupyter-nbconvert
    [ -x "$nbconvert" ] || { echo "skipped: no $nbconvert"; exit 77; }
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    cp "$2" "$scratch/study.ipynb"
    cd "$scratch"
    # The notebook finds the examples beside it (../examples from docs/).
    ln -s "$SMC_SOURCE_DIR/examples" examples
    SMC_EXAMPLES=$SMC_SOURCE_DIR/examples "$nbconvert" --to notebook --execute \
      --ExecutePreprocessor.timeout=120 --output executed.ipynb study.ipynb ;;
  *) echo "usage: run.sh pytest|notebook FILE" >&2; exit 2 ;;
esac
