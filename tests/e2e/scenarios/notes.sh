#!/usr/bin/env bash
# The notes: from the Mind place its Notes door opens the list, Home and Return on the first
# row opens that note's page (the note read), Ctrl+E edits it, a line is typed and Ctrl+S saves it
# (a POST of the note), the page's Alt+Left goes back, and the list, read again, shows the changed
# note first. Screenshots of the list, the note, the editor and the list after the save.
. "$(dirname "$0")/../harness.sh" "$@"

start_standin
start_app app.log -QLPlace mind
sign_in

# The stand-in logs paths without their queries.
count() { grep -c "^$1 $2 200" "$artifacts/standin.log"; }
main_window
summary_read() { [ "$(count GET /api/world/brain)" -ge 1 ]; }
poll 30 summary_read || fail "the Mind place did not read the brain summary"

# The Notes door, the first of the Mind page's doors; the page shows them once its graph is drawn,
# which takes a while on a software renderer.
press --timeout 60 "push button" "Notes"
# The list has the keyboard once it shows.
wait_state --timeout 20 list "Notes" focused
shot notes_list

# Return opens the first (newest) note.
xdotool key Home Return
# Only a note page reads one note (the demo's slugs are kind-topic-number; the graph's paths differ).
note_read() { grep -Eq "^GET /api/world/brain/[a-z]+-[a-z]+-[0-9]+ 200" "$artifacts/standin.log"; }
poll 30 note_read || fail "the notes list did not open, or its first row did not open the note page"
find_control --timeout 20 "push button" "Edit"
shot note_page

# The editor takes the keyboard.
xdotool key ctrl+e
wait_state --timeout 20 text "*" focused
xdotool key ctrl+End
xdotool type --delay 20 " Checked in the end-to-end run."
shot note_editor
before_list=$(count GET /api/world/brain)
xdotool key ctrl+s
saved() { [ "$(count POST /api/world/brain)" -ge 1 ]; }
poll 30 saved || fail "the edited note was not saved"
# The save reloads the page's note and the list's store.
relisted() { [ "$(count GET /api/world/brain)" -gt "$before_list" ]; }
poll 30 relisted || fail "the list did not read the notes again after the save"
# The saved editor hands the page back (its Edit button shows again); Alt+Left goes back to the list.
find_control --timeout 20 "push button" "Edit"
xdotool key alt+Left
wait_gone --timeout 20 "push button" "Edit"
shot notes_after_save
echo "e2e $scenario: opened the notes, edited and saved the newest note, the list read it again"
