#!/usr/bin/env bash
# Scenarios of one desk run one after another under the X server this runs under: the
# window manager and the test server that the first of them starts stay up for the next
# ones that start them the same way (the server reset, as new: e2e_shared in
# e2e-driver.sh); each scenario starts its own client, which it logs into and closes as
# it does alone, and keeps its output in a folder of its own. Every scenario runs; the
# run fails when any of them does.
# Usage (under the X server the scenarios need):
#   e2e-share.sh BIN_DIR "SCRIPT [ARGS]" ...   SCRIPT of this folder, run as SCRIPT BIN_DIR ARGS
set -uo pipefail

BIN_DIR=$1
shift
HERE=$(cd "$(dirname "$0")" && pwd)
E2E_SHARED=$(mktemp -d "$PWD/shared.XXXXXX")
export E2E_SHARED

# The shared processes are no child of this shell: each is ended and awaited by its pid.
stop_shared() {
  local kind pid
  for kind in server wm; do
    [ -f "$E2E_SHARED/$kind" ] || continue
    read -r pid <"$E2E_SHARED/$kind"
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
  done
}
trap stop_shared EXIT

failed=()
n=0
for scenario in "$@"; do
  read -ra words <<<"$scenario"
  # A folder named by the scenario's number, script and plain arguments (not paths).
  n=$((n + 1))
  folder="$n-${words[0]%.sh}"
  for word in "${words[@]:1}"; do
    [[ $word == */* ]] || folder+="-$word"
  done
  # The pointer where a new X server puts it, the screen's middle: a window manager places
  # new windows by it.
  read -r desk_w desk_h < <(xdotool getdisplaygeometry)
  xdotool mousemove $((desk_w / 2)) $((desk_h / 2))
  started=$SECONDS
  echo "=== $scenario"
  if (mkdir -p "$folder" && cd "$folder" && E2E_OUTPUT=$PWD bash "$HERE/${words[0]}" "$BIN_DIR" "${words[@]:1}"); then
    echo "=== $scenario: passed in $((SECONDS - started)) s"
  else
    echo "=== $scenario: FAILED after $((SECONDS - started)) s"
    failed+=("$scenario")
  fi
done
[ ${#failed[@]} = 0 ] || { printf 'e2e-share: failed: %s\n' "${failed[@]}" >&2; exit 1; }
echo "e2e-share: all ${#} passed"
