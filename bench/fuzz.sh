#!/usr/bin/env bash
# The longer fuzz run: every target of fuzz/ for SECONDS each (default 600), JOBS targets at a time
# (default 1; each uses one core), with the corpora that earlier runs left in build/fuzz/corpus/.
# Reports, per target, the inputs run, the coverage and features at the end and the corpus size; fails
# on any crash, sanitizer report or broken oracle, keeping the input in build/fuzz/artifacts/<Name>/.
#
#   bench/fuzz.sh [SECONDS] [JOBS]        (QL_FUZZ_TARGETS="Card Markdown" runs some of them)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${2:-1}
scripts/bootstrap
QL_FUZZ_JOBS="$jobs" scripts/fuzz --each "$seconds"
