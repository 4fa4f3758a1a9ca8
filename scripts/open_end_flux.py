#!/usr/bin/env python3
"""The mass flux out of a gas pipe opened at its end, worked from the gas
dynamics alone (no part of the library), as the reference for a full-bore
rupture's peak.

- Centred rarefaction: a pipe of gas at rest (p0, T0) opened at one end to a
  low pressure empties through an expansion fan centred on the opening. On the
  characteristics that cross the fan u + F(rho) is constant,
  F(rho) = integral of c/rho drho, so u = F(rho0) - F(rho); the flow at the
  opening is sonic, u = c (any text on unsteady gas dynamics, e.g. J. D.
  Anderson, Modern Compressible Flow, ch. 7). For an ideal gas of isentropic
  exponent g the flux there is rho0 c0 (2/(g+1))^((g+1)/(g-1)).
- Steady choked nozzle fed from the gas at rest (a reservoir that keeps its
  pressure): h0 = h + c^2/2 at the throat; for an ideal gas
  rho0 c0 (2/(g+1))^((g+1)/(2(g-1))).
- An orifice of a share of the bore at the open end: the pipe's flow, reached
  through the fan, feeds the choked orifice (rho u = share x the nozzle flux
  from the pipe flow's stagnation state, on the same isentrope).

Each for the ideal gas and for the Peng-Robinson gas (Peng and Robinson
1976, no interaction coefficients), its isentrope marched in density with the
ideal heat capacities of Poling, Prausnitz and O'Connell, The Properties of
Gases and Liquids, 5th ed., Appendix A. A methane-ethane gas 98/2 by mole.

Usage: scripts/open_end_flux.py [P0_PA T0_K BORE_M ORIFICE_SHARE]
(default 153e5 Pa, 277.08 K, 1.2192 m, 0.84 x 0.99: the discharge
coefficient and the largest share of the bore the library gives a hole).
"""
import math
import sys

R = 8.314462618
# Tc K, Pc Pa, acentric factor, mole weight kg/mol, cp0/R = sum a_i T^i
COMP = {"C1": (190.56, 45.99e5, 0.0115, 0.016043, (4.568, -8.975e-3, 3.631e-5, -3.407e-8, 1.091e-11)),
        "C2": (305.32, 48.72e5, 0.0995, 0.030070, (4.178, -4.427e-3, 5.660e-5, -6.651e-8, 2.487e-11))}
X = {"C1": 0.98, "C2": 0.02}
M = sum(X[k] * COMP[k][3] for k in X)
S2 = math.sqrt(2.0)
TREF = 273.15


def cp0(T):
    return R * sum(X[k] * sum(a * T ** i for i, a in enumerate(COMP[k][4])) for k in X)


def integral(f, a, b, n=200):
    h = (b - a) / n
    return sum(f(a + (i + 0.5) * h) for i in range(n)) * h


def ab(T):
    ai, bi = {}, {}
    for k, (Tc, Pc, w, _, _) in COMP.items():
        kap = 0.37464 + 1.54226 * w - 0.26992 * w * w
        ai[k] = 0.45724 * R * R * Tc * Tc / Pc * (1 + kap * (1 - math.sqrt(T / Tc))) ** 2
        bi[k] = 0.07780 * R * Tc / Pc
    return (sum(X[i] * X[j] * math.sqrt(ai[i] * ai[j]) for i in X for j in X),
            sum(X[k] * bi[k] for k in X))


def a_res(T, v):
    """Residual Helmholtz energy per mole at T, molar volume v."""
    a, b = ab(T)
    return -R * T * math.log(1 - b / v) - a / (2 * S2 * b) * math.log(
        (v + (1 + S2) * b) / (v + (1 - S2) * b))


def s_res(T, v):
    return -(a_res(T + 1e-3, v) - a_res(T - 1e-3, v)) / 2e-3


