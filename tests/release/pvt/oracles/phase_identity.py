#!/usr/bin/env python3
"""Liquid or gas: the label of each single-phase node of the composition
tables, judged from the phase boundary below it and worked here from the
published method, independently of the table builder: Peng and Robinson
(1976) with the components the builder reports (pvt_table components) and
the builder's constants (0.45724, 0.0778, 2.414, 0.414, 0.35355), since the
side of the critical region a boundary lies on moves with them; Michelsen's
tangent-plane stability test by successive substitution (Wilson's vapour-
and liquid-like trial phases and nearly pure light and heavy ones); cubic
roots in closed form.

The judge: at the node's temperature the pressure is lowered until the feed
turns unstable; at that saturation pressure the phase that forms first (the
trial phase below the tangent plane) is lighter than the feed (a bubble
point: the compressed fluid above it is a liquid, gas mass fraction 0) or
denser (a dew point: a gas, 1 and above), unless the feed there is twice as
dense as the equation's critical point (a second liquid forms in a liquid). A node labelled against it counts
unless it lies within 1 MPa of its saturation pressure or the incipient
phase's density is within 10 % of the feed's (the critical region, where the
two sides meet). Nodes with no saturation below them down to 10 kPa are not
judged. Besides: an oil (liquid at 15 C and 1 atm) is told from a gas by
its standard-condition gas fraction, and every oil with a quarter or more of
its moles in C7+ is liquid at 25 MPa and above between 0 and 50 C.

Families:
- wave: the example oil, a dead oil, 16 oils of 32-59 % methane with one to
  three plus fractions of 117-540 g/mol, 8 gases of 80-97 % methane (from a
  fixed seed), and a rich gas (86 % methane) whose compressed cold nodes lie
  above bubble points, below its pseudo-critical temperature;
- mix: that rich gas and a volatile oil (52 % of a 160 g/mol plus fraction)
  mixed in 19 proportions (5-95 mol % oil);
- heavy: the same with a 250 g/mol, 860 kg/m3 plus fraction.

Usage: phase_identity.py PVT_TABLE [FAMILY ...] [--builder TOOL] [--window] [--table]
(FAMILY wave, mix or heavy, all three by default; TOOL builds the tables,
PVT_TABLE by default, so that another build's tool shows its mislabels;
--window judges only -30..150 C; --table prints one line per fluid). Ends
with status 1 on any mislabel. Takes about half a minute a family.
"""
import math
import subprocess
import sys
from multiprocessing import Pool

import numpy as np

R = 0.0820578  # L atm/(mol K): the catalogue's critical pressures are in atm
PA_PER_ATM = 101325.0
NEAR_PRESSURE = 1.0e6  # Pa
NEAR_DENSITY = 0.10
# A feed twice as dense as the equation's critical point (whose molar volume
# is 0.3074 / 0.0778 co-volumes) is a liquid whatever forms in it: a denser
# phase forming there is a second liquid.
LIQUID_VOLUME_RATIO = 0.3074 / 0.0778 / 2
LOWEST = 1.0e4  # Pa


def components(tool, comp):
    out = subprocess.run([tool, "components"] + comp.split(), check=True, capture_output=True,
                         text=True).stdout.split("\n")
    rows = [l.split() for l in out if l.startswith("C ")]
    n = len(rows)
    z = np.array([float(r[3]) for r in rows])
    tc = np.array([float(r[4]) for r in rows])
    pc = np.array([float(r[5]) for r in rows])
    om = np.array([float(r[6]) for r in rows])
    mw = np.array([float(r[7]) for r in rows])
    k = np.zeros((n, n))
    for l in out:
        if l.startswith("KIJ "):
            _, i, j, v = l.split()
            k[int(i) - 1, int(j) - 1] = float(v)
    k = np.maximum(k, k.T)
    keep = z > 0  # a component of no share is no part of the feed
    return (z[keep] / z[keep].sum(), tc[keep], pc[keep], om[keep], mw[keep],
            k[np.ix_(keep, keep)])


