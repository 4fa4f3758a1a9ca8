#!/usr/bin/env python3
"""Writes the figures of README.md and docs/development.md from fresh runs.

Every figure those pages give of a run stands between two markers that name
it, <!--fig:NAME-->1,434.9<!--/fig-->, and this script runs what each needs on
this tree and writes it again. Groups of figures that no test checks say on
which commit they ran (the figure GROUP.commit). Tests that check a figure of
the README against a fresh run of their own read it from the README (see
tests/readme_figure.h) and record what they measured; the script takes those
values from the tests' JSON output, so a figure and its test always agree.

Groups, with what they run (on this machine, 8 cores):
  bubble_line, gor, temperature_off,    release_tests (build): about a minute
  simple_method
  high_pressure                         orvane_discharge_tests (build): seconds
  grid                                  release_example (build-rel): a minute
  hair                                  scripts/hair_spread.py (build-rel): a minute
  timing                                bench/zef_run_bench.sh, release_bench
                                        (build-rel): a minute
  sweep                                 scripts/sweep.sh 1-100 (build): the
                                        longest, 10-20 minutes

Usage: scripts/readme_figures.py [--only GROUP[,GROUP...]] [--jobs N]
Builds build (as scripts/test.sh) and build-rel (Release) first. Exits 1 when
a run fails or a page names a figure no group writes.
"""
import argparse
import concurrent.futures as cf
import json
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PAGES = ["README.md", "docs/development.md"]
MARK = re.compile(r"<!--fig:([A-Za-z0-9_.]+)-->(.*?)<!--/fig-->", re.S)
BUILD = os.path.join(ROOT, "build")
BUILD_REL = os.path.join(ROOT, "build-rel")
TARGETS = {BUILD: ["release_tests", "orvane_discharge_tests", "zef_run"],
           BUILD_REL: ["zef_run", "release_example", "release_bench"]}


def run(cmd, **kw):
    kw.setdefault("cwd", ROOT)
    p = subprocess.run(cmd, capture_output=True, text=True, **kw)
    return p


def configure_and_build(jobs):
    # The two build folders as scripts/test.sh and bench/README.md make them.
    for folder, args in (
        (BUILD, ["-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DRELEASE_TESTS=ON",
                 "-DRELEASE_SANITIZE=OFF", "-DRELEASE_WERROR=ON"]),
        (BUILD_REL, ["-DCMAKE_BUILD_TYPE=Release", "-DRELEASE_TESTS=ON"]),
    ):
        for cmd in (["cmake", "-S", ".", "-B", folder] + args,
                    ["cmake", "--build", folder, "-j%d" % jobs, "--target"] + TARGETS[folder]):
            p = run(cmd)
            if p.returncode != 0:
                sys.exit("%s failed:\n%s%s" % (" ".join(cmd), p.stdout[-3000:], p.stderr[-3000:]))


def commit():
    head = run(["git", "rev-parse", "--short=10", "HEAD"]).stdout.strip() or "unknown"
    # The pages themselves change as the script writes them.
    dirty = run(["git", "status", "--porcelain", "--untracked-files=no", "--", "."] +
                [":!" + p for p in PAGES]).stdout.strip()
    return head + (" with changes not yet committed" if dirty else "")


def thousands(v, decimals=0):
    return "{:,.{}f}".format(v, decimals)


def up(v, decimals):
    """v rounded up at that many decimals: a bound that stays a bound."""
    f = 10 ** decimals
    return "%.*f" % (decimals, math.ceil(v * f - 1e-9) / f)


def listed(items):
    """a, b, c and d"""
    return items[0] if len(items) == 1 else ", ".join(items[:-1]) + " and " + items[-1]


def significant(v, digits=2):
    return "%.*g" % (digits, v)


