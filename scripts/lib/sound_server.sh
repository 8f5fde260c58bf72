# A private sound server whose microphone is a named pipe, for a machine without sound (a headless run,
# the end-to-end scenarios): whatever is written into the pipe, as 16 kHz 16-bit mono, is what the
# microphone hears; scripts/say speaks a recording into it. Sourced; bash.
#
#   start_private_sound_server DIR   the server with its socket, pipe and log in DIR; exports
#                                    PULSE_SERVER and QL_SOUND_PIPE, sets sound_server_pid
#   say_into_microphone FILE         FILE (any format sox reads) into $QL_SOUND_PIPE at the pace of speech,
#                                    then 1.5 s of silence so a listener hears the speaker stop

start_private_sound_server() {
  local dir=$1
  mkdir -p "$dir/runtime" "$dir/state"
  chmod 700 "$dir/runtime" "$dir/state"
  rm -f "$dir/microphone.pipe" "$dir/native"
  cat >"$dir/pulse.pa" <<EOF
load-module module-native-protocol-unix socket=$dir/native auth-anonymous=1
load-module module-null-sink sink_name=speakers
load-module module-pipe-source source_name=microphone file=$dir/microphone.pipe format=s16le rate=16000 channels=1
set-default-source microphone
set-default-sink speakers
EOF
  PULSE_RUNTIME_PATH="$dir/runtime" PULSE_STATE_PATH="$dir/state" \
    pulseaudio -n -F "$dir/pulse.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    >"$dir/pulse.log" 2>&1 &
  sound_server_pid=$!
  export PULSE_SERVER="unix:$dir/native" QL_SOUND_PIPE="$dir/microphone.pipe"
  local _
  for _ in $(seq 1 50); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "the private sound server did not start (see $dir/pulse.log)" >&2
  return 1
}

# The server takes whatever the pipe holds at once, so the recording goes in at the pace of speech, a
# twentieth of a second at a time, as a microphone would hear it. The server stops reading while nothing
# records (the client that listened has ended); a piece the pipe does not take within ten seconds ends
# the speaking, as a failure, instead of waiting for ever.
say_into_microphone() {
  local file=$1 raw size at chunk=1600 status=0
  [ -p "${QL_SOUND_PIPE:-}" ] || { echo "no private microphone (QL_SOUND_PIPE)" >&2; return 1; }
  raw=$(mktemp)
  sox "$file" -t raw -r 16000 -e signed -b 16 -c 1 "$raw" pad 0 1.5 || { rm -f "$raw"; return 1; }
  size=$(stat -c %s "$raw")
  exec 9>"$QL_SOUND_PIPE"
  for ((at = 0; at < size; at += chunk)); do
    if ! timeout 10 dd if="$raw" bs=$chunk skip=$((at / chunk)) count=1 status=none >&9; then
      echo "the microphone stopped taking sound" >&2
      status=1
      break
    fi
    sleep 0.05
  done
  exec 9>&-
  rm -f "$raw"
  return "$status"
}
