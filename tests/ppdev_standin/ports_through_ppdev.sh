#!/usr/bin/env bash
# zelkor-cli on its ppdev path, as an ordinary user, through the stand-in with two kernel ports.
# The board at 0x378 behind an empty card's port listed first: found there alone, its port's
# levels and chip in files of its own. The board on a card: parport0 at 0x378 with nothing on
# its cable, parport1 at 0xdc00 with the board. Found
# with no option after the standard bases; found straight away where --port names the card,
# without touching parport0, and there with the register accesses of --sim, relative to the
# base; the empty port named says no board answered there; and a port that cannot be used is
# refused with its reason, exit 3 and no register touched.
#
# Usage: ports_through_ppdev.sh ZELKOR_CLI STANDIN_LIBRARY
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 ZELKOR_CLI STANDIN_LIBRARY" >&2; exit 2; }
# shellcheck source-path=SCRIPTDIR source=standin_common.sh
. "$(dirname "$0")/standin_common.sh"
setup_workspace "$1" "$2"
cli="$work/bin/$(basename "$1")"
unset XDG_STATE_HOME

readonly kCardPorts="0x378:empty,0xdc00:board"
ports=$kCardPorts
readonly kExitBoardFault=3

# zelkor-cli through the stand-in in DIR, in DIR, with the ports; its exit code is the function's.
on_card() { # DIR MODE ARG...
  local dir=$1 mode=$2
  shift 2
  # shellcheck disable=SC2046
  (cd "$dir" && as_user env ZELKOR_PPDEV_PORTS="$ports" $(standin_env "$dir" "$mode") \
    "$cli" --chip 27c256 "$@" >"$dir/out" 2>"$dir/err")
}

# The same command on the simulated board at 0x378, with a chip of its own in DIR/sim.state.
on_sim() { # DIR TRACE ARG...
  local dir=$1 trace=$2
  shift 2
  (cd "$dir" && as_user env HOME="$dir" "$cli" --sim --state sim.state --trace "$trace" \
    --chip 27c256 "$@" >"$dir/sim.out" 2>"$dir/sim.err")
}

opened() { # LOG: the devices the program opened
  grep '^open ' "$1" | cut -d' ' -f2 | sort -u | tr '\n' ' '
}

# Reads the whole trace: a grep that stops at its first line would fail the pipe.
at_base() { # TRACE PREFIX: whether any access of the program is at a port starting so
  program_sequence "$1" | cut -d' ' -f2 | grep "^$2" >/dev/null
}

# The board at 0x378, an empty card's port listed before it: the board's port alone is taken.
ports="0xdc00:empty,0x378:board"
dir=$(case_dir card-first)
on_card "$dir" normal blank
check "board at 0x378: blank through parport1 exits 0" test $? -eq 0 || sed 's/^/  /' "$dir/err"
on_sim "$dir" "$dir/sim.trace" blank
check "board at 0x378: the register accesses of --sim" same_sequence "$dir/trace" "$dir/sim.trace"
check "board at 0x378: only /dev/parport1 opened" \
  test "$(opened "$dir/driver.log")" = "/dev/parport1 "
check "board at 0x378: no access at the empty port's base" eval "! at_base '$dir/trace' DC0"
check "board at 0x378: its port keeps its levels and its chip in files of its own" \
  test -s "$dir/port1.levels" -a -s "$dir/chip1.state" -a ! -e "$dir/port.levels"
check "board at 0x378: VCC and VPP off, the port released and closed" \
  test "$(left_at_exit "$dir/driver.log")" = "exit open 0 claimed 0 parport1 vcc off vpp off"
ports=$kCardPorts

# With no option: both standard bases first, the empty parport0 let go, the card kept.
dir=$(case_dir search)
on_card "$dir" normal blank
check "no option: blank on the card exits 0" test $? -eq 0 || sed 's/^/  /' "$dir/err"
check "no option: parport0 and the card opened" test "$(opened "$dir/driver.log")" = \
  "/dev/parport0 /dev/parport1 "
check "no option: the card's chip was checked" at_base "$dir/trace" DC0
check "no option: the empty port let go before the blank check's end" \
  grep -q 'PPRELEASE' "$dir/driver.log"