def pressure(T, v, ideal):
    if ideal:
        return R * T / v
    a, b = ab(T)
    return R * T / (v - b) - a / (v * v + 2 * b * v - b * b)


def entropy(T, v, ideal):
    s = integral(lambda t: cp0(t) / t, TREF, T) - R * math.log(R * T / (v * 1e5))
    return s if ideal else s + s_res(T, v)


def enthalpy(T, v, ideal):
    h = integral(cp0, TREF, T)
    if not ideal:
        h += a_res(T, v) + T * s_res(T, v) + pressure(T, v, False) * v - R * T
    return h


def volume(p, T, ideal):
    v = R * T / p
    for _ in range(100):
        f = pressure(T, v, ideal) - p
        v -= f / ((pressure(T, v * (1 + 1e-7), ideal) - pressure(T, v, ideal)) / (v * 1e-7))
    return v


def fluxes(p0, T0, ideal, share, n=1500):
    """Density, sound speed and isentropic exponent at rest; the fluxes
    (kg/(m2 s)) of the rarefaction, the nozzle and the orifice at the open end."""
    v0 = volume(p0, T0, ideal)
    s0, h0, rho0 = entropy(T0, v0, ideal), enthalpy(T0, v0, ideal) / M, M / v0
    pts, T, rho = [], T0, rho0  # (rho, p, h per kg) down the isentrope
    while rho > 0.05 * rho0:
        v = M / rho
        for _ in range(50):
            f = entropy(T, v, ideal) - s0
            T -= f / ((entropy(T + 0.01, v, ideal) - s0 - f) / 0.01)
            if abs(f) < 1e-9:
                break
        pts.append((rho, pressure(T, v, ideal), enthalpy(T, v, ideal) / M))
        rho -= rho0 / n
    c = [0.0] * len(pts)
    for i in range(1, len(pts) - 1):
        c[i] = math.sqrt((pts[i - 1][1] - pts[i + 1][1]) / (pts[i - 1][0] - pts[i + 1][0]))
    c[0], c[-1] = c[1], c[-2]

    def nozzle(h_stag, first=0):
        return max(pts[j][0] * math.sqrt(max(0.0, 2 * (h_stag - pts[j][2])))
                   for j in range(first, len(pts), 3))

    rare = orifice = None
    u = 0.0
    for i in range(1, len(pts)):
        u += 0.5 * (c[i] / pts[i][0] + c[i - 1] / pts[i - 1][0]) * (pts[i - 1][0] - pts[i][0])
        if orifice is None and pts[i][0] * u >= share * nozzle(pts[i][2] + 0.5 * u * u, i):
            orifice = pts[i][0] * u
        if rare is None and u >= c[i]:
            rare = pts[i][0] * c[i]
    return rho0, c[0], rho0 * c[0] ** 2 / p0, rare, nozzle(h0), orifice


def main():
    a = [float(x) for x in sys.argv[1:]]
    p0, T0, bore, share = a + [153e5, 277.08, 1.2192, 0.84 * 0.99][len(a):]
    area = math.pi * bore * bore / 4.0
    print("%.1f bar, %.2f K, a bore of %.4f m; the orifice %.3f of the bore" % (
        p0 / 1e5, T0, bore, share))
    for ideal in (True, False):
        rho0, c0, g, rare, noz, ori = fluxes(p0, T0, ideal, share)
        closed = rho0 * c0 * (2 / (g + 1)) ** ((g + 1) / (g - 1))
        print("%-13s rho0 %6.2f kg/m3, c0 %5.1f m/s, g %.3f: rarefaction %5.2f t/s (ideal-gas "
              "form %5.2f), through the orifice %5.2f t/s, nozzle from rest %5.2f t/s" % (
                  "ideal gas" if ideal else "Peng-Robinson", rho0, c0, g, rare * area / 1e3,
                  closed * area / 1e3, ori * area / 1e3, noz * area / 1e3))


if __name__ == "__main__":
    main()
