# Sourced by the scripts that drive the application and the stand-in through their logs.

# Waits up to $2 seconds for the pattern $1 (grep's basic syntax) in file $3.
wait_for() {
  local pattern=$1 seconds=$2 file=$3
  for _ in $(seq 1 $((seconds * 100))); do
    grep -q -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.01
  done
  return 1
}
