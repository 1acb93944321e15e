#!/usr/bin/env python3
"""Markdown table of the vortex benchmarks: each operation beside its physical reference.

Reads the JSON that `vortex_bench --benchmark_format=json` writes (from the file named on the
command line, or stdin). A benchmark named `reference/NAME` is the reference of `NAME`. With
repetitions the fastest one is used. Times are CPU times per iteration.
"""
import json
import sys

SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

# The table's order; other benchmarks follow in the order of the report.
ORDER = ["clear_screen", "fill_box", "set_pixel", "draw_line", "draw_ellipse", "flood_fill",
         "print_text", "picture_scaler", "run_demo/headless"]


def nanoseconds(run):
    return run["cpu_time"] * SCALE[run.get("time_unit", "ns")]


def readable(ns):
    for unit, factor in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= factor:
            return f"{ns / factor:.3g} {unit}"
    return f"{ns:.3g} ns"


def representative_runs(benchmarks):
    """One run per name, in the order of the report: the fastest repetition, since noise on a
    shared machine only ever adds time; the median aggregate when only aggregates were kept."""
    chosen = {}
    order = []
    for run in benchmarks:
        name = run.get("run_name", run["name"])
        if name not in order:
            order.append(name)
        if run.get("run_type") == "aggregate":
            if run.get("aggregate_name") == "median" and name not in chosen:
                chosen[name] = run
            continue
        best = chosen.get(name)
        if best is None or best.get("run_type") == "aggregate" or nanoseconds(run) < nanoseconds(best):
            chosen[name] = run
    return [(name, chosen[name]) for name in order if name in chosen]


def table(report):
    runs = representative_runs(report["benchmarks"])
    by_name = dict(runs)
    lines = [
        "| Operation | Time | Reference | Reference time | Ratio |",
        "|---|---:|---|---:|---:|",
    ]
    runs.sort(key=lambda named: ORDER.index(named[0]) if named[0] in ORDER else len(ORDER))
    for name, run in runs:
        if name.startswith("reference/"):
            continue
        reference = by_name.get("reference/" + name)
        time = nanoseconds(run)
        if reference is None:
            extra = f"(no reference; {int(run['ticks'])} ticks)" if "ticks" in run else "—"
            lines.append(f"| `{name}` | {readable(time)} | {extra} | — | — |")
            continue
        reference_time = nanoseconds(reference)
        lines.append(
            f"| `{name}` | {readable(time)} | {reference.get('label', '')} | "
            f"{readable(reference_time)} | {time / reference_time:.2f}× |"
        )
    return "\n".join(lines)


def main():
    source = open(sys.argv[1]) if len(sys.argv) > 1 else sys.stdin
    with source:
        report = json.load(source)
    print(table(report))


if __name__ == "__main__":
    main()