# ------------------------------------------------------------------- tests
def test_figures(program, flt, env=None):
    """The figure.* properties a test program records under a filter."""
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "out.json")
        e = dict(os.environ, **(env or {}))
        p = run([program, "--gtest_filter=" + flt, "--gtest_output=json:" + out], env=e)
        if not os.path.exists(out):
            sys.exit("%s did not run:\n%s" % (program, p.stdout[-3000:] + p.stderr[-3000:]))
        with open(out) as f:
            report = json.load(f)
    figures, failed = {}, []
    for suite in report.get("testsuites", []):
        for t in suite.get("testsuite", []):
            for k, v in t.items():
                if k.startswith("figure."):
                    figures[k[len("figure."):]] = float(v)
            if t.get("failures"):
                failed.append(suite["name"] + "." + t["name"])
    if failed:
        # A test whose README figure was stale fails until the page is written
        # again; its measured figures are what is written.
        print("  (failed now, as a stale figure would: %s)" % ", ".join(failed))
    return figures


def release_test_figures():
    return test_figures(os.path.join(BUILD, "tests", "release_tests"),
                        "Pvtrf2.a_black_oil_near_the_switch*:BubbleLine.*:"
                        "Discharge.with_the_temperature_calculation_off*:"
                        "PhysicsRun.SimpleMethodOn*:PhysicsRun.SimpleMethodWith*")


def bubble_line(f):
    # Bounds: rounded up.
    return {k: up(f["bubble_line." + k], 1) for k in ("black_oil_percent", "composition_percent")}


def gor(f):
    return {"at_standard_conditions": "%.2f" % f["gor.at_standard_conditions"]}


def temperature_off(f):
    low, high = f["temperature_off.c"], f["temperature_off.highest_c"]
    if round(low) != round(high):
        sys.exit("with the temperature calculation off the sections ran at %g-%g C" % (low, high))
    return {"c": "%.0f" % low}


def simple_method(f):
    simple = [f["simple_method.closed_line_simple_kg_%d" % km] for km in (2000, 5000, 9000)]
    full = [f["simple_method.closed_line_full_kg_%d" % km] for km in (2000, 5000, 9000)]
    ratio = [s / g for s, g in zip(simple, full)]
    return {
        "closed_simple_min": thousands(min(simple)),
        "closed_simple_max": thousands(max(simple)),
        "closed_ratio_min": "%.2f" % min(ratio),
        "closed_ratio_max": "%.2f" % max(ratio),
        "commit": commit(),
        "packed_ratio": "%.3f" % f["simple_method.packed_line_ratio"],
        "open_ratio": "%.3f" % f["simple_method.open_outlet_ratio"],
    }


def high_pressure():
    f = test_figures(os.path.join(BUILD, "tests", "app", "orvane_discharge_tests"),
                     "ZefRunBlackOil.a_rate_that_drives_the_line_past_any_pipeline*",
                     {"QT_QPA_PLATFORM": "offscreen"})
    return {"bar": thousands(f["high_pressure.bar"], 1),
            "after_opening_s": "%.1f" % f["high_pressure.after_opening_s"]}


# -------------------------------------------------------------------- grid
SUMMARY = re.compile(r"^\s*(total_mass|peak_total_mass)\s+(\S+)", re.M)


def run_in(d, case, study, settled=False):
    """Runs case in folder d (as case.json); the summary's total and peak.
    With settled, a run that warns its line had not settled fails too."""
    path = os.path.join(d, "case.json")
    with open(path, "w") as f:
        json.dump(case, f)
    p = run([os.path.join(BUILD_REL, "examples", "release_example"), path], cwd=d)
    words = dict((k, float(v)) for k, v in SUMMARY.findall(p.stdout))
    if p.returncode != 0 or len(words) != 2 or (settled and "SETTLED" in p.stdout):
        sys.exit("release_example failed on the %s study:\n%s" % (study, p.stdout[-2000:]))
    return words


def example_run(case, work):
    with tempfile.TemporaryDirectory(dir=work) as d:
        return run_in(d, case, "grid")