def cubic_roots(A, B):
    """Roots above B of Z^3 - (1 - B) Z^2 + (A - 3 B^2 - 2 B) Z - (A B - B^2 - B^3)."""
    c2, c1, c0 = -(1 - B), A - 3 * B * B - 2 * B, -(A * B - B * B - B ** 3)
    p = c1 - c2 * c2 / 3
    q = 2 * c2 ** 3 / 27 - c2 * c1 / 3 + c0
    D = q * q / 4 + p ** 3 / 27
    if D > 0:
        s = math.sqrt(D)
        roots = [math.copysign(abs(-q / 2 + s) ** (1 / 3), -q / 2 + s) +
                 math.copysign(abs(-q / 2 - s) ** (1 / 3), -q / 2 - s) - c2 / 3]
    else:
        m = 2 * math.sqrt(-p / 3)
        th = math.acos(max(-1.0, min(1.0, 3 * q / (p * m)))) / 3
        roots = [m * math.cos(th - 2 * math.pi * k / 3) - c2 / 3 for k in range(3)]
    out = []
    for Z in roots:
        for _ in range(3):  # Newton polish
            f = ((Z + c2) * Z + c1) * Z + c0
            df = (3 * Z + 2 * c2) * Z + c1
            if df != 0:
                Z -= f / df
        if Z > B:
            out.append(Z)
    return out


class Column:
    """The feed at one temperature (K)."""

    def __init__(self, fluid, T):
        z, tc, pc, om, mw, k = fluid
        m = 0.37464 + 1.54226 * om - 0.26992 * om ** 2
        a = 0.45724 * (R * tc) ** 2 / pc * (1 + m * (1 - np.sqrt(T / tc))) ** 2
        self.b = 0.0778 * R * tc / pc
        self.aij = np.sqrt(np.outer(a, a)) * (1 - k)
        self.T, self.z, self.mw = T, z, mw
        self.lnk_wilson = np.log(pc) + 5.373 * (1 + om) * (1 - tc / T)  # + ln(1/P)
        order = np.argsort(tc)
        self.pure = [order[0], order[-1]] + ([order[1]] if len(z) > 2 else [])
        self.memo = {}

    def phase(self, x, P):
        """ln phi and molar volume (L/mol) of the root of lowest Gibbs energy."""
        sa = self.aij @ x
        am, bm = x @ sa, x @ self.b
        RT = R * self.T
        A, B = am * P / RT ** 2, bm * P / RT
        best = None
        for Z in cubic_roots(A, B):
            L = math.log((Z + 2.414 * B) / (Z - 0.414 * B))
            lp = (self.b / bm * (Z - 1) - math.log(Z - B)
                  - 0.35355 * A / B * (2 * sa / am - self.b / bm) * L)
            g = x @ (np.log(np.maximum(x, 1e-300)) + lp)
            if best is None or g < best[0]:
                best = (g, lp, Z * RT / P)
        return best[1], best[2]

    def density(self, x, P):
        return (x @ self.mw) / self.phase(x, P)[1]

    def test(self, P, deepest_point=False):
        """The stability test at P (atm): None where the feed is stable, else
        the composition of a trial phase that settles below the tangent
        plane; with deepest_point, of the deepest point below it that the
        trials pass on their way (next to a boundary a trial may turn back
        onto the feed as the equation's root changes)."""
        z = self.z
        d = np.log(z) + self.phase(z, P)[0]
        K = np.exp(self.lnk_wilson - math.log(P))
        trials = [z * K, z / K]
        for i in self.pure:
            w = np.full(len(z), 1e-3)
            w[i] = 1.0
            trials.append(w)
        deepest, found = -1e-7, None
        for W in trials:
            W = W / W.sum()
            for it in range(300):
                w = W / W.sum()
                Wn = np.exp(d - self.phase(w, P)[0])
                tm = 1 + W @ (np.log(W) - np.log(Wn) - 1)
                change = np.max(np.abs(np.log(Wn / W)))
                W = Wn
                dist = np.sum(np.abs(w - z))
                if dist < 1e-4:
                    break  # the trivial solution
                if deepest_point and tm < deepest and dist > 1e-3:
                    deepest, found = tm, w
                if change < 1e-10:
                    break
            if not deepest_point and tm < deepest and dist > 1e-3:
                return w
        return found

    def unstable(self, p_pa):
        if p_pa not in self.memo:
            self.memo[p_pa] = self.test(p_pa / PA_PER_ATM) is not None
        return self.memo[p_pa]

    def saturation_below(self, p_pa, grid_below):
        """Lowering the pressure from p_pa: None where the feed stays stable
        down to LOWEST, else (saturation pressure Pa, incipient density over
        the feed's there, the feed's molar volume over its co-volume there). grid_below: the table's pressures below p_pa,
        descending; the search steps between them in thirds."""
        points = []
        hi = p_pa
        for g in list(grid_below) + [LOWEST]:
            r = (hi / g) ** (1 / 3)
            points += [hi / r, hi / r ** 2, g]
            hi = g
        above = p_pa
        for p in points:
            if self.unstable(p):
                lo, hi = p, above
                while hi / lo - 1 > 1e-4:
                    mid = math.sqrt(lo * hi)
                    if self.unstable(mid):
                        lo = mid
                    else:
                        hi = mid
                w = self.test(lo / PA_PER_ATM, deepest_point=True)
                if w is None:
                    return None
                P = lo / PA_PER_ATM
                v_over_b = self.phase(self.z, P)[1] / (self.z @ self.b)
                return hi, self.density(w, P) / self.density(self.z, P), v_over_b
            above = p
        return None


