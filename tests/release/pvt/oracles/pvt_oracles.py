#!/usr/bin/env python3
"""Independent checks of the fluid-property engine against the published science.

Each reference value below is computed here from the published equations
(Peng-Robinson 1976, Rachford-Rice, Dranchuk-Abou-Kassem 1975, Vasquez-Beggs
1980, Beggs-Robinson 1975, Kartoatmodjo-Schmidt 1994, Lee-Gonzalez-Eakin 1966)
with numpy/scipy root finders, and compared with what the library computes,
read through the pvt_table tool (first argument).

The equation of state is evaluated in the unit of the catalogue's critical
pressures: pressure in atm, R = 0.0820578 L atm/(mol K). The black-oil
correlations are the published ones (-0.006517 in the Kartoatmodjo-Schmidt
undersaturated oil viscosity); the gas, free or dissolved, is the whole gas
of gravity g.
"""
import math
import subprocess
import sys

import numpy as np
from scipy.optimize import brentq

TOOL = sys.argv[1]
R = 0.0820578
failures = []


def run(*args):
    out = subprocess.run([TOOL, *map(str, args)], check=True, capture_output=True, text=True).stdout
    vals = {}
    for line in out.splitlines():
        parts = line.split()
        vals[" ".join(parts[:-1])] = float(parts[-1])
    return vals


def check(name, got, want, tol, rel=False):
    err = abs(got - want) / abs(want) if rel else abs(got - want)
    ok = err <= tol
    print(f"{'ok  ' if ok else 'FAIL'} {name}: got {got:.6g}, reference {want:.6g}, "
          f"{'relative ' if rel else ''}error {err:.2e} (tolerance {tol:g})")
    if not ok:
        failures.append(name)


# ---------------------------------------------------------------- Peng-Robinson
# Component constants (Tc K, Pc atm, omega, M g/mol) and the interaction
# coefficient methane/n-butane 0.02.
C1 = (190.6, 45.82, 0.013, 16.043)
C3 = (369.8, 41.9, 0.152, 44.097)
NC4 = (425.2, 37.5, 0.193, 58.124)


def pr_pure(comp, T):
    tc, pc, om, _ = comp
    kappa = 0.37464 + 1.54226 * om - 0.26992 * om ** 2
    a = 0.45724 * (R * tc) ** 2 / pc * (1 + kappa * (1 - math.sqrt(T / tc))) ** 2
    b = 0.07780 * R * tc / pc
    return a, b


def z_roots(A, B):
    r = np.roots([1.0, -(1.0 - B), A - 3 * B * B - 2 * B, -(A * B - B * B - B ** 3)])
    return sorted(x.real for x in r if abs(x.imag) < 1e-10 and x.real > B)


def ln_phi(comps, w, kij, T, P, vapour):
    ab = [pr_pure(c, T) for c in comps]
    n = len(comps)
    aij = [[math.sqrt(ab[i][0] * ab[j][0]) * (1 - kij[i][j]) for j in range(n)] for i in range(n)]
    am = sum(w[i] * w[j] * aij[i][j] for i in range(n) for j in range(n))
    bm = sum(w[i] * ab[i][1] for i in range(n))
    A = am * P / (R * T) ** 2
    B = bm * P / (R * T)
    roots = z_roots(A, B)
    Z = roots[-1] if vapour else roots[0]
    out = []
    for i in range(n):
        s = sum(w[j] * aij[i][j] for j in range(n))
        bi = ab[i][1] / bm
        out.append(bi * (Z - 1) - math.log(Z - B)
                   - A / (2 * math.sqrt(2) * B) * (2 * s / am - bi)
                   * math.log((Z + (1 + math.sqrt(2)) * B) / (Z + (1 - math.sqrt(2)) * B)))
    return out, Z


# Pure methane at 300 K and 100 atm: Z within 1e-3.
_, z_ref = ln_phi([C1], [1.0], [[0.0]], 300.0, 100.0, True)
check("PR methane Z at 300 K, 100 atm", run("flash", 300, 100, "4:1")["ZG"], z_ref, 1e-3)

