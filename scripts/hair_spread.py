#!/usr/bin/env python3
"""How far a hair's change of an input moves a run's results.

Each scenario (.zef, run through tools/zef_run) and each case (.json, run
through examples/release_example) runs as given and with three hair variants:
the inlet rates times (1 + 1e-5), the first pipe 0.5 m longer and the wall
roughness times 1.001; --all adds the inlet rates times (1 - 1e-5), the
first pipe 0.5 m shorter and the ambient temperature 0.01 K warmer. With --keep-length the pipe variant of a case also
ends its first branch 0.5 m sooner (its last pipe's end moves back along that
pipe), so the line moves but keeps its length and inventory: what is left of
the spread then is not the added line. --max-step S holds the largest step
of every case at S seconds (the case file's "run": {"max_step": S}): a
spread that stays at a held step is the line's sensitivity to its input, not
an error of the step. Prints, per file, the total released, the peak and the
oil out of the run as given and the spread of each over the four runs
((max - min) / value as given, in %), and the release time of each run.

--sweep FIRST-LAST runs the random networks of those seeds instead (the cases
the sweep's generator draws, written by BUILD's release_tests) and prints per
seed what its line has, the spreads of total and peak, whether a run warned
that its line had not settled when the leak opened, and whether the seed
keeps its total within 0.5 % and its peak within 1 %.

Usage: scripts/hair_spread.py [--bin BUILD] [--jobs N] [--keep-length] [--all]
                              [--max-step S] [--sweep FIRST-LAST] FILE...
(default: build-rel, the bundled scenarios and examples/cases).
"""
import argparse
import concurrent.futures as cf
import copy
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VARIANTS = ["as given", "rate 1e-5", "pipe +0.5 m", "rough 0.1 %", "rate -1e-5", "pipe -0.5 m",
            "ambient +0.01 K"]
PLAIN = 4  # the variants run without --all
WORDS = ["total_mass", "peak_total_mass", "oil_out", "time"]


# ----------------------------------------------------------------- scenarios
def zef_variant(text, which):
    def scale(name, f, first_only=False):
        pat = re.compile(r'(<attribute name="%s">\s*<real val=")([^"]+)(")' % name)
        n = [0]

        def rep(m):
            n[0] += 1
            if first_only and n[0] > 1:
                return m.group(0)
            return m.group(1) + repr(f(float(m.group(2)))) + m.group(3)

        out = pat.sub(rep, text)
        if n[0] == 0:
            raise ValueError("no attribute " + name)
        return out

    if which in (1, 4):
        f = 1.0 + (1e-5 if which == 1 else -1e-5)
        return scale("flowrate", lambda v: v * f)
    if which in (2, 5):
        d = 0.5 if which == 2 else -0.5
        return scale("length", lambda v: v + d, first_only=True)
    if which == 3:
        return scale("roughness", lambda v: v * 1.001)
    if which == 6:
        return scale("amb_temp", lambda v: v + 0.01)
    return text


def run_zef(bindir, path, which, work):
    d = tempfile.mkdtemp(dir=work)
    with open(path) as f:
        text = f.read()
    dst = os.path.join(d, os.path.basename(path))
    with open(dst, "w") as f:
        f.write(zef_variant(text, which))
    exe = os.path.join(bindir, "bin", "zef_run")
    p = subprocess.run([exe, dst], capture_output=True, text=True, cwd=d)
    words = {}
    for line in p.stdout.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] in WORDS:
            words[parts[0]] = float(parts[1])
    warn = [l for l in p.stdout.splitlines() if "SETTLE" in l.upper()]
    return words, p.returncode, warn


# --------------------------------------------------------------------- cases
def along(a, b, d):
    """The point d metres from b back towards a (x, depth)."""
    dx, dz = b.get("x", 0.0) - a.get("x", 0.0), b["depth"] - a["depth"]
    n = math.hypot(dx, dz)
    return b.get("x", 0.0) - d * dx / n, b["depth"] - d * dz / n


