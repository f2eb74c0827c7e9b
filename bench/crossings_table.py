#!/usr/bin/env python3
"""Prints the crossings benchmark's tables from its JSON output.

    python3 bench/crossings_table.py crossings.json [crossings_cgal.json]

The JSON files are what --benchmark_out=FILE --benchmark_out_format=json of
zelexp_bench_crossings and zelexp_bench_crossings_cgal write; with
repetitions the median is shown. Times are ns per comparison (per_op), per
construction call and per point; "wrong" follows in parentheses where it is
not 0, and for the cascade always. Rows whose wall-clock time exceeds their
CPU time by more than 10% (another process on the core) are named at the end.
"""
import json
import os
import sys

rows = {}  # name -> run
for path in sys.argv[1:]:
    if not os.path.exists(path) or os.path.getsize(path) == 0:
        continue
    with open(path) as f:
        runs = json.load(f).get("benchmarks", [])
    have_median = any(r.get("aggregate_name") == "median" for r in runs)
    for r in runs:
        if have_median and r.get("aggregate_name") != "median":
            continue
        if not have_median and r.get("run_type", "iteration") != "iteration":
            continue
        rows[r.get("run_name", r["name"])] = r


def ns(run, counter):
    return run[counter] * 1e9 if counter in run else None


def cell(name, counter="per_op", always_wrong=False):
    run = rows.get(name)
    if run is None:
        return "n/a"
    value = ns(run, counter)
    text = "n/a" if value is None else (f"{value:.0f}" if value >= 100 else f"{value:.1f}")
    wrong = run.get("wrong")
    if wrong is not None and (always_wrong or wrong != 0):
        text += f" ({int(wrong)} wrong)"
    return text


def table(header, body):
    widths = [max(len(str(r[i])) for r in body + [header]) for i in range(len(header))]
    print("| " + " | ".join(str(c).ljust(w) for c, w in zip(header, widths)) + " |")
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in body:
        print("| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |")


WORKLOADS = ["random", "neighbours", "ties", "rational-ties"]
BITS = [11, 16, 26]
METHODS = ["compare-x", "cascade", "cascade-doubles", "nearest", "cgal", "cgal-cold"]

body = []
for small in ("", "-small"):
    for w in WORKLOADS:
        for k in BITS:
            prefix = f"crossings/{w}{small}-k{k}/"
            if not any(n.startswith(prefix) for n in rows):
                continue
            line = [f"{w}{small}", f"k{k}"]
            for m in METHODS:
                line.append(cell(prefix + m, always_wrong=m.startswith("cascade")))
            x = rows.get(prefix + "compare-x")
            line.append(f"{int(x['wrong'])}" if x and "wrong" in x else "n/a")
            body.append(line)
print("Comparisons, ns per comparison (10^5 pairs a row):")
print()
table(["workload", "k"] + METHODS + ["compare-x wrong"], body)

body = []
for k in BITS:
    for m in ["cross", "cross-in-doubles", "cgal-intersection", "cgal-solve"]:
        name = f"cross/k{k}/{m}"
        if name in rows:
            body.append([f"k{k}", m, cell(name, "per_call"), cell(name, "per_point")])
print()
print("Constructions, 10^5 pairs of circles that cross in two points:")
print()
table(["k", "method", "ns per call", "ns per point"], body)

shared = sorted(n for n, r in rows.items()
                if r.get("cpu_time") and r.get("real_time", 0) > 1.1 * r["cpu_time"])
if shared:
    print()
    print("Wall-clock time above CPU time by more than 10% (the core was shared): " + ", ".join(shared))
