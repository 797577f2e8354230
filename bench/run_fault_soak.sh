#!/usr/bin/env bash
# What the clock survives, measured: runs the real clock.exe (build/cross-test) under Wine in a private
# session through faults and a long run of ordinary use, and prints one table of figures. Nothing is
# checked here and this is no test: the targets in the table are what the figures should read.
#
#   bench/run_fault_soak.sh [--quick] [--kills N] [--disk-rounds N] [--fee-seconds S]
#                           [--terminal-seconds S] [--suite-runs N] [--soak-minutes M]
#                           [--only PHASE,...] [BUILD_DIR]
#
# Phases (--only picks some): kills, disk, fee, terminal, suite, soak. The defaults are the full run
# (200 kills, 10-minute fault phases, 5 suite runs, a 60-minute soak: about two hours); --quick makes a
# short run of about ten minutes (5 kills, 30 s fault phases, 1 suite run, a 2-minute soak). Options
# after --quick override it.
#
# The figures:
#   kills     the clock saves in a loop (format commands chosen in its menu through the probe) and is
#             killed (kill -9) at a random moment; before each next start both files are read: starts
#             that found a damaged settings or font file, and temporary files left beside them that
#             the next save did not clear away.
#   disk      the settings folder on a 64 KiB tmpfs (mount -t tmpfs -o size=64k; the prefix's
#             AppData\Roaming\veltrano is a symbolic link to it), filled up, then each saving command:
#             files damaged, the error texts shown, and whether the clock kept ticking under each box.
#   fee       the fee service cycles through its faults (bench/fault_fee_service.py) while the terminal
#             changes contract every 2 s: lookups, the longest gap between two changes of what the
#             clock shows, crashes.
#   terminal  the quote terminal hangs, closes and comes back, changes its contract 10 times a second
#             and grows to 5,000 windows, in turn: the same figures.
#   suite     the Wine tests (ctest --preset cross-test in their own session) run while a busy loop
#             takes one core, with no second chance for a failed test: runs, failed tests.
#   soak      ticking with the fee on, a contract change every 10 s, a hover every 5 s, a wheel notch
#             every 30 s and the menu opened and closed every minute: resident memory and threads of
#             the clock's process at the start, after 10 minutes (or half the run, when shorter) and at
#             the end, the lookups made, and gaps over 1.1 s.
# Lookups are the requests the fee service read, counted in its log (a fee service started again
# numbers its request files from 1 again, so its files do not count them).
# A gap is measured on the screen: the probe grabs the clock window's pixels every 10 ms (probe gaps);
# the time changes every second, so a longest gap much over a second means the clock stood still. Each
# gap over 1.1 s is logged with the time between the probe's last two looks: the change came somewhere
# in that time, so the clock's own gap was at least the logged gap less that time.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/.." && pwd)

kills=200 disk_rounds=3 fee_seconds=600 terminal_seconds=600 suite_runs=5 soak_minutes=60
only=kills,disk,fee,terminal,suite,soak
build=
args=("$@")
while (($#)); do
  case $1 in
    --quick) kills=5 disk_rounds=1 fee_seconds=30 terminal_seconds=30 suite_runs=1 soak_minutes=2 ;;
    --kills) kills=$2; shift ;;
    --disk-rounds) disk_rounds=$2; shift ;;
    --fee-seconds) fee_seconds=$2; shift ;;
    --terminal-seconds) terminal_seconds=$2; shift ;;
    --suite-runs) suite_runs=$2; shift ;;
    --soak-minutes) soak_minutes=$2; shift ;;
    --only) only=$2; shift ;;
    --inside) inside=1 ;;
    -h|--help) sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done
wants() { [[ ,$only, == *",$1,"* ]]; }

