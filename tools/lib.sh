# Shell helpers that tools/test.sh and tools/robust.sh share; sourced from the project's folder.

# Runs a command with its output in a log, shown (the last 60 lines) only when it fails.
logged() {
  local log=$1; shift
  "$@" > "$log" 2>&1 || { local status=$?; tail -n 60 "$log"; return "$status"; }
}
