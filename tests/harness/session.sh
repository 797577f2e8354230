#!/usr/bin/env bash
# Private desktop session for the Wine tests: an Xvfb screen, openbox as window manager and a private
# Wine prefix made once per run, so tests never touch the developer's display or ~/.wine.
#
#   session.sh start [BUILD_DIR]          start a session for BUILD_DIR (stops a stale one first)
#   session.sh stop  [BUILD_DIR]          stop everything the session started; fails if anything is left
#   session.sh env   [BUILD_DIR]          print the session's environment (sourceable shell assignments)
#   session.sh run   [BUILD_DIR] -- CMD   start, run CMD with the session's environment, stop; CMD's status
#
# BUILD_DIR defaults to $CLOCK_BUILD_DIR, else <source>/build/cross-test. The session lives in
# $CLOCK_SESSION when that is set, else in BUILD_DIR/session; its file "env" holds:
#   DISPLAY WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LC_ALL SESSION_DIR APPDATA BROWSER_LOG CLOCK_SESSION
# APPDATA is the Unix path of the prefix's roaming application-data folder; BROWSER_LOG receives one line
# per address that Wine hands to a browser (ShellExecute of an http(s) address).
# A ready prefix is cached in BUILD_DIR/wine-template and copied for each run.
set -euo pipefail
export LC_ALL=C.UTF-8  # this script's own messages; the session's programs get the env file's locale

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

die() { echo "session: $*" >&2; exit 1; }
log() { echo "session: $*" >&2; }