def table(tool, comp):
    out = subprocess.run([tool, "comp"] + comp.split(), check=True, capture_output=True,
                         text=True).stdout.split("\n")
    P, T, beta, words = {}, {}, {}, {}
    for l in out:
        f = l.split()
        if not f:
            continue
        if f[0] == "P":
            P[int(f[1]) - 1] = float(f[2])
        elif f[0] == "T":
            T[int(f[1]) - 1] = float(f[2])
        elif f[0] == "TAB" and f[1] == "7":
            beta[(int(f[2]) - 1, int(f[3]) - 1)] = float(f[4])
        elif len(f) == 2 and f[0] in ("BETAST", "GORST"):
            words[f[0]] = float(f[1])
    return P, T, beta, words


RICH_GAS = {1: 1.0, 2: 1.5, 4: 86.0, 5: 6.5, 6: 3.5, 8: 1.5}
VOLATILE_OIL = {1: 0.2, 2: 0.3, 4: 28.0, 5: 5.0, 6: 5.0, 8: 3.5, 10: 3.0, 11: 3.0, 19: 52.0}


def mixture(share, heavy):
    parts = []
    for m in (1, 2, 4, 5, 6, 8, 10, 11, 19):
        x = (1 - share) * RICH_GAS.get(m, 0.0) + share * VOLATILE_OIL.get(m, 0.0)
        parts.append(f"{m}:{x:.6f}" + (f":{heavy}" if m == 19 else ""))
    return " ".join(parts)


def wave_family():
    """(name, composition, is_oil, C7+ mole fraction)."""
    rng = np.random.default_rng(42)
    fam = [("oil_line", "1:0.5 2:1.5 4:39 5:7 6:6 7:1.5 8:3 9:1.5 10:2 11:4 "
            "12:12:100.205:684 13:12:114.232:702.5 14:10:128.259:717.6", True, 0.34),
           ("dead oil", "19:100:300:870", True, 1.0)]
    for n in range(16):
        c1 = rng.uniform(32, 59)
        heavy = rng.uniform(25, 100 - c1 - 8)
        light = 100 - c1 - heavy
        w = rng.uniform(0.2, 1.0, 5)
        w = w / w.sum() * light
        parts = [f"4:{c1:.4f}", f"5:{w[0]:.4f}", f"6:{w[1]:.4f}", f"8:{w[2]:.4f}",
                 f"1:{w[3]:.4f}", f"2:{w[4]:.4f}"]
        nh = int(rng.integers(1, 4))
        mws = np.sort(rng.uniform(117, 540, nh))
        hw = rng.uniform(0.3, 1.0, nh)
        hw = hw / hw.sum() * heavy
        for m, (mw, x) in enumerate(zip(mws, hw)):
            sg = 0.74 + 0.18 * (mw - 117) / 423  # about the density of such fractions
            parts.append(f"{20 + m}:{x:.4f}:{mw:.3f}:{1000 * sg:.2f}")
        s = sum(float(p.split(":")[1]) for p in parts)
        parts[0] = f"4:{c1 + 100 - s:.4f}"
        fam.append((f"oil{n}", " ".join(parts), True, heavy / 100))
    for n in range(8):
        c1 = rng.uniform(80, 97)
        w = rng.uniform(0.05, 1.0, 6) * np.array([1.0, 0.6, 0.35, 0.25, 0.4, 0.4])
        w = w / w.sum() * (100 - c1)
        parts = [f"4:{c1:.4f}"] + [f"{m}:{x:.4f}" for m, x in zip((5, 6, 8, 7, 1, 2), w)]
        s = sum(float(p.split(":")[1]) for p in parts)
        parts[0] = f"4:{c1 + 100 - s:.4f}"
        fam.append((f"gas{n}", " ".join(parts), False, 0.0))
    fam.append(("rich gas", mixture(0.0, "160:790"), False, 0.0))
    return fam


