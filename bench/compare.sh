#!/usr/bin/env bash
# Runs the comparison suite and prints one table.
#
#   bash bench/compare.sh BUILD_DIR
#
# BUILD_DIR is a Release build with the benchmarks (./dev.sh bench makes one).
# The suite's JSON output, console log and the table (table.md) go to
# BUILD_DIR/bench-results/.
#
# Environment:
#   ZELEXP_BENCH_QUICK=1       a quick run (well under a minute): shorter
#                              timings, one repetition, sorts of 10^5 numbers
#   ZELEXP_BENCH_MIN_TIME      seconds per benchmark (default 0.2, quick 0.02)
#   ZELEXP_BENCH_REPETITIONS   repetitions, the table shows the median (default 3, quick 1)
#   ZELEXP_BENCH_SORT_SIZE     numbers sorted (default 1000000, quick 100000)
#   ZELEXP_BENCH_FILTER        a --benchmark_filter regular expression
#
# Columns: ns per operation (a comparison, a pair's six determinants, or one
# element of a sort); the time over the naive floor of the same workload (the
# naive double comparison; plain doubles for the determinants); the time over
# CGAL's default number type and over its unfiltered exact comparison (below 1
# means faster); for the inexact kinds the share of certain answers (for the
# cascade the share each stage decided: semi-static first stage / fixed-width /
# filtered / interval / exact; for the first-stage rows, stage/, the share the
# cascade's first stage decides); and the answers that differ from the exact
# kind's. The stage rows time the cascade's Compare one pair a call and
# CompareBatch, with the instruction set chosen at run time and with the
# generic code, on 200 000 pairs per family (two arrays of 8 MB) and on 4096
# pairs, beside two baselines: naive-avx2, the naive formula four pairs a step
# in AVX2 (skipped, n/a, where the processor or the build has no AVX2), and
# floor, a loop that only reads the records and stores one byte per pair. A
# second table gives, per workload, the stage shares of the cascade and what
# the filtered and interval kinds would still decide of the pairs the first
# two stages leave open; a third, for the 200 000-pair stage families, the
# ns per pair of Compare and CompareBatch (run-time selected and generic)
# over the scalar naive loop, over naive-avx2 and over the floor.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: bash bench/compare.sh BUILD_DIR" >&2
  exit 2
fi
BUILD_DIR=$1
SUITE="$BUILD_DIR/bin/zelexp_bench_compare"
PEER="$BUILD_DIR/bin/zelexp_bench_cgal"
if [ ! -x "$SUITE" ]; then
  echo "compare.sh: $SUITE not found; build with the benchmarks first (./dev.sh bench)" >&2
  exit 1
fi

if [ "${ZELEXP_BENCH_QUICK:-0}" != "0" ]; then
  MIN_TIME=${ZELEXP_BENCH_MIN_TIME:-0.02}
  REPETITIONS=${ZELEXP_BENCH_REPETITIONS:-1}
  export ZELEXP_BENCH_SORT_SIZE=${ZELEXP_BENCH_SORT_SIZE:-100000}
else
  MIN_TIME=${ZELEXP_BENCH_MIN_TIME:-0.2}
  REPETITIONS=${ZELEXP_BENCH_REPETITIONS:-3}
  export ZELEXP_BENCH_SORT_SIZE=${ZELEXP_BENCH_SORT_SIZE:-1000000}
fi
FILTER=${ZELEXP_BENCH_FILTER:-.}

OUT="$BUILD_DIR/bench-results"
mkdir -p "$OUT"
rm -f "$OUT/suite.json" "$OUT/cgal.json"

run() {
  local binary=$1 json=$2 log=$3
  echo "running $(basename "$binary") (min time ${MIN_TIME}s, ${REPETITIONS} repetition(s), sorts of ${ZELEXP_BENCH_SORT_SIZE})..." >&2
  "$binary" --benchmark_filter="$FILTER" \
    --benchmark_min_time="$MIN_TIME" \
    --benchmark_repetitions="$REPETITIONS" \
    --benchmark_report_aggregates_only="$([ "$REPETITIONS" -gt 1 ] && echo true || echo false)" \
    --benchmark_enable_random_interleaving="$([ "$REPETITIONS" -gt 1 ] && echo true || echo false)" \
    --benchmark_out="$json" --benchmark_out_format=json >"$log" 2>&1 || {
      echo "compare.sh: $(basename "$binary") failed; see $log" >&2
      exit 1
    }
}

