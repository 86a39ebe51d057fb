#!/usr/bin/env bash
# Runs a test command in a mount namespace of its own, where it may mount (root), so that
# what it mounts (a small tmpfs to fill up, a read-only bind over a folder) is seen by it
# alone and goes away with it, also when it crashes. ZELKA_PRIVATE_MOUNTS=1 tells the test
# that it may mount; elsewhere it runs as it is and skips the checks that need mounts.
# The user's data folder (XDG_DATA_HOME) is one of the working directory's, so that what
# a program saves there stays out of the machine's home.
set -u
export XDG_DATA_HOME="$PWD/userdata"
mkdir -p "$XDG_DATA_HOME"
if [ "$(id -u)" = 0 ] && unshare --mount --propagation private true 2>/dev/null; then
  export ZELKA_PRIVATE_MOUNTS=1
  exec unshare --mount --propagation private "$@"
fi
echo "with-private-mounts: no private mount namespace here; the checks that mount are skipped" >&2
exec "$@"