if [[ -z ${inside:-} ]]; then
  # ---- outside the session: build, the suite phase, then the session's phases, then the table ----
  source "$here/common.sh"
  bench_build "$build" >/dev/null 2>&1 || { echo "the build in ${build:-build/cross-test} failed" >&2; exit 1; }
  build=$BENCH_BUILD
  results=$build/fault-soak
  rm -rf "$results"
  mkdir -p "$results"

  if wants suite; then
    echo "== suite: $suite_runs run(s) of the Wine tests while a busy loop takes one core" >&2
    ( while :; do :; done ) &
    busy=$!
    trap 'kill $busy 2>/dev/null || true' EXIT
    failed_tests=0 failed_runs=0
    for ((run = 1; run <= suite_runs; run++)); do
      log=$results/suite-$run.log
      (cd "$source_dir" && env -u CLOCK_SESSION bash tests/harness/session.sh run "$build" -- \
        ctest --preset cross-test --output-on-failure) >"$log" 2>&1 || failed_runs=$((failed_runs + 1))
      summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1 || true)
      if [[ -z $summary ]]; then
        echo "   run $run: did not run to its end (see $log)" >&2
        continue
      fi
      n=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$summary")
      failed_tests=$((failed_tests + n))
      echo "   run $run: $summary $(grep -E '^FAIL:' "$log" | paste -sd ' ' || true)" >&2
    done
    kill $busy 2>/dev/null || true
    wait $busy 2>/dev/null || true
    trap - EXIT
    printf 'suite.runs=%d\nsuite.failed_tests=%d\nsuite.failed_runs=%d\n' "$suite_runs" "$failed_tests" "$failed_runs" \
      >"$results/suite.txt"
  fi

  CLOCK_SESSION=$build/fault-session bash "$source_dir/tests/harness/session.sh" run "$build" -- \
    bash "$here/run_fault_soak.sh" --inside "${args[@]}" "$build" || echo "the session's phases ended with status $?" >&2

  cat "$results"/*.txt >"$results/all.txt" 2>/dev/null || true
  get() { sed -n "s/^$1=//p" "$results/all.txt" | tail -n1; }
  v() { local x; x=$(get "$1"); echo "${x:-not run}"; }
  echo
  echo "| fault or load | how it is made | figures (target) |"
  echo "|---|---|---|"
  wants kills && echo "| killed while saving | format commands in a loop, kill -9 at a random moment, $(v kills.done) times | kills $(v kills.done), saving commands before them $(v kills.saves); starts that found a damaged settings file $(v kills.bad_ini) or font file $(v kills.bad_fnt) (0); error boxes at start $(v kills.start_boxes) (0); temporary files after a kill $(v kills.leftover_after_kill), left after the next save $(v kills.leftover_after_save) (0) |"
  wants disk && echo "| disk full | settings folder on a full 64 KiB tmpfs, each saving command, $(v disk.rounds) round(s) | saves tried $(v disk.saves); files damaged $(v disk.damaged) (0); error texts: $(v disk.texts); ticking under each box $(v disk.ticking) of $(v disk.boxes) (all); saved once space is back $(v disk.saved_after) (yes) |"
  wants fee && echo "| fee service faults | refuse, silent, 1 byte/s, reset, 64 KiB + 1, garbage status, bad UTF-8, wrong charset; $(v fee.seconds) s | lookups $(v fee.lookups); longest gap $(v fee.gap_max_ms) ms (<= 1100); gaps over 1.1 s $(v fee.over) (0); crashes $(v fee.crashes) (0) |"
  wants terminal && echo "| terminal faults | hang, close and reopen, 10 contract changes/s, 5,000 windows; $(v terminal.seconds) s | lookups $(v terminal.lookups); longest gap $(v terminal.gap_max_ms) ms (<= 1100); gaps over 1.1 s $(v terminal.over) (0); crashes $(v terminal.crashes) (0) |"
  wants suite && echo "| the test suite under load | ctest --preset cross-test with a busy loop on one core, no rerun | runs $(v suite.runs), of them failed or incomplete $(v suite.failed_runs) (0); failed tests $(v suite.failed_tests) (0) |"
  wants soak && echo "| soak | $(v soak.minutes) min: fee on, contract every 10 s, hover every 5 s, wheel every 30 s, menu every minute | lookups $(v soak.lookups); RSS $(v soak.rss_start) / $(v soak.rss_mid) / $(v soak.rss_end) kB and threads $(v soak.threads_start) / $(v soak.threads_mid) / $(v soak.threads_end) at start / $(v soak.mid_label) / end (no growth after warm-up); longest gap $(v soak.gap_max_ms) ms, ending $(v soak.gap_max_end_ms) ms into the run (window at $(v soak.rect_start), at the end $(v soak.rect_end)); gaps over 1.1 s $(v soak.over) (0); crashes $(v soak.crashes) (0) |"
  echo
  echo "raw figures: $results/all.txt; logs: $results/"
  exit 0
fi

# ---- inside the session ----
export CLOCK_BUILD_DIR=$build CLOCK_SOURCE_DIR=$source_dir
CLOCK_FEE_HOST=$(sed -n 's/^CLOCK_FEE_HOST:[A-Z]*=//p' "$CLOCK_BUILD_DIR/CMakeCache.txt")
export CLOCK_FEE_HOST
fee_port=${CLOCK_FEE_HOST##*:}
results=$CLOCK_BUILD_DIR/fault-soak
# shellcheck disable=SC1091
source "$source_dir/tests/harness/lib.sh"
# A bench reports what it finds and goes on: a failed helper ends one phase, not the run.
log() { echo "$*" >&2; }

ITEM_DATE=4 ITEM_TIME=5 ITEM_SECONDS=6 ITEM_FEE=8
design_fnt=$CLOCK_SOURCE_DIR/tests/fixtures/settings/design_font.fnt

# The clock's own process: wine execs the program in place, so CLOCK_PID is it.
clock_status() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$CLOCK_PID/status" 2>/dev/null || echo "?"; }
clock_alive() { [[ -n ${CLOCK_PID:-} ]] && ! _lib_exited "$CLOCK_PID"; }

# A settings file as the clock writes it: [winstate], then key=value lines, every line ended by CR LF.
ini_whole() {
  local f=$1
  [[ -s $f ]] || return 1
  [[ $(head -c 11 "$f") == "[winstate]"$'\r' ]] || return 1
  [[ $(tail -c 2 "$f" | od -An -tx1 | tr -d ' \n') == 0d0a ]] || return 1
  tr -d '\r' <"$f" | awk 'NR > 1 && !/^[A-Za-z]+=-?[A-Za-z0-9$]+$/ {bad = 1} END {exit bad || NR < 10}'
}

clock_up() {  # starts the clock and waits for its window; a box at the start is counted and closed
  local box
  start_clock
  _up() { probe find Tclockform | grep -q '^visible=1' || probe find '#32770' vedu >/dev/null; }
  wait_until "$WAIT_S" _up || { log "the clock did not come up"; return 1; }
  if box=$(probe find '#32770' vedu); then
    START_BOX=$(probe msgbox vedu 2000 | kv text || true)
    log "   a box at the start: $START_BOX"
    probe close '#32770' >/dev/null || true
    wait_window Tclockform >/dev/null
    return 2
  fi
  return 0
}

# ---------------------------------------------------------------------------------------------------
phase_kills() {
  local dir ini fnt done=0 saves=0 bad_ini=0 bad_fnt=0 boxes=0 left_kill=0 left_save=0 i delay leftovers status
  dir=$(settings_dir) ini=$(settings_ini) fnt=$(font_file)
  log "== kills: $kills"
  reset_settings
  park_pointer
  clock_up || true
  stop_clock || true
  cp "$fnt" "$TEST_DIR/reference.fnt"
  leftovers=()
  for ((i = 1; i <= kills; i++)); do
    ini_whole "$ini" || { bad_ini=$((bad_ini + 1)); log "   start $i: damaged settings file: $(od -c "$ini" 2>&1 | head -3 | tr '\n' ' ')"; cp "$ini" "$results/damaged-$i.ini" 2>/dev/null || true; }
    cmp -s "$fnt" "$TEST_DIR/reference.fnt" || { bad_fnt=$((bad_fnt + 1)); log "   start $i: damaged font file ($(stat -c %s "$fnt" 2>/dev/null || echo missing) bytes)"; cp "$fnt" "$results/damaged-$i.fnt" 2>/dev/null || true; }
    # Repair what a kill broke, so that each start counts one kill's damage.
    ini_whole "$ini" || printf '%s\r\n' '[winstate]' Top=540 Left=960 showlongdate=0 showmiao=0 showtime=1 showmenufee=1 menutouming=0 lblcolor=clRed fontsize=24 >"$ini"
    cmp -s "$fnt" "$TEST_DIR/reference.fnt" || cp "$TEST_DIR/reference.fnt" "$fnt"
    status=0
    clock_up || status=$?
    if ((status == 2)); then boxes=$((boxes + 1)); fi
    if ((status == 1)); then stop_clock || true; continue; fi
    start_win saver "$CLOCK_BUILD_DIR/probe.exe" menu-loop Tclockform 60 $ITEM_SECONDS $ITEM_TIME $ITEM_DATE
    saver=$LAST_PID
    # The previous kill's temporary files are gone once this clock has saved.
    if ((${#leftovers[@]})); then
      local before
      before=$(stat -c '%i %.9Y' "$ini" 2>/dev/null || true)
      _saved() { [[ $(stat -c '%i %.9Y' "$ini" 2>/dev/null) != "$before" ]]; }
      wait_until 10 _saved || log "   start $i: no save within 10 s"
      sleep 0.3
      for f in "${leftovers[@]}"; do
        if [[ -e $dir/$f ]]; then left_save=$((left_save + 1)); log "   start $i: $f is still there after a save"; fi
      done
    fi
    delay=$(awk -v r=$RANDOM 'BEGIN {printf "%.2f", 0.3 + r / 32767 * 2.7}')
    sleep "$delay"
    kill -9 "$CLOCK_PID" 2>/dev/null || true
    wait "$CLOCK_PID" 2>/dev/null || true
    CLOCK_PID=
    kill "$saver" 2>/dev/null || true
    wait "$saver" 2>/dev/null || true
    done=$((done + 1))
    saves=$((saves + $(grep -c '^chosen=' "$TEST_DIR/saver.out" || true)))
    mapfile -t leftovers < <(ls -A "$dir" | grep -vx 'raviraz_uvuza.ini' | grep -vx 'raviraz_uvuza.fnt' || true)
    left_kill=$((left_kill + ${#leftovers[@]}))
    if ((${#leftovers[@]})); then log "   kill $i after ${delay}s: left ${leftovers[*]}"; fi
  done
  # The last kill's files are read by one more start.
  ini_whole "$ini" || { bad_ini=$((bad_ini + 1)); log "   last start: damaged settings file"; }
  cmp -s "$fnt" "$TEST_DIR/reference.fnt" || { bad_fnt=$((bad_fnt + 1)); log "   last start: damaged font file"; }
  printf 'kills.saves=%d\n' "$saves" >"$results/kills-saves.txt"
  printf 'kills.done=%d\nkills.bad_ini=%d\nkills.bad_fnt=%d\nkills.start_boxes=%d\nkills.leftover_after_kill=%d\nkills.leftover_after_save=%d\n' \
    "$done" "$bad_ini" "$bad_fnt" "$boxes" "$left_kill" "$left_save" >"$results/kills.txt"
}

# ---------------------------------------------------------------------------------------------------
# The tiny file system: a 64 KiB tmpfs works here (we are root); the prefix's settings folder is a
# symbolic link to it, which Wine follows like any folder.
phase_disk() {
  local tiny=$SESSION_DIR/tinyfs dir ini fnt round saves=0 damaged=0 boxes=0 ticking=0 texts=() text item saved_after=yes
  dir=$(settings_dir) ini=$(settings_ini) fnt=$(font_file)
  log "== disk full: $disk_rounds round(s)"
  mkdir -p "$tiny"
  mount -t tmpfs -o size=64k tmpfs "$tiny" || { log "cannot mount a tmpfs"; return 1; }
  _disk_umount() { cd /; umount "$tiny" 2>/dev/null || umount -l "$tiny" 2>/dev/null || true; }
  for ((round = 1; round <= disk_rounds; round++)); do
    rm -rf "$dir" "${tiny:?}"/*
    # Away from the screen's centre, where the error box stands (it is owned by the clock, so above it).
    printf '%s\r\n' '[winstate]' Top=100 Left=300 showlongdate=0 showmiao=0 showtime=1 showmenufee=1 \
      menutouming=0 lblcolor=clRed fontsize=24 >"$tiny/raviraz_uvuza.ini"
    cp "$design_fnt" "$tiny/raviraz_uvuza.fnt"
    ln -s "$tiny" "$dir"
    cp "$ini" "$TEST_DIR/disk-before.ini"
    cp "$fnt" "$TEST_DIR/disk-before.fnt"
    park_pointer
    clock_up || true
    # Fill it up: big blocks first, then single bytes, until nothing more goes in.
    dd if=/dev/zero of="$tiny/filler" bs=4k 2>/dev/null || true
    dd if=/dev/zero of="$tiny/filler2" bs=1 2>/dev/null || true
    log "   round $round: $(df -k "$tiny" | awk 'NR == 2 {print $4}') kB free"
    for item in $ITEM_SECONDS $ITEM_TIME $ITEM_DATE $ITEM_FEE $ITEM_FEE close; do
      saves=$((saves + 1))
      if [[ $item == close ]]; then
        probe close Tclockform >/dev/null || true
      else
        probe menu-command Tclockform "$item" >/dev/null || log "   the menu command $item did not go through"
      fi
      if box=$(probe msgbox vedu 10000); then
        boxes=$((boxes + 1))
        text=$(kv text <<<"$box")
        text=${text//'\\'/'\'}  # the probe writes a backslash as two
        [[ " ${texts[*]} " == *" ${text%% *} "* ]] || texts+=("$text")
        clock_rect
        if clock_ticks 3; then ticking=$((ticking + 1)); else log "   the clock stood still under the box after $item"; fi
        probe close '#32770' >/dev/null || true
        if [[ $item == close ]]; then
          # A close that could not save asks whether to close anyway; No (the default) keeps the clock.
          _asked() { [[ $(kv text <<<"$(probe msgbox vedu 1000)") == "设置无法保存。仍然退出时钟吗？" ]]; }
          if wait_until 10 _asked; then
            clock_ticks 3 || log "   the clock stood still under the question"
            press Return
          else
            log "   no question whether to close anyway"
          fi
        fi
        probe gone '#32770' 10000 >/dev/null || log "   the box stayed"
      else
        log "   no error box after $item"
      fi
      if ! clock_alive; then log "   the clock is gone after $item"; break; fi
      ini_whole "$ini" && cmp -s "$fnt" "$TEST_DIR/disk-before.fnt" || { damaged=$((damaged + 1)); log "   damaged after $item"; }
    done
    ls -A "$tiny" | grep -vx 'raviraz_uvuza.ini\|raviraz_uvuza.fnt\|filler\|filler2' | sed 's/^/   left on the full disk: /' >&2 || true
    rm -f "$tiny/filler" "$tiny/filler2"
    if stop_clock 20; then
      ini_has showmiao=0 || true
      ini_whole "$ini" || saved_after=no
    else
      saved_after=no
      log "   the clock did not close once space was back"
    fi
    rm -f "$dir"
  done
  _disk_umount
  local joined
  joined=$(printf '%s; ' "${texts[@]}")
  printf 'disk.rounds=%d\ndisk.saves=%d\ndisk.damaged=%d\ndisk.boxes=%d\ndisk.ticking=%d\ndisk.texts=%s\ndisk.saved_after=%s\n' \
    "$disk_rounds" "$saves" "$damaged" "$boxes" "$ticking" "${joined%; }" "$saved_after" >"$results/disk.txt"
}

# ---------------------------------------------------------------------------------------------------
gaps_of() {  # gaps_of NAME SECONDS: probe gaps in the background; its output in $TEST_DIR/NAME.out
  start_win "$1" "$CLOCK_BUILD_DIR/probe.exe" gaps Tclockform "$2"
  GAPS_PID=$LAST_PID
}
gap_figure() { tr -d '\r' <"$TEST_DIR/$1.out" | kv "$2" || echo "?"; }

contracts=(rb2410 ag2412 cu2501 IF2412 SR501 au2412 m2501 TA501)

phase_fee() {
  local end n=0 crashes=0 lookups
  log "== fee service faults: $fee_seconds s"
  reset_settings
  python3 "$here/fault_fee_service.py" --port "$fee_port" --lifetime $((fee_seconds + 60)) \
    --summary "$TEST_DIR/faultfee.summary" </dev/null >"$TEST_DIR/faultfee.out" 2>"$TEST_DIR/faultfee.err" &
  local fee=$!
  _lib_pids+=("$fee")
  wait_ready faultfee
  start_quote_terminal --lifetime $((fee_seconds + 60)) "contract=rb2410"
  park_pointer 1502 902
  clock_up || true
  gaps_of feegaps "$fee_seconds"
  end=$(($(date +%s) + fee_seconds))
  while (($(date +%s) < end)); do
    terminal_set "contract=${contracts[n % ${#contracts[@]}]}"
    n=$((n + 1))
    sleep 2
    clock_alive || { crashes=$((crashes + 1)); log "   the clock is gone; started again"; clock_up || true; }
  done
  wait "$GAPS_PID" 2>/dev/null || true
  clock_alive || crashes=$((crashes + 1))
  stop_clock || true
  kill "$fee" 2>/dev/null || true
  wait "$fee" 2>/dev/null || true
  lookups=$(sed -n 's/^requests=//p' "$TEST_DIR/faultfee.summary" 2>/dev/null || echo "?")
  log "   $(tr '\n' ' ' <"$TEST_DIR/faultfee.summary" 2>/dev/null)"
  kill "$TERMINAL_PID" 2>/dev/null || true
  printf 'fee.seconds=%d\nfee.lookups=%s\nfee.gap_max_ms=%s\nfee.over=%s\nfee.crashes=%d\n' "$fee_seconds" "$lookups" \
    "$(gap_figure feegaps gap_max_ms)" "$(gap_figure feegaps over_1100)" "$crashes" >"$results/fee.txt"
}

# ---------------------------------------------------------------------------------------------------
phase_terminal() {
  local end crashes=0 before step=0 i
  log "== terminal faults: $terminal_seconds s"
  reset_settings
  fee_map '{"*": "3.5元|螺纹钢 手续费"}'
  start_fee_service --lifetime $((terminal_seconds + 120))
  before=$(fee_requests_received)
  start_quote_terminal --lifetime $((terminal_seconds + 120)) "contract=rb2410"
  park_pointer 1502 902
  clock_up || true
  gaps_of termgaps "$terminal_seconds"
  end=$(($(date +%s) + terminal_seconds))
  while (($(date +%s) < end)); do
    case $((step % 5)) in
      0) terminal_set "contract=ag2412" hang; sleep 3; terminal_set "contract=ag2412"; sleep 1 ;;
      1) terminal_set "contract=cu2501" quit
         wait_until 10 _lib_exited "$TERMINAL_PID" || kill -9 "$TERMINAL_PID" 2>/dev/null || true
         sleep 1
         start_quote_terminal --lifetime $((terminal_seconds + 120)) "contract=cu2501"; sleep 1 ;;
      2) for ((i = 0; i < 30; i++)); do terminal_set "contract=${contracts[i % ${#contracts[@]}]}"; sleep 0.1; done ;;
      3) terminal_set "contract=IF2412" extra=4865; sleep 4 ;;
      4) terminal_set "contract=SR501"; sleep 1 ;;
    esac
    step=$((step + 1))
    clock_alive || { crashes=$((crashes + 1)); log "   the clock is gone; started again"; clock_up || true; }
  done
  wait "$GAPS_PID" 2>/dev/null || true
  clock_alive || crashes=$((crashes + 1))
  stop_clock || true
  kill "$TERMINAL_PID" "$FEE_PID" 2>/dev/null || true
  printf 'terminal.seconds=%d\nterminal.lookups=%d\nterminal.gap_max_ms=%s\nterminal.over=%s\nterminal.crashes=%d\n' \
    "$terminal_seconds" $(($(fee_requests_received) - before)) "$(gap_figure termgaps gap_max_ms)" \
    "$(gap_figure termgaps over_1100)" "$crashes" >"$results/terminal.txt"
}

# ---------------------------------------------------------------------------------------------------
phase_soak() {
  local seconds=$((soak_minutes * 60)) mid start now next_contract next_hover next_wheel next_menu next_shot n=0 up=1
  local rss0 thr0 rss1=? thr1=? crashes=0 mid_label
  mid=600 mid_label="10 min"
  ((seconds < 1200)) && { mid=$((seconds / 2)) mid_label="$((seconds / 2)) s"; }
  log "== soak: $soak_minutes min"
  reset_settings
  fee_map '{"*": "3.5元|螺纹钢 手续费"}'
  start_fee_service --lifetime $((seconds + 120))
  start_quote_terminal --lifetime $((seconds + 120)) "contract=rb2410"
  park_pointer 1502 902
  clock_up || true
  clock_rect
  local before
  before=$(fee_requests_received)
  gaps_of soakgaps "$seconds"
  rss0=$(clock_status VmRSS) thr0=$(clock_status Threads)
  start=$(date +%s)
  next_contract=$((start + 10)) next_hover=$((start + 5)) next_wheel=$((start + 30)) next_menu=$((start + 60)) next_shot=$start
  while now=$(date +%s); ((now < start + seconds)); do
    if ((mid && now >= start + mid)); then rss1=$(clock_status VmRSS) thr1=$(clock_status Threads); mid=0; fi
    if ((now >= next_shot)); then
      # A picture every 10 minutes and where the system says the window is: should a gap show up, these
      # tell a clock that stood still on the screen from a grab of the wrong place.
      clock_rect
      log "   $((now - start)) s: window at $L $T $R $B, picture $(screenshot "soak-$(((now - start) / 60))min" || echo failed)"
      next_shot=$((next_shot + 600))
    fi
    if ((now >= next_contract)); then
      n=$((n + 1)); terminal_set "contract=${contracts[n % ${#contracts[@]}]}"; next_contract=$((next_contract + 10))
    fi
    if ((now >= next_hover)); then
      clock_rect
      xdotool mousemove $((L + 5)) $((T + 5)) sleep 0.1 mousemove $((L + 6)) $((T + 6)) sleep 1
      park_pointer 1502 902
      next_hover=$((next_hover + 5))
    fi
    if ((now >= next_wheel)); then
      log "   $((now - start)) s: wheel $((up ? 4 : 5))"
      clock_rect
      xdotool mousemove $((L + 5)) $((T + 5)) click $((up ? 4 : 5))
      up=$((1 - up))
      park_pointer 1502 902
      next_wheel=$((next_wheel + 30))
    fi
    if ((now >= next_menu)); then
      log "   $(($(date +%s) - start)) s: menu $(probe menu-command Tclockform 0 | tr '\n' ' ' || echo "did not open and close")"
      next_menu=$((next_menu + 60))
    fi
    clock_alive || { crashes=$((crashes + 1)); log "   the clock is gone"; break; }
    sleep 0.5
  done
  local rss2 thr2
  rss2=$(clock_status VmRSS) thr2=$(clock_status Threads)
  _lib_exited "$TERMINAL_PID" && log "   the quote terminal had ended before the soak did"
  screenshot soak-end >/dev/null
  wait "$GAPS_PID" 2>/dev/null || true
  stop_clock || true
  kill "$TERMINAL_PID" "$FEE_PID" 2>/dev/null || true
  printf 'soak.gap_max_end_ms=%s\nsoak.failed_grabs=%s\nsoak.rect_start=%s\nsoak.rect_end=%s\nsoak.lookups=%d\n' \
    "$(gap_figure soakgaps gap_max_end_ms)" "$(gap_figure soakgaps failed_grabs)" \
    "$(gap_figure soakgaps rect_start)" "$(gap_figure soakgaps rect_end)" $(($(fee_requests_received) - before)) \
    >"$results/soak-when.txt"
  tr -d '\r' <"$TEST_DIR/soakgaps.out" | sed -n -e 's/^long_gap=/   a gap over 1.1 s (ms into the run: from, to, time between the last two looks): /p' \
    -e 's/^blind_max_ms=/   the longest time between two looks of the probe (ms): /p' >&2
  printf 'soak.minutes=%s\nsoak.mid_label=%s\nsoak.rss_start=%s\nsoak.rss_mid=%s\nsoak.rss_end=%s\nsoak.threads_start=%s\nsoak.threads_mid=%s\nsoak.threads_end=%s\nsoak.gap_max_ms=%s\nsoak.over=%s\nsoak.crashes=%d\n' \
    "$soak_minutes" "$mid_label" "$rss0" "$rss1" "$rss2" "$thr0" "$thr1" "$thr2" "$(gap_figure soakgaps gap_max_ms)" \
    "$(gap_figure soakgaps over_1100)" "$crashes" >"$results/soak.txt"
}

for phase in kills disk fee terminal soak; do
  wants "$phase" || continue
  # Each phase in a subshell: a helper that fails ends that phase only; what it started is stopped.
  ( trap 'st=$?; for p in "${_lib_pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done; exit $st' EXIT; "phase_$phase" ) ||
    log "phase $phase ended early (status $?)"
  CLOCK_PID=
  if mountpoint -q "$SESSION_DIR/tinyfs" 2>/dev/null; then umount "$SESSION_DIR/tinyfs" || umount -l "$SESSION_DIR/tinyfs"; fi
done