check "no option: nothing left open or claimed, VCC and VPP off" left_clean "$dir/driver.log"
check "no option: the board's port in its own files" test -s "$dir/port1.levels"
on_card "$dir" normal detect
check "detect lists both ports" grep -qxF "0x378 (/dev/parport0): ppdev, no answer" "$dir/out"
check "detect: the card answered" \
  grep -qxF "0xDC00 (/dev/parport1): ppdev, board answered" "$dir/out"
check "detect: its verdict" grep -qxF "board found at 0xDC00 through /dev/parport1" "$dir/err"

# Named: the card alone, each form.
for port in /dev/parport1 parport1 0xdc00; do
  dir=$(case_dir "named-${port//\//_}")
  on_card "$dir" normal --port "$port" blank
  check "--port $port: exits 0" test $? -eq 0 || sed 's/^/  /' "$dir/err"
  check "--port $port: only the card opened" test "$(opened "$dir/driver.log")" = "/dev/parport1 "
  check "--port $port: no access at 0x378" eval "! at_base '$dir/trace' 37"
  check "--port $port: nothing left open or claimed" left_clean "$dir/driver.log"
done

# The empty port named: no board there, and the card untouched.
dir=$(case_dir named-empty)
on_card "$dir" normal --port /dev/parport0 blank
check "the empty port named: exit $kExitBoardFault" test $? -eq "$kExitBoardFault"
check "the empty port named: says no board answered there" \
  grep -qF "looked at 0x378 (/dev/parport0): check the cable" "$dir/err"
check "the empty port named: the card not opened" test "$(opened "$dir/driver.log")" = \
  "/dev/parport0 "

# blank, write and read on the card, each with the register accesses of --sim at 0x378.
dir=$(case_dir commands)
perl -e 'my $s = 7; my $out = "";
         for (1 .. 32768) { $s = ($s * 48271) % 2147483647; $out .= chr($s & 0xFF) }
         print $out' >"$dir/image.bin"
for entry in "blank|blank" "write|--force write image.bin" "read|read --force back.bin"; do
  name=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  on_card "$dir" normal --port /dev/parport1 "${args[@]}"
  check "$name on the card: exits 0" test $? -eq 0 || sed 's/^/  /' "$dir/err"
  on_sim "$dir" "$dir/sim.trace" "${args[@]}"
  check "$name on --sim: exits 0" test $? -eq 0 || sed 's/^/  /' "$dir/sim.err"
  on_card_base "$dir/sim.trace" >"$dir/sim-on-card.trace"
  check "$name: the register accesses of --sim, at the card's base" \
    same_sequence "$dir/trace" "$dir/sim-on-card.trace"
  rm -f "$dir/sim.trace" "$dir/sim-on-card.trace"
done
check "read back from the card: the image written" cmp -s "$dir/image.bin" "$dir/back.bin"

# A port that cannot be used: its reason, exit 3, no register of any port touched.
refusals=(
  "normal|parport5|no parallel port parport5: the kernel lists /dev/parport0 (0x378), /dev/parport1 (0xDC00)"
  "normal|0xd010|no parallel port 0xd010: the kernel lists"
  "eacces|/dev/parport1|/dev/parport1: Permission denied (only the group lp may open it)"
  "lp|/dev/parport1|/dev/parport1 is held by lp"
)
for entry in "${refusals[@]}"; do
  IFS='|' read -r mode port reason <<<"$entry"
  dir=$(case_dir "refused-$mode-${port//\//_}")
  on_card "$dir" "$mode" --port "$port" blank
  check "$mode $port: exit $kExitBoardFault" test $? -eq "$kExitBoardFault"
  check "$mode $port: says why" grep -qF -e "$reason" "$dir/err" || sed 's/^/  /' "$dir/err"
  check "$mode $port: no register touched" test ! -s "$dir/trace"
  check "$mode $port: nothing left open or claimed" left_clean "$dir/driver.log"
done

# Neither port to be had: the gate says what it tried at every port, the card's included.
dir=$(case_dir refused-every-port)
on_card "$dir" lp blank
check "every port held: exit $kExitBoardFault" test $? -eq "$kExitBoardFault"
check "every port held: the card's port named" \
  grep -qxF "  0xDC00: /dev/parport1 is held by lp" "$dir/err" || sed 's/^/  /' "$dir/err"
check "every port held: no register touched" test ! -s "$dir/trace"

finish
