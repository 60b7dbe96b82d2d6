#!/usr/bin/env bash
# zelkor-cli on its ppdev path, as an ordinary user, through the stand-in for the kernel's
# driver: the chip commands one after the other on one chip, each with the same register
# accesses as the same command on the simulated board; a Ctrl+C in the middle of a write; a
# write killed outright and the run after it; a run that starts from the levels a killed
# write left on the port; and every way the kernel can refuse the port.
#
# Usage: cli_through_ppdev.sh ZELKOR_CLI STANDIN_LIBRARY
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 ZELKOR_CLI STANDIN_LIBRARY" >&2; exit 2; }
# shellcheck source-path=SCRIPTDIR source=standin_common.sh
. "$(dirname "$0")/standin_common.sh"
setup_workspace "$1" "$2"
cli="$work/bin/$(basename "$1")"
# Each run keeps its run records under its own HOME's .local/state.
unset XDG_STATE_HOME

readonly kExitInterrupted=4
readonly kExitBoardFault=3

# A 27C256 image of pseudo-random bytes from a fixed seed.
make_image() { # FILE
  perl -e 'my $s = 29; my $out = "";
           for (1 .. 32768) { $s = ($s * 48271) % 2147483647; $out .= chr($s & 0xFF) }
           print $out' >"$1"
}

# zelkor-cli through the stand-in in DIR, in DIR; its exit code is the function's.
through_ppdev() { # DIR MODE ARG...
  local dir=$1 mode=$2
  shift 2
  # shellcheck disable=SC2046
  (cd "$dir" && as_user env $(standin_env "$dir" "$mode") "$cli" --chip 27c256 "$@" \
    >"$dir/out" 2>"$dir/err")
}

# The same command on the simulated board, with a chip of its own in DIR/sim.state.
on_sim() { # DIR TRACE ARG...
  local dir=$1 trace=$2
  shift 2
  (cd "$dir" && as_user env HOME="$dir" "$cli" --sim --state sim.state --trace "$trace" \
    --chip 27c256 "$@" >"$dir/sim.out" 2>"$dir/sim.err")
}

# Each command in turn on the same chip, kept by the stand-in between the runs.
chip=$(case_dir chip)
make_image "$chip/image.bin"
# The simulated board's run reads into the file the run through ppdev has just made.
commands=(
  "blank|blank"
  "read|read --force first.bin"
  "write|--algorithm rapid --force write image.bin"
  "verify|verify image.bin"
  "readback|read --force back.bin"
)
for entry in "${commands[@]}"; do
  name=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  start=$(date +%s.%N)
  through_ppdev "$chip" normal "${args[@]}"
  rc=$?
  middle=$(date +%s.%N)
  cp "$chip/trace" "$chip/$name.trace"
  cp "$chip/driver.log" "$chip/$name.log"
  check "$name: exits 0 through ppdev" test "$rc" -eq 0 || sed 's/^/  /' "$chip/err"
  on_sim "$chip" "$name.sim.trace" "${args[@]}"
  check "$name: exits 0 on the simulated board" test $? -eq 0
  end=$(date +%s.%N)
  check "$name: the program's register accesses are those of --sim" \
    same_sequence "$chip/$name.trace" "$chip/$name.sim.trace"
  check "$name: no request refused for want of the claim" nothing_refused "$chip/$name.log"
  check "$name: VCC and VPP off, the port released and closed" \
    released_and_closed "$chip/$name.log"
  awk -v name="$name" -v a="$start" -v b="$middle" -v c="$end" \
    'BEGIN { printf "# %s: %.2f s through ppdev, %.2f s with --sim\n", name, b - a, c - b }'
  # A write's traces take some 70 MB each; the blank check's serves the irq case below.
  [ "$name" = blank ] || rm -f "$chip/$name.trace" "$chip/$name.sim.trace"
done
check "read of the blank chip: every byte FF" \
  cmp -s "$chip/first.bin" <(head -c 32768 /dev/zero | tr '\0' '\377')
check "read back: equal to the image written" cmp -s "$chip/back.bin" "$chip/image.bin"
check "the stand-in kept the chip between the runs" cmp -s "$chip/chip.state" "$chip/image.bin"
# The write kept its record in the state directory it made, and removed it when it was done.
no_record_left() { # DIR
  [ -d "$1/.local/state/zelkor" ] && [ -z "$(ls -A "$1/.local/state/zelkor")" ]
}
check "the runs left no run record behind" no_record_left "$chip"

# Starts a write of the image in DIR in the background and waits until the programming voltage
# is on; pid is the write's process.
write_until_programming() { # DIR
  cp "$chip/image.bin" "$1/"
  # shellcheck disable=SC2046
  (cd "$1" && exec "${as_user_prefix[@]}" env $(standin_env "$1" normal) \
    "$cli" --chip 27c256 --force write image.bin >"$1/out" 2>"$1/err") &
  pid=$!
  local _
  for _ in $(seq 600); do
    grep -q 'vpp 12.75V' "$1/driver.log" 2>/dev/null && break
    sleep 0.1
  done
}

# A Ctrl+C while the chip is being programmed.
interrupted=$(case_dir interrupt)
write_until_programming "$interrupted"
# Well into the programming: pulses are being given.
sleep 1
check "interrupt: the write is still running when Ctrl+C comes" kill -INT "$pid"
wait "$pid"
rc=$?
check "interrupt: exit $kExitInterrupted" test "$rc" -eq "$kExitInterrupted"
check "interrupt: no request refused" nothing_refused "$interrupted/driver.log"
check "interrupt: VCC and VPP off, the port released and closed" \
  released_and_closed "$interrupted/driver.log"