def grid(jobs):
    """black_oil_line.zef's release with its one pipe cut into 10-160 sections
    (20 is what the program gives a pipe of 500 m or more)."""
    with open(os.path.join(ROOT, "tests", "release", "run", "black_oil_line.json")) as f:
        base = json.load(f)
    counts = [0, 10, 20, 40, 80, 120, 160]
    work = tempfile.mkdtemp(prefix="readme_grid.")
    cases = []
    for n in counts:
        c = json.loads(json.dumps(base))
        c["network"]["branches"][0]["pipe_defaults"]["sections"] = n
        cases.append(c)
    with cf.ThreadPoolExecutor(jobs) as ex:
        res = list(ex.map(lambda c: example_run(c, work), cases))
    os.rmdir(work)
    # The case is the scenario: as given it releases what zef_run gives.
    with tempfile.TemporaryDirectory() as d:
        zef = os.path.join(d, "black_oil_line.zef")
        with open(os.path.join(ROOT, "examples", "scenarios", "black_oil_line.zef")) as f, \
                open(zef, "w") as g:
            g.write(f.read())
        p = run([os.path.join(BUILD_REL, "bin", "zef_run"), zef], cwd=d)
    m = re.search(r"^total_mass (\S+)$", p.stdout, re.M)
    if not m or abs(float(m.group(1)) / res[0]["total_mass"] - 1.0) > 1e-5:
        sys.exit("tests/release/run/black_oil_line.json no longer runs as black_oil_line.zef: "
                 "%s kg against zef_run's %s" % (res[0]["total_mass"], m and m.group(1)))
    out = {"commit": commit()}
    for n, r in zip(counts[1:], res[1:]):
        out["t_%d" % n] = "%.1f" % (r["total_mass"] / 1000.0)
    peaks = [r["peak_total_mass"] for r in res[1:]]
    out["peak_min"], out["peak_max"] = "%.1f" % min(peaks), "%.1f" % max(peaks)
    out.update(boundary(base, jobs))
    out.update(rupture(jobs))
    return out


def change(a, b):
    return "%.2f" % (100.0 * abs(b / a - 1.0))


def boundary(base, jobs):
    """black_oil_line's hole at 4,000 m lies on the boundary between its 10th
    and 11th sections: 1 m on either side of it, with the pipe's 20 sections
    and with 80."""
    cases = []
    for n in (0, 80):
        for x in (3999.0, 4001.0):
            c = json.loads(json.dumps(base))
            c["network"]["branches"][0]["pipe_defaults"]["sections"] = n
            c["leak"]["position"] = x
            cases.append(c)
    work = tempfile.mkdtemp(prefix="readme_boundary.")
    with cf.ThreadPoolExecutor(jobs) as ex:
        r = list(ex.map(lambda c: example_run(c, work), cases))
    os.rmdir(work)
    return {"boundary_total": change(r[0]["total_mass"], r[1]["total_mass"]),
            "boundary_peak": change(r[0]["peak_total_mass"], r[1]["peak_total_mass"]),
            "boundary_total_80": change(r[2]["total_mass"], r[3]["total_mass"]),
            "boundary_peak_80": change(r[2]["peak_total_mass"], r[3]["peak_total_mass"])}


# A 1,000 km 48-inch line of a methane-ethane gas shut in at 153 bar and
# ruptured full bore 1 m before its end, with the hole's section cut to each
# length: the last pipe (length, sections) holds the hole, the line before it
# takes the 20 sections the library gives a long pipe.
RUPTURE = [("50km", None), ("5km", (100000.0, 20)), ("1km", (20000.0, 20)),
           ("275m", (5500.0, 20)), ("100m", (5000.0, 50)), ("50m", (5000.0, 100)),
           ("25m", (2500.0, 100))]