def case_variant(case, which, keep_length=False, max_step=None):
    c = copy.deepcopy(case)
    if max_step:
        c.setdefault("run", {})["max_step"] = max_step
    if which in (1, 4):
        f = 1.0 + (1e-5 if which == 1 else -1e-5)
        for inlet in c["inlets"]:
            inlet["rate"] = inlet["rate"] * f
    elif which in (2, 5):
        # The first branch starts 0.5 m further back along its first pipe
        # (0.5 m further on: the first pipe 0.5 m shorter).
        step = 0.5 if which == 2 else -0.5
        br = c["network"]["branches"][0]
        s, e = br["start"], br["pipes"][0]["end"]
        dx, dz = e["x"] - s.get("x", 0.0), e["depth"] - s["depth"]
        n = math.hypot(dx, dz)
        s["x"] = s.get("x", 0.0) - step * dx / n
        s["depth"] = s["depth"] - step * dz / n
        if keep_length:
            # ... and the line ends as much sooner along the last pipe to the
            # outlet: the branch whose end no other branch shares (a
            # junction's point stays where it is).
            brs = c["network"]["branches"]

            def key(p):
                return (p.get("x", 0.0), p["depth"])

            ends = [b["pipes"][-1]["end"] for b in brs]
            joints = [key(b["start"]) for b in brs] + [key(e) for e in ends]
            out = [b for b, e in zip(brs, ends) if joints.count(key(e)) == 1]
            if out:
                pipes = out[0]["pipes"]
                prev = pipes[-2]["end"] if len(pipes) > 1 else out[0]["start"]
                last = pipes[-1]["end"]
                last["x"], last["depth"] = along(prev, last, step)
    elif which == 3:
        for br in c["network"]["branches"]:
            pd = br.setdefault("pipe_defaults", {})
            pd["roughness"] = pd.get("roughness", 5e-5) * 1.001
            for p in br["pipes"]:
                if "roughness" in p:
                    p["roughness"] *= 1.001
    elif which == 6:
        for br in c["network"]["branches"]:
            pd = br.setdefault("pipe_defaults", {})
            pd["ambient_temperature"] = pd.get("ambient_temperature", 4.0) + 0.01
            for p in br["pipes"]:
                if "ambient_temperature" in p:
                    p["ambient_temperature"] += 0.01
    return c


def run_case(bindir, path, which, work, keep_length=False, max_step=None):
    d = tempfile.mkdtemp(dir=work)
    with open(path) as f:
        case = json.load(f)
    dst = os.path.join(d, os.path.basename(path))
    with open(dst, "w") as f:
        json.dump(case_variant(case, which, keep_length, max_step), f)
    exe = os.path.join(bindir, "examples", "release_example")
    p = subprocess.run([exe, dst], capture_output=True, text=True, cwd=d)
    words = {}
    warn = []
    for line in p.stdout.splitlines():
        parts = line.split()
        if len(parts) >= 2 and parts[0] in WORDS:
            words[parts[0]] = float(parts[1])
        if line.strip().startswith("MSG") and "SETTLE" in line.upper():
            warn.append(line.strip())
    # A warning that did not fit the message is in the run's log.
    if not warn:
        for name in os.listdir(d):
            if name.endswith(".log"):
                with open(os.path.join(d, name), errors="replace") as f:
                    warn += [l.strip() for l in f if "HAD NOT SETTLED" in l.upper()][:1]
    return words, p.returncode, warn


def spread(vals, base):
    if not vals or base == 0.0:
        return float("nan")
    return 100.0 * (max(vals) - min(vals)) / abs(base)


def sweep_cases(bindir, seeds, work):
    """The sweep's random networks of those seeds, written as case files."""
    d = os.path.join(work, "sweep")
    os.makedirs(d)
    exe = os.path.join(bindir, "tests", "release_tests")
    p = subprocess.run([exe, "--gtest_filter=Discharge/Sweep.*"], capture_output=True, text=True,
                       env=dict(os.environ, RELEASE_SWEEP_SEEDS=seeds, RELEASE_SWEEP_CASES=d))
    files = sorted((os.path.join(d, f) for f in os.listdir(d)),
                   key=lambda f: int(re.sub(r"\D", "", os.path.basename(f))))
    if p.returncode != 0 or not files:
        sys.exit("release_tests wrote no sweep cases:\n" + p.stdout[-2000:] + p.stderr[-2000:])
    return files


