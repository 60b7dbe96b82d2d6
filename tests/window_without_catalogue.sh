#!/bin/bash
# The window's programs speak their own Russian in every locale: they never call
# gettext, so no catalogue can change a word of theirs. zelkor-cli, which does, is the control
# that the symbols are seen where they are called.
set -u
cli=${1:?usage: window_without_catalogue.sh ZELKOR_CLI WINDOW_PROGRAM...}
shift
calls_gettext() {
  nm --dynamic --undefined-only "$1" | grep -E '\b(d?c?n?gettext|bindtextdomain|bind_textdomain_codeset|textdomain)(@|$)'
}
if ! calls_gettext "$cli" >/dev/null; then
  echo "no gettext call seen in $cli: the check cannot see them" >&2
  exit 2
fi
failed=0
for program in "$@"; do
  if calls_gettext "$program"; then
    echo "$program looks words up in a catalogue (above)"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "$* call no gettext"
exit "$failed"
