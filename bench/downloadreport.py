#!/usr/bin/python3
"""The large download benchmark's table (bench/run-download-bench.sh), from
zelka_download_bench's runs; with --readme also written into README.md (section
download-bench). Arguments after the options: pairs of a version's name and its file of runs."""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "common"))
import benchreport  # noqa: E402

FULL_SIZE = 1024
ROWS = [
    ("client: download through the transport", ("client_s",), 2, " s"),
    ("client: rate", ("client_mb_s",), 0, " MB/s"),
    ("curl: the same file", ("curl_s",), 2, " s"),
    ("curl: rate", ("curl_mb_s",), 0, " MB/s"),
    ("client's time over curl's (goal at most 2)", ("client_over_curl",), 2, ""),
    ("16 ms timer on the window's thread: latest tick (goal at most 50 ms)", ("timer_late_max_ms",), 1, " ms"),
    ("16 ms timer: 99th percentile of lateness", ("timer_late_p99_ms",), 1, " ms"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", required=True)
    parser.add_argument("--size", type=int, required=True)
    parser.add_argument("--load-after", type=float, required=True)
    parser.add_argument("--readme", action="store_true")
    parser.add_argument("versions", nargs="+")
    options = parser.parse_args()
    columns = benchreport.version_columns(options.versions)
    loads = [run.get("load_before") for _, runs in columns for run in runs]
    counts = {len(runs) for _, runs in columns}
    shortened = []
    if options.size != FULL_SIZE:
        shortened.append(f"a record of {options.size} MB")
    shortened.append(benchreport.runs_counted(columns))
    broken = sum(1 for _, runs in columns for run in runs if not (run.get("client_whole") and run.get("curl_whole")))
    if broken:
        shortened.append(f"{broken} run(s) without the whole file")
    header = benchreport.header(options.root, max(counts), loads, options.load_after,
                                settings=f"a record of {options.size} MB over HTTP on 127.0.0.1, served with sendfile",
                                shortened="; ".join(part for part in shortened if part))
    text = header + "\n\n" + benchreport.figures_table(columns, ROWS)
    benchreport.publish(options.root, "download-bench", text, options.readme)
    return 0


if __name__ == "__main__":
    sys.exit(main())
