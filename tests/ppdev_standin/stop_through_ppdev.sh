#!/usr/bin/env bash
# Ctrl+Z during a write, in real time through the stand-in for the kernel's ppdev driver: the
# stop waits until the write has ended and the board is at its safe levels, no pulse lasts as
# long as the stop, and once continued the write ends as it would have.
#
# Usage: stop_through_ppdev.sh ZELKOR_CLI STANDIN_LIBRARY
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 ZELKOR_CLI STANDIN_LIBRARY" >&2; exit 2; }
# shellcheck source-path=SCRIPTDIR source=standin_common.sh
. "$(dirname "$0")/standin_common.sh"
setup_workspace "$1" "$2"
cli="$work/bin/$(basename "$1")"

readonly kHeldSeconds=2
readonly kHeldUs=$((kHeldSeconds * 1000000))
readonly kUnitsPerSecond=200000 # delay units of 5 us in the trace's time column
readonly kHoldLine="zelkor-cli: will stop when the chip is done, with the board at its safe levels"
readonly kSafeLevels="vcc off vpp off"
# Generous on a loaded machine: a whole chip's write through the stand-in takes its time.
readonly kPatienceTenths=6000

# The program runs in a process group of its own whose parent, this shell, is in another group
# of the same session, as a job of an interactive shell is: the kernel discards a terminal
# stop sent to an orphaned group, so a test without it would prove nothing. (This shell keeps
# no job control: a job control shell leaves its loops when a job stops.)
# Exec'd, the command keeps the process's id.
in_own_group=(perl -e 'setpgrp(0, 0) or die "setpgrp: $!"; exec @ARGV or die "exec: $!"' --)

# A 27C256 image of pseudo-random bytes from a fixed seed.
make_image() { # FILE
  perl -e 'my $s = 29; my $out = "";
           for (1 .. 32768) { $s = ($s * 48271) % 2147483647; $out .= chr($s & 0xFF) }
           print $out' >"$1"
}

state_of() { # PID: the process's state letter, nothing once it is gone
  ps -o stat= -p "$1" 2>/dev/null | cut -c1
}

# Waits until the process is stopped (true) or gone (false).
wait_until_stopped() { # PID
  local state
  for _ in $(seq "$kPatienceTenths"); do
    state=$(state_of "$1")
    [ -n "$state" ] || { echo "  gone before it stopped" >&2; return 1; }
    [ "$state" = T ] && return 0
    sleep 0.1
  done
  echo "  still running, state $state" >&2
  return 1
}

# No pause between two of the program's register accesses lasts as long as the stop: it came
# after the last one. The first accesses are left out: they are the start-up and the board
# search, before any chip operation, with the calibration between them.
no_pause_as_long_as_the_stop() { # TRACE
  perl -ne '
    next if /kernel$/ || ++$n < 10000;
    my ($t) = split;
    $gap = $t - $prev if defined $prev && $t - $prev > $gap;
    $prev = $t;
    END {
      printf STDERR "  longest pause %.2f s\n", $gap / '"$kUnitsPerSecond"';
      exit !($n >= 10000 && $gap < '"$((kHeldSeconds * kUnitsPerSecond))"');
    }' "$1"
}

# Nothing after the stop switched a supply: the board was done with when the program stopped.
no_supply_switched_after() { # LOG LINES_AT_THE_STOP
  local switched
  switched=$(tail -n "+$(($2 + 1))" "$1" | grep -c '^vcc ')
  [ "$switched" -eq 0 ] || { echo "  $switched switches after the stop" >&2; return 1; }
}

own_group_in_this_session() { # PID
  local mine theirs
  mine=$(ps -o pgid=,sid= -p $$ | awk '{ print $1, $2 }')
  theirs=$(ps -o pgid=,sid=,ppid= -p "$1" | awk '{ print $1, $2, $3 }')
  [ "$theirs" = "$1 ${mine#* } $$" ] && [ "${mine%% *}" != "$1" ]
}

# The longest pulse the write measured, in microseconds.
longest_pulse_us() { # JSON
  perl -MJSON::PP -0777 -ne 'print decode_json($_)->{pulse_widths}{max_us}' "$1"
}

dir=$(case_dir stopped)
make_image "$dir/image.bin"
# shellcheck disable=SC2046
(cd "$dir" && exec "${in_own_group[@]}" "${as_user_prefix[@]}" env $(standin_env "$dir" normal) \
  "$cli" --chip 27c256 --json write image.bin >"$dir/out" 2>"$dir/err") &
pid=$!
# Well into the programming: the programming voltage is on and pulses are being given.
for _ in $(seq "$kPatienceTenths"); do
  grep -q 'vpp 12.75V' "$dir/driver.log" 2>/dev/null && break
  [ -n "$(state_of "$pid")" ] || break
  sleep 0.1
done
echo "# pid pgid sid stat: $(ps -o pid=,pgid=,sid=,stat= -p "$pid"); this shell: $(ps -o pid=,pgid=,sid= -p $$)"
check "the program leads its own group, in this shell's session and group's child" \
  own_group_in_this_session "$pid"
check "the write is still running when Ctrl+Z comes" kill -TSTP -- "-$pid"
check "the program stops once the write is done" wait_until_stopped "$pid"
check "stopped with the board at its safe levels" \
  test "$(grep '^vcc ' "$dir/driver.log" | tail -n 1)" = "$kSafeLevels"
logged_at_stop=$(wc -l <"$dir/driver.log")
sleep "$kHeldSeconds"
check "still stopped when the stop has been held" test "$(state_of "$pid")" = T
kill -CONT -- "-$pid"
wait "$pid"
rc=$?
check "continued, the write exits 0" test "$rc" -eq 0 || sed 's/^/  /' "$dir/err"
check "the stop was told once" test "$(grep -cxF "$kHoldLine" "$dir/err")" -eq 1
check "written and verified" grep -q 'written and verified' "$dir/err"
check "the chip holds the image" cmp -s "$dir/chip.state" "$dir/image.bin"
longest=$(longest_pulse_us "$dir/out")
echo "# longest pulse ${longest} us"
check "no pulse lasted as long as the stop" \
  perl -e "exit !('$longest' ne '' && $longest < $kHeldUs)"
check "no supply switched after the stop" no_supply_switched_after "$dir/driver.log" "$logged_at_stop"
check "the stop came after the write's last register access" \
  no_pause_as_long_as_the_stop "$dir/trace"
check "no request refused" nothing_refused "$dir/driver.log"
check "VCC and VPP off, the port released and closed" released_and_closed "$dir/driver.log"

finish
