#!/usr/bin/env bash
# zelkor on its ppdev path under a virtual X server, as an ordinary user, through the stand-in
# for the kernel's driver: it starts, finds the board without a word, and closes by its button,
# by the window manager's close and by SIGTERM; each time with exit 0 and the register
# accesses of zelkor-sim's own start-up and close. With the board on a card, it finds it there,
# with no option and with --port; a --port it cannot use is refused before it opens.
#
# Usage: window_through_ppdev.sh ZELKOR ZELKOR_SIM STANDIN_LIBRARY SEND_WM_DELETE
set -uo pipefail
[ $# -eq 4 ] || { echo "usage: $0 ZELKOR ZELKOR_SIM STANDIN_LIBRARY SEND_WM_DELETE" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "$0: xdotool is missing (tools/install-deps)" >&2; exit 1; }

# One virtual X server for the whole test, open to the unprivileged user.
if [ -z "${ZELKOR_PPDEV_XVFB:-}" ]; then
  export ZELKOR_PPDEV_XVFB=1
  exec xvfb-run -a -s "-ac -screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi
unset XAUTHORITY

# shellcheck source-path=SCRIPTDIR source=standin_common.sh
. "$(dirname "$0")/standin_common.sh"
setup_workspace "$1" "$2" "$3" "$4" "$(dirname "$0")/window_leaks.supp"
zelkor="$work/bin/$(basename "$1")"
zelkor_sim="$work/bin/$(basename "$2")"
send_wm_delete="$work/bin/$(basename "$4")"

readonly kWindowName="Программатор 27Cxxx"
readonly kCloseButton="417 202"
# In quarter seconds.
readonly kQuietQuarters=6
readonly kTimeoutQuarters=240

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo gone; }

# The main window once the program has gone quiet after its start-up; empty if it never does.
main_window() { # PID
  local pid=$1 quiet=0 waited=0 before after main=
  before=$(cpu_ticks "$pid")
  while ((quiet < kQuietQuarters)) || [ -z "$main" ]; do
    [ -d "/proc/$pid" ] || return 1
    sleep 0.25
    after=$(cpu_ticks "$pid")
    if [ "$after" = "$before" ]; then quiet=$((quiet + 1)); else quiet=0; fi
    before=$after
    main=$(xdotool search --onlyvisible --pid "$pid" --name "^$kWindowName\$" 2>/dev/null | head -1)
    waited=$((waited + 1))
    ((waited < kTimeoutQuarters)) || return 1
  done
  echo "$main"
}

# Every visible window of the program but the main one: a box would say the board is missing.
boxes() { # PID
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" --name '.' 2>/dev/null); do
    [ "$(xdotool getwindowname "$w")" = "$kWindowName" ] || echo "$w"
  done
}

# Waits for the program to end; its exit code, or 124 when it does not within the timeout.
ended() { # PID
  local waited=0
  while [ -d "/proc/$1" ] && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; do
    sleep 0.25
    waited=$((waited + 1))
    if ((waited >= kTimeoutQuarters)); then
      kill -KILL "$1"
      wait "$1"
      return 124
    fi
  done
  wait "$1"
}

close_window() { # HOW PID WINDOW
  # shellcheck disable=SC2086
  case "$1" in
    button) xdotool mousemove --window "$3" $kCloseButton click 1 ;;
    wm-delete) "$send_wm_delete" "$3" ;;
    sigterm) kill -TERM "$2" ;;
  esac
}