run "$SUITE" "$OUT/suite.json" "$OUT/suite.log"
if [ -x "$PEER" ]; then
  run "$PEER" "$OUT/cgal.json" "$OUT/cgal.log"
else
  echo "compare.sh: no CGAL peer in this build (CGAL not found): its columns show n/a" >&2
fi

{
echo "machine: $(nproc) CPUs, $(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -1), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
python3 - "$OUT/suite.json" "$OUT/cgal.json" <<'PYTHON'
import json
import os
import sys

# name -> (ns per operation, counters)
results = {}
# name -> message, for benchmarks that skipped themselves (naive-avx2 without AVX2)
skipped = {}
context = None
for path in sys.argv[1:]:
    # A peer whose benchmarks the filter leaves out writes no JSON at all.
    if not os.path.exists(path) or os.path.getsize(path) == 0:
        continue
    with open(path) as f:
        data = json.load(f)
    context = context or data.get("context", {})
    runs = data.get("benchmarks", [])
    have_median = any(r.get("aggregate_name") == "median" for r in runs)
    for r in runs:
        if r.get("error_occurred"):
            skipped[r.get("run_name", r["name"])] = r.get("error_message", "skipped")
            continue
        if have_median:
            if r.get("aggregate_name") != "median":
                continue
        elif r.get("run_type", "iteration") != "iteration":
            continue
        name = r.get("run_name", r["name"])
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[r.get("time_unit", "ns")]
        ops = r.get("ops", 1.0) or 1.0
        results[name] = (r["cpu_time"] * scale / ops, r)

FLOOR = {"compare": "naive", "determinants": "double", "sort": "naive", "stage": "naive"}
ORDER = {
    "compare": ["naive", "filtered", "interval", "exact", "fixed-width", "cascade", "cgal", "cgal-cold", "cgal-exact"],
    "determinants": ["double", "interval", "boost-interval", "boost-interval-rounding-once"],
    "sort": ["naive", "naive-keys", "cascade", "cascade-enclosures", "cascade-keys", "cgal"],
    "stage": ["naive", "filtered", "cascade", "cascade-generic", "batch", "batch-generic", "naive-avx2", "floor"],
}
WORKLOADS = ["separated", "near-degenerate", "circles", "circle-neighbours", "circle-ties"]
# The first-stage suite: 200 000 pairs per family (beyond L2), then 4096.
STAGE_WORKLOADS = [f"{family}-{size}" for size in ("200k", "4096")
                   for family in ("separated", "random", "circles", "near-degenerate", "circle-ties", "scalars")]


def ns(group, workload, method):
    entry = results.get(f"{group}/{workload}/{method}")
    return entry[0] if entry else None


def ratio(value, reference):
    if value is None or reference is None or reference == 0:
        return "n/a"
    r = value / reference
    if r >= 100:
        return f"{r:.0f}"
    if r >= 0.1:
        return f"{r:.2f}"
    return f"{r:.2g}"


def percent(x):
    return f"{100.0 * x:.2f}%"


def decided(method, counters):
    if "by_fixed" in counters:
        return "{} / {} / {} / {} / {}".format(
            percent(counters.get("by_semi_static", 0.0)), percent(counters["by_fixed"]), percent(counters["by_filtered"]),
            percent(counters["by_interval"]), percent(counters["by_exact"]))
    if "by_filtered" in counters:
        return "{} / {} / {} / {}".format(percent(counters.get("by_semi_static", 0.0)),
                                          percent(counters["by_filtered"]), percent(counters["by_interval"]),
                                          percent(counters["by_exact"]))
    if "first_stage" in counters:
        return "first stage " + percent(counters["first_stage"])
    if "decided" in counters and method not in ("exact", "double"):
        return percent(counters["decided"])
    return ""


def workload_label(group, workload, counters):
    if group == "sort":
        return f"sort {int(counters.get('ops', 0)):,} {workload} x-coordinates".replace(",", " ")
    return f"{group} {workload}"


rows = []
groups = [("compare", WORKLOADS), ("determinants", WORKLOADS), ("sort", ["circles"]), ("stage", STAGE_WORKLOADS)]
for group, workloads in groups:
    for workload in workloads:
        floor = ns(group, workload, FLOOR[group])
        cgal = ns(group, workload, "cgal")
        cgal_exact = ns(group, workload, "cgal-exact")
        names = [m for m in ORDER[group] if f"{group}/{workload}/{m}" in results]
        names += sorted(n.split("/")[2] for n in results
                        if n.startswith(f"{group}/{workload}/") and n.split("/")[2] not in ORDER[group])
        for method in names:
            value, counters = results[f"{group}/{workload}/{method}"]
            wrong = counters.get("wrong")
            rows.append([
                workload_label(group, workload, counters), method, f"{value:.1f}", ratio(value, floor),
                ratio(value, cgal), ratio(value, cgal_exact) if group == "compare" else "n/a",
                decided(method, counters), "" if wrong is None else str(int(wrong)),
            ])

header = ["workload", "method", "ns/op", "x naive", "x CGAL", "x CGAL exact", "decided (cascade: S / X / F / I / E)", "wrong"]
widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]


