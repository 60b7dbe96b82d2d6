#!/usr/bin/env bash
# zelkor-cli on its ppdev path, as an ordinary user, through the stand-in with two kernel
# ports: parport0 at 0xdc00 with nothing on its cable, parport1 at 0x378 with the board. The
# program finds the board's port by the base the kernel publishes for it, and reaches that
# port alone, with the register accesses of the same command on the simulated board.
#
# Usage: ports_through_ppdev.sh ZELKOR_CLI STANDIN_LIBRARY
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 ZELKOR_CLI STANDIN_LIBRARY" >&2; exit 2; }
# shellcheck source-path=SCRIPTDIR source=standin_common.sh
. "$(dirname "$0")/standin_common.sh"
setup_workspace "$1" "$2"
cli="$work/bin/$(basename "$1")"
unset XDG_STATE_HOME

readonly kPorts="0xdc00:empty,0x378:board"

dir=$(case_dir card-first)
# shellcheck disable=SC2046
(cd "$dir" && as_user env ZELKOR_PPDEV_PORTS="$kPorts" $(standin_env "$dir" normal) \
  "$cli" --chip 27c256 blank >"$dir/out" 2>"$dir/err")
rc=$?
check "blank through parport1 exits 0" test "$rc" -eq 0 || sed 's/^/  /' "$dir/err"
(cd "$dir" && as_user env HOME="$dir" "$cli" --sim --state sim.state --trace sim.trace \
  --chip 27c256 blank >"$dir/sim.out" 2>"$dir/sim.err")
check "the register accesses of --sim" same_sequence "$dir/trace" "$dir/sim.trace"
check "only /dev/parport1 opened" \
  test "$(grep '^open ' "$dir/driver.log" | cut -d' ' -f2 | sort -u)" = /dev/parport1
untouched() { # TRACE BASE_PREFIX
  ! cut -d' ' -f3 "$1" | grep -q "^$2"
}
check "no access at the empty port's base" untouched "$dir/trace" DC0
check "the board's port keeps its levels and its chip in files of its own" \
  test -s "$dir/port1.levels" -a -s "$dir/chip1.state" -a ! -e "$dir/port.levels"
check "VCC and VPP off, the port released and closed" \
  test "$(left_at_exit "$dir/driver.log")" = "exit open 0 claimed 0 parport1 vcc off vpp off"

finish