# Propane saturation pressure at 300 K: equal fugacities of the two roots, within 0.5 %.
def fug_gap(P):
    lv, _ = ln_phi([C3], [1.0], [[0.0]], 300.0, P, True)
    ll, _ = ln_phi([C3], [1.0], [[0.0]], 300.0, P, False)
    return ll[0] - lv[0]


psat_ref = brentq(fug_gap, 8.0, 12.0, xtol=1e-12)
check("PR propane saturation pressure at 300 K", run("psat", 7, 300)["PSAT"], psat_ref, 5e-3, rel=True)

# Methane/n-butane 0.7/0.3 at 300 K and 50 bar: successive substitution with a
# Rachford-Rice split solved by brentq.
z = np.array([0.7, 0.3])
kij = [[0.0, 0.02], [0.02, 0.0]]
T, P = 300.0, 50.0
K = np.array([math.exp(5.373 * (1 + c[2]) * (1 - c[0] / T)) * c[1] / P for c in (C1, NC4)])
for _ in range(500):
    rr = lambda v: float(np.sum(z * (K - 1) / (1 + v * (K - 1))))
    V = brentq(rr, 1e-12, 1 - 1e-12, xtol=1e-14)
    x = z / (1 + V * (K - 1))
    y = K * x
    lv, _ = ln_phi([C1, NC4], y, kij, T, P, True)
    ll, _ = ln_phi([C1, NC4], x, kij, T, P, False)
    Knew = np.exp(np.array(ll) - np.array(lv))
    if np.max(np.abs(Knew / K - 1)) < 1e-13:
        break
    K = Knew
f = run("flash", 300, 50, "4:0.7", "8:0.3")
check("flash C1/nC4 vapour fraction", f["V"], V, 0.005)
for i in range(2):
    check(f"flash C1/nC4 liquid x{i + 1}", f[f"X {i + 1}"], x[i], 5e-3)
    check(f"flash C1/nC4 vapour y{i + 1}", f[f"Y {i + 1}"], y[i], 5e-3)

# ---------------------------------------------------------------- compositional tables
# What the table builder stores at one point (pvt_table comppoint), against the
# equation of state above with the same catalogue constants.
C2 = (305.4, 48.2, 0.098, 30.07)
PA_PER_ATM = 101325.0
R_SI = R * 101.325  # J/(mol K), the gas constant of the catalogue's units


def table_point(p_pa, t_c, *comps):
    return run("comppoint", p_pa, t_c, *comps)


def table_z(tab, p_pa, t_k, molar_mass):
    return p_pa * molar_mass * 1e-3 / (tab["TAB 1"] * R_SI * t_k)


def pr_residual_enthalpy(comps, w, kij, T, P):
    """H - H_ideal of the vapour root, J/mol (P in atm)."""
    n = len(comps)
    ab = [pr_pure(c, T) for c in comps]
    aij = [[math.sqrt(ab[i][0] * ab[j][0]) * (1 - kij[i][j]) for j in range(n)] for i in range(n)]
    am = sum(w[i] * w[j] * aij[i][j] for i in range(n) for j in range(n))
    bm = sum(w[i] * ab[i][1] for i in range(n))
    h = 1e-4
    am_at = lambda t: sum(w[i] * w[j] * math.sqrt(pr_pure(comps[i], t)[0] * pr_pure(comps[j], t)[0])
                          * (1 - kij[i][j]) for i in range(n) for j in range(n))
    dadt = (am_at(T + h) - am_at(T - h)) / (2 * h)
    A = am * P / (R * T) ** 2
    B = bm * P / (R * T)
    Z = z_roots(A, B)[-1]
    s2 = math.sqrt(2)
    hr = R * T * (Z - 1) + (T * dadt - am) / (2 * s2 * bm) * math.log((Z + (1 + s2) * B) / (Z + (1 - s2) * B))
    return hr * 101.325


