#!/usr/bin/env bash
# Runs the large download benchmark three times (bench/download/downloadbench.cpp): a
# record of SIZE MB served from disk on 127.0.0.1, downloaded through the client's
# transport into a scratch folder while a 16 ms timer runs on the window's thread, then
# with curl into the same folder. Prints each run's JSON, then the table
# (bench/downloadreport.py): the seconds and MB/s of each, the client's time over curl's
# (goal at most 2) and the timer's lateness during the client's download (goal at most 50 ms).
#   bash bench/run-download-bench.sh [--readme] [SIZE]   (default 1024 MB)
# --readme also writes the table into README.md. Above one load per core it waits up to
# 2 minutes, then refuses (BENCH_ALLOW_LOAD=1 measures anyway, marked). BEFORE=<git revision>
# measures that revision's transport first (built in ${BUILD_DIR}-before/ with this tree's
# benchmark program) and puts both in the table.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
readme=()
if [ "${1:-}" = --readme ]; then readme=(--readme); shift; fi
size=${1:-1024}
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }
. "$root/bench/common/benchlib.sh"
bench_build zelka_download_bench
build=${BUILD_DIR:-build-bench}
versions=("this tree|$root/$build/bin/zelka_download_bench")
if [ -n "${BEFORE:-}" ]; then
  before="$root/$build-before"
  rm -rf "$before/src" && mkdir -p "$before/src"
  git -C "$root" archive "$BEFORE" | tar -x -C "$before/src"
  # The revision's transport with this tree's benchmark program.
  cp -r "$root/bench/download" "$root/bench/CMakeLists.txt" "$before/src/bench/"
  (cd "$before/src" && BUILD_DIR="$before/build" bench_build zelka_download_bench)
  versions=("before ($BEFORE)|$before/build/bin/zelka_download_bench" "after (this tree)|$root/$build/bin/zelka_download_bench")
fi
bench_enter_workdir

run() {
  "$1" --folder "$workdir" --size-mb "$size" 2>"$workdir/bench.err" |
    grep '^{' || { echo "run failed:" >&2; tail -n 5 "$workdir/bench.err" >&2; }
}

bench_run_versions run "${versions[@]}"
/usr/bin/python3 "$root/bench/downloadreport.py" --root "$root" --size "$size" \
    --load-after "$(cut -d' ' -f1 /proc/loadavg)" "${readme[@]}" "${bench_report_args[@]}"
