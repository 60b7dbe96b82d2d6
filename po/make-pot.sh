#!/bin/bash
# Extracts the template of zelkor-cli's texts from its sources: the build, the catalogue's
# update and the catalogue checks all make it here, so that they agree byte for byte. Each
# entry names its file without a line number and the creation date is left out, so the
# template changes only when a text does.
set -euo pipefail
root=${1:?usage: make-pot.sh SOURCE_DIR OUTPUT}
output=${2:?usage: make-pot.sh SOURCE_DIR OUTPUT}
case $output in /*) ;; *) output=$PWD/$output ;; esac
cd "$root"

# zelkor-cli's own sources and those it shares with the window, whose lines it says in the
# user's words (the window passes English). The order of the files decides the order of the
# entries. (A tree without shared sources, such as the checks' fixtures, has only its own.)
text_dirs=(app/cli)
[ -d app/shared ] && text_dirs+=(app/shared)
mapfile -t sources < <(find "${text_dirs[@]}" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) |
  LC_ALL=C sort)
if [ "${#sources[@]}" -eq 0 ]; then
  echo "make-pot.sh: no sources under $root/app/cli" >&2
  exit 2
fi

partial=$output.partial
xgettext --from-code=UTF-8 --language=C++ --add-location=file --force-po \
  --keyword=Text --keyword=Plural:1,2 --keyword=Format --keyword=FormatPlural:1,2 \
  --keyword=Marked --keyword=MarkedPlural:1,2 --package-name=zelkor --copyright-holder="Zelkor developers" \
  --output="$partial" -- "${sources[@]}"
# The second extraction joins the first, which must name its charset for that.
sed -i 's/charset=CHARSET/charset=UTF-8/' "$partial"
# zelkor-cli says the simulated board's option descriptions in the user's words: they are
# taken from where the options are declared, by the argument that holds each.
# (A tree without the simulated board, such as the checks' fixtures, has none.)
sim_options=sim/sim_command_line.cpp
if [ -f "$sim_options" ]; then
  xgettext --from-code=UTF-8 --language=C++ --add-location=file --join-existing --keyword \
    --keyword=AddFile:4 --keyword=AddEach:4 --keyword=AddTroubleOption:4 --keyword=AddChoice:5 \
    --keyword=AddBase:4 --keyword=add_flag:3 --output="$partial" -- "$sim_options"
fi
sed -e '/^"POT-Creation-Date: /d' \
  -e "s/^# SOME DESCRIPTIVE TITLE\./# The texts of zelkor-cli, to be translated./" "$partial" >"$output"
rm -f "$partial"