# Methane at 10 MPa and 350 K: Z within 0.3 % of the equation of state, and
# the density within 3 % of the reference equation's 59.261 kg/m3.
T, P = 350.0, 1.0e7
tab = table_point(P, T - 273.15, "4:100")
_, z_ref = ln_phi([C1], [1.0], [[0.0]], T, P / PA_PER_ATM, True)
check("tables: PR methane Z at 10 MPa, 350 K", table_z(tab, P, T, C1[3]), z_ref, 3e-3, rel=True)
check("tables: methane density at 10 MPa, 350 K against the reference equation",
      tab["TAB 1"], 59.261, 0.03, rel=True)

# 90/6/4 methane/ethane/propane at 7 MPa and 10 C (single-phase gas there):
# Z within 0.3 %; interaction coefficients methane/ethane and methane/propane 1 %.
T, P = 283.15, 7.0e6
w = [0.90, 0.06, 0.04]
kij3 = [[0.0, 0.01, 0.01], [0.01, 0.0, 0.0], [0.01, 0.0, 0.0]]
tab = table_point(P, T - 273.15, "4:90", "5:6", "6:4")
_, z_ref = ln_phi([C1, C2, C3], w, kij3, T, P / PA_PER_ATM, True)
mw = sum(wi * c[3] for wi, c in zip(w, (C1, C2, C3)))
check("tables: gas fraction of 90/6/4 C1/C2/C3 at 7 MPa, 10 C", tab["TAB 7"], 1.0, 1e-6)
check("tables: PR Z of 90/6/4 C1/C2/C3 at 7 MPa, 10 C", table_z(tab, P, T, mw), z_ref, 3e-3, rel=True)

# Gas enthalpy between 1 and 10 MPa at 350 K: the ideal-gas part cancels and
# the change is the change of the residual enthalpy (J/kg), within 1 %.
T = 350.0
lo, hi = table_point(1.0e6, T - 273.15, "4:100"), table_point(1.0e7, T - 273.15, "4:100")
dh_ref = (pr_residual_enthalpy([C1], [1.0], [[0.0]], T, 1.0e7 / PA_PER_ATM)
          - pr_residual_enthalpy([C1], [1.0], [[0.0]], T, 1.0e6 / PA_PER_ATM)) / (C1[3] * 1e-3)
check("tables: methane gas enthalpy change 1 -> 10 MPa at 350 K", hi["TAB 12"] - lo["TAB 12"],
      dh_ref, 1e-2, rel=True)

# Dew line of a dry gas (92 % methane, 4 ethane, 1.5 propane, 1.5 nitrogen, 1
# carbon dioxide, the gas of a blow-down that cools below -50 C): Michelsen's
# stability test of the gas with a liquid-like trial phase, bisected on the
# temperature at which the gas first becomes unstable. The table built on the
# engine's grid must hold liquid at the node below that temperature and none
# at the node above; the run interpolates the gas fraction linearly between
# the two (clipped to 1), and the line reaches 1 within 5 K of the dew point.
N2 = (126.2, 33.5, 0.035, 28.013)
CO2 = (304.2, 72.8, 0.225, 44.01)
DRY = [C1, C2, C3, N2, CO2]
DRY_Z = np.array([0.92, 0.04, 0.015, 0.015, 0.01])
DRY_K = [[0.0] * 5 for _ in range(5)]
for (i, j), v in {(0, 1): 1, (0, 2): 1, (0, 3): 12, (0, 4): 15, (1, 3): 12, (2, 3): 12,
                  (1, 4): 15, (2, 4): 15}.items():
    DRY_K[i][j] = DRY_K[j][i] = v / 100.0


def gas_unstable(T, P):
    d = np.log(DRY_Z) + np.array(ln_phi(DRY, DRY_Z, DRY_K, T, P, True)[0])
    W = np.array([z / (c[1] / P * math.exp(5.373 * (1 + c[2]) * (1 - c[0] / T)))
                  for z, c in zip(DRY_Z, DRY)])
    for _ in range(2000):
        Wn = np.exp(d - np.array(ln_phi(DRY, W / W.sum(), DRY_K, T, P, False)[0]))
        done = np.max(np.abs(np.log(Wn / W))) < 1e-12
        W = Wn
        if done:
            break
    trivial = np.max(np.abs(W / W.sum() - DRY_Z)) < 1e-4
    return not trivial and W.sum() > 1 + 1e-9