part_written() { # CHIP IMAGE
  ! cmp -s "$1" "$2" && ! cmp -s "$1" <(head -c 32768 /dev/zero | tr '\0' '\377')
}
check "interrupt: the chip was left part-written" \
  part_written "$interrupted/chip.state" "$interrupted/image.bin"

# A write killed outright while the chip is being programmed, and the run after it.
killed=$(case_dir killed)
write_until_programming "$killed"
record="$killed/.local/state/zelkor/programming-0x378"
check "killed: the write is still running when SIGKILL comes" kill -KILL "$pid"
# The shell's own note of the kill is no output of the test.
{ wait "$pid"; } 2>/dev/null
check "killed: the write left its record" grep -qx "operation write" "$record"
through_ppdev "$killed" normal --json blank
rc=$?
check "killed: the blank check after it ran (exit $rc)" test "$rc" -le 1
said_before_the_board() { # ERR
  local line
  line=$(grep -n "was killed in the middle of writing the 27C256 on the port at 0x378" "$1" |
    cut -d: -f1)
  [ "${line:-0}" -eq 1 ] && grep -q "half programmed, and the board was left powered" "$1"
}
check "killed: the next run says so first" said_before_the_board "$killed/err" ||
  sed 's/^/  /' "$killed/err"
killed_note() { # JSON PID
  perl -MJSON::PP -e 'local $/; open(my $in, "<", $ARGV[0]) or die;
    my $notes = decode_json(<$in>)->{run_records};
    my $f = $notes->[0]{fields};
    exit !(@$notes == 1 && $notes->[0]{kind} eq "killed_run" && $f->{operation} eq "write"
      && $f->{chip} eq "27C256" && $f->{port} == 0x378 && $f->{pid} == $ARGV[1])' "$1" "$2"
}
check "killed: the JSON names the killed run" killed_note "$killed/out" "$pid"
check "killed: the record is gone" test ! -e "$record"
check "killed: the run after that says nothing more" no_record_left "$killed"
through_ppdev "$killed" normal blank
check "killed: a second run finds no record" \
  bash -c '! grep -q "was killed" "$1"' _ "$killed/err"

# The port at 0x378 with an IRQ: the interrupt enable bit stays set under every control write.
irq=$(case_dir irq)
through_ppdev "$irq" irq blank
check "irq: blank exits 0" test $? -eq 0
check "irq: the interrupt enable bit stays set in every control write" \
  test -z "$(program_sequence "$irq/trace" | perl -ne 'print if /^W 37A (..)/ && !(hex($1) & 0x10)')"
check "irq: with that bit cleared, the register accesses are those of --sim" \
  cmp -s <(program_sequence "$irq/trace" |
    perl -pe 's/^W 37A (..)$/sprintf("W 37A %02X", hex($1) & ~0x10)/e') \
  <(sim_sequence "$chip/blank.sim.trace")
check "irq: no request refused" nothing_refused "$irq/driver.log"
check "irq: VCC and VPP off, the port released and closed" released_and_closed "$irq/driver.log"

# A run after one that was killed inside a programming pulse. The port keeps the levels the
# killed run wrote (supply 6 V, programming voltage 12.75 V, chip enable low), and the next
# run's first writes, before its calibration and its search, bring it to the safe levels.
killed=$(case_dir killed-levels)
printf '\x5c\x04' >"$killed/port.levels"
[ "$(id -u)" -ne 0 ] || chown nobody:nogroup "$killed/port.levels"
through_ppdev "$killed" normal blank
check "killed levels: blank exits 0" test $? -eq 0 || sed 's/^/  /' "$killed/err"
check "killed levels: the port started at the killed run's levels" \
  grep -qx 'levels at start vcc 6V vpp 12.75V' "$killed/driver.log"
safe_writes_first() { # TRACE
  local first
  first=$(program_sequence "$1" | head -n 2 | tr '\n' ' ')
  [ "$first" = "W 378 23 W 37A 04 " ] || { echo "  the program's first accesses: $first" >&2; return 1; }
}
check "killed levels: the safe levels are the program's first writes, before any counter clock" \
  safe_writes_first "$killed/trace"
check "killed levels: the chip stays blank" \
  cmp -s "$killed/chip.state" <(head -c 32768 /dev/zero | tr '\0' '\377')
check "killed levels: VCC and VPP off, the port released and closed" \
  released_and_closed "$killed/driver.log"

# Each way the port cannot be had: what happened and what to do, and no register touched.
refusals=(
  "eacces|/dev/parport0: Permission denied|usermod -aG lp"
  "ebusy|/dev/parport0: Device or resource busy|sudo rmmod lp"
  "lp|/dev/parport0 is held by lp|sudo rmmod lp"
  "none|0x378: no parallel port there known to the kernel|sudo modprobe ppdev"
)
for entry in "${refusals[@]}"; do
  IFS='|' read -r mode reason remedy <<<"$entry"
  dir=$(case_dir "refused-$mode")
  through_ppdev "$dir" "$mode" blank
  rc=$?
  check "$mode: exit $kExitBoardFault" test "$rc" -eq "$kExitBoardFault"
  check "$mode: says what happened" grep -qF "$reason" "$dir/err"
  check "$mode: names what to do" grep -qF "$remedy" "$dir/err"
  check "$mode: no register touched" test ! -s "$dir/trace"
  check "$mode: nothing left open or claimed" \
    test "$(left_at_exit "$dir/driver.log")" = "exit open 0 claimed 0"
done
check "lp: the port held by the printer driver is never driven around it" \
  bash -c "! grep -E '^(ioperm 0x378|iopl)' '$work/refused-lp/driver.log'"

finish
