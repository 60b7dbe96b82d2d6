#!/bin/bash
# The catalogue checks can fail: on a small tree of their own (tests/catalogue_fixtures) each
# check passes with the good catalogue and fails, naming the fault, on each broken one. A check
# that ends with 2 (it could not check at all) does not count as the failure looked for.
set -u
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/catalogue_fixtures
checks=$here/catalogue_checks.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A copy of the fixture tree with its template freshly made, and with the catalogue named.
tree_with() {
  rm -rf "$work/tree"
  cp -r "$fixtures" "$work/tree"
  rm -rf "$work/tree/broken"
  [ -n "$1" ] && cp "$fixtures/broken/$1" "$work/tree/po/ru.po"
  bash "$here/../po/make-pot.sh" "$work/tree" "$work/tree/po/zelkor.pot"
}

expect() {
  local want=$1 check=$2 catalogue=$3 named=$4 said status
  said=$(bash "$checks" "$check" "$work/tree" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ] || ! grep -qF -- "$named" <<<"$said"; then
    echo "FAIL: $check on ${catalogue:-the good catalogue} ended with $status, not $want" \
      "naming '$named':"
    echo "$said"
    failures=$((failures + 1))
  fi
}

tree_with ""
for check in complete compiles placeholders template; do
  expect 0 "$check" "" "$check: passed"
done

# check  broken catalogue  what the check must name
while read -r check catalogue named; do
  tree_with "$catalogue"
  expect 1 "$check" "$catalogue" "$named"
done <<'CASES'
complete      missing_entry.po      untranslated: verifying {address}
complete      fuzzy_entry.po        fuzzy: reading {address}
complete      empty_plural_form.po  untranslated: {count} byte did not verify
placeholders  dropped_field.po      "reading {address}" has {address}
placeholders  renamed_field.po      has {число}
placeholders  escaped_field.po      "{{braces}} stay, {name} is a field" has {name}
compiles      duplicate_entry.po    duplicate message definition
compiles      incomplete_header.po  Language-Team
CASES

# A template that lags behind the sources: one text added to them since.
tree_with ""
printf '%s\n' 'const char* const kLater = Marked("a text added later");' \
  >>"$work/tree/app/cli/sample_words.cpp"
expect 1 template "" '+msgid "a text added later"'

if [ "$failures" -ne 0 ]; then
  echo "$failures of the catalogue checks' self-test cases failed"
  exit 1
fi
echo "every catalogue check passed the good catalogue and refused each broken one"