def dew_temperature(p_pa):
    P = p_pa / PA_PER_ATM
    T = 280.0
    while not gas_unstable(T, P):
        T -= 1.0
        if T < 150.0:
            return float("nan")
    lo, hi = T, T + 1.0
    for _ in range(40):
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if gas_unstable(mid, P) else (lo, mid)
    return lo - 273.15


out = subprocess.run([TOOL, "comp", "4:92", "5:4", "6:1.5", "1:1.5", "2:1"], check=True,
                     capture_output=True, text=True).stdout.split("\n")
grid_t = {int(w[1]): float(w[2]) for w in (l.split() for l in out) if w and w[0] == "T"}
grid_p = {float(w[2]): int(w[1]) for w in (l.split() for l in out) if w and w[0] == "P"}
gas = {(int(w[2]), int(w[3])): float(w[4]) for w in (l.split() for l in out)
       if w and w[0] == "TAB" and w[1] == "7"}
for p_pa in (2.0e6, 4.5e6):
    td = dew_temperature(p_pa)
    i = grid_p[p_pa]
    wet = max(j for j in grid_t if gas[(i, j)] < 1.0)
    tag = f"{p_pa / 1e6:g} MPa (stability test: dew point {td:.2f} C)"
    # the first column holds the values of -100 C
    check(f"dry gas tables: node below the dew point holds liquid at {tag}",
          float((-100.0 if wet == 1 else grid_t[wet]) < td), 1.0, 0.0)
    bw, bs = gas[(i, wet)], gas[(i, wet + 1)]
    top = grid_t[wet] + (1.0 - bw) * (grid_t[wet + 1] - grid_t[wet]) / (bs - bw)
    check(f"dry gas tables: liquid shows up to within 5 K of the dew point at {tag}", top, td, 5.0)

# ---------------------------------------------------------------- Dranchuk-Abou-Kassem
DAK = (0.3265, -1.0700, -0.5339, 0.01569, -0.05165, 0.5475, -0.7361, 0.1844, 0.1056, 0.6134, 0.7210)


def dak_eos(rho, tpr):
    A = DAK
    return (1 + (A[0] + A[1] / tpr + A[2] / tpr ** 3 + A[3] / tpr ** 4 + A[4] / tpr ** 5) * rho
            + (A[5] + A[6] / tpr + A[7] / tpr ** 2) * rho ** 2
            - A[8] * (A[6] / tpr + A[7] / tpr ** 2) * rho ** 5
            + A[9] * (1 + A[10] * rho ** 2) * (rho ** 2 / tpr ** 3) * math.exp(-A[10] * rho ** 2))


def dak_z(ppr, tpr):
    g = lambda rho: dak_eos(rho, tpr) - 0.27 * ppr / (rho * tpr)
    rho = brentq(g, 1e-9, 3.0, xtol=1e-14)
    return 0.27 * ppr / (rho * tpr)


for tpr in (1.2, 1.5, 2.0, 2.5):
    for ppr in (0.5, 1.0, 2.0, 3.0, 5.0, 8.0):
        check(f"DAK z at Ppr {ppr}, Tpr {tpr}", run("zfactor", ppr, tpr)["Z"], dak_z(ppr, tpr), 1e-3)

# ---------------------------------------------------------------- black-oil correlations