def families(names):
    fam = []
    if "wave" in names:
        fam += wave_family()
    for name, heavy in (("mix", "160:790"), ("heavy", "250:860")):
        if name in names:
            fam += [(f"{name} {s / 20:.2f}", mixture(s / 20, heavy), None, 0.52 * s / 20)
                    for s in range(1, 20)]
    return fam


def judge(args):
    """Counts and messages of one fluid."""
    tool, builder, window, (name, comp, is_oil, c7) = args
    fluid = components(tool, comp)
    P, T, beta, words = table(builder, comp)
    st = dict(judged=0, near=0, unjudged=0, wrong=0, liquid_as_gas=0, gas_as_liquid=0,
              near_against=0, msgs=[])
    if is_oil is not None and is_oil != (words["BETAST"] < 1.0):
        st["wrong"] += 1
        st["msgs"].append(f"{name}: {'no ' if is_oil else ''}liquid at 15 C and 1 atm")
    rows = sorted(P)
    for j in sorted(T):
        if window and not -30.0 <= T[j] <= 150.0:
            continue
        col = None
        for i in rows:
            b = beta[(i, j)]
            if 0.0 < b < 1.0 or P[i] < NEAR_PRESSURE:
                continue  # two phases, or within the near band of any saturation
            if is_oil and c7 >= 0.25 and P[i] >= 2.5e7 and 0.0 <= T[j] <= 50.0 and b != 0.0:
                st["wrong"] += 1
                st["msgs"].append(f"{name}: {P[i]:.6g} Pa, {T[j]:g} C: a compressed oil not "
                                  f"liquid ({b:g})")
            col = col or Column(fluid, T[j] + 273.15)
            sat = col.saturation_below(P[i], [P[k] for k in reversed(rows) if P[k] < P[i]])
            if sat is None:
                st["unjudged"] += 1
                continue
            psat, ratio, v_over_b = sat
            liquid = ratio < 1.0 or v_over_b < LIQUID_VOLUME_RATIO
            against = liquid != (b == 0.0)
            if P[i] - psat <= NEAR_PRESSURE or abs(ratio - 1.0) <= NEAR_DENSITY:
                st["near"] += 1
                st["near_against"] += against
                continue
            st["judged"] += 1
            if against:
                st["wrong"] += 1
                st["liquid_as_gas" if liquid else "gas_as_liquid"] += 1
                st["msgs"].append(
                    f"{name}: {P[i]:.6g} Pa, {T[j]:g} C labelled {'liquid' if b == 0 else 'gas'}"
                    f" ({b:g}) above a {'bubble' if liquid else 'dew'} point at {psat:.4g} Pa "
                    f"(incipient density {ratio:.3f} of the feed's)")
    return name, st


def main():
    argv = sys.argv[1:]
    builder = None
    if "--builder" in argv:
        k = argv.index("--builder")
        builder = argv[k + 1]
        del argv[k:k + 2]
    window = "--window" in argv
    args = [a for a in argv if not a.startswith("--")]
    tool = args[0]
    fam = families(args[1:] or ["wave", "mix", "heavy"])
    with Pool(2) as pool:
        results = pool.map(judge, [(tool, builder or tool, window, f) for f in fam], chunksize=1)
    total = {}
    shown = 0
    for name, st in results:
        for k, v in st.items():
            if k != "msgs":
                total[k] = total.get(k, 0) + v
        if "--table" in argv:
            print(f"{name:10s} judged {st['judged']:3d}  liquid labelled gas "
                  f"{st['liquid_as_gas']:2d}  gas labelled liquid {st['gas_as_liquid']:2d}  "
                  f"near {st['near']:2d} (against {st['near_against']:2d})  "
                  f"no saturation below {st['unjudged']:3d}")
        for m in st["msgs"]:
            if shown < 40:
                print(m)
            shown += 1
    print(f"{total['wrong']} of {total['judged']} single-phase nodes labelled against the phase "
          f"boundary below them (liquid labelled gas {total['liquid_as_gas']}, gas labelled "
          f"liquid {total['gas_as_liquid']}); {total['near']} near a saturation or the critical "
          f"region ({total['near_against']} labelled against it), {total['unjudged']} with none "
          f"below; {len(fam)} fluids")
    sys.exit(1 if total["wrong"] else 0)


if __name__ == "__main__":
    main()
