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

[ "$failures" -eq 0 ]