# The window must show on this test's X server, whatever platform the caller's Qt was told.
user_env() { # DIR
  mkdir -m 700 "$1/runtime"
  [ "$(id -u)" -ne 0 ] || chown nobody:nogroup "$1/runtime"
  echo "XDG_RUNTIME_DIR=$1/runtime" "DISPLAY=$DISPLAY" "QT_QPA_PLATFORM=xcb" \
    "LSAN_OPTIONS=suppressions=$work/bin/window_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

# zelkor-sim's start-up and close, by its button, as the reference.
reference=$(case_dir reference)
# shellcheck disable=SC2046
(cd "$reference" && exec "${as_user_prefix[@]}" env HOME="$reference" $(user_env "$reference") \
  "$zelkor_sim" --trace "$reference/sim.trace" >"$reference/err" 2>&1) &
pid=$!
window=$(main_window "$pid")
check "zelkor-sim: starts" test -n "$window"
close_window button "$pid" "$window"
ended "$pid"
check "zelkor-sim: closes by its button with exit 0" test $? -eq 0 || sed 's/^/  /' "$reference/err"

for how in button wm-delete sigterm; do
  dir=$(case_dir "$how")
  # shellcheck disable=SC2046
  (cd "$dir" && exec "${as_user_prefix[@]}" env $(standin_env "$dir" normal 27c512) \
    $(user_env "$dir") "$zelkor" >"$dir/err" 2>&1) &
  pid=$!
  window=$(main_window "$pid")
  check "$how: zelkor starts through ppdev" test -n "$window"
  check "$how: finds the board, no box" test -z "$(boxes "$pid")"
  [ -n "$window" ] && close_window "$how" "$pid" "$window"
  ended "$pid"
  rc=$?
  check "$how: closes with exit 0" test "$rc" -eq 0 || sed 's/^/  /' "$dir/err"
  check "$how: the register accesses of zelkor-sim's start-up and close" \
    same_sequence "$dir/trace" "$reference/sim.trace"
  check "$how: no request refused for want of the claim" nothing_refused "$dir/driver.log"
  check "$how: VCC and VPP off, the port released and closed" released_and_closed "$dir/driver.log"
done

# The board on a card: parport0 at 0x378 with nothing on it, parport1 at 0xdc00 with the board;
# found with no option, and with --port on the card alone, as zelkor-sim at its base.
readonly kCardPorts="0x378:empty,0xdc00:board"
for port in "" /dev/parport1; do
  dir=$(case_dir "card${port//\//_}")
  # shellcheck disable=SC2046
  (cd "$dir" && exec "${as_user_prefix[@]}" env ZELKOR_PPDEV_PORTS="$kCardPorts" \
    $(standin_env "$dir" normal 27c512) $(user_env "$dir") "$zelkor" ${port:+--port "$port"} \
    >"$dir/err" 2>&1) &
  pid=$!
  window=$(main_window "$pid")
  what="card${port:+ --port $port}"
  check "$what: zelkor starts through ppdev" test -n "$window"
  check "$what: finds the board, no box" test -z "$(boxes "$pid")"
  [ -n "$window" ] && close_window button "$pid" "$window"
  ended "$pid"
  check "$what: closes with exit 0" test $? -eq 0 || sed 's/^/  /' "$dir/err"
  check "$what: nothing left open or claimed, VCC and VPP off" left_clean "$dir/driver.log"
  if [ -n "$port" ]; then
    on_card_base "$reference/sim.trace" >"$dir/sim-on-card.trace"
    check "$what: the register accesses of zelkor-sim's start-up and close, at the card" \
      same_sequence "$dir/trace" "$dir/sim-on-card.trace"
  fi
done

# A --port the window cannot use: refused before it opens, with its reason.
for entry in "2|378|--port takes" "3|parport5|no parallel port parport5: the kernel lists"; do
  IFS='|' read -r code port reason <<<"$entry"
  dir=$(case_dir "refused-$port")
  # shellcheck disable=SC2046
  (cd "$dir" && exec "${as_user_prefix[@]}" env ZELKOR_PPDEV_PORTS="$kCardPorts" \
    $(standin_env "$dir" normal 27c512) $(user_env "$dir") "$zelkor" --port "$port" \
    >"$dir/err" 2>&1)
  check "--port $port: exit $code" test $? -eq "$code"
  check "--port $port: says why" grep -qF -e "$reason" "$dir/err" || sed 's/^/  /' "$dir/err"
  check "--port $port: no register touched" test ! -s "$dir/trace"
done

finish
