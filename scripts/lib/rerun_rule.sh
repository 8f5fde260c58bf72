# When a suite of the gate fails, whether running it once more is allowed: only when LeakSanitizer's
# stop-the-world tracer crashed while the suite's process ended ("LeakSanitizer has encountered a fatal
# error") and every one of its cases passed. A suite with a failed case fails the gate, tracer or not.
#
#   only_the_tracer_failed SUITE LOG   (LOG: ctest's output with --output-on-failure)
#   settle_failures STATUS LOG RUN...  (the gate's verdict on a failed run; see below)

# The suite's own output in the log: after its result line, up to the next line of ctest's own.
suite_output() {
  awk -v s="$1" 'on && /(Start +[0-9]+: |Test +#[0-9]+: |tests passed)/ {on=0} $0 ~ "Test +#[0-9]+: "s" " {on=1} on {print}' "$2"
}

# The lines of a failed suite's output that say what failed: failed cases and where, sanitizer reports,
# crashes and time-outs; the whole output stays in the log above.
failure_lines() {
  # A place line only under the failure it belongs to (skips have places too).
  suite_output "$1" "$2" |
    awk '/^(FAIL!|XPASS) / { print; under = 1; next }
         /^ +Loc: / { if (under) print; under = 0; next }
         { under = 0 }
         /ERROR: [A-Za-z]*Sanitizer|runtime error:|SUMMARY: |Received signal|Segmentation|Timeout|\*\*\*(Failed|Exception)|fatal error/ { print }' |
    head -n 40
}

only_the_tracer_failed() {
  local suite=$1 log=$2 output
  output=$(suite_output "$suite" "$log")
  grep -q "LeakSanitizer has encountered a fatal error" <<<"$output" || return 1
  ! grep -qE '^(FAIL!|XPASS) ' <<<"$output" || return 1
  ! grep -qE '^Totals: [0-9]+ passed, [1-9][0-9]* failed' <<<"$output" || return 1
  return 0
}

# The suites ctest names as failed at the end of LOG.
failed_suites() {
  sed -n 's/^[[:space:]]*[0-9][0-9]* - \([A-Za-z0-9_]*\) (.*/\1/p' "$1" | sort -u
}

# The gate's verdict on a run that failed with STATUS, its output in LOG. Every suite with a real failure
# is named at the end with what failed in it (where a shortened log still shows it) and fails the gate.
# Suites where only the tracer crashed are run again, RUN followed by a pattern of their names; the
# tracer's crash can come again on a loaded machine, so up to twice while it is still all that failed.
# Returns 0 when the gate passes, else the failing run's status.
settle_failures() {
  local status=$1 log=$2 attempt suite rerun
  local first=${2%.log}
  shift 2
  for attempt in 1 2 3; do
    local again=() real=()
    for suite in $(failed_suites "$log"); do
      if only_the_tracer_failed "$suite" "$log"; then again+=("$suite"); else real+=("$suite"); fi
    done
    for suite in "${real[@]}"; do
      echo "test: $suite failed:"
      failure_lines "$suite" "$log" | sed 's/^/  /'
    done
    if [ ${#real[@]} -gt 0 ]; then
      for suite in "${again[@]}"; do echo "test: $suite: only LeakSanitizer's tracer crashed at its end"; done
      return "$status"
    fi
    [ ${#again[@]} -gt 0 ] || return "$status"
    if [ "$attempt" -eq 3 ]; then
      echo "test: LeakSanitizer's tracer crashed at the end of ${again[*]} in three runs in a row"
      return "$status"
    fi
    echo "test: LeakSanitizer's tracer crashed at the end of ${again[*]}; running them once more"
    rerun="$first.rerun$attempt.log"
    "$@" "^($(IFS='|'; echo "${again[*]}"))\$" 2>&1 | tee "$rerun"
    status=${PIPESTATUS[0]}
    log=$rerun
    [ "$status" -ne 0 ] || return 0
  done
}