def black_oil(rhog, rhoo, gor, p_pa, t_c):
    p = 14.503774 * p_pa / 1e5
    tf = 1.8 * t_c + 32
    sg = rhoo / 1000
    api = 141.5 / sg - 131.5
    g = rhog / 1.2337
    rsb = gor * 0.158987 / 0.028316848
    # Vasquez-Beggs: gravity at separator conditions (59 F, 14.7 psia)
    gs = g * (1 + 5.912e-5 * api * 59 * math.log10(14.7 / 114.7))
    if api > 30:
        c1, c2, c3 = 0.0178, 1.187, 23.931
        e1, e2, e3 = 4.670e-4, 1.100e-5, 1.337e-9
        d1, d2, d3 = 56.18, 0.84246, 10.393
    else:
        c1, c2, c3 = 0.0362, 1.0937, 25.7245
        e1, e2, e3 = 4.677e-4, 1.751e-5, -1.811e-8
        d1, d2, d3 = 27.62, 0.914328, 11.172
    rs = c1 * gs * p ** c2 * math.exp(c3 * api / (tf + 460))
    pb = (d1 * rsb / gs * 10 ** (-d3 * api / (tf + 459.6))) ** d2
    bo_of = lambda r: 1 + e1 * r + (tf - 60) * (api / gs) * (e2 + e3 * r)
    # Kartoatmodjo-Schmidt compressibility (with the correlation's Rs)
    co = 6.8257e-6 * rs ** 0.5002 * api ** 0.3613 * max(tf, 32) ** 0.76606 * gs ** -0.35505 / p
    if p <= pb:
        bo = max(1.0, bo_of(rs))
    else:
        bo = max(1.0, bo_of(rsb) * math.exp(-co * (p - pb)))
    # Kartoatmodjo-Schmidt dead oil, Beggs-Robinson live oil, K-S undersaturated
    tdead = max(tf, 32.0)
    mu_od = 16e8 * tdead ** -2.8177 * math.log10(api) ** (5.7526 * math.log10(tdead) - 26.9718)
    beggs_robinson = lambda r: 10.715 * (r + 100) ** -0.515 * mu_od ** (5.44 * (r + 150) ** -0.338)
    mu_o = beggs_robinson(rs)
    if p > pb:
        # Above the bubble point the oil keeps the gas it held there: the
        # saturated viscosity at the ratio Vasquez-Beggs gives at pb, and the
        # undersaturated term of Kartoatmodjo-Schmidt on top. Its pressure
        # factor peaks where d/dmu (0.038 mu^1.59 - 0.006517 mu^1.8148) = 0 and
        # is held there for more viscous oils (past 2,546 cP it would turn
        # negative: a compressed oil thinner than at its bubble point).
        mu_ob = beggs_robinson(c1 * gs * pb ** c2 * math.exp(c3 * api / (tf + 460)))
        peak = brentq(lambda m: 1.59 * 0.038 * m ** 0.59 - 1.8148 * 0.006517 * m ** 0.8148, 10.0, 1e5)
        m = min(mu_ob, peak)
        mu_o = 1.00081 * mu_ob + 0.001127 * (p - pb) * (-0.006517 * m ** 1.8148 + 0.038 * m ** 1.59)
    # gas: Standing pseudo-criticals, DAK z, real-gas density, Lee-Gonzalez-Eakin
    tpr = (tf + 459.7) / (187 + 330 * g - 71.5 * g * g)
    ppc = 706 - 51.7 * g - 11.1 * g * g
    zf = dak_z(p / ppc, tpr)
    # the gas, free or dissolved, at the whole gas's gravity
    rho_g = 2.7 * g * p / ((tf + 459.66) * zf)  # lb/ft3
    M = 28.97 * g
    tg = max(tf, 32.0)
    tr = tg + 459.6
    Kv = (9.4 + 0.02 * M) * tr ** 1.5 / (209 + 19 * M + tr)
    X = 3.5 + 986 / tr + 0.01 * M
    mu_g = 1e-4 * Kv * math.exp(X * (rho_g / 62.4) ** (2.4 - 0.2 * X))
    return {"RS": rs, "BO": bo, "MUO": mu_o / 1000, "MUG": mu_g / 1000, "ROG": rho_g * 16.01846,
            "PB": pb / 14.503774 * 1e5, "Z": zf}


