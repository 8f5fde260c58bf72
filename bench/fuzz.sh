#!/usr/bin/env bash
# The longer fuzz run: every target of fuzz/ for MINUTES each (default 10; a fraction such as 0.5 will
# do), JOBS targets at a time (default 1; each uses one core), with the corpora that earlier runs left in
# build/fuzz/corpus/. Reports, per target, the inputs executed, the coverage (edges) and features at the
# end and the corpus size, with the machine's load before and after; fails on any crash, sanitizer report
# or broken oracle, keeping the input in build/fuzz/artifacts/<Name>/.
#
#   bench/fuzz.sh [MINUTES] [JOBS]        (QL_FUZZ_TARGETS="Card Markdown" runs some of them)
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
jobs=${2:-1}
seconds=$(awk -v m="$minutes" 'BEGIN { s = int(m * 60); print (s < 1 ? 1 : s) }')
scripts/bootstrap
echo "fuzz: ${seconds} s a target, ${jobs} at a time; load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
status=0
QL_FUZZ_JOBS="$jobs" scripts/fuzz --each "$seconds" || status=$?
echo "fuzz: load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"
