#!/bin/bash
# Nothing below the front ends holds an operator text: no C++ source outside app/, tests/ and
# bench/ contains a Cyrillic letter. Build directories inside the tree are passed over, and so
# is out/, where the package build keeps its copy of the tree. Lists each line that holds one
# and fails; fails as well where it finds no source to look at.
set -u
root=${1:?usage: no_operator_text_below_app.sh SOURCE_DIR}
cd "$root" || exit 2

mapfile -d '' sources < <(find . \( -path ./app -o -path ./tests -o -path ./bench \
  -o -path ./out -o -path './.*' -o -exec test -e '{}/CMakeCache.txt' \; \) -prune \
  -o -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
if [ "${#sources[@]}" -eq 0 ]; then
  echo "no C++ sources found under $root" >&2
  exit 2
fi

# U+0400 to U+04FF in UTF-8: a lead byte D0 to D3, then a continuation byte.
if LC_ALL=C grep -naP '[\xD0-\xD3][\x80-\xBF]' -- "${sources[@]}"; then
  echo "operator texts below app/ (above)" >&2
  exit 1
fi
echo "${#sources[@]} sources outside app/, tests/ and bench/ hold no Cyrillic letter"