def rupture_case(last):
    L = 1.0e6
    pipes = [{"end": {"x": 0.0, "depth": 80.0}}]
    if last:
        pipes = [{"end": {"x": -last[0], "depth": 80.0}},
                 {"end": {"x": 0.0, "depth": 80.0}, "sections": last[1]}]
    return {
        "network": {"branches": [{
            "start": {"x": -L, "depth": 80.0},
            "pipe_defaults": {"diameter": 1.2192, "roughness": 2e-05, "heat_transfer": 0.0,
                              "ambient_temperature": 7.0},
            "pipes": pipes}]},
        "inlets": [{"branch": 1, "rate": 0.0, "temperature": 7.0, "closing_time": 0.0}],
        "outlet": {"pressure": 15300000.0, "closing_time": 0.5},
        "leak": {"branch": 1, "position": L - 1.0, "diameter": 1.2192, "back_pressure": 900000.0},
        "fluid": {"composition": [
            {"name": "methane", "model": 4, "mole_percent": 98.0, "mole_weight": 16.043},
            {"name": "ethane", "model": 5, "mole_percent": 2.0, "mole_weight": 30.07}]},
        "run": {"end_time": 600.0, "temperature_calculation": True}}


def rupture_run(case, work):
    """The peak, kg/s, and the mass released over the first minute, kg (from the result file)."""
    with tempfile.TemporaryDirectory(dir=work) as d:
        words = run_in(d, case, "rupture", settled=True)
        rows = []
        with open(os.path.join(d, "case.plt")) as f:
            for line in f:
                try:
                    rows.append([float(w) for w in line.split()[:2]])
                except ValueError:
                    pass
    # The released mass at 60 s, between the rows on either side.
    t0, m0 = 0.0, 0.0
    for t, m in (r for r in rows if len(r) == 2 and r[0] >= 0.0):
        if t >= 60.0:
            return words["peak_total_mass"], m0 + (m - m0) * (60.0 - t0) / (t - t0)
        t0, m0 = t, m
    sys.exit("the rupture study's result file ends before 60 s")


def rupture(jobs):
    work = tempfile.mkdtemp(prefix="readme_rupture.")
    with cf.ThreadPoolExecutor(jobs) as ex:
        r = list(ex.map(lambda c: rupture_run(rupture_case(c[1]), work), RUPTURE))
    os.rmdir(work)
    out = {}
    for (name, _), (peak, minute) in zip(RUPTURE, r):
        out["rupture_peak_" + name] = "%.1f" % (peak / 1000.0)
        out["rupture_minute_" + name] = thousands(minute / 1000.0)
    return out


# -------------------------------------------------------------------- hair
def hair(jobs):
    p = run([sys.executable, os.path.join(ROOT, "scripts", "hair_spread.py"),
             "--bin", BUILD_REL, "--jobs", str(jobs)])
    if p.returncode != 0:
        sys.exit("hair_spread.py failed:\n" + p.stdout[-3000:] + p.stderr[-3000:])
    worst = {"zef": 0.0, "json": 0.0}
    for line in p.stdout.splitlines()[1:]:
        w = line.split()
        if len(w) >= 7 and w[0].endswith((".zef", ".json")):
            kind = "zef" if w[0].endswith(".zef") else "json"
            worst[kind] = max(worst[kind], float(w[2]), float(w[4]), float(w[6]))
    return {"commit": commit(), "scenarios": up(worst["zef"], 2), "cases": up(worst["json"], 1)}


# ------------------------------------------------------------------- sweep
SEED = re.compile(r"^sweep seed (\d+): IERR (-?\d+), (\d+) branches, (\d+) sections, (\d+) steps, "
                  r"hole (\S+) of the bore, released (\S+) kg, rate error (\S+), "
                  r"balance error (\S+) ", re.M)
WORDS = {1: "one", 2: "two", 3: "three", 4: "four", 5: "five", 6: "six", 7: "seven"}


