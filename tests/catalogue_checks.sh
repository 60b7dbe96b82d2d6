#!/bin/bash
# Checks zelkor-cli's catalogues (SOURCE_DIR/po/*.po) against the texts its sources mark:
#   complete      every text of the template freshly extracted from the sources has a
#                 translation in each catalogue: none missing, fuzzy or with an empty plural form;
#   compiles      msgfmt --check passes each catalogue without a word of complaint;
#   placeholders  each translation keeps the named fields ({count}) of its English text, so
#                 that no number goes missing or stops the program's fmt call;
#   template      the checked-in po/zelkor.pot is the template the sources give now.
# Each check lists what it found and exits with 1; 2 when it could not check at all.
set -u
usage="usage: catalogue_checks.sh complete|compiles|placeholders|template SOURCE_DIR"
check=${1:?$usage}
root=${2:?$usage}
make_pot=$(dirname "$0")/../po/make-pot.sh

# The named fields of an fmt text, one a line, sorted: {count}, {address:04X}, {}. Doubled
# braces are fmt's literal braces, not fields.
fields_of() {
  printf '%s' "$1" | sed -e 's/{{//g' -e 's/}}//g' | grep -o '{[^{}]*}' | LC_ALL=C sort -u
}

# Called by msgexec for one translation (one plural form) on standard input.
if [ "$check" = one-translation ]; then
  translation=$(cat)
  [ -n "${MSGEXEC_MSGID:-}" ] && [ -n "$translation" ] || exit 0
  english=$(fields_of "$MSGEXEC_MSGID${MSGEXEC_MSGID_PLURAL:+ $MSGEXEC_MSGID_PLURAL}")
  translated=$(fields_of "$translation")
  [ "$english" = "$translated" ] && exit 0
  printf '%s: "%s" has %s, its translation "%s" has %s\n' "$MSGEXEC_LOCATION" \
    "$MSGEXEC_MSGID" "$(echo ${english:-no field})" "$translation" \
    "$(echo ${translated:-no field})"
  exit 1
fi
# Called by msgexec: the English of a translation, of every one or of an empty one.
if [ "$check" = english ] || [ "$check" = untranslated ]; then
  empty=$(head -c 1 | wc -c)
  if [ -n "${MSGEXEC_MSGID:-}" ] && { [ "$check" = english ] || [ "$empty" -eq 0 ]; }; then
    printf '%s\n' "$MSGEXEC_MSGID"
  fi
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t catalogues < <(find "$root/po" -maxdepth 1 -name '*.po' | LC_ALL=C sort)
if [ "${#catalogues[@]}" -eq 0 ]; then
  echo "no catalogue under $root/po" >&2
  exit 2
fi
fresh_template() {
  bash "$make_pot" "$root" "$work/fresh.pot" || exit 2
}

failed=0
case $check in
  complete)
    fresh_template
    for po in "${catalogues[@]}"; do
      merged=$work/merged.po
      msgmerge --quiet --no-fuzzy-matching --output-file="$merged" "$po" "$work/fresh.pot" || exit 2
      msgattrib --no-obsolete --output-file="$merged" "$merged" || exit 2
      {
        msgexec --input="$merged" bash "$0" untranslated "$root" | LC_ALL=C sort -u |
          sed 's/^/untranslated: /'
        msgattrib --only-fuzzy --output-file=- "$merged" | msgexec bash "$0" english "$root" |
          LC_ALL=C sort -u | sed 's/^/fuzzy: /'
      } >"$work/missing"
      if [ -s "$work/missing" ]; then
        echo "$po lacks these translations of zelkor-cli's texts:"
        cat "$work/missing"
        failed=1
      fi
    done
    ;;
  compiles)
    for po in "${catalogues[@]}"; do
      if ! said=$(msgfmt --check --output-file=/dev/null "$po" 2>&1) || [ -n "$said" ]; then
        echo "msgfmt --check on $po:"
        echo "$said"
        failed=1
      fi
    done
    ;;
  placeholders)
    for po in "${catalogues[@]}"; do
      msgexec --input="$po" bash "$0" one-translation "$root" || failed=1
    done
    ;;
  template)
    fresh_template
    if ! diff -u --label po/zelkor.pot --label "the sources' template" \
      <(sed '/^"POT-Creation-Date: /d' "$root/po/zelkor.pot") "$work/fresh.pot"; then
      echo "po/zelkor.pot is not the template of the sources: cmake --build build --target zelkor-update-po"
      failed=1
    fi
    ;;
  *)
    echo "$usage" >&2
    exit 2
    ;;
esac
[ "$failed" -eq 0 ] && echo "$check: passed for ${catalogues[*]}"
exit "$failed"
