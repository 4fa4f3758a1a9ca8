#!/usr/bin/env python3
"""How the answer depends on the time step.

Runs case files through examples/release_example (with --steps) and prints:

  liquid   liquid_line_20km held at a largest step of 2, 0.5, 0.1 and 0.02 s:
           the inlet pressure, the outlet flow and the line's liquid just
           before the outlet shuts, and the lowest and highest inlet pressure
           after it against the steady one (the water hammer of the
           shut-in is about 0.48 MPa);
  shut     one_branch_blackoil as given and held at 0.05 s: the total, the
           release time, and the largest leak flow of the run's last tenth
           (a shut line that comes alive again shows there);
  converge every case of examples/cases and the library's fault cases as
           given and held at 0.2, 0.1 and 0.05 s: total, peak and oil out,
           the given run against the 0.05 s one and the spread of the three
           held ones, with the steps and the wall time of each run;
  timing   every case as given, one run at a time: its steps and the median
           wall time of three runs;
  hair     riser_gor300 as given and with the inlet rate x(1 +- 1e-5), the
           first pipe +- 0.5 m, the roughness x1.001 and the ambient +0.01 K:
           total, peak and oil out and their spreads.

Usage: scripts/step_study.py [--bin BUILD] [--lib DIR] [--jobs N]
                             [liquid|shut|converge|timing|hair]...
--lib runs the runner against the library in DIR (LD_LIBRARY_PATH), for the
figures of an older library beside the new ones.
"""
import argparse
import concurrent.futures as cf
import copy
import glob
import json
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The library's fault cases sit beside the repository (or beside the folder
# of its worktrees); --faults names them elsewhere.
FAULTS = next((p for p in (os.path.join(ROOT, "..", "shared", "cases", "release"),
                           os.path.join(ROOT, "..", "..", "shared", "cases", "release"))
               if os.path.isdir(p)), "")
WORDS = ["time", "peak_total_mass", "total_mass", "oil_out", "steps"]


def run(args, case, max_step=None, tweak=None):
    """One run of a case (a dict); returns the summary words, the message,
    the result rows and the wall time."""
    c = copy.deepcopy(case)
    if max_step:
        c.setdefault("run", {})["max_step"] = max_step
    if tweak:
        tweak(c)
    with tempfile.TemporaryDirectory(prefix="step_study.") as work:
        path = os.path.join(work, "case.json")
        with open(path, "w") as f:
            json.dump(c, f)
        env = dict(os.environ)
        if args.lib:
            env["LD_LIBRARY_PATH"] = args.lib
        exe = os.path.join(args.bin, "examples", "release_example")
        t0 = time.monotonic()
        p = subprocess.run([exe, "--steps", path], cwd=work, env=env, capture_output=True,
                           text=True)
        wall = time.monotonic() - t0
        out = {"wall": wall, "msg": ""}
        for line in p.stdout.splitlines():
            m = re.match(r"\s+(\w+)\s+(\S+)", line)
            if m and m.group(1) in WORDS:
                out[m.group(1)] = float(m.group(2))
            if line.startswith("  MSG  ="):
                out["msg"] = line[9:].strip()
            if line.startswith("  IERR ="):
                out["ierr"] = int(line.split("=")[1])
        out["rows"] = read_plt(os.path.join(work, "case.plt"))
        return out


def read_plt(path):
    """The result rows as dicts keyed by 'NAME LOCATION' (and 'Time')."""
    if not os.path.exists(path):
        return []
    with open(path) as f:
        lines = f.read().splitlines()
    names, where = lines[0].split(), lines[2].split()
    keys = [n if i == 0 else n + " " + where[i] for i, n in enumerate(names)]
    rows = []
    for line in lines[3:]:
        try:
            v = [float(x) for x in line.split()]
        except ValueError:
            continue
        if len(v) == len(keys):
            rows.append(dict(zip(keys, v)))
    return rows


def load(path):
    with open(path) as f:
        return json.load(f)


def pct(a, b):
    return 100.0 * (a - b) / b if b else float("nan")


def spread(vals, ref):
    return 100.0 * (max(vals) - min(vals)) / ref if ref else float("nan")