def sweep(jobs):
    # The seeds the test command runs, then the full sweep.
    fixed = run([os.path.join(BUILD, "tests", "release_tests"), "--gtest_filter=Discharge/Sweep.*"])
    fixed_seeds = [dict(zip(("seed", "branches"), (int(m[0]), int(m[2]))))
                   for m in SEED.findall(fixed.stdout)]
    if fixed.returncode != 0 or not fixed_seeds:
        sys.exit("the test command's sweep seeds failed:\n" + fixed.stdout[-3000:])
    p = run(["bash", os.path.join(ROOT, "scripts", "sweep.sh"), "1-100"],
            env=dict(os.environ, SWEEP_JOBS=str(jobs)))
    seeds = [dict(zip(("seed", "ierr", "branches", "sections", "steps", "hole", "released",
                       "rate", "balance"), map(float, m))) for m in SEED.findall(p.stdout)]
    total = re.search(r"^seeds \S+: (\d+) run, (\d+) failed", p.stdout, re.M)
    if not seeds or not total:
        sys.exit("scripts/sweep.sh gave no figures:\n" + p.stdout[-3000:] + p.stderr[-3000:])
    ran, failed = int(total.group(1)), int(total.group(2))
    if failed:
        bad = sorted(set(range(1, 101)) - {int(s["seed"]) for s in seeds if s["ierr"] == 0})
        verdict = "%d failed (seeds %s; `scripts/sweep.sh` lists why)" % (
            failed, ", ".join(map(str, bad)) or "?")
    else:
        verdict = "every run ended with `IERR` 0 and finite values and kept both balances"

    def span(key, digits=3):
        lo, hi = min(s[key] for s in seeds), max(s[key] for s in seeds)
        fmt = lambda v: thousands(float(significant(v, digits)))
        return "%s to %s" % (fmt(lo), fmt(hi))

    worst = max(seeds, key=lambda s: s["balance"])
    balance = [s["balance"] for s in seeds]
    n = int(worst["branches"])
    return {
        "fixed_seeds": ", ".join(str(s["seed"]) for s in sorted(fixed_seeds, key=lambda s: s["seed"])),
        "fixed_branches": "%s to %s" % (WORDS.get(min(s["branches"] for s in fixed_seeds)),
                                        WORDS.get(max(s["branches"] for s in fixed_seeds))),
        "commit": commit(),
        "seeds": str(ran),
        "branches": "%d to %d" % (min(s["branches"] for s in seeds),
                                  max(s["branches"] for s in seeds)),
        "sections": span("sections"),
        "steps": span("steps", 2),
        "largest_hole": "%.2f" % max(s["hole"] for s in seeds),
        "verdict": verdict,
        "rate_error": significant(max(s["rate"] for s in seeds)),
        "within_1e4": str(sum(b <= 1e-4 for b in balance)),
        "within_1e5": str(sum(b <= 1e-5 for b in balance)),
        "median": significant(statistics.median(balance), 1),
        "worst_seed": "%d" % worst["seed"],
        "worst_network": "%s branch%s, a hole of %.2f of the bore, %s kg released" % (
            WORDS.get(n, str(n)), "" if n == 1 else "es", worst["hole"],
            thousands(float(significant(worst["released"], 3)))),
        "worst_error": significant(100.0 * worst["balance"]),
    }


