#!/bin/bash
# Refreshes the checked-in template from the sources and merges it into every catalogue:
# new texts come in untranslated, translations of unchanged texts stay, and those of texts
# that are gone are kept as obsolete entries at the end. No translation is guessed from a
# similar text (no fuzzy matching): each new text waits for its translator.
set -euo pipefail
root=${1:?usage: update-po.sh SOURCE_DIR}
po=$root/po
bash "$po/make-pot.sh" "$root" "$po/zelkor.pot"
for catalogue in "$po"/*.po; do
  msgmerge --quiet --update --no-fuzzy-matching --backup=none "$catalogue" "$po/zelkor.pot"
done