def column(rows, name):
    for k in rows[0]:
        if k.startswith(name):
            return k
    raise KeyError(name)


# ------------------------------------------------------------------ tables
def liquid(args, pool):
    case = load(os.path.join(FAULTS, "liquid_line_20km.json"))
    steps = [None, 2.0, 0.5, 0.1, 0.02]
    runs = list(pool.map(lambda s: run(args, case, s), steps))
    print("liquid_line_20km: before the shut-in (last row before the leak opens) and after it")
    print("%-8s %10s %10s %9s %10s %10s %10s %7s %6s" %
          ("max_step", "p_in MPa", "q_out kg/s", "liq m3", "after min", "after max",
           "dev MPa", "steps", "wall"))
    for s, r in zip(steps, runs):
        rows = r["rows"]
        pin = next(k for k in rows[0] if k.startswith("PT ") and k.endswith(" 1S/BR1"))
        qout = column(rows, "GT ")
        liq = column(rows, "LIQC")
        before = [x for x in rows if x["Time"] <= 0.0][-1]
        after = [x[pin] for x in rows if x["Time"] > 10.0]
        p0 = before[pin]
        dev = max(abs(max(after) - p0), abs(min(after) - p0))
        print("%-8s %10.4f %10.3f %9.2f %10.4f %10.4f %10.4f %7d %6.1f" %
              (s or "given", p0 / 1e6, before[qout], before[liq], min(after) / 1e6,
               max(after) / 1e6, dev / 1e6, r.get("steps", 0), r["wall"]))


def shut(args, pool):
    case = load(os.path.join(ROOT, "examples", "cases", "one_branch_blackoil.json"))
    steps = [None, 0.2, 0.05]
    runs = list(pool.map(lambda s: run(args, case, s), steps))
    print("one_branch_blackoil: a shut line stays shut")
    print("%-8s %10s %9s %12s %7s %6s  %s" %
          ("max_step", "total kg", "time s", "late q kg/s", "steps", "wall", "message"))
    for s, r in zip(steps, runs):
        rows = r["rows"]
        q = column(rows, "GTLEAK")
        t_end = rows[-1]["Time"]
        late = max(abs(x[q]) for x in rows if x["Time"] >= 0.9 * t_end)
        print("%-8s %10.1f %9.1f %12.4f %7d %6.1f  %s" %
              (s or "given", r["total_mass"], r["time"], late, r.get("steps", 0), r["wall"],
               r["msg"][:60]))


def all_cases():
    files = sorted(glob.glob(os.path.join(ROOT, "examples", "cases", "*.json")))
    files += sorted(glob.glob(os.path.join(FAULTS, "*.json")))
    return files


def converge(args, pool):
    files = args.files or all_cases()
    steps = [None, 0.2, 0.1, 0.05]
    jobs = {(f, s): pool.submit(run, args, load(f), s) for f in files for s in steps}
    print("as given against max_step 0.05 s (d%%) and the spread of 0.2/0.1/0.05 s (s%%)")
    print("%-34s %10s %9s %10s %7s %7s %7s %6s %6s %6s %7s %6s" %
          ("case", "total kg", "peak kg/s", "oil m3", "dTot", "dPeak", "dOil", "sTot",
           "sPeak", "sOil", "steps", "wall"))
    for f in files:
        r = {s: jobs[(f, s)].result() for s in steps}
        name = os.path.splitext(os.path.basename(f))[0]
        if any(x.get("ierr", 1) != 0 for x in r.values()):
            print("%-34s %s" % (name, " / ".join(str(x.get("ierr")) for x in r.values())))
            continue
        g, ref = r[None], r[0.05]
        held = [r[s] for s in steps[1:]]

        def d(w):
            return pct(g[w], ref[w])

        def sp(w):
            return spread([x[w] for x in held], ref[w])

        print("%-34s %10.1f %9.3f %10.3f %7.2f %7.2f %7.2f %6.2f %6.2f %6.2f %7d %6.1f" %
              (name[:34], g["total_mass"], g["peak_total_mass"], g["oil_out"], d("total_mass"),
               d("peak_total_mass"), d("oil_out"), sp("total_mass"), sp("peak_total_mass"),
               sp("oil_out"), g.get("steps", 0), g["wall"]))
        if args.verbose:
            for s in steps[1:]:
                x = r[s]
                print("  %-32s %10.1f %9.3f %10.3f %37s %7d %6.1f" %
                      ("max_step %g" % s, x["total_mass"], x["peak_total_mass"], x["oil_out"],
                       "", x.get("steps", 0), x["wall"]))


