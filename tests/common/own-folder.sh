#!/usr/bin/env bash
# Makes DEST a private stand-in for the build's program folder SRC, so that what a program
# writes beside itself (recordings, snapshots, its log, the debug console's capture) lands
# in DEST. Programs find that folder through /proc/self/exe, which resolves symbolic links:
# the programs named (every regular file of SRC when none is named) become hard links in
# DEST, or copies where DEST lies on another file system; the other files are symbolic
# links. lib/ is linked; the folders read beside a program are copied: config/ (which a
# test may change), background/ and maps/ (hard links to their read-only pictures).
# Usage: own-folder.sh SRC DEST [NAME...]
set -eu
src=$(cd "$1" && pwd)
dest=$2
shift 2
mkdir -p "$dest"

# Each file named on the command line: a process costs about 10 ms of CPU on CI's virtual
# machines, and every test starts here, so the links are made by one ln each, not one a file.
named() {
  local wanted
  [ ${#names[@]} -gt 0 ] || return 0
  for wanted in "${names[@]}"; do
    [ "$wanted" != "$1" ] || return 0
  done
  return 1
}

names=("$@")
owned=() linked=()
for path in "$src"/*; do
  [ -e "$path" ] || continue
  name=${path##*/}
  if [ -d "$path" ]; then
    case $name in
      lib) ln -sfn "$path" "$dest/$name" ;;
      config) rm -rf "${dest:?}/$name" && cp -a "$path" "$dest/$name" ;;
      background|maps) rm -rf "${dest:?}/$name" && { cp -al "$path" "$dest/$name" 2>/dev/null || cp -a "$path" "$dest/$name"; } ;;
    esac
  elif [ -f "$path" ]; then
    if named "$name"; then owned+=("$path"); else linked+=("$path"); fi
  fi
done
[ ${#linked[@]} = 0 ] || ln -sf -t "$dest" -- "${linked[@]}"
[ ${#owned[@]} = 0 ] || ln -f -t "$dest" -- "${owned[@]}" 2>/dev/null || cp -p -t "$dest" -- "${owned[@]}"
