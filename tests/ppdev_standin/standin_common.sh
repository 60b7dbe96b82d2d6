# shellcheck shell=bash
# What the tests through the ppdev stand-in share; sourced, not run.
#
# CI runs them as root in a checkout that an ordinary user may not reach: the programs and the
# stand-in are copied into a directory of their own, and every run of a program is made as the
# user nobody when the tests run as root.

failures=0

# Copies the given files into WORK/bin, where nobody can run them.
setup_workspace() { # FILE...
  work=$(mktemp -d /tmp/zelkor-ppdev-tests-XXXXXX)
  trap 'rm -rf "$work"' EXIT
  chmod 755 "$work"
  mkdir -m 755 "$work/bin"
  local file
  for file in "$@"; do
    [ -r "$file" ] || { echo "missing $file" >&2; exit 1; }
    install -m 755 "$file" "$work/bin/"
  done
}

# A directory the unprivileged user may write: a stand-in's files and a program's output.
case_dir() { # NAME
  local dir="$work/$1"
  mkdir -m 755 "$dir"
  [ "$(id -u)" -ne 0 ] || chown nobody:nogroup "$dir"
  echo "$dir"
}

# What runs a command as the unprivileged user: exec'd, the command keeps the process's id.
as_user_prefix=()
[ "$(id -u)" -ne 0 ] || as_user_prefix=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)

as_user() { # COMMAND...
  "${as_user_prefix[@]}" "$@"
}

# The environment of a program with the stand-in in DIR in the given mode. The sanitizers'
# run-time library wants to come first of all preloaded libraries; the stand-in, loaded into
# the program on purpose, goes before it.
standin_env() { # DIR MODE [CHIP]
  echo "HOME=$1" "ZELKOR_PPDEV_DIR=$1" "ZELKOR_PPDEV_MODE=$2" "ZELKOR_PPDEV_CHIP=${3:-27c256}" \
    "LD_PRELOAD=$work/bin/libzelkor_ppdev_standin.so" \
    "ASAN_OPTIONS=verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
}

# The program's register accesses in a stand-in trace, without the kernel's own writes and
# without the time column.
program_sequence() { # TRACE
  grep -v ' kernel$' "$1" | cut -d' ' -f2-
}

# The register accesses of a zelkor-sim --trace file, without the time column.
sim_sequence() { # TRACE
  cut -d' ' -f2- "$1"
}

pass() { echo "ok - $1"; }
fail() {
  echo "not ok - $1"
  failures=$((failures + 1))
}
check() { # NAME COMMAND...
  local name=$1
  shift
  if "$@"; then
    pass "$name"
  else
    fail "$name"
    return 1
  fi
}

same_sequence() { # PPDEV_TRACE SIM_TRACE
  local diverge
  if diverge=$(cmp <(program_sequence "$1") <(sim_sequence "$2") 2>&1); then return 0; fi
  echo "  $diverge" >&2
  return 1
}

# The log's last line: what the process left when it exited.
left_at_exit() { # LOG
  tail -n 1 "$1"
}

# Nothing open or claimed at exit, and each port's supplies off.
left_clean() { # LOG
  local left
  left=$(left_at_exit "$1")
  [[ "$left" == "exit open 0 claimed 0"* && "$left" != *" on"* ]] ||
    { echo "  left at exit: $left" >&2; return 1; }
}

# A zelkor-sim --trace file's accesses moved from 0x378 to a card's port at 0xDC00.
on_card_base() { # SIM_TRACE
  sed -E 's/^([0-9]+ [WR]) 378 /\1 DC00 /; s/^([0-9]+ [WR]) 379 /\1 DC01 /;
          s/^([0-9]+ [WR]) 37A /\1 DC02 /' "$1"
}

# No request was refused: every register access came after the claim.
nothing_refused() { # LOG
  ! grep -E ' (EINVAL|EBADF)$' "$1" >&2
}

# The program released every claim it made itself, closed the device, and left the board with
# both supplies off.
released_and_closed() { # LOG
  local claims releases
  claims=$(grep -c 'PPCLAIM 0$' "$1")
  releases=$(grep -c 'PPRELEASE 0$' "$1")
  if ((claims == 0 || claims != releases)) || grep -q 'user-space forgot' "$1"; then
    echo "  $1: $claims claims, $releases releases:" >&2
    sed 's/^/    /' "$1" >&2
    return 1
  fi
  [[ "$(left_at_exit "$1")" == "exit open 0 claimed 0 vcc off vpp off" ]] ||
    { echo "  left at exit: $(left_at_exit "$1")" >&2; return 1; }
}

finish() {
  if ((failures > 0)); then
    echo "$failures failed"
    exit 1
  fi
  echo "all passed"
}