def sweep_table(files, res, nv):
    """Per seed: what the line has, the spreads, the settling warning, the verdict."""
    print("%-5s %-62s %11s %7s %9s %7s  %-8s %s" % (
        "seed", "the line", "total kg", "spr %", "peak kg/s", "spr %", "warned", "verdict"))
    kept = missed = warned = 0
    for path in files:
        with open(path) as f:
            what = json.load(f)["description"].split(": ", 1)[-1]
        seed = re.sub(r"\D", "", os.path.basename(path))
        rs = res[path]
        if any(r[1] != 0 or "total_mass" not in r[0] for r in rs):
            print("%-5s %-62s failed: exit %s" % (seed, what, [r[1] for r in rs]))
            missed += 1
            continue
        tot = [r[0]["total_mass"] for r in rs]
        peak = [r[0]["peak_total_mass"] for r in rs]
        st, sp = spread(tot, tot[0]), spread(peak, peak[0])
        warn = [VARIANTS[w] for w in range(nv) if rs[w][2]]
        if warn:
            verdict = "not judged"
            warned += 1
        elif st <= 0.5 and sp <= 1.0:
            verdict = "kept"
            kept += 1
        else:
            verdict = "MISSED"
            missed += 1
        print("%-5s %-62s %11.1f %7.3f %9.3f %7.3f  %-8s %s" % (
            seed, what, tot[0], st, peak[0], sp, "yes" if warn else "no", verdict))
        if verdict == "MISSED" or warn:
            for w in range(nv):
                print("      %-16s total %11.1f peak %9.3f%s" % (
                    VARIANTS[w], tot[w], peak[w], "  (warned)" if rs[w][2] else ""))
    print("%d seeds: %d kept total within 0.5 %% and peak within 1 %%, %d missed, "
          "%d warned that the line had not settled" % (len(files), kept, missed, warned))
    return 1 if missed else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(ROOT, "build-rel"))
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--keep-length", action="store_true",
                    help="cases: the pipe variant moves the line, keeping its length")
    ap.add_argument("--all", action="store_true",
                    help="also the rates 1e-5 lower, the first pipe 0.5 m shorter and the "
                         "ambient 0.01 K warmer")
    ap.add_argument("--max-step", type=float, metavar="S",
                    help="cases: hold the largest step at S seconds")
    ap.add_argument("--sweep", metavar="FIRST-LAST",
                    help="the sweep's random networks of those seeds instead of files")
    ap.add_argument("files", nargs="*")
    a = ap.parse_args()
    a.bin = os.path.abspath(a.bin)
    nv = len(VARIANTS) if a.all or a.sweep else PLAIN
    work = tempfile.mkdtemp(prefix="hair_spread.")
    if a.sweep:
        files = sweep_cases(a.bin, a.sweep, work)
    else:
        files = a.files or sorted(
            [os.path.join(ROOT, "examples/scenarios", f)
             for f in os.listdir(os.path.join(ROOT, "examples/scenarios")) if f.endswith(".zef")] +
            [os.path.join(ROOT, "examples/cases", f)
             for f in os.listdir(os.path.join(ROOT, "examples/cases")) if f.endswith(".json")])
    jobs = {}
    with cf.ThreadPoolExecutor(a.jobs) as ex:
        for path in files:
            for w in range(nv):
                if path.endswith(".zef"):
                    jobs[(path, w)] = ex.submit(run_zef, a.bin, path, w, work)
                else:
                    jobs[(path, w)] = ex.submit(run_case, a.bin, path, w, work, a.keep_length,
                                                a.max_step)
    if a.sweep:
        # The table reads the cases' descriptions: the work folder goes after it.
        try:
            return sweep_table(files,
                               {p: [jobs[(p, w)].result() for w in range(nv)] for p in files}, nv)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(work, ignore_errors=True)

    head = "%-34s %10s %7s %9s %7s %9s %7s  %s" % (
        "file", "total kg", "spr %", "peak kg/s", "spr %", "oil m3", "spr %",
        "release time s (" + ", ".join(VARIANTS[:nv]) + ")")
    print(head)
    worst = 0
    for path in files:
        res = [jobs[(path, w)].result() for w in range(nv)]
        if any(r[1] != 0 or "total_mass" not in r[0] for r in res):
            print("%-34s failed: exit %s" % (os.path.basename(path), [r[1] for r in res]))
            worst = 1
            continue
        cols = []
        for k in ["total_mass", "peak_total_mass", "oil_out"]:
            vals = [r[0][k] for r in res]
            cols += [vals[0], spread(vals, vals[0])]
        times = " ".join("%.1f" % r[0]["time"] for r in res)
        print("%-34s %10.1f %7.3f %9.3f %7.3f %9.3f %7.3f  %s" %
              (os.path.basename(path), *cols, times))
        for w, r in enumerate(res):
            if nv > PLAIN:
                print("    %-16s total %10.1f peak %9.3f oil %9.3f" % (
                    VARIANTS[w], r[0]["total_mass"], r[0]["peak_total_mass"], r[0]["oil_out"]))
            for line in r[2]:
                print("    %s: %s" % (VARIANTS[w], line[:200]))
    return worst


if __name__ == "__main__":
    sys.exit(main())