# ------------------------------------------------------------------ timing
def timing():
    p = run(["bash", os.path.join(ROOT, "bench", "zef_run_bench.sh"), "-n", "3", BUILD_REL])
    rows = {}
    for line in p.stdout.splitlines()[1:]:
        w = line.split()
        if len(w) >= 4 and w[0].endswith(".zef"):
            rows[w[0]] = (float(w[2]), float(w[3]))
    if p.returncode != 0 or not rows:
        sys.exit("zef_run_bench.sh failed:\n" + p.stdout[-3000:] + p.stderr[-3000:])
    b = run([os.path.join(BUILD_REL, "bench", "release_bench"),
             "--benchmark_filter=^tables(_cold)?/|family/net199_24h", "--benchmark_format=json"])
    if b.returncode != 0:
        sys.exit("release_bench failed:\n" + b.stderr[-3000:])
    bench = json.loads(b.stdout)
    by = {x["name"].split("/iterations")[0].replace("/manual_time", ""): x
          for x in bench["benchmarks"]}
    names = sorted(rows)
    load = bench["context"].get("load_avg", [0.0])[0]
    family = by["family/net199_24h"]
    return {
        "commit": commit(),
        "machine": "%d cores, at a load of about %.0f" % (bench["context"]["num_cpus"], load),
        "zef_run": listed(["%.2f s on `%s`" % (rows[n][0], n) for n in names]),
        "release": listed(["%.2f" % rows[n][1] for n in names]),
        "oil_line_tables": "%.0f ms (%.0f ms of CPU; %.0f ms of CPU cold, in a fresh process)" % (
            by["tables/oil_line"]["real_time"], by["tables/oil_line"]["cpu_time"],
            by["tables_cold/oil_line"]["real_time"]),
        "gas_tables": "%.0f ms" % by["tables/gas_pipeline_comppvt"]["real_time"],
        "condensate_tables": "%.0f ms" % by["tables/condensate"]["real_time"],
        "net199_24h": "%.1f s (%.2f us per section and step)" % (
            family["real_time"] / 1000.0, family["us_per_section_step"]),
    }


# ------------------------------------------------------------------- pages
def write_pages(values):
    """Writes the figures named in values; returns the names no group wrote."""
    unknown = set()
    for page in PAGES:
        path = os.path.join(ROOT, page)
        with open(path) as f:
            text = f.read()

        def put(m):
            name = m.group(1)
            group = name.split(".")[0]
            if name in values:
                return "<!--fig:%s-->%s<!--/fig-->" % (name, values[name])
            if group not in GROUPS:
                unknown.add(name)
            return m.group(0)

        new = MARK.sub(put, text)
        if new != text:
            with open(path, "w") as f:
                f.write(new)
    return unknown


GROUPS = ["bubble_line", "gor", "temperature_off", "simple_method", "high_pressure", "grid", "hair", "timing",
          "sweep"]


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--only", default=",".join(GROUPS))
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    a = ap.parse_args()
    want = [g for g in a.only.split(",") if g]
    for g in want:
        if g not in GROUPS:
            sys.exit("no group %s (groups: %s)" % (g, ", ".join(GROUPS)))
    configure_and_build(a.jobs)
    values = {}

    def put(group, figures):
        for k, v in figures.items():
            values[group + "." + k] = v
        print("%s: %s" % (group, ", ".join("%s %s" % kv for kv in figures.items())))

    if {"bubble_line", "gor", "temperature_off", "simple_method"} & set(want):
        f = release_test_figures()
        for g, make in (("bubble_line", bubble_line), ("gor", gor),
                        ("temperature_off", temperature_off), ("simple_method", simple_method)):
            if g in want:
                put(g, make(f))
    if "high_pressure" in want:
        put("high_pressure", high_pressure())
    if "grid" in want:
        put("grid", grid(a.jobs))
    if "hair" in want:
        put("hair", hair(a.jobs))
    # The timing last but one and the sweep last: the timing wants the
    # machine as quiet as it gets, the sweep all of it.
    if "timing" in want:
        put("timing", timing())
    if "sweep" in want:
        put("sweep", sweep(a.jobs))
    unknown = write_pages(values)
    # Every figure a page names must be one a group writes.
    names = set()
    for page in PAGES:
        with open(os.path.join(ROOT, page)) as f:
            names |= {m.group(1) for m in MARK.finditer(f.read())}
    missing = sorted(n for n in names if n.split(".")[0] in want and n not in values)
    for n in sorted(unknown) + missing:
        print("no run writes the figure %s" % n, file=sys.stderr)
    return 1 if unknown or missing else 0


if __name__ == "__main__":
    sys.exit(main())
