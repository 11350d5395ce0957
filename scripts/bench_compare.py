#!/usr/bin/env python3
"""Runs two or more builds of a Google Benchmark program one after the other, round after round, pinned to
one core, and prints each benchmark's CPU-time medians per build: the lowest, the mean and every round.

On a shared machine a single run can read 20 % slow; builds compared in the same rounds see the same
weather. Example:

    scripts/bench_compare.py --filter 'Campaign|Scenery/' --rounds 5 --core 12 \
        /tmp/old/game_bench build/release/bench/game_bench
"""
import argparse
import collections
import json
import subprocess
import sys


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--filter", default=".", help="--benchmark_filter for every run")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--core", default="0", help="core (or list) for taskset")
    ap.add_argument("binaries", nargs="+")
    args = ap.parse_args()

    medians = collections.defaultdict(list)
    for _ in range(args.rounds):
        for binary in args.binaries:
            run = subprocess.run(["taskset", "-c", args.core, binary, f"--benchmark_filter={args.filter}",
                                  "--benchmark_format=json"], capture_output=True, text=True)
            if run.returncode != 0:
                print(f"{binary} failed:\n{run.stderr}", file=sys.stderr)
                return 1
            # Benchmarks with repetitions stand by their median; the others by their one run.
            results = json.loads(run.stdout)["benchmarks"]
            with_median = {b["run_name"] for b in results if b.get("aggregate_name") == "median"}
            for b in results:
                if b.get("aggregate_name") == "median" or (
                        b.get("run_type") == "iteration" and b["run_name"] not in with_median):
                    medians[(b["run_name"], binary)].append((b["cpu_time"], b["time_unit"]))
    for (name, binary), runs in sorted(medians.items()):
        times = [t for t, _ in runs]
        unit = runs[0][1]
        print(f"{name:45s} {binary:42s} min {min(times):9.3f} mean {sum(times) / len(times):9.3f} {unit}  "
              + " ".join(f"{t:.3f}" for t in times))
    return 0


if __name__ == "__main__":
    sys.exit(main())
