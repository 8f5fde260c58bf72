#!/usr/bin/env bash
# The gate's rule for running a failed suite once more, over ctest logs shaped as ctest writes them:
# only a suite whose every case passed and whose process end crashed LeakSanitizer's tracer is run again.
set -uo pipefail
source "$(dirname "$0")/../../../scripts/lib/rerun_rule.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# log NAME BODY: a ctest log in which the suite ChatScreen failed with BODY as its output, between two
# other suites.
log() {
  printf '%s\n' \
    "test 1" "    Start 1: Wire" "1/3 Test #1: Wire .............................   Passed    2.01 sec" \
    "test 2" "    Start 2: ChatScreen" \
    "2/3 Test #2: ChatScreen .......................***Failed   40.10 sec" \
    "$2" \
    "    Start 3: Home" "3/3 Test #3: Home .............................   Passed    3.00 sec" \
    "67% tests passed, 1 tests failed out of 3" >"$work/$1"
}

expect() {
  local want=$1 name=$2
  if only_the_tracer_failed ChatScreen "$work/$name"; then got=again; else got=fail; fi
  if [ "$got" != "$want" ]; then
    echo "FAIL: $name: expected $want, got $got"
    failures=$((failures + 1))
  else
    echo "PASS: $name"
  fi
}

tracer="==4242==LeakSanitizer has encountered a fatal error."
log tracer-only "$(printf '%s\n' "PASS   : MessageRowTest::streams()" "Totals: 12 passed, 0 failed, 0 skipped, 0 blacklisted, 900ms" "$tracer")"
expect again tracer-only

log tracer-and-failed-case "$(printf '%s\n' "FAIL!  : MessageRowTest::streams() 'row' returned FALSE." "Totals: 11 passed, 1 failed, 0 skipped, 0 blacklisted, 900ms" "$tracer")"
expect fail tracer-and-failed-case

log tracer-and-failed-total "$(printf '%s\n' "Totals: 3 passed, 2 failed, 0 skipped, 0 blacklisted, 9ms" "$tracer")"
expect fail tracer-and-failed-total

log failed-without-tracer "$(printf '%s\n' "FAIL!  : MessageRowTest::streams() 'row' returned FALSE." "Totals: 11 passed, 1 failed, 0 skipped, 0 blacklisted, 900ms")"
expect fail failed-without-tracer

log leak-report "$(printf '%s\n' "Totals: 12 passed, 0 failed, 0 skipped, 0 blacklisted, 900ms" "==4242==ERROR: LeakSanitizer: detected memory leaks")"
expect fail leak-report

# Another suite's tracer crash says nothing of this one.
log tracer-elsewhere "$(printf '%s\n' "FAIL!  : MessageRowTest::streams() 'row' returned FALSE.")"
sed -i "s/^    Start 3: Home/$tracer\n    Start 3: Home/" "$work/tracer-elsewhere"
printf '%s\n' "4/4 Test #4: Mind .....***Failed" "$tracer" >>"$work/tracer-elsewhere"
expect fail tracer-elsewhere

# What a failed suite's summary at the end of the gate names: its result line, its failed case and where,
# its sanitizer report; not its passes, its skips and their places, nor another suite's lines.
log summary "$(printf '%s\n' "PASS   : MessageRowTest::streams()" "SKIP   : MessageRowTest::voice() no sound here" \
  "   Loc: [../../tests/ChatScreen/tst_MessageRow.cpp(120)]" "FAIL!  : MessageRowTest::cards() 'row' returned FALSE. ()" \
  "   Loc: [../../tests/ChatScreen/tst_MessageRow.cpp(298)]" "QWARN  : MessageRowTest::cards() noise" \
  "==7==ERROR: AddressSanitizer: heap-use-after-free on address 0x1" "SUMMARY: AddressSanitizer: heap-use-after-free")"
got=$(failure_lines ChatScreen "$work/summary")
want=$(printf '%s\n' "2/3 Test #2: ChatScreen .......................***Failed   40.10 sec" "FAIL!  : MessageRowTest::cards() 'row' returned FALSE. ()" "   Loc: [../../tests/ChatScreen/tst_MessageRow.cpp(298)]" \
  "==7==ERROR: AddressSanitizer: heap-use-after-free on address 0x1" "SUMMARY: AddressSanitizer: heap-use-after-free")
