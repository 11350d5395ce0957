#!/usr/bin/env python3
"""Draws the level frame's time against the number of objects in the scene as a plain SVG.

Reads Google Benchmark JSON files (--benchmark_format=json or --benchmark_out) that hold
BM_LevelFrame_Scenery/N and writes one line per file, labelled by the name given with it:

    scripts/plot_frame_time.py before=before.json after=after.json -o docs/frame_time.svg

The medians of repeated runs (CPU time: on a shared machine it leaves out time the core was taken
away) are used where the file has them; both axes are logarithmic.
"""
import argparse
import json
import math
import sys

SERIES_COLOURS = ["#c0392b", "#2471a3", "#1e8449", "#7d3c98"]
WIDTH, HEIGHT = 640, 400
LEFT, RIGHT, TOP, BOTTOM = 70, 20, 40, 60


def points(path):
    """(objects, microseconds, copies) for each BM_LevelFrame_Scenery/N in the file, by N."""
    with open(path) as f:
        data = json.load(f)
    found = {}
    for b in data.get("benchmarks", []):
        name = b.get("run_name", b["name"])
        if not name.startswith("BM_LevelFrame_Scenery/"):
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        copies = int(name.split("/")[1])
        if copies in found and b.get("run_type") != "aggregate":
            continue  # a median, where there is one, wins over single repetitions
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
        objects = b.get("objects_in_scene") or b.get("components_in_scene")
        found[copies] = (objects, b["cpu_time"] * scale, copies)
    return [found[k] for k in sorted(found)]


def decades(lo, hi):
    return [10.0**e for e in range(math.floor(math.log10(lo)), math.ceil(math.log10(hi)) + 1)]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("series", nargs="+", help="NAME=FILE.json")
    ap.add_argument("-o", "--output", required=True)
    args = ap.parse_args()

    series = []
    for item in args.series:
        label, _, path = item.partition("=")
        pts = points(path)
        if not pts:
            sys.exit(f"{path}: no BM_LevelFrame_Scenery results")
        series.append((label, pts))

    xs = [p[0] for _, pts in series for p in pts]
    ys = [p[1] for _, pts in series for p in pts]
    xticks, yticks = decades(min(xs), max(xs)), decades(min(ys), max(ys))
    x0, x1 = math.log10(xticks[0]), math.log10(xticks[-1])
    y0, y1 = math.log10(yticks[0]), math.log10(yticks[-1])
    pw, ph = WIDTH - LEFT - RIGHT, HEIGHT - TOP - BOTTOM

    def px(x):
        return LEFT + (math.log10(x) - x0) / (x1 - x0) * pw

    def py(y):
        return TOP + ph - (math.log10(y) - y0) / (y1 - y0) * ph

    out = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
        f'viewBox="0 0 {WIDTH} {HEIGHT}" font-family="sans-serif" font-size="12">',
        f'<rect width="{WIDTH}" height="{HEIGHT}" fill="white"/>',
        f'<text x="{WIDTH / 2}" y="20" text-anchor="middle" font-size="14">'
        "Level frame time against objects in the scene (scenery copied 1, 10, 100 times)</text>",
    ]
    for t in xticks:
        out.append(f'<line x1="{px(t):.1f}" y1="{TOP}" x2="{px(t):.1f}" y2="{TOP + ph}" stroke="#ddd"/>')
        out.append(f'<text x="{px(t):.1f}" y="{TOP + ph + 16}" text-anchor="middle">{t:g}</text>')
    for t in yticks:
        out.append(f'<line x1="{LEFT}" y1="{py(t):.1f}" x2="{LEFT + pw}" y2="{py(t):.1f}" stroke="#ddd"/>')
        out.append(f'<text x="{LEFT - 6}" y="{py(t) + 4:.1f}" text-anchor="end">{t:g}</text>')
    out.append(f'<rect x="{LEFT}" y="{TOP}" width="{pw}" height="{ph}" fill="none" stroke="#555"/>')
    out.append(f'<text x="{LEFT + pw / 2}" y="{HEIGHT - 18}" text-anchor="middle">objects in the scene</text>')
    out.append(f'<text transform="translate(18 {TOP + ph / 2}) rotate(-90)" text-anchor="middle">'
               "frame time (µs of CPU, median)</text>")
    for i, (label, pts) in enumerate(series):
        colour = SERIES_COLOURS[i % len(SERIES_COLOURS)]
        path = " ".join(f"{px(x):.1f},{py(y):.1f}" for x, y, _ in pts)
        out.append(f'<polyline points="{path}" fill="none" stroke="{colour}" stroke-width="2"/>')
        for x, y, copies in pts:
            out.append(f'<circle cx="{px(x):.1f}" cy="{py(y):.1f}" r="4" fill="{colour}"/>')
            value = f"{y:,.0f}" if y >= 100 else f"{y:.3g}"
            # The last line's labels sit below its points, so two close lines keep theirs apart.
            ty = py(y) + 17 if i == len(series) - 1 and i > 0 else py(y) - 7
            out.append(f'<text x="{px(x) + 7:.1f}" y="{ty:.1f}" fill="{colour}">'
                       f"{value} µs ({copies}×)</text>")
        ly = TOP + 16 + 18 * i
        out.append(f'<line x1="{LEFT + 12}" y1="{ly}" x2="{LEFT + 36}" y2="{ly}" stroke="{colour}" stroke-width="2"/>')
        out.append(f'<text x="{LEFT + 42}" y="{ly + 4}">{label}</text>')
    out.append("</svg>")
    with open(args.output, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
