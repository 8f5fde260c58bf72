#!/usr/bin/env bash
# The longer fuzz run over the wire decoders: the target of fuzz/ for SECONDS (default 600) on JOBS
# cores (default 1), with the corpus that earlier runs left in build/fuzz/corpus. Reports the number
# of inputs run and the corpus size; fails on any crash or sanitizer report, keeping the input in
# build/fuzz/artifacts/.
#
#   bench/fuzz.sh [SECONDS] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${2:-1}
scripts/bootstrap
if [ "$jobs" -gt 1 ]; then
  # Worker processes that merge what they find into the one corpus.
  scripts/fuzz "$seconds" -fork="$jobs"
else
  scripts/fuzz "$seconds"
fi
echo "corpus: $(find build/fuzz/corpus -type f | wc -l) inputs"
