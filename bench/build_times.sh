#!/usr/bin/env bash
# What a fresh test build costs: configures a build folder with the flags of scripts/test
# (scripts/lib/test_build.sh: Debug, ASan+UBSan, warnings as errors, tests on, libraries in batches), builds it with the compiler cache off and prints
# the CPU time (user+sys) of the whole build, of compiling, of linking, of the rest (moc, rcc, cmake's
# own steps), and the 20 slowest files.
#
#   bench/build_times.sh [build-folder]      default build/measure; the folder is wiped first
#   QL_BUILD_JOBS=3 bench/build_times.sh     parallel jobs (default 2)
#   QL_KEEP_BUILD=1 ...                      keep the folder afterwards (it is deleted by default)
#   bench/build_times.sh --report LOG        print the figures of an earlier run's log again
#
# Each compile and link runs through this same script (--wrap LOG compiler args...), which runs the tool
# under /usr/bin/time and appends "<user+sys seconds> <output file>" to the log.
set -euo pipefail

report() {
  local log=$1 whole=${2:-}
  awk -v whole="$whole" '
    { t = $1 + 0; total += t; if ($2 ~ /\.(o|gch)$/) { comp += t; n++ } else link += t }
    END {
      printf "compiles: %d files, %.1f CPU-min\n", n, comp / 60
      printf "links and archives: %.1f CPU-min\n", link / 60
      if (whole != "") {
        printf "everything else (moc, rcc, cmake steps): %.1f CPU-min\n", (whole - total) / 60
        printf "TOTAL build: %.1f CPU-min\n", whole / 60
      }
    }' "$log"
  echo "slowest 20:"
  # awk, not head: under pipefail, head leaving early would end the script with sort's broken pipe.
  sort -rn "$log" | awk 'NR <= 20 { printf "  %6.1f s  %s\n", $1, $2 }'
  echo "files over 10 s: $(awk '$1 > 10 && $2 ~ /\.(o|gch)$/' "$log" | wc -l)"
}

if [ "${1:-}" = "--wrap" ]; then
  log=$2; shift 2
  out=""
  prev=""
  for a in "$@"; do
    if [ "$prev" = "-o" ]; then out=$a; fi
    prev=$a
  done
  stamp=$(mktemp)
  status=0
  /usr/bin/time -f "%U %S" -o "$stamp" "$@" || status=$?
  # Source-relative names read better than object paths deep in the build folder.
  name=${out#*CMakeFiles/}
  awk -v o="$name" 'END { printf "%.2f %s\n", $1 + $2, o }' "$stamp" >>"$log"
  rm -f "$stamp"
  exit $status
fi

if [ "${1:-}" = "--report" ]; then
  report "$2" "${3:-}"
  exit 0
fi

cd "$(dirname "$0")/.."
build=${1:-build/measure}
jobs=${QL_BUILD_JOBS:-2}
self="$PWD/bench/build_times.sh"
rm -rf "$build"
mkdir -p "$build"
log="$(realpath "$build")/build_times.log"
: >"$log"
export CCACHE_DISABLE=1
# A checkout without node_modules names the icon set's folder in QL_ICON_SET_DIR.
icons=()
if [ -n "${QL_ICON_SET_DIR:-}" ]; then icons=("-DQL_ICON_SET_DIR=$QL_ICON_SET_DIR"); fi
source scripts/lib/test_build.sh
cmake -S . -B "$build" "${QL_TEST_BUILD_ARGS[@]}" "${icons[@]}" \
  "-DCMAKE_CXX_COMPILER_LAUNCHER=$self;--wrap;$log" "-DCMAKE_CXX_LINKER_LAUNCHER=$self;--wrap;$log" >/dev/null
# The whole build's CPU time, every child process included (moc and rcc run inside cmake's steps).
/usr/bin/time -f "%U %S" -o "$build/whole.time" cmake --build "$build" -j"$jobs" -- -k 0 >"$build/build.out" 2>&1 || {
  tail -40 "$build/build.out"; exit 1; }
whole=$(awk '{ print $1 + $2 }' "$build/whole.time")
report "$log" "$whole"
wall=$(sed -n 's/^.*\[\([0-9]*\)\/\([0-9]*\)\].*$/\2/p' "$build/build.out" | tail -1)
echo "build steps: ${wall:-?}"
if [ -z "${QL_KEEP_BUILD:-}" ]; then
  cp "$log" "${TMPDIR:-/tmp}/build_times.$$.log"
  echo "log kept as ${TMPDIR:-/tmp}/build_times.$$.log"
  rm -rf "$build"
fi
