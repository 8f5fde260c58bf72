# When a suite of the gate fails, whether running it once more is allowed: only when LeakSanitizer's
# stop-the-world tracer crashed while the suite's process ended ("LeakSanitizer has encountered a fatal
# error") and every one of its cases passed. A suite with a failed case fails the gate, tracer or not.
#
#   only_the_tracer_failed SUITE LOG   (LOG: ctest's output with --output-on-failure)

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
