#!/usr/bin/env bash
# The build and test figures of a source tree as CI meets them: a build from scratch on
# CORES cores (taskset; default 2) without ccache (CCACHE_DISABLE=1) and with CORES + 2
# jobs, then CTest with --parallel CORES + 1, as scripts/build.sh and scripts/test.sh run them. Prints one JSON object: the build's wall
# clock and processor time (user + system of the build and everything it ran), the build
# steps' time summed from the ninja log by kind, the tests' wall clock and their times
# summed from CTest's log, and the ten longest tests. The packages must be installed
# (scripts/install-deps.sh); the trees compared must be built on the same machine.
#   bash bench/ci-figures.sh [--cores N] [--no-tests] SOURCE_DIR BUILD_DIR [OUT.json]
#   bash bench/ci-figures.sh --sums BUILD_DIR      only the sums of a build folder's ninja
#                                                  log and CTest log, as they are
#   bash bench/ci-figures.sh --table [--readme] LABEL=OUT.json...
#                                                  the table of runs side by side; --readme
#                                                  writes it into README.md (ci-figures)
# BUILD_DIR is removed first. CI_CPUS picks the cores (default 0 to CORES-1): a run beside
# `stress-ng --cpu 2 --taskset 0,1` measures a busy machine. Above one load per core it waits
# up to 2 minutes, then refuses (BENCH_ALLOW_LOAD=1 measures anyway, and the table says so).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
report=$here/cifigures.py

case ${1:-} in
  --sums) exec /usr/bin/python3 "$report" sums "$2" ;;
  --table) shift; exec /usr/bin/python3 "$report" table --root "$(dirname "$here")" "$@" ;;
esac

cores=2
tests=1
while [ $# -gt 0 ]; do
  case $1 in
    --cores) cores=$2; shift 2 ;;
    --no-tests) tests=0; shift ;;
    *) break ;;
  esac
done
[ $# -ge 2 ] || { sed -n '2,20p' "$0" >&2; exit 2; }
source_dir=$(cd "$1" && pwd)
build_dir=$2
out=${3:-}
cpus=${CI_CPUS:-0-$((cores - 1))}

. "$here/common/benchlib.sh"
bench_wait_for_quiet
load_before=$bench_load

rm -rf "$build_dir"
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
times=$build_dir/ci-figures-times
export CCACHE_DISABLE=1

# Configure and build, timed together: /usr/bin/time adds up the processor time of every
# process the build waited for (compilers, moc, qmlcachegen, linkers).
/usr/bin/time -f '%e %U %S' -o "$times.build" \
  taskset -c "$cpus" bash -c 'cmake -S "$1" -B "$2" -G Ninja >"$2/ci-configure.log" 2>&1 &&
                  cmake --build "$2" --parallel "$3" >"$2/ci-build.log" 2>&1' _ "$source_dir" "$build_dir" "$((cores + 2))" ||
  { echo "the build failed: $build_dir/ci-build.log" >&2; tail -n 20 "$build_dir/ci-build.log" >&2; exit 1; }

test_wall=None
if [ "$tests" = 1 ]; then
  # A failing test is a figure too (the JSON names it); the run goes on. time(1) then puts
  # "Command exited with non-zero status N" above its figures: they are the last line.
  (cd "$build_dir" && /usr/bin/time -f '%e %U %S' -o "$times.tests" \
     taskset -c "$cpus" ctest --output-on-failure --parallel "$((cores + 1))" --timeout 600 >ci-test.log 2>&1) || true
  test_wall=$(tail -n 1 "$times.tests" | cut -d' ' -f1)
fi

read -r build_wall build_user build_sys <"$times.build"
commit=$(git -C "$source_dir" rev-parse --short HEAD 2>/dev/null || echo unknown)
json=$(/usr/bin/python3 - "$report" "$build_dir" <<EOF
import json, subprocess, sys
sums = json.loads(subprocess.run(["/usr/bin/python3", sys.argv[1], "sums", sys.argv[2]],
                                 capture_output=True, text=True, check=True).stdout)
run = {"commit": "$commit", "source_dir": "$source_dir", "cores": $cores, "cpus": "$cpus",
       "setting": "a build from scratch and CTest on $cores cores (taskset $cpus), ccache off",
       "load_average": $load_before, "load_after": float(open("/proc/loadavg").read().split()[0]),
       "build": {"wall_seconds": $build_wall, "user_seconds": $build_user, "sys_seconds": $build_sys,
                 "cpu_seconds": round($build_user + $build_sys, 1)},
       "test_wall_seconds": $test_wall}
run.update(sums)
print(json.dumps(run, ensure_ascii=False))
EOF
)
echo "$json"
if [ -n "$out" ]; then echo "$json" >"$out"; fi
