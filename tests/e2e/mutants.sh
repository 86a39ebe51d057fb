#!/usr/bin/env bash
# Small deliberate faults in the client, each of which one end-to-end run must catch: the
# fault is patched into the sources, the client built, the run made (it must fail), and the
# sources put back. Runs of a test folder that differ in how they group their scenarios
# (shared starts or not) can be held against the same faults: a run's name pattern matches
# each grouping's test.
# Usage: tests/e2e/mutants.sh BUILD_DIR [SOURCE_DIR] [MUTANT...]
#   BUILD_DIR: a configured build of SOURCE_DIR (by default the tree this script lies in);
#   MUTANT: download, fullscreen, swap (all by default). JOBS sets the build's jobs (3).
set -uo pipefail

BUILD_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "${2:-$(dirname "$0")/../..}" && pwd)
shift $(($# > 1 ? 2 : 1))
MUTANTS=("$@")
[ ${#MUTANTS[@]} -gt 0 ] || MUTANTS=(download fullscreen swap)

# The test that must catch each mutant, as a CTest name pattern, and how its failure must
# read (a wait that ran out elsewhere on a busy machine is no catch).
declare -A CATCHER=(
  [download]='^e2e_tst_recordpage$'
  [fullscreen]='^e2e_(wmstacking_none|desk_two_none)$'
  [swap]='^e2e_tst_realtimepage$'
)
declare -A FAILURE=(
  [download]='replaced the record|stopped download left'
  [fullscreen]='back from full screen'
  [swap]='drop played|matching /\^GET /api/v1/gettoken/'
)
# Waits allow more than the runs' own 30 s: a catch must be the fault's, not the load's.
export E2E_PATIENCE=${E2E_PATIENCE:-90}

# A repeated download that fails commits its partial file over the finished record.
patch_download() {
  cat <<'PATCH'
--- a/network/transport/httpmanager.cpp
+++ b/network/transport/httpmanager.cpp
@@ -315,7 +315,6 @@
             text = writeFailureText(*file, 0, errno);
         }
         if (error != QNetworkReply::NoError) {
-            file->cancelWriting();
             file->commit(); // discards the temporary file now, not when the reply dies
         }
         if (!guard)
PATCH
}

# The main window comes back from full screen a pixel right of its old place.
patch_fullscreen() {
  cat <<'PATCH'
--- a/core/window/states/fullscreenmode.cpp
+++ b/core/window/states/fullscreenmode.cpp
@@ -150,7 +150,7 @@
         // The screen it came from may have gone, shrunk or grown a panel while it covered
         // one. Its minimum may have grown meanwhile (pages laid out for a larger ratio): a
         // platform does not apply it to a geometry set from here.
-        QRect restored = saved.geometry;
+        QRect restored = saved.geometry.translated(1, 0);
         restored.setSize(restored.size().expandedTo(window->minimumSize()));
         const bool deskChanged = saved.deskChanges != window->windowScreen()->deskChanges();
         // A window laid out for its screen comes back inside it (its size may have followed
PATCH
}

# A tile dropped on another takes its channel, but the other keeps its own: no swap.
patch_swap() {
  cat <<'PATCH'
--- a/qml/RealtimeRetrieval/CameraLayoutView.qml
+++ b/qml/RealtimeRetrieval/CameraLayoutView.qml
@@ -144,7 +144,6 @@
         const targetRecord = recordOf(target);
         const sourceRecord = recordOf(camera);
         camera.playChannel(targetRecord);
-        target.playChannel(sourceRecord);
     }
 
     onCurrentLayoutChanged: applyLayout()
PATCH
}

build() {
  cmake --build "$BUILD_DIR" --parallel "${JOBS:-3}" --target ZelkaVSS_Client >"$BUILD_DIR/mutant-build.log" 2>&1 ||
    { tail -n 20 "$BUILD_DIR/mutant-build.log"; return 1; }
}

status=0
for mutant in "${MUTANTS[@]}"; do
  [ -n "${CATCHER[$mutant]:-}" ] || { echo "mutants: no mutant \"$mutant\"" >&2; exit 2; }
  "patch_$mutant" | patch -s -p1 -d "$SOURCE_DIR" --dry-run >/dev/null ||
    { echo "mutants: $mutant does not apply to $SOURCE_DIR" >&2; exit 2; }
  "patch_$mutant" | patch -s -p1 -d "$SOURCE_DIR"
  verdict="caught"
  if ! build; then
    verdict="not built"
    status=1
  elif (cd "$BUILD_DIR" && ctest -R "${CATCHER[$mutant]}" --output-on-failure >"$BUILD_DIR/mutant-$mutant.log" 2>&1); then
    verdict="NOT caught"
    grep -q 'tests passed' "$BUILD_DIR/mutant-$mutant.log" || verdict="not tried: no test matches ${CATCHER[$mutant]}"
    status=1
  elif ! grep -E 'e2e: FAIL: .*('"${FAILURE[$mutant]}"')' "$BUILD_DIR/mutant-$mutant.log"; then
    verdict="failed otherwise (not /${FAILURE[$mutant]}/)"
    status=1
  fi
  "patch_$mutant" | patch -s -R -p1 -d "$SOURCE_DIR"
  echo "mutants: $mutant: $verdict by $(grep -o 'e2e_[a-z0-9_]*' "$BUILD_DIR/mutant-$mutant.log" | sort -u | paste -sd' ') (log $BUILD_DIR/mutant-$mutant.log)"
done
# The client as the sources are.
build || status=1
exit "$status"