def line(cells):
    return "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"


print(line(header))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print(line(r))

# The stages of the cascade per workload: the share each decided (S
# semi-static, X fixed-width, F filtered, I interval, E exact), the share the
# first two stages leave open, and of those the shares that the filtered and
# the interval kind decide when asked on their own.
print()
print("| workload | semi-static | fixed-width | filtered | interval | exact | left open by the first two | of those, filtered decides | of those, interval decides |")
print("|---|---|---|---|---|---|---|---|---|")
for w in WORKLOADS:
    entry = results.get(f"compare/{w}/cascade")
    if not entry or "by_fixed" not in entry[1]:
        continue
    c = entry[1]
    print("| {} | {} | {} | {} | {} | {} | {} | {} | {} |".format(
        w, percent(c.get("by_semi_static", 0.0)), percent(c["by_fixed"]), percent(c["by_filtered"]),
        percent(c["by_interval"]), percent(c["by_exact"]),
        percent(c.get("open", 0.0)), percent(c.get("open_by_filtered", 0.0)), percent(c.get("open_by_interval", 0.0))))

# The first stage against three baselines on the 200 000-pair families: the
# scalar naive loop, the same naive formula four pairs a step in AVX2
# (naive-avx2) and the read-only floor (floor: every field the comparisons
# read is loaded and one byte per pair stored, no arithmetic).
print()
print("Stage rows against the baselines, 200 000 pairs per family: ns per pair, and the time over the scalar")
print("naive loop, over the naive loop in AVX2 (naive-avx2) and over the read-only floor (below 1: faster).")
print("cascade is Compare one pair a call, batch CompareBatch; -generic: forced to the generic code.")
print()
BASELINE_METHODS = [("naive", "naive (scalar)"), ("naive-avx2", "naive-avx2 (naive in AVX2)"),
                    ("floor", "floor (read-only)"), ("cascade", "cascade (Compare)"),
                    ("cascade-generic", "cascade-generic (Compare)"), ("batch", "batch (CompareBatch)"),
                    ("batch-generic", "batch-generic (CompareBatch)")]
baseline_rows = []
baseline_notes = []
for family in ("separated", "random", "circles", "circle-ties", "near-degenerate"):
    w = f"{family}-200k"
    if not any(n.startswith(f"stage/{w}/") for n in list(results) + list(skipped)):
        continue
    naive, avx2, floor = ns("stage", w, "naive"), ns("stage", w, "naive-avx2"), ns("stage", w, "floor")
    for method, label in BASELINE_METHODS:
        value = ns("stage", w, method)
        baseline_rows.append([w, label, "n/a" if value is None else f"{value:.2f}",
                              ratio(value, naive), ratio(value, avx2), ratio(value, floor)])
        note = skipped.get(f"stage/{w}/{method}")
        if note and note not in baseline_notes:
            baseline_notes.append(note)
