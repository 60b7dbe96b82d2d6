#!/bin/bash
# Runs a command under LANG=LOCALE with no other language variable set, as a user of that
# locale would; refuses to run it under a locale the system does not have, where it would
# quietly be the C locale instead.
set -u
locale=${1:?usage: with_locale.sh LOCALE COMMAND [ARG...]}
shift
if [ -n "$(LC_ALL=$locale locale 2>&1 >/dev/null)" ]; then
  echo "the locale $locale is not installed: tools/install-deps makes it" >&2
  exit 2
fi
unset LANGUAGE LC_ALL LC_MESSAGES LC_CTYPE LC_NUMERIC
exec env LANG="$locale" "$@"
