// Assembly of the linearised implicit momentum and pressure equations.
//
// Grid: pressures P at section centres, velocities at section boundaries;
// boundary i lies between section u = i-1 and section d (d = i, or across a
// junction the first section behind it). Unknowns per section, in order:
// UG(i), UL(i) at its inlet boundary, then P(i) (see pv_rows()).
// dxb = (DX(u) + DX(d))/2 is the distance between the two centres.
//
// The momentum rows balance the control volume between the centres of
// sections u and d: its pressure force is the difference of the two centre
// pressures, so each row is that balance divided by the volume's length dxb,
// and every other force in it is what the volume takes over dxb. The
// convection is the momentum flux leaving the volume less the flux entering
// it, each carried upwind to the centre from the boundary behind it: the
// difference of the momentum flux at boundary i and at its upstream
// neighbour, over dxb. (Over the donor section's length, the distance between
// the two boundaries, it is the gradient at a point, which the row then
// counts over dxb: a 0.5 m section beside a 500 m one counted the flux change
// across their boundary 500 times, a false pressure jump that grew as the
// short sections were cut finer.) The wall friction likewise is that of the
// two half-sections the volume spans, each at its own velocity and diameter
// (CLOSUR refers it to the boundary's velocity).
//
// Momentum of the gas core at boundary i (the droplets' share 1 - wd joins
// the core, wd the liquid: droplets_with_liquid()), per unit volume, with n
// the old and n+1 the new time level and dt = HT:
//
//   I mG (ug' - ug)/dt + GG/dxb (ug' - r^2 ugN')      inertia, upwind convection
//     + CONVG ug'                                     area change (stratified geometry)
//     + SLAG ug' + SLAGL ul' + SLAG0                  wall friction
//     + SLAI (ug' - ul'/DS)                           interfacial friction
//     + fG (P'(d) - P'(u))/dxb                        pressure gradient
//   = GRVT1 + (1 - wd) GRVT2                          gravity and level forces
//     + psi-term                                      momentum of the transferred mass
//
// and likewise for the liquid with SLAL ul' + SLALG ug' + SLAL0, the
// interfacial force with opposite sign, GRVT3 + wd GRVT2 and fL. Here
//   mG = aB rhoG + (1 - wd) gB rhoL   (fractions a, b, g length-weighted at
//   fG = aB + (1 - wd) gB              the boundary and not below 1e-5,
//   mL = bB rhoL + wd gB rhoL          densities of the upwind donors),
//   fL = bB + wd gB,
//   GG = mG |ug|, GL = mL |ul|: the upwind momentum flux; ugN is the velocity at
//   the upstream neighbour boundary (i-1 for forward flow, i+1 for backward
//   flow), r its area ratio (CFLFAC forward, EXPFAC backward); I the share of
//   the volume's length that moves at the boundary's velocity (inertance()).
//   The neighbour term is dropped where the neighbour flows
//   the other way (the product of the two old velocities below 0); where the
//   neighbour is no unknown (behind a junction) its old velocity is used; where
//   there is none (backward flow at a branch end) the convection is dropped.
// Every term is multiplied by dt, so the gas row reads, column by column:
//   ug: I mG + dt (GG/dxb + CONVG + (1 - wd) CONVD + SLAG + SLAI [+ psi<0 part])
//   ul: dt (SLAGL - SLAI/DS [- psi>=0 part])
//   ugN: -dt GG r^2/dxb
//   P(u): -dt fG/dxb      P(d): +dt fG/dxb
//   rhs: I mG ug + dt (GRVT1 + (1 - wd) GRVT2 - SLAG0)
// A phase that is absent at the boundary (fraction below 1e-5) is tied to
// the other one (interfacial coefficient at least 1e6), so that it moves
// with it instead of with the buoyancy of a fluid that is not there.
// The interphase transfer psiB (length-weighted PSI, times the share of the
// bulk liquid in the liquid of the boundary) enters the gas row as the
// momentum psiB ul' of released gas, or psiB ug' of condensing gas.
// A branch-end choke with a loss coefficient K adds K rho |u| / (2 dxb) to
// each phase's diagonal (its pressure drop K rho u^2/2).
//
// Pressure equation of section i, from the phase mass balances divided by
// the phase densities and summed (the fractions add up to 1):
//
//   C (P' - P) + dt/DX(i) sum_k (EXPFAC(i+1) Fk(i+1) - CFLFAC(i) Fk(i)) / rhok(i)
//     = dt/DX(i) sum_sources Wk/rhok + f e
//
// with C = MG DRGP/ROG^2 + (ML + MD) DRLP/ROL^2 - DRSP (MG + MLT) (1/ROG - 1/ROL)
// (the last term where it is positive, the whole not below 4.5e-10), the
// upwind mass fluxes Fg = MG(donor) ug', Fl = ML(donor) ul', Fd = MD(donor) ud'
// (ud' = wd ul' + (1 - wd) (ug' - UDO)), the inlet-source, valve-source and
// leak fluxes (kg/(m2 s) of the section's flow area, the leak ones linearised
// in P' with their slopes), and the volume error e = (ML + MD)/ROL + MG/ROG - 1
// fed back with f = min(0.2, dt (0.5 u/DX + 1/TVOL)), u the rate at which
// the flow renews the section's volume: the mean over its two boundaries of
// the magnitude of the mixture's volume flux a ug + (1 - a) ul, plus the
// volume flows of its leaks and sources per unit of flow area (a positive e
// adds f e to the right-hand side, a negative e adds -f e/PT to the diagonal).
//
// The boundary just behind an inlet cell is a closed wall: its velocities
// are 0 (identity rows), because the inlet source enters the first section
// directly as a source of mass and volume; flow through that boundary would
// bring the same mass in twice. The source brings no axial momentum: the
// upwind convection at the next boundary, whose upstream neighbour is that
// wall (velocity 0), is the force that accelerates it, so no further
// source-momentum term is added anywhere. Closed check valves and shut branch-end
// chokes have identity rows too; a critical branch-end choke has its gas row
// replaced by the mixture velocity held at the choke's limit CHLIM.
#include <algorithm>
#include <cmath>