if baseline_rows:
    header2 = ["workload", "method", "ns/pair", "x naive", "x naive-avx2", "x floor"]
    widths2 = [max(len(str(r[i])) for r in baseline_rows + [header2]) for i in range(len(header2))]
    print("| " + " | ".join(str(c).ljust(w) for c, w in zip(header2, widths2)) + " |")
    print("|" + "|".join("-" * (w + 2) for w in widths2) + "|")
    for r in baseline_rows:
        print("| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths2)) + " |")
    for note in baseline_notes:
        print(f"n/a: {note}")

# The targets, as ratios of times (below 1: faster).
print()
print("Targets (time ratios):")


def target(text, value, reference, bound, below=True):
    if value is None or reference is None:
        print(f"  {text}: n/a")
        return
    r = value / reference
    ok = r <= bound if below else r >= bound
    print(f"  {text}: {r:.2f} (target {'<=' if below else '>='} {bound}) {'met' if ok else 'MISSED'}")


target("filtered / naive, separated pairs", ns("compare", "separated", "filtered"),
       ns("compare", "separated", "naive"), 1.5)
for w in WORKLOADS:
    target(f"exact / CGAL exact, {w}", ns("compare", w, "exact"), ns("compare", w, "cgal-exact"), 0.2)
    target(f"exact / CGAL default on first comparison (cgal-cold), {w}", ns("compare", w, "exact"),
           ns("compare", w, "cgal-cold"), 0.2)
for w in ["circles", "circle-ties"]:
    target(f"cascade / naive, {w}", ns("compare", w, "cascade"), ns("compare", w, "naive"), 2.0)
target("cascade / exact, near-degenerate", ns("compare", "near-degenerate", "cascade"),
       ns("compare", "near-degenerate", "exact"), 0.5)
for w in WORKLOADS:
    target(f"cascade / exact, {w}", ns("compare", w, "cascade"), ns("compare", w, "exact"), 1.0)
for w in ("separated-200k", "random-200k"):
    target(f"cascade Compare per pair / naive, {w}", ns("stage", w, "cascade"), ns("stage", w, "naive"), 0.9)
    target(f"cascade Compare per pair, generic code / naive, {w}", ns("stage", w, "cascade-generic"),
           ns("stage", w, "naive"), 1.1)
    target(f"CompareBatch / naive, {w}", ns("stage", w, "batch"), ns("stage", w, "naive"), 0.5)
    target(f"CompareBatch, generic code / naive, {w}", ns("stage", w, "batch-generic"), ns("stage", w, "naive"), 0.85)
target("cascade sort / naive sort", ns("sort", "circles", "cascade"), ns("sort", "circles", "naive"), 2.0)
target("cascade sort / naive sort on precomputed doubles", ns("sort", "circles", "cascade"),
       ns("sort", "circles", "naive-keys"), 2.0)
target("cascade sort / CGAL sort", ns("sort", "circles", "cascade"), ns("sort", "circles", "cgal"), 0.1)
target("cascade-keys sort / naive sort", ns("sort", "circles", "cascade-keys"), ns("sort", "circles", "naive"), 2.0)
target("cascade-keys sort / CGAL sort", ns("sort", "circles", "cascade-keys"), ns("sort", "circles", "cgal"), 0.1)
for w in WORKLOADS:
    target(f"interval / Boost (per-operation rounding), {w}", ns("determinants", w, "interval"),
           ns("determinants", w, "boost-interval"), 1.0)
    target(f"interval / Boost (rounding set once), {w}", ns("determinants", w, "interval"),
           ns("determinants", w, "boost-interval-rounding-once"), 1.0)
PYTHON
} | tee "$OUT/table.md"
