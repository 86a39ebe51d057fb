#!/usr/bin/python3
"""The build and test figures of a build folder (bench/ci-figures.sh), and their table.

  cifigures.py sums BUILD_DIR            one JSON object: the build steps' summed time from
                                         BUILD_DIR/.ninja_log, by kind, and the tests' summed
                                         time from CTest's Testing/Temporary/LastTest.log
  cifigures.py table [--readme] [--root ROOT] [--load-after L] LABEL=FILE...
                                         the table of the runs' JSON (one column each); with
                                         --readme also written into README.md (ci-figures)
"""
import argparse
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "common"))
import benchreport  # noqa: E402

# What a build step made, by the first of its outputs: generated code of Qt's tools
# compiled, Qt's tools themselves (moc, rcc, qmlcachegen, the type registrations), the
# precompiled headers, our own sources, and links.
KINDS = (
    ("qml_compiled", re.compile(r"\.rcc/qmlcache/.*\.cpp\.o$")),
    ("qt_generated_compiled", re.compile(r"(_autogen/|\.rcc/|qmltyperegistrations|_qmlcache_loader|/qrc_).*\.o$")),
    ("precompiled_headers", re.compile(r"\.(gch|pch)$")),
    ("test_sources", re.compile(r"^(tests|bench)/.*\.o$")),
    ("product_sources", re.compile(r"\.o$")),
    ("qt_tools", re.compile(r"(_autogen/|\.rcc/|qmlcache|qmltypes|\.qrc$|_metatypes|timestamp|\.cpp$|\.h$)")),
)


def kind_of(output):
    for name, pattern in KINDS:
        if pattern.search(output):
            return name
    return "links_and_other"


def ninja_steps(build_dir):
    """The steps of the last build of each output, a step with several outputs once: a list of
    (first output, seconds)."""
    latest = {}
    with open(os.path.join(build_dir, ".ninja_log"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 5:
                continue
            start, end, _, output, command_hash = fields[:5]
            latest[output] = (int(start), int(end), command_hash)
    steps = {}
    for output, (start, end, command_hash) in latest.items():
        key = (start, end, command_hash)
        if key not in steps or output < steps[key][0]:
            steps[key] = (output, (end - start) / 1000.0)
    return list(steps.values())


def build_sums(build_dir):
    steps = ninja_steps(build_dir)
    kinds = {}
    for output, seconds in steps:
        entry = kinds.setdefault(kind_of(output), {"steps": 0, "seconds": 0.0})
        entry["steps"] += 1
        entry["seconds"] += seconds
    for entry in kinds.values():
        entry["seconds"] = round(entry["seconds"], 1)
    compiles = [s for o, s in steps if o.endswith(".o") or o.endswith(".gch")]
    return {
        "steps": len(steps),
        "step_seconds": round(sum(s for _, s in steps), 1),
        "compile_steps": len(compiles),
        "compile_seconds": round(sum(compiles), 1),
        "by_kind": dict(sorted(kinds.items(), key=lambda item: -item[1]["seconds"])),
    }


def test_sums(build_dir):
    """Each test's time and outcome as CTest wrote them; None without a test run."""
    log = os.path.join(build_dir, "Testing", "Temporary", "LastTest.log")
    if not os.path.exists(log):
        return None
    times, outcomes, current = {}, {}, None
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            started = re.match(r"^\d+/\d+ Test: (\S+)", line)
            if started:
                current = started.group(1)
                continue
            # A disabled test has no command, and CTest still writes it down as passed.
            if line.rstrip("\n") == 'Command: ""' and current:
                current = None
                continue
            took = re.match(r"^Test time =\s*([\d.]+) sec", line)
            if took and current:
                times[current] = float(took.group(1))
                continue
            outcome = re.match(r"^Test (Passed|Failed)", line)
            if outcome and current:
                outcomes[current] = outcome.group(1).lower()
                current = None
    longest = sorted(times.items(), key=lambda item: -item[1])[:10]
    return {
        "count": len(times),
        "passed": sum(1 for o in outcomes.values() if o == "passed"),
        "failed": sorted(name for name, o in outcomes.items() if o != "passed"),
        "summed_seconds": round(sum(times.values()), 1),
        "longest": [{"name": name, "seconds": seconds} for name, seconds in longest],
    }


def sums(build_dir):
    result = {"build_dir": os.path.abspath(build_dir), "ninja": build_sums(build_dir)}
    tests = test_sums(build_dir)
    if tests is not None:
        result["tests"] = tests
    return result


def minutes(seconds):
    if not benchreport.is_number(seconds):
        return "–"
    return f"{seconds:,.0f} s ({seconds / 60:.1f} min)"


ROWS = (
    ("commit", lambda r: r.get("commit", "–")),
    ("build: wall clock", lambda r: minutes(r.get("build", {}).get("wall_seconds"))),
    ("build: processor time (user + system)", lambda r: minutes(r.get("build", {}).get("cpu_seconds"))),
    ("build: steps (ninja log)", lambda r: r["ninja"]["steps"]),
    ("build: compile time summed (ninja log)", lambda r: minutes(r["ninja"]["compile_seconds"])),
    ("of it Qt's generated code and QML compiled to C++",
     lambda r: minutes(sum(r["ninja"]["by_kind"].get(k, {}).get("seconds", 0)
                           for k in ("qml_compiled", "qt_generated_compiled")))),
    ("of it precompiled headers", lambda r: minutes(r["ninja"]["by_kind"].get("precompiled_headers", {}).get("seconds", 0))),
    ("tests: wall clock", lambda r: minutes(r.get("test_wall_seconds"))),
    ("tests: time summed (CTest)", lambda r: minutes(r.get("tests", {}).get("summed_seconds"))),
    ("tests: run, failed", lambda r: (f"{r['tests']['count']}, {len(r['tests']['failed'])}" if "tests" in r else "–")),
)


def table(options):
    columns, loads = {}, []
    for argument in options.runs:
        label, path = argument.split("=", 1)
        with open(path, encoding="utf-8") as f:
            run = json.load(f)
        columns[label] = run
        if benchreport.is_number(run.get("load_average")):
            loads.append(run["load_average"])
    settings = "; ".join(sorted({r.get("setting", "") for r in columns.values() if r.get("setting")}))
    header = benchreport.header(options.root, 1, loads, options.load_after, settings=settings,
                                commit=", ".join(str(r.get("commit", "?")) for r in columns.values()))
    rows = [(name, *(value(run) for run in columns.values())) for name, value in ROWS]
    text = header + "\n\n" + benchreport.table(("figure", *columns), rows)
    benchreport.publish(options.root, "ci-figures", text, options.readme)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "sums":
        print(json.dumps(sums(sys.argv[2]), ensure_ascii=False))
        return 0
    if len(sys.argv) > 2 and sys.argv[1] == "table":
        parser = argparse.ArgumentParser()
        parser.add_argument("--readme", action="store_true")
        parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        parser.add_argument("--load-after", type=float, default=benchreport.load_average())
        parser.add_argument("runs", nargs="+")
        table(parser.parse_args(sys.argv[2:]))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