cmd=${1:-}
[[ -n $cmd ]] || die "usage: session.sh start|stop|env|run [BUILD_DIR] [-- CMD...]"
shift
build_dir=${CLOCK_BUILD_DIR:-$source_dir/build/cross-test}
if [[ $# -gt 0 && $1 != -- ]]; then build_dir=$1; shift; fi
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
session_dir=${CLOCK_SESSION:-$build_dir/session}
template=$build_dir/wine-template
dll_overrides="mscoree,mshtml=;winemenubuilder.exe=d"
resolution=1920x1080x24

# Processes whose environment names this session; they are ours to stop. Skips this shell and its
# ancestors, which may have sourced the environment themselves.
session_pids() {
  local ancestors=" " p=$$ pid
  while [[ -n $p && $p != 0 && $p != 1 ]]; do
    ancestors+="$p "
    p=$(awk '/^PPid:/ {print $2}' "/proc/$p/status" 2>/dev/null || true)
  done
  for env_file in /proc/[0-9]*/environ; do
    pid=${env_file#/proc/}; pid=${pid%/environ}
    [[ $ancestors == *" $pid "* ]] && continue
    if grep -qzxF "SESSION_DIR=$session_dir" "$env_file" 2>/dev/null; then
      echo "$pid"
    fi
  done
}

# Kills a recorded pid only while it still runs the program we started.
kill_recorded() {
  local file=$1 name=$2 pid
  [[ -f $file ]] || return 0
  pid=$(<"$file")
  if [[ -n $pid ]] && grep -qa "$name" "/proc/$pid/cmdline" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}

write_reg() {  # write_reg FILE: reg text on stdin, stored as UTF-16LE with BOM as regedit expects
  python3 -c 'import sys; open(sys.argv[1], "wb").write("\ufeff".encode("utf-16-le") + sys.stdin.read().replace("\n", "\r\n").encode("utf-16-le"))' "$1"
}

zpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }  # a Unix path as Wine's drive Z: shows it

wine_version() { wine --version 2>/dev/null || echo unknown; }

make_template() {
  # A prefix is ~700 MB and takes 10-20 s to make; one per build dir, reused by every run.
  exec 9>"$build_dir/wine-template.lock"
  flock 9
  if [[ -f $template/.ready && "$(<"$template/.ready")" == "$(wine_version)" ]]; then
    exec 9>&-
    return 0
  fi
  log "making the Wine prefix template (once per build dir)"
  rm -rf "$template" "$template.tmp"
  local reg=$build_dir/wine-template.reg
  write_reg "$reg" <<'EOF'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"微软雅黑"="WenQuanYi Micro Hei"
"Microsoft YaHei"="WenQuanYi Micro Hei"
"Tahoma"="WenQuanYi Micro Hei"
"MS Shell Dlg"="WenQuanYi Micro Hei"
"MS Shell Dlg 2"="WenQuanYi Micro Hei"
"SimSun"="WenQuanYi Micro Hei"
"宋体"="WenQuanYi Micro Hei"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
EOF
  (
    export WINEPREFIX=$template.tmp WINEDEBUG=-all WINEDLLOVERRIDES=$dll_overrides SESSION_DIR=$session_dir
    wineboot -i >"$session_dir/wineboot.log" 2>&1 || { cat "$session_dir/wineboot.log" >&2; exit 1; }
    wine regedit /S "$(zpath "$reg")" >>"$session_dir/wineboot.log" 2>&1
    wineserver -w
  ) || die "wineboot failed"
  wine_version >"$template.tmp/.ready"
  mv "$template.tmp" "$template"
  rm -f "$reg"
  exec 9>&-
}

sq() { printf "'%s'" "${1//\'/\'\\\'\'}"; }  # single-quoted for the shell

write_env() {
  local user_dir
  user_dir=$(find "$session_dir/prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n1)
  [[ -n $user_dir ]] || die "no user folder in the prefix"
  {
    echo "DISPLAY=$(sq ":$(<"$session_dir/display")")"
    echo "WINEPREFIX=$(sq "$session_dir/prefix")"
    echo "WINEDEBUG=-all"
    echo "WINEDLLOVERRIDES=$(sq "$dll_overrides")"
    echo "LC_ALL=zh_CN.UTF-8"
    echo "SESSION_DIR=$(sq "$session_dir")"
    echo "CLOCK_SESSION=$(sq "$session_dir")"
    echo "APPDATA=$(sq "$user_dir/AppData/Roaming")"
    echo "BROWSER_LOG=$(sq "$session_dir/browser.log")"
  } >"$session_dir/env.tmp"
  mv "$session_dir/env.tmp" "$session_dir/env"
}

start() {
  if [[ -f $session_dir/env || -f $session_dir/xvfb.pid ]]; then
    log "stopping the previous session in $session_dir"
    stop || true
  fi
  rm -rf "$session_dir"
  mkdir -p "$session_dir/shots"
  # Our own processes are marked by SESSION_DIR in their environment, so stop finds every one of them.
  export SESSION_DIR=$session_dir
  trap 'log "start failed; stopping"; stop || true' EXIT

  # -displayfd lets the server pick a free display number itself, without races.
  setsid Xvfb -displayfd 3 -screen 0 "$resolution" -nolisten tcp -br -noreset \
    3>"$session_dir/display" </dev/null >"$session_dir/xvfb.log" 2>&1 &
  echo $! >"$session_dir/xvfb.pid"
  for _ in $(seq 100); do [[ -s $session_dir/display ]] && break; sleep 0.1; done
  [[ -s $session_dir/display ]] || die "Xvfb did not start: $(cat "$session_dir/xvfb.log")"
  export DISPLAY=:$(<"$session_dir/display")

  # Without a window manager Wine lets an activated window cover a topmost one, and dialogs close slowly.
  setsid openbox --sm-disable </dev/null >"$session_dir/openbox.log" 2>&1 &
  echo $! >"$session_dir/openbox.pid"
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
    || die "openbox did not start: $(cat "$session_dir/openbox.log")"

  # The pointer starts in the middle of the screen, where a window under test may well be; park it.
  xdotool mousemove 1919 1079 || true

  make_template
  cp -a "$template" "$session_dir/prefix"

  # The browser stand-in: records each address Wine hands to a browser.
  : >"$session_dir/browser.log"
  cat >"$session_dir/browser.sh" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >>'$session_dir/browser.log'
EOF
  chmod +x "$session_dir/browser.sh"

  write_env
  set -a
  # shellcheck disable=SC1091
  . "$session_dir/env"
  set +a
  # A persistent server keeps Wine's own services up between the tests' programs.
  wineserver -p </dev/null >>"$session_dir/wine-start.log" 2>&1
  write_reg "$session_dir/session.reg" <<EOF
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Wine\\WineBrowser]
"Browsers"="${session_dir//\\/\\\\}/browser.sh"
EOF
  wine regedit /S "$(zpath "$session_dir/session.reg")" </dev/null >>"$session_dir/wine-start.log" 2>&1 \
    || die "could not write the session's registry settings"
  trap - EXIT
  log "started: DISPLAY=$DISPLAY prefix=$WINEPREFIX (env: $session_dir/env)"
}

stop() {
  local status=0 left
  if [[ -f $session_dir/env ]]; then
    local prefix
    prefix=$(set +u; . "$session_dir/env"; echo "$WINEPREFIX")
    if [[ -d $prefix ]]; then
      WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
      # wineserver -w waits for the server to go; bound it in case something hangs on it.
      WINEPREFIX=$prefix timeout 20 wineserver -w 2>/dev/null || true
    fi
  fi
  kill_recorded "$session_dir/openbox.pid" openbox
  kill_recorded "$session_dir/xvfb.pid" Xvfb
  # Anything else started with the session's environment: tests' helpers, fixtures, strays.
  left=$(session_pids)
  if [[ -n $left ]]; then
    kill $left 2>/dev/null || true
    sleep 1
    left=$(session_pids)
    [[ -n $left ]] && { kill -9 $left 2>/dev/null || true; sleep 0.5; }
  fi
  left=$(session_pids)
  for pid in $left; do
    # gone meanwhile, or a zombie waiting for its parent: not running
    [[ $(awk '/^State:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true) =~ ^(Z|)$ ]] && continue
    log "still running: $pid $( (tr '\0' ' ' <"/proc/$pid/cmdline") 2>/dev/null || true)"
    status=1
  done
  rm -f "$session_dir/env"
  [[ $status == 0 ]] && log "stopped ($session_dir)"
  return $status
}

case $cmd in
  start) start ;;
  stop) if [[ -d $session_dir ]]; then stop; fi ;;
  env)
    [[ -f $session_dir/env ]] || die "no session running for $build_dir (run: $0 start $build_dir)"
    sed 's/^/export /' "$session_dir/env"
    ;;
  run)
    [[ ${1:-} == -- ]] && shift
    [[ $# -gt 0 ]] || die "usage: session.sh run [BUILD_DIR] -- CMD..."
    start
    trap 'stop' EXIT
    set +e
    "$@"
    rc=$?
    exit $rc
    ;;
  *) die "unknown command: $cmd" ;;
esac
