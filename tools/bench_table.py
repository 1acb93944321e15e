#!/usr/bin/env python3
"""Markdown table of the vortex benchmarks: each operation beside its physical reference.

Reads the JSON that `vortex_bench --benchmark_format=json` writes (from the file named on the
command line, or stdin). A benchmark named `reference/NAME` is the reference of `NAME`. With
repetitions the median is used, else the single run. Times are CPU times per iteration.
"""
import json
import sys

SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def nanoseconds(run):
    return run["cpu_time"] * SCALE[run.get("time_unit", "ns")]


def readable(ns):
    for unit, factor in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= factor:
            return f"{ns / factor:.3g} {unit}"
    return f"{ns:.3g} ns"


def representative_runs(benchmarks):
    """One run per name: the median aggregate when there is one, else the first plain run."""
    chosen = {}
    order = []
    for run in benchmarks:
        name = run.get("run_name", run["name"])
        if run.get("run_type") == "aggregate":
            if run.get("aggregate_name") == "median":
                chosen[name] = run
        elif name not in chosen:
            chosen[name] = run
        if name not in order:
            order.append(name)
    return [(name, chosen[name]) for name in order if name in chosen]


def table(report):
    runs = representative_runs(report["benchmarks"])
    by_name = dict(runs)
    lines = [
        "| Operation | Time | Reference | Reference time | Ratio |",
        "|---|---:|---|---:|---:|",
    ]
    for name, run in runs:
        if name.startswith("reference/"):
            continue
        reference = by_name.get("reference/" + name)
        time = nanoseconds(run)
        if reference is None:
            extra = ", ".join(f"{key} {int(run[key])}" for key in ("ticks",) if key in run)
            lines.append(f"| `{name}` | {readable(time)} | {extra or '—'} | — | — |")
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