if [ "$got" != "$want" ]; then
  printf 'FAIL: summary: got\n%s\n' "$got"
  failures=$((failures + 1))
else
  echo "PASS: summary"
fi

# The verdict on a failed run: a suite where only the tracer crashed runs again, up to twice while that
# is all that fails; a real failure, first or in a rerun, fails the gate. `runs` are what the fake ctest
# prints, one log per call; it is handed the suites' pattern.
ended() {  # ended NAME BODY STATUS: a rerun's log of ChatScreen with BODY, and how it ended
  if [ "$3" -eq 0 ]; then
    printf '%s\n' "    Start 2: ChatScreen" "1/1 Test #2: ChatScreen .......................   Passed   40.10 sec" \
      "100% tests passed, 0 tests failed out of 1" >"$work/$1"
  else
    printf '%s\n' "    Start 2: ChatScreen" "1/1 Test #2: ChatScreen .......................***Failed   40.10 sec" "$2" \
      "0% tests passed, 1 tests failed out of 1" "The following tests FAILED:" "	  2 - ChatScreen (Failed)" >"$work/$1"
  fi
  echo "$3" >"$work/$1.status"
}
fake_ctest() {  # runs in a pipeline, so it counts its calls in a file
  echo "$1" >>"$work/patterns"
  local calls
  calls=$(wc -l <"$work/patterns")
  local next=${runs[$((calls - 1))]}
  cat "$work/$next"
  return "$(cat "$work/$next.status")"
}
verdict() {  # verdict NAME WANT_STATUS WANT_CALLS RUN...
  local name=$1 want=$2 want_calls=$3
  shift 3
  runs=("$@")
  rm -f "$work/patterns"
  touch "$work/patterns"
  settle_failures 8 "$work/first" fake_ctest >"$work/$name.out" 2>&1
  local got=$? calls
  calls=$(wc -l <"$work/patterns")
  if [ "$got" != "$want" ] || [ "$calls" != "$want_calls" ]; then
    printf 'FAIL: %s: status %s after %s runs, expected %s after %s\n' "$name" "$got" "$calls" "$want" "$want_calls"
    failures=$((failures + 1))
  elif [ "$calls" -gt 0 ] && [ "$(sort -u "$work/patterns")" != '^(ChatScreen)$' ]; then
    printf 'FAIL: %s: ran %s\n' "$name" "$(cat "$work/patterns")"
    failures=$((failures + 1))
  else
    echo "PASS: $name"
  fi
}
log first "$(printf '%s\n' "Totals: 12 passed, 0 failed, 0 skipped, 0 blacklisted, 900ms" "$tracer")"
printf '%s\n' "The following tests FAILED:" "	  2 - ChatScreen (Failed)" >>"$work/first"
ended passes "" 0
ended tracer "$(printf '%s\n' "Totals: 12 passed, 0 failed, 0 skipped, 0 blacklisted, 900ms" "$tracer")" 8
ended broken "$(printf '%s\n' "FAIL!  : MessageRowTest::streams() 'row' returned FALSE." "Totals: 11 passed, 1 failed, 0 skipped, 0 blacklisted, 9ms")" 8
verdict rerun-passes 0 1 passes
verdict tracer-twice-then-passes 0 2 tracer passes
verdict tracer-three-times 8 2 tracer tracer
verdict rerun-fails-for-real 8 1 broken
verdict tracer-then-real 8 2 tracer broken
log first "$(printf '%s\n' "FAIL!  : MessageRowTest::streams() 'row' returned FALSE." "Totals: 11 passed, 1 failed, 0 skipped, 0 blacklisted, 9ms")"
printf '%s\n' "The following tests FAILED:" "	  2 - ChatScreen (Failed)" >>"$work/first"
verdict first-fails-for-real 8 0
if ! grep -q "^test: ChatScreen failed:" "$work/first-fails-for-real.out"; then
  echo "FAIL: first-fails-for-real names nothing"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
