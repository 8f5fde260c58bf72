# The idle figures the idle and tour benchmarks share, sourced after bench/lib/warm_start.sh (it uses
# `work`, `pids`, `fail` and `here`). Three states of the application's window, each measured over
# SECONDS: shown and active (the pointer off every face), shown but inactive once the faces' rest delay
# has passed (another window, a small xlogo in a corner, has the keyboard), and hidden (unmapped: bare
# Xvfb has no window manager to minimise a window, and unmapped it is hidden the way a minimised or
# closed one is to the application). The yardstick beside them: a minimal window that repaints one
# face-sized square at the faces' rate (bench/repaint_floor.cpp, built as a release build would be).

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# How often the GUI thread (the process's main thread) went to sleep and woke again.
wakeups() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/task/$1/status"; }
# "<percent of a core> <GUI thread wake-ups a second>" of a process over $2 seconds.
share() {
  local before after woke slept
  before=$(cpu_ticks "$1")
  slept=$(wakeups "$1")
  sleep "$2"
  after=$(cpu_ticks "$1")
  woke=$(wakeups "$1")
  awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$2" -v w=$((woke - slept)) \
    'BEGIN { printf "%.2f %.1f", 100 * t / hz / s, w / s }'
}
described() { awk -v p="$1" -v w="$2" 'BEGIN { printf "%.2f %% of a core, GUI thread woke %.1f times a second", p, w }'; }

# The faces at rest repaint at most 20 times a second (a 30-a-second loop on every other display frame,
# sleeping whenever nothing would move by a quarter pixel).
faces_rate=20
yardstick_share=""
# Measures the yardstick once per run; sets yardstick_share to its "<percent> <wake-ups>".
measure_yardstick() {
  local seconds=$1 floor="$work/repaint_floor" pid
  if [ ! -x "$floor" ]; then
    # shellcheck disable=SC2046
    c++ -std=c++20 -O2 -fPIC "$here/repaint_floor.cpp" -o "$floor" $(pkg-config --cflags --libs Qt6Widgets) ||
      fail "the repaint yardstick did not build"
  fi
  "$floor" "$faces_rate" >/dev/null 2>&1 &
  pid=$!
  pids+=("$pid")
  sleep 2
  yardstick_share=$(share "$pid" "$seconds")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  printf 'yardstick, a face-sized square repainted %d times a second: %s over %d s\n' "$faces_rate" \
    "$(described $yardstick_share)" "$seconds"
}

# A warm start offers to connect this computer in a sheet of its own, which holds the keyboard and
# the main window's input: "Not now" (Escape) on each of its steps until it closes, as a person would.
decline_connect_sheet() {
  local sheet
  sheet=$(timeout 15 xdotool search --sync --onlyvisible --name '^Connect this computer$' | head -n 1) || true
  [ -n "$sheet" ] || return 0
  for _ in $(seq 1 40); do
    xdotool search --onlyvisible --name '^Connect this computer$' >/dev/null 2>&1 || return 0
    timeout 5 xdotool windowfocus --sync "$sheet" 2>/dev/null || true
    xdotool key Escape
    sleep 0.5
  done
  fail "the connect sheet did not close with Not now"
}

other_window=""
# Gives the keyboard to the application's window ($1) or, with "other", to a small window of another
# program; the pointer rests on that other window throughout, off every face.
give_keyboard() {
  if [ -z "$other_window" ]; then
    xlogo -geometry 24x24+1370+870 >/dev/null 2>&1 &
    pids+=($!)
    other_window=$(xdotool search --sync --onlyvisible --class xlogo | head -n 1)
    xdotool mousemove 1380 880
  fi
  if [ "$1" = other ]; then xdotool windowfocus --sync "$other_window"; else xdotool windowfocus --sync "$1"; fi
}

# idle_figures PID WINDOW SECONDS LABEL: the three states of the application's window, each with its
# target; the window is shown and active again afterwards. Needs measure_yardstick first.
idle_figures() {
  local pid=$1 window=$2 seconds=$3 label=$4 active inactive hidden
  give_keyboard "$window"
  sleep 3
  active=$(share "$pid" "$seconds")
  printf '%s, window shown and active:   %s over %d s; %s times the yardstick (target <= 1.5)\n' "$label" \
    "$(described $active)" "$seconds" \
    "$(awk -v a="${active% *}" -v y="${yardstick_share% *}" 'BEGIN { if (y > 0) printf "%.2f", a / y; else print "?" }')"
  give_keyboard other
  # The faces settle ten seconds after their window was left.
  sleep 12
  inactive=$(share "$pid" "$seconds")
  printf '%s, window shown but inactive: %s over %d s (target < 0.5 %% and <= 3 wake-ups a second)\n' "$label" \
    "$(described $inactive)" "$seconds"
  xdotool windowunmap --sync "$window"
  sleep 2
  hidden=$(share "$pid" "$seconds")
  printf '%s, window hidden:             %s over %d s (target 0 %% and 0 wake-ups)\n' "$label" \
    "$(described $hidden)" "$seconds"
  xdotool windowmap --sync "$window"
  give_keyboard "$window"
}
