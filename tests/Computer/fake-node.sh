#!/bin/sh
# A stand-in for Node.js that plays the script's part from files the test writes into its folder (the
# folder runs share with the application, which stays writable inside the fence while the home is hidden):
# "--version" prints version.out; computer-launch prints launch.out and ends with launch.status;
# computer-serve keeps the key line and says "ready" until its input closes; computer-job keeps its
# standard input, appends events.in to the job's events, prints job.out and job.err, may hang, and
# ends with job.status.
f="$HOME/runtime/quorlith/jobs/fake"
echo "$0 $*" >> "$f/calls"
case "$1" in --version) cat "$f/version.out" 2>/dev/null; exit 0;; esac
case "$2" in
computer-launch)
  cat "$f/launch.out"; exit "$(cat "$f/launch.status" 2>/dev/null || echo 0)";;
computer-serve)
  IFS= read -r key; printf '%s' "$key" > "$f/key"; echo ready; cat > /dev/null; exit 0;;
computer-job)
  cat > "$f/job.json"
  dir=$(sed -n 's/.*"dir":"\([^"]*\)".*/\1/p' "$f/job.json")
  [ -f "$f/events.in" ] && cat "$f/events.in" >> "$dir/events.jsonl"
  cat "$f/job.out" 2>/dev/null; cat "$f/job.err" >&2 2>/dev/null
  [ -f "$f/job.hang" ] && sleep 30
  exit "$(cat "$f/job.status" 2>/dev/null || echo 0)";;
esac
exit 64
