#!/usr/bin/env bash
# CTest's launcher for Windows programs: runs `wine PROGRAM ARGS...` inside the private test session,
# passes the program's exit status through and turns its CR LF line ends into LF.
#
# The session is found in $CLOCK_SESSION, else $CLOCK_BUILD_DIR/session, else ./session (CTest runs
# tests in the build dir), else next to the program in the build dir. Start one with
#   tests/harness/session.sh start BUILD_DIR
set -uo pipefail

[[ $# -gt 0 ]] || { echo "usage: wine-run.sh PROGRAM [ARGS...]" >&2; exit 2; }

find_session() {
  local dir
  for dir in "${CLOCK_SESSION:-}" "${CLOCK_BUILD_DIR:+$CLOCK_BUILD_DIR/session}" "$PWD/session"; do
    [[ -n $dir && -f $dir/env ]] && { echo "$dir"; return 0; }
  done
  dir=$(cd "$(dirname "$1")" 2>/dev/null && pwd) || return 1
  while [[ $dir != / ]]; do
    [[ -f $dir/session/env ]] && { echo "$dir/session"; return 0; }
    dir=$(dirname "$dir")
  done
  return 1
}

session=$(find_session "$1") || {
  echo "wine-run: no test session is running; start one with tests/harness/session.sh start BUILD_DIR" >&2
  exit 2
}
set -a
# shellcheck disable=SC1091
. "$session/env"
set +a

wine "$@" </dev/null 2> >(sed -u 's/\r$//' >&2) | sed -u 's/\r$//'
status=${PIPESTATUS[0]}
wait  # for the stderr filter
exit "$status"
