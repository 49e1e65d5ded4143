#!/bin/sh
# Compiles every shader under the given folder with glslangValidator; exit 77 (skipped) without it.
dir="$1"
if ! command -v glslangValidator >/dev/null 2>&1; then
  echo "glslangValidator not found (Debian package glslang-tools): shader check skipped"
  exit 77
fi
status=0
count=0
for f in "$dir"/*.vert "$dir"/*.frag; do
  [ -e "$f" ] || continue
  count=$((count + 1))
  if ! out=$(glslangValidator "$f" 2>&1); then
    echo "$out"
    status=1
  fi
done
if [ "$count" -eq 0 ]; then
  echo "no shaders found in $dir"
  exit 1
fi
echo "$count shaders checked"
exit $status
