#!/bin/sh
# Builds the real game's data for a test run: build_game_data.sh FOLDER ZVPACK CONTENT.
# FOLDER is a link to the newest build, swapped in whole once the build is done, so that a second
# run started in the same build folder (or one entry run by hand while the suite runs) never takes
# the files away from suites still reading them. The build before the newest stays for such readers.
set -eu
folder=$1
zvpack=$2
content=$3
new="$folder.v$$"
rm -rf "$new"
mkdir -p "$new"
"$zvpack" -o "$new/data.win" -content "$content"
ln -sfn "$(basename "$new")" "$new.link"
# A folder left by an older layout of this step is replaced by the link.
if [ -e "$folder" ] && [ ! -L "$folder" ]; then rm -rf "$folder"; fi
mv -T "$new.link" "$folder"
# Builds but the two newest go.
ls -dt "$folder".v* 2>/dev/null | tail -n +3 | while read -r old; do rm -rf "$old"; done
# Builds of other variants are kept under a key of all they depend on; those unused for a day go.
if [ -d "$folder-builds" ]; then
  find "$folder-builds" -mindepth 1 -maxdepth 1 -mmin +1440 -exec rm -rf {} +
fi