#include "rt/fortio.h"
#include "run/routines.h"
#include "run/state.h"
#include "solver/band.h"
#include "solver/step.h"

namespace rel {

namespace {

bool has_velocities(const PvRows& R, int i) { return i >= 1 && i <= PIPGEO.NSEC && R.n(i) >= 2; }

// Row of the pressure unknown of section s, or 0 when its pressure is known.
int prow(const PvRows& R, int s) {
    if (s < 1 || s > PIPGEO.NSEC) return 0;
    if (R.n(s) == 3) return R.first(s) + 2;
    if (R.n(s) == 1) return R.first(s);
    return 0;
}

int device_at(int i) {
    for (int k = 1; k <= EQUIPM.NCHKL && k <= MXDEV; ++k)
        if (EQUIPM.ICHSEC(k) == i) return k;
    return 0;
}

bool valve_closed(int i) {
    for (int v = 1; v <= EQUIPM.NCHKV && v <= MXBR; ++v)
        if (EQUIPM.IVBND(v) == i && EQUIPM.IVSTAT(v) == 1) return true;
    return false;
}

double inv(float rho) { return rho > 0.0f ? 1.0 / rho : 0.0; }

// The time, s, over which the volume error of a section the flow does not
// renew goes back into its pressure.
constexpr double TVOL = 20.0;

// What the temperature change of a pressure change adds to the section's
// compressibility C, 1/Pa (never more than 0). The energy step that follows
// keeps the section's energy: a compression warms its contents and an
// expansion cools them, by dT/dp = sum M (1/rho - dh/dp) / sum M cp (the
// isentrope; the wall's heat over the step and the latent heat of the gas
// the temperature change moves between the phases damp it), and warmer
// contents, with that gas, take more volume. A gas at 150 bar is
// thus stiffer by cp/cv, about 2, than at its temperature. Left out, the
// difference came back as a volume error through the feedback some TVOL
// later: a pressure that lagged the mass, which drove the sound waves of a
// long gas line instead of damping them. Its warm-up never settled: 2 m/s
// sloshing at 40 km wavelength where wall friction at that velocity
// balanced the drive, its outlet's check valve opening and shutting, and
// the line 20 t lighter or heavier as the step went.
double thermal_compressibility(int i, double dt) {
    const auto& S = SECVAR;
    const double ig = inv(S.ROG(i)), il = inv(S.ROL(i));
    const double mg = S.MG(i), ml = double(S.ML(i)) + S.MD(i);
    double heat = mg * S.CPG(i) + ml * S.CPL(i) + double(PIPGEO.QWV(i)) * dt;
    double volume = mg * S.DRGT(i) * ig * ig + ml * S.DRLT(i) * il * il;
    // Gas leaving the liquid as the temperature rises, kg/(m3 K), limited as
    // the energy step limits it: neither phase below 0 over a step that
    // changes the temperature as the last one did.
    double release = (mg + ml) * S.DRST(i);
    const double dth = double(S.DTM(i)) * dt;
    if (std::fabs(dth) > 1.0e-5) {
        if (mg + release * dth < 0.0) release = -mg / dth;
        if (ml - release * dth < 0.0) release = ml / dth;
    }
    heat += (double(S.HG(i)) - S.HL(i)) * release;
    volume -= (ig - il) * release;
    if (!(heat > 0.0)) return 0.0;
    const double dtdp = (mg * (ig - S.DHGP(i)) + ml * (il - S.DHLP(i))) / heat;
    return std::min(0.0, dtdp * volume);
}

}  // namespace

bool wall_boundary(int i) {
    const int k = device_at(i);
    return NETDSC.KSEC(i - 1) >= 2 || valve_closed(i) || (k > 0 && EQUIPM.CHOPEN(k) <= 1.0e-6f);
}

namespace {

// The share of the control volume's length over which the phase moves at
// the boundary's velocity: sum over the two half-sections h of
// DX(h)/(2 dxb) Af/Ah. The flow accelerates as a whole (one mass flow
// through both halves), each half at its own velocity u Af/Ah, so the
// inertia of the volume between the two centre pressures is that of a
// length sum DX(h)/2 Af/Ah at the boundary's velocity. Where the pipe does
// not change it is 1; behind a 4-inch spool the 12-inch half moves at a
// ninth of the spool's velocity, and taken at the spool's the line's first
// half-section held the spool's flow as if it were 9 times as heavy.
double inertance(int i) {
    if (NETDSC.JBND(i) != 0) return 1.0;  // the merged flows of a junction
    const int u = i - 1;
    const double Au = PIPGEO.SECAREA(u), Ad = PIPGEO.SECAREA(i);
    if (Au == Ad) return 1.0;
    const double Af = face_area(i), du = PIPGEO.DX(u), dd = PIPGEO.DX(i);
    if (!(Au > 0.0) || !(Ad > 0.0) || !(du + dd > 0.0)) return 1.0;
    return (du * Af / Au + dd * Af / Ad) / (du + dd);
}

void identity_row(int r) {
    band_add(r, r, 1.0);
    BANDWK.RHS(r) = 0.0;
}

void momentum_rows(const PvRows& R, int i) {
    auto& S = SECVAR;
    const int NSEC = PIPGEO.NSEC;
    const double dt = RUNCTL.HT;
    const int rg = R.first(i), rl = rg + 1;
    const int u = i - 1, d = downstream(i);
    const int j = NETDSC.JBND(i);
    if (j > 0) (void)IBRJF(j, NETDSC.IBRSEC(i));  // the branch must be listed at its junction

    // Walls: behind an inlet cell, a closed check valve, a shut choke.
    const int k = device_at(i);
    if (wall_boundary(i)) {
        identity_row(rg);
        identity_row(rl);
        return;
    }

    const float araw = bmean(S.AL, i), braw = bmean(S.BE, i), g = bmean(S.GA, i);
    const float a = std::max(araw, 1.0e-5f), b = std::max(braw, 1.0e-5f);
    // Droplets: the share wd with the liquid, the rest with the gas core.
    const float wd = droplets_with_liquid(i), wc = 1.0f - wd;
    const int gd = S.JUG(i) == 1 ? d : u, ld = S.JUL(i) == 1 ? d : u, dd = S.JUD(i) == 1 ? d : u;
    const float rhog = S.ROG(gd), rhol = S.ROL(ld), rhod = S.ROL(dd);
    const double mG = a * rhog + wc * g * rhod;
    const double mL = b * rhol + wd * g * rhod;
    const double fG = a + wc * g, fL = b + wd * g;
    const double dxb = 0.5 * (PIPGEO.DX(u) + PIPGEO.DX(d));
    const double ug = S.UG(i), ul = S.UL(i);

    double slai = S.SLAI(i);
    if (araw < 1.0e-5f || braw + g < 1.0e-5f) slai = std::max(slai, 1.0e6);
    const double rds = std::fabs(S.DS(i)) < 1.0e-9f ? 1.0e9 : 1.0 / S.DS(i);

    const double in = inertance(i);
    double dg = in * mG + dt * (S.SLAG(i) + slai + S.CONVG(i) + wc * S.CONVD(i));
    double dl = in * mL + dt * (S.SLAL(i) + slai * rds + S.CONVL(i) + wd * S.CONVD(i));
    double cgl = dt * (S.SLAGL(i) - slai * rds);
    double clg = dt * (S.SLALG(i) - slai);
    double bg = in * mG * ug + dt * (S.GRVT1(i) + wc * S.GRVT2(i) - S.SLAG0(i));
    double bl = in * mL * ul + dt * (S.GRVT3(i) + wd * S.GRVT2(i) - S.SLAL0(i));

    // Mass transfer between the phases.
    const float liq = b + wc * g;
    const float share = liq <= 1.0e-5f ? 1.0f : b / liq;
    const double psi = bmean(S.PSI, i) * dt * share;
    if (psi >= 0.0)
        cgl -= psi;
    else
        dg -= psi;

    // Loss of an open choke at the boundary.
    if (k > 0 && EQUIPM.CHOKL(k) > 0.0f) {
        double K = std::min(EQUIPM.CHOKL(k), 1.0e6f);
        dg += dt * K * mG * std::fabs(ug) / (2.0 * dxb);
        dl += dt * K * mL * std::fabs(ul) / (2.0 * dxb);
    }

    // Upwind convection of each phase.
    auto convect = [&](double m, double vel, int J, int col_off, double& diag, double& rhs, int row,
                       const SecF& U) {
        const double G = m * std::fabs(vel);
        if (G == 0.0) return;
        int nb = J == 1 ? i + 1 : i - 1;
        if (J == 1 && (d != i || nb > NSEC)) return;  // no neighbour downstream
        if (nb < 1) return;
        const double uN = U(nb);
        if (uN * vel < 0.0) return;
        if (!(dxb > 0.0)) return;
        const double r = J == 1 ? PIPGEO.EXPFAC(i) : PIPGEO.CFLFAC(i);
        diag += dt * G / dxb;
        const double c = -dt * G * r * r / dxb;
        const bool ok = J == 1 ? (has_velocities(R, nb) && NETDSC.JBND(nb) >= 0 && R.n(i) == 3)
                               : (has_velocities(R, nb) && NETDSC.JBND(nb) >= 0 && R.n(nb) == 3);
        if (ok)
            band_add(row, R.first(nb) + col_off, c);
        else
            rhs -= c * uN;
    };
    convect(mG, ug, S.JUG(i), 0, dg, bg, rg, S.UG);
    convect(mL, ul, S.JUL(i), 1, dl, bl, rl, S.UL);

    const int pu = prow(R, u), pd = prow(R, d);
    const double cpg = dt * fG / dxb, cpl = dt * fL / dxb;
    if (pu) {
        band_add(rg, pu, -cpg);
        band_add(rl, pu, -cpl);
    } else {  // known pressure upstream
        bg += cpg * S.PT(u);
        bl += cpl * S.PT(u);
    }
    if (pd) {
        band_add(rg, pd, cpg);
        band_add(rl, pd, cpl);
    } else {  // known pressure downstream (the outlet)
        bg -= cpg * S.PT(d);
        bl -= cpl * S.PT(d);
    }

    // A critical choke holds the mixture velocity at its limit.
    if (k > 0 && EQUIPM.ICHMRK(k) == 1) {
        const double mm = mG + mL;
        for (int c = rg - 3; c <= rg + 3; ++c)
            if (c >= 1 && c <= R.neq) band(rg, c) = 0.0;
        dg = mm > 0.0 ? mG / mm : 1.0;
        cgl = mm > 0.0 ? mL / mm : 0.0;
        bg = (ug < 0.0 ? -1.0 : 1.0) * EQUIPM.CHLIM(k);
    }

    if (RUNCTL.IPRINT == 1)
        rt::write_line(IOUNIT.IULOG,
                       rt::list(static_cast<long long>(i), S.ML(ld), static_cast<float>(slai * dt),
                                static_cast<float>(S.SLAL(i) * dt), S.SLAL(i), S.SLAG(i), S.SLAI(i),
                                S.VISL(i), S.VISG(i)));
    band_add(rg, rg, dg);
    band_add(rg, rl, cgl);
    band_add(rl, rl, dl);
    band_add(rl, rg, clg);
    BANDWK.RHS(rg) = bg;
    BANDWK.RHS(rl) = bl;
}

// Volume flux through boundary b into (sign -1) or out of (sign +1) section s,
// written into row p of the pressure equation.
void flux_terms(const PvRows& R, int p, int s, int b, double fac, double& rhs) {
    auto& S = SECVAR;
    if (!has_velocities(R, b) || NETDSC.JBND(b) < 0) return;
    const int d = downstream(b);
    const int gd = S.JUG(b) == 1 ? d : b - 1, ld = S.JUL(b) == 1 ? d : b - 1,
              dd = S.JUD(b) == 1 ? d : b - 1;
    const double ig = inv(S.ROG(s)), il = inv(S.ROL(s));
    const int cg = R.first(b), cl = cg + 1;
    band_add(p, cg, fac * S.MG(gd) * ig);
    band_add(p, cl, fac * S.ML(ld) * il);
    // The droplets move with the core less their slip, and with the liquid.
    if (S.MD(dd) == 0.0f) return;
    const float wd = droplets_with_liquid(b);
    if (wd < 1.0f) {
        band_add(p, cg, fac * S.MD(dd) * il * (1.0f - wd));
        rhs += fac * S.MD(dd) * il * (1.0f - wd) * S.UDO(b);
    }
    if (wd > 0.0f) band_add(p, cl, fac * S.MD(dd) * il * wd);
}

void pressure_row(const PvRows& R, int i) {
    auto& S = SECVAR;
    auto& E = EQUIPM;
    const int p = prow(R, i);
    const double dt = RUNCTL.HT, dx = PIPGEO.DX(i);
    const double ig = inv(S.ROG(i)), il = inv(S.ROL(i));
    double C = S.MG(i) * S.DRGP(i) * ig * ig + (S.ML(i) + S.MD(i)) * S.DRLP(i) * il * il;
    // Gas out of solution as the pressure falls (or back into it as the
    // pressure rises) takes the volume with it: the mass step moves
    // -DRSP dP (MG + MLT) from the liquid to the gas. Left out here, the two
    // steps disagree by that volume and the error feedback returns it a step
    // late, which in a liquid-filled section swings the pressure up and down
    // every other step.
    C += std::max(0.0, -double(S.DRSP(i)) * (double(S.MG(i)) + S.MLT(i)) * (ig - il));
    if (RUNCTL.ITEMP > 0) C += thermal_compressibility(i, dt);
    C = std::max(C, 4.5e-10);
    double rhs = C * S.PT(i);
    const double f = dt / dx;

    // In through the inlet boundary, or through every branch end of a junction.
    if (NETDSC.JBND(i) < 0) {
        for (int e = 2; e <= PIPGEO.NSEC; ++e)
            if (NETDSC.JBND(e) == -NETDSC.JBND(i)) {
                (void)IBRJF(-NETDSC.JBND(i), NETDSC.IBRSEC(e));
                flux_terms(R, p, i, e, -f * PIPGEO.CFLFAC(e), rhs);
            }
    } else {
        flux_terms(R, p, i, i, -f * PIPGEO.CFLFAC(i), rhs);
    }
    if (i < PIPGEO.NSEC) flux_terms(R, p, i, i + 1, f * PIPGEO.EXPFAC(i + 1), rhs);

    // The rate at which the flow renews the section's volume, for the volume
    // error feedback below: the mixture's volume flux through its two
    // boundaries, and (added with the sources and sinks) what they move.
    const int nb = std::min(i + 1, PIPGEO.NSEC);
    const double a = S.AL(i);
    const double ji = a * S.UG(i) + (1.0 - a) * S.UL(i), jn = a * S.UG(nb) + (1.0 - a) * S.UL(nb);
    double um = 0.5 * (std::fabs(ji) + std::fabs(jn));

    // Sources and sinks of the section.
    for (int k = 1; k <= E.NSOUR && k <= MXSRC; ++k)
        if (E.ISOUR(k) == i) {
            rhs += f * (E.WGSOUR(k) * ig + E.WLSOUR(k) * il);
            um += std::fabs(E.WGSOUR(k)) * ig + std::fabs(E.WLSOUR(k)) * il;
        }
    auto sink = [&](float wg, float wl, float dwg, float dwl) {
        C -= f * (dwg * ig + dwl * il);
        rhs += f * ((wg - dwg * S.PT(i)) * ig + (wl - dwl * S.PT(i)) * il);
        um += std::fabs(wg) * ig + std::fabs(wl) * il;
    };
    for (int k = 1; k <= E.NVSRC && k <= MXVSRC; ++k)
        if (E.IVSSEC(k) == i) sink(E.WGSOVA(k), E.WLSOVA(k), E.DWGSV(k), E.DWLSV(k));
    for (int k = 1; k <= E.NLEAK && k <= MXLEK; ++k)
        if (E.ILKSEC(k) == i)
            sink(LEKRES.WGLEAK(k), LEKRES.WLLEAK(k), LEKRES.DWGLK(k), LEKRES.DWLLK(k));

    // Volume error feedback.
    const double err = (S.ML(i) + S.MD(i)) * il + S.MG(i) * ig - 1.0;
    // The error goes back at the rate the flow renews the section's volume.
    // The gas velocity alone overstates it wherever little gas runs fast: in
    // the liquid a drained rupture leaves at its hole a few per mille of gas
    // runs at tens of m/s, and a factor set by it turned the volume error of
    // that nearly incompressible pool into kPa swings, each one above the
    // back pressure a burst through the leak. The signed mean of the two
    // boundaries understates it where the flow enters from both sides, as it
    // does into the section of a leak, and so does leaving out what the leak
    // itself takes: a shut line's hole section kept a volume error for
    // seconds after it had drained.
    // Where the flow renews the volume slowly (a shut line, a still pool)
    // the error goes back over a fixed time, TVOL. A share of it per step
    // instead (once the share of the largest step) made the feedback ten
    // times as fast with a step held ten times as short, and a liquid-full
    // line, whose pressure moves a bar with a few ppm of volume, swung by
    // megapascals and ran its outlet at five times the inflow.
    const double fb = std::min(0.2, dt * (0.5 * um / dx + 1.0 / TVOL));
    if (S.ML(i) + S.MD(i) + S.MG(i) > 0.0f) {
        if (err > 0.0)
            rhs += fb * err;
        else if (S.PT(i) > 0.0f)
            C -= fb * err / S.PT(i);
    }
    band_add(p, p, C);
    BANDWK.RHS(p) = rhs;
}

}  // namespace

void MOMASM() {
    const PvRows R = pv_rows();
    band_clear(R.neq);
    SECVAR.WG(1) = SECVAR.WL(1) = SECVAR.WD(1) = 0.0f;
    for (int i = 1; i <= PIPGEO.NSEC; ++i) {
        if (NETDSC.KSEC(i) > 0 || R.n(i) == 0) continue;
        if (R.n(i) >= 2 && NETDSC.JBND(i) >= 0) momentum_rows(R, i);
        if (prow(R, i)) pressure_row(R, i);
    }
}

}  // namespace rel