POINTS = [
    (0.800923, 778.87164, 195.91873, 1e7, 60.0),    # light oil, saturated
    (0.800923, 778.87164, 195.91873, 5e7, 80.0),    # light oil, undersaturated
    (1.0, 900.0, 100.0, 5e6, 40.0),                 # heavy oil (API below 30), saturated
    (1.0, 900.0, 100.0, 3e7, 100.0),                # heavy oil, undersaturated
    (0.7, 850.0, 50.0, 2.5e6, -30.0),               # below freezing: the 32 F forms
    # a light-gas oil of GOR 5 at 10 C (bubble point 1.38 MPa), compressed
    (0.85, 860.0, 5.0, 1.5e6, 10.0),
    (0.85, 860.0, 5.0, 3e6, 10.0),
    (0.85, 860.0, 5.0, 2e7, 10.0),
    # the heaviest, nearly dead oil at -30 C: saturated viscosity past the peak
    (0.7, 960.0, 1.0, 5e7, -30.0),
]
for pt in POINTS:
    ref = black_oil(*pt)
    got = run("bocorr", *pt)
    tag = f"rhog {pt[0]}, rhoo {pt[1]}, GOR {pt[2]}, {pt[3]:g} Pa, {pt[4]} C"
    check(f"Vasquez-Beggs Rs ({tag})", got["RS"], ref["RS"], 5e-3, rel=True)
    check(f"Vasquez-Beggs Bo ({tag})", got["BO"], ref["BO"], 5e-3, rel=True)
    check(f"Beggs-Robinson/Kartoatmodjo-Schmidt oil viscosity ({tag})", got["TAB 9"], ref["MUO"], 5e-3, rel=True)
    check(f"Lee-Gonzalez-Eakin gas viscosity ({tag})", got["TAB 8"], ref["MUG"], 5e-3, rel=True)
    check(f"real-gas density ({tag})", got["TAB 1"], ref["ROG"], 5e-3, rel=True)

# ------------------------------------------------- black-oil phase volumes
# Below the bubble point a stock-tank m3 of oil and its gas (oil density +
# GOR x gas density of mass) splits into a liquid of the Vasquez-Beggs volume
# Bo and a free gas of standard volume V = GOR - Rs that fills V Bg, with Bg
# = z T p_sc / (T_sc p) against 15 C and 1 atm and z from Dranchuk-Abou-Kassem
# on Standing's pseudo-criticals. The tables' phase volumes follow from their
# gas mass fraction (table 7) and their two densities (tables 1 and 2).
SCF_PER_SM3 = 0.028316848 / 0.158987
worst_gas = worst_liquid = 0.0
for rhog in (0.65, 0.8, 0.95, 1.1):
    for rhoo in (750.0, 800.0, 850.0, 900.0, 950.0):
        for gor in (50.0, 100.0, 200.0, 400.0):
            for t_c in (20.0, 40.0, 60.0, 80.0):
                pb_pa = black_oil(rhog, rhoo, gor, 1e6, t_c)["PB"]
                for share in (0.2, 0.5, 0.9):
                    p_pa = share * pb_pa
                    ref = black_oil(rhog, rhoo, gor, p_pa, t_c)
                    got = run("bocorr", rhog, rhoo, gor, f"{p_pa:.9g}", t_c)
                    whole = rhoo + gor * rhog
                    v_std = gor - ref["RS"] * SCF_PER_SM3
                    bg = ref["Z"] * (t_c + 273.15) / 288.15 * 101325.0 / p_pa
                    gas = got["TAB 7"] * whole / got["TAB 1"]
                    liquid = (1.0 - got["TAB 7"]) * whole / got["TAB 2"]
                    tag = f"rhog {rhog}, rhoo {rhoo}, GOR {gor}, {p_pa:.4g} Pa, {t_c} C"
                    worst_gas = max(worst_gas, abs(gas / (v_std * bg) - 1))
                    worst_liquid = max(worst_liquid, abs(liquid / ref["BO"] - 1))
                    if abs(gas / (v_std * bg) - 1) > 0.02:
                        check(f"free gas volume V Bg ({tag})", gas, v_std * bg, 0.02, rel=True)
                    if abs(liquid / ref["BO"] - 1) > 0.005:
                        check(f"liquid volume Bo ({tag})", liquid, ref["BO"], 0.005, rel=True)
print(f"black-oil phase volumes below the bubble point: free gas within {worst_gas:.2%} of V Bg, "
      f"liquid within {worst_liquid:.2%} of Bo")

print(f"{len(failures)} failed" if failures else "all oracle checks passed")
sys.exit(1 if failures else 0)
