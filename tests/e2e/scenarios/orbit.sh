#!/usr/bin/env bash
# The graph: on the Mind place the graph card opens the full-screen graph; Ctrl+F opens its search, a
# name is typed, Return in the field selects the first hit, and Return on the view opens the note
# reader, which reads that note from the service. The log names the renderer that draws the graph.
# Screenshots of the Mind page, the full graph, the search, the selection and the reader.
. "$(dirname "$0")/../harness.sh" "$@"

# The graph's selection lines are debug lines of its own categories.
export QT_LOGGING_RULES="*.debug=false;com.kovsolutions.quorlith.orbit.draw.debug=true;com.kovsolutions.quorlith.orbit.full.debug=true"

start_standin
start_app app.log -QLPlace mind
sign_in
log="$artifacts/app.log"

main_window
graph_read() { grep -Eq "^GET /api/world/brain/graph(/compact)? 200" "$artifacts/standin.log"; }
poll 30 graph_read || fail "the Mind place did not read the graph"
renderer_named() { grep -q "orbit renderer: " "$log"; }
poll 30 renderer_named || fail "the log does not name the graph's renderer"
# The card is one control, named by what it shows ("Orbit. 65 notes around 5 bots."); Return opens
# the full graph.
find_control --timeout 30 "*" "~^Orbit\\. "
shot mind_page
keys "*" "~^Orbit\\. " Return
full_shown() { grep -q "orbit full view shown" "$log"; }
poll 30 full_shown || fail "Return on the graph card did not open the full graph"
shot orbit_full

# Search by name (the stand-in's price list, a document the reader can open).
xdotool key ctrl+f
search_open() { grep -q "orbit search open" "$log"; }
poll 20 search_open || fail "Ctrl+F did not open the graph's search"
xdotool type --delay 30 "price list"
shot orbit_search
xdotool key Return
selected() { grep -Eq "orbit selected: doc:" "$log"; }
poll 20 selected || fail "Return in the search did not select the price list"
shot orbit_selected

before=$(grep -c "^GET /api/world/brain/doc:[0-9]* 200" "$artifacts/standin.log" || true)
xdotool key Return
opened() { grep -Eq "orbit note opened: doc:" "$log"; }
poll 20 opened || fail "Return on the selection did not open the note reader"
note_read() { [ "$(grep -c "^GET /api/world/brain/doc:[0-9]* 200" "$artifacts/standin.log" || true)" -gt "$before" ]; }
poll 30 note_read || fail "the note reader did not read its note"
reader=$(find_window '^Price list 2026$' 20) || true
[ -n "$reader" ] || fail "no note reader sheet on the display"
shot orbit_reader

renderer=$(grep -o "orbit renderer: .*" "$log" | tail -n 1)
echo "e2e $scenario: opened the full graph from its card, found and opened the price list; $renderer"