def timing(args, pool):
    """Steps and wall time of each case as given, one run at a time (the
    median of three)."""
    files = args.files or all_cases()
    print("%-34s %10s %8s %8s" % ("case", "total kg", "steps", "wall s"))
    for f in files:
        runs = [run(args, load(f)) for _ in range(3)]
        name = os.path.splitext(os.path.basename(f))[0]
        wall = sorted(r["wall"] for r in runs)[1]
        print("%-34s %10.1f %8d %8.2f" % (name[:34], runs[0].get("total_mass", float("nan")),
                                          runs[0].get("steps", 0), wall))


def hair(args, pool):
    case = load(os.path.join(FAULTS, "riser_gor300.json"))

    def rate(f):
        def t(c):
            for i in c["inlets"]:
                i["rate"] *= f
        return t

    def pipe(dl):
        # The branch starts dl further back along its first pipe (the rest of
        # the line keeps its points).
        def t(c):
            b = c["network"]["branches"][0]
            s, e = b["start"], b["pipes"][0]["end"]
            dx, dz = e["x"] - s["x"], e["depth"] - s["depth"]
            n = (dx * dx + dz * dz) ** 0.5
            s["x"], s["depth"] = s["x"] - dx * dl / n, s["depth"] - dz * dl / n
        return t

    def rough(c):
        d = c["network"]["branches"][0]["pipe_defaults"]
        d["roughness"] *= 1.001

    def ambient(c):
        d = c["network"]["branches"][0]["pipe_defaults"]
        d["ambient_temperature"] += 0.01

    variants = [("as given", None), ("rate x(1+1e-5)", rate(1 + 1e-5)),
                ("rate x(1-1e-5)", rate(1 - 1e-5)), ("first pipe +0.5 m", pipe(0.5)),
                ("first pipe -0.5 m", pipe(-0.5)), ("roughness x1.001", rough),
                ("ambient +0.01 K", ambient)]
    for s in args.hair_steps:
        runs = list(pool.map(lambda v: run(args, case, s, v[1]), variants))
        print("riser_gor300 hairs, max_step %s" % (s or "as given"))
        print("%-20s %10s %9s %9s %9s %7s" % ("variant", "total kg", "peak kg/s", "oil m3",
                                             "time s", "steps"))
        for (n, _), r in zip(variants, runs):
            print("%-20s %10.1f %9.3f %9.3f %9.1f %7d" % (n, r["total_mass"], r["peak_total_mass"],
                                                        r["oil_out"], r["time"], r.get("steps", 0)))
        g = runs[0]
        print("%-20s %9.2f%% %8.2f%% %8.2f%%" %
              ("spread", spread([r["total_mass"] for r in runs], g["total_mass"]),
               spread([r["peak_total_mass"] for r in runs], g["peak_total_mass"]),
               spread([r["oil_out"] for r in runs], g["oil_out"])))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=os.path.join(ROOT, "build-rel"))
    ap.add_argument("--lib", default=None)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--files", nargs="*", default=None)
    ap.add_argument("--hair-steps", nargs="*", type=float, default=[0.0])
    ap.add_argument("tables", nargs="*", default=["liquid", "shut", "converge", "hair"])
    ap.add_argument("--faults", default=FAULTS)
    args = ap.parse_args()
    globals()["FAULTS"] = args.faults
    args.hair_steps = [s or None for s in args.hair_steps]
    with cf.ThreadPoolExecutor(args.jobs) as pool:
        for t in args.tables:
            globals()[t](args, pool)
            print()
            sys.stdout.flush()


if __name__ == "__main__":
    main()
