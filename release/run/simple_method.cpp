// The simple method: a fluid with next to no gas released from a lumped
// line through an orifice, instead of the full transient simulation.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "release/release.h"
#include "rt/fortio.h"
#include "run/constants.h"
#include "run/errors.h"
#include "run/routines.h"
#include "run/state.h"
#include "run/time_loop.h"
#include "solver/devices.h"

namespace rel {

namespace {
// Isothermal compressibility of the water in the liquid, 1/Pa (sea water
// near 10 C); the property tables hold the water at a fixed density.
constexpr double WATER_COMPRESSIBILITY = 4.5e-10;
constexpr double WATER_DENSITY = RHO_WATER;
constexpr double LEAK_CD = 0.84;  // the leak's discharge coefficient
// pi/4 of the simple method's hole area, in double to seven digits (the
// leak model of the full method takes 0.7854, QUARTER_PI).
constexpr double SIMPLE_QUARTER_PI = 0.7853981;
// Excess mass of a line that has none, kg: the simple method then lets the
// hole pass on what the inlets deliver at once.
constexpr double SMALLEST_EXCESS = 1.0e-6;
}  // namespace

double inlet_rate(double t) {
    const auto& E = EQUIPM;
    double q = 0.0;
    for (int32_t k = 1; k <= std::min<int32_t>(E.NSOUR, MXSRC); ++k) {
        const int32_t n = std::min<int32_t>(E.NTSOUR(k), MXSRCT), c = E.ISOUR(k);
        if (c < 1 || c > PIPGEO.NSEC || n < 1) continue;
        const double f = double(time_interp(&E.TSOUR(1, k), &E.GSOUR(1, k), n, t)) +
                         time_interp(&E.TSOUR(1, k), &E.LSOUR(1, k), n, t);
        q += std::max(0.0, f) * PIPGEO.SECAREA(c);
    }
    return q;
}

namespace {

// Whether the outlet is open at time t: more than half open (so that a
// closing ramp counts by its mean). A network without an outlet device
// counts as shut.
bool outlet_open(double t) {
    const auto& E = EQUIPM;
    for (int32_t c = 1; c <= std::min<int32_t>(E.NCHKL, MXCHK); ++c) {
        const int32_t n = std::min<int32_t>(E.NCHOT(c), MXCHKT);
        if (n >= 1 && time_interp(&E.TCHOT(1, c), &E.OCHOT(1, c), n, t) >= 0.5f) return true;
    }
    return false;
}

// The hole of the simple method on a lumped line: the line's excess mass E
// (what it holds above what stays at the outside pressure) sets the pressure
// above the outside, E / k, where k is the line's capacity (the excess at the
// opening over its pressure difference then). The hole's rate follows the
// orifice law, a sqrt(E), limited by the liquid's critical flux W2.
struct LumpedHole {
    double a = 0.0;   // kg/s per sqrt(kg)
    double W2 = 0.0;  // kg/s
    double rate(double E) const { return std::min(a * std::sqrt(std::max(E, 0.0)), W2); }
};

// The excess after dt at a constant inflow q through the orifice law alone,
// dE/dt = q - a sqrt(E). With s = sqrt(E) the time to go from s0 to s is
// (2/a)(s0 - s) + (2q/a^2) ln((q - a s0)/(q - a s)); s follows by bisection
// between s0 and where it settles, q/a.
double orifice_excess(double E, double q, double dt, double a) {
    const double s0 = std::sqrt(std::max(E, 0.0)), se = q / a;
    auto time_to = [&](double s) {
        double t = 2.0 / a * (s0 - s);
        if (q > 0.0) t += 2.0 * q / (a * a) * std::log((q - a * s0) / (q - a * s));
        return t;
    };
    if (s0 == se) return E;
    if (q <= 0.0 && time_to(0.0) <= dt) return 0.0;
    double lo = s0, hi = se;  // time_to(lo) <= dt < time_to(hi)
    for (int k = 0; k < 100; ++k) {
        const double mid = 0.5 * (lo + hi);
        if (mid == lo || mid == hi) break;
        (time_to(mid) <= dt ? lo : hi) = mid;
    }
    return lo * lo;
}

// One interval dt of constant inflow q: the excess moves by the inflow less
// what the hole takes; an open outlet lets the line rise no higher than it
// stood at the opening (Emax) and takes the rest, but lets nothing back in.
// Returns the mass the hole released and leaves the new excess in E.
double lumped_step(const LumpedHole& h, double& E, double q, double dt, double Emax) {
    double released = 0.0, left = dt;
    E = std::min(E, Emax);
    // Above the critical flux the hole takes W2 whatever the pressure.
    const double Ecrit = (h.W2 / h.a) * (h.W2 / h.a);
    if (E > Ecrit && q < h.W2) {
        const double t = std::min(left, (E - Ecrit) / (h.W2 - q));
        released += h.W2 * t;
        E -= (h.W2 - q) * t;
        left -= t;
    } else if (E >= Ecrit) {
        E = std::min(E + (q - h.W2) * left, Emax);
        return h.W2 * left;
    }
    if (!(left > 0.0)) return released;
    double Enew = orifice_excess(E, q, left, h.a);
    if (Enew > Emax) {
        // The line reaches the outlet's level and holds it: the hole takes
        // its rate there for the rest of the interval.
        const double s0 = std::sqrt(std::max(E, 0.0)), s = std::sqrt(Emax);
        double t = 2.0 / h.a * (s0 - s);
        if (q > 0.0 && q > h.a * s)
            t += 2.0 * q / (h.a * h.a) * std::log((q - h.a * s0) / (q - h.a * s));
        t = std::clamp(t, 0.0, left);
        released += q * t - (Emax - E) + h.rate(Emax) * (left - t);
        E = Emax;
        return released;
    }
    released += q * left - (Enew - E);
    E = Enew;
    return released;
}

// The release of the simple method from the leak's opening to the end of the
// run, with the line's excess E0 at the opening.
struct SimpleRelease {
    double mass = 0.0;
    double peak = 0.0;
    double end = TLEAK;    // last time the hole took at least the end test's rate
    bool leaking = false;  // still at the end of the run
};
SimpleRelease simple_release(const LumpedHole& h, double E0) {
    const auto& E = EQUIPM;
    const double t0 = TLEAK, t1 = RUNCTL.TPEND(4);
    std::vector<double> at{t0, t1};
    auto add = [&](const float* tt, int32_t n) {
        for (int32_t j = 0; j < n; ++j)
            if (tt[j] > t0 && tt[j] < t1) at.push_back(tt[j]);
    };
    for (int32_t k = 1; k <= std::min<int32_t>(E.NSOUR, MXSRC); ++k)
        add(&E.TSOUR(1, k), std::min<int32_t>(E.NTSOUR(k), MXSRCT));
    for (int32_t c = 1; c <= std::min<int32_t>(E.NCHKL, MXCHK); ++c)
        add(&E.TCHOT(1, c), std::min<int32_t>(E.NCHOT(c), MXCHKT));
    std::sort(at.begin(), at.end());

    // Between the tables' points the inflow is linear: it is taken at the
    // midpoint of each of 64 parts of an interval, and each part again in
    // steps no longer than the line's response time, so that a rising
    // excess follows the inflow.
    constexpr int PARTS = 64;
    SimpleRelease r;
    if (!(h.a > 0.0) || !(h.W2 > 0.0)) return r;
    double excess = std::max(0.0, E0);
    r.peak = h.rate(excess);
    for (size_t j = 1; j < at.size(); ++j) {
        const double dt = (at[j] - at[j - 1]) / PARTS;
        if (!(dt > 0.0)) continue;
        for (int k = 0; k < PARTS; ++k) {
            const double u = at[j - 1] + k * dt, q = inlet_rate(u + 0.5 * dt);
            const double cap = outlet_open(u + 0.5 * dt) ? std::max(E0, 0.0)
                                                         : std::numeric_limits<double>::infinity();
            const double from = excess, before = h.rate(excess);
            r.mass += lumped_step(h, excess, q, dt, cap);
            const double after = h.rate(excess);
            r.peak = std::max(r.peak, after);
            if (after >= LEAK_END_RATE) {
                r.end = u + dt;
            } else if (before >= LEAK_END_RATE) {
                // The rate fell through the end test's rate within the part.
                double lo = 0.0, hi = dt;
                for (int n = 0; n < 60; ++n) {
                    const double mid = 0.5 * (lo + hi);
                    double e = from;
                    lumped_step(h, e, q, mid, cap);
                    (h.rate(e) >= LEAK_END_RATE ? lo : hi) = mid;
                }
                r.end = u + lo;
            }
        }
    }
    r.leaking = r.end >= t1;
    return r;
}
}  // namespace

// The simple method for fluids without gas, from the state at the leak's
// opening. The hole starts at its rate as the leak flow computes it fully
// open; from then on its rate follows the line's pressure, which the inlets,
// the outlet and the hole leave (a lumped balance of the line's excess, the
// liquid it holds above what stays in it at the outside pressure, with the
// water's compressibility). What the outlet takes is not released. The peak is the
// largest rate of that history, or the larger rate the leak already had
// while opening. The release never goes past the run's end, where the
// pipeline then still leaks.
void ZEROGOR(char* MSG, int32_t LMSG) {
    auto& V = SECVAR;
    auto& G = PIPGEO;
    auto& N = NETDSC;
    auto& E = EQUIPM;
    auto& L = LEKRES;
    auto& C = PVTCOM;

    const int32_t c = E.NLEAK >= 1 ? E.ILKSEC(1) : 0;
    const double pb = E.NLEAK >= 1 ? E.PLKPB(1, 1) : 0.0;
    // The liquid density at the back pressure and temperature T; false when
    // the tables do not reach there.
    auto outside_density = [&](float T, double& rol) {
        int32_t ierr = 0, below = 0;
        char msg[LMSG];
        PvtOut o{};
        try {
            const int32_t it = TBLOC(T, C.TT.data(), C.NT, C.MODE);
            const int32_t ip = TBLOC(static_cast<float>(pb), C.PP.data(), C.NP, C.MODE);
            PVTLUP(it, ip, static_cast<float>(pb), T, o, FALSE_, below, C.PVTOPT, ierr, msg, LMSG);
        } catch (const RunFailure&) {
            ierr = 1;
        }
        if (ierr != 0 || !std::isfinite(o.ROL)) return false;
        rol = o.ROL;
        return true;
    };
    // The outside density at the leak; a failed lookup keeps the earlier value.
    if (double rol = 0.0; c >= 1 && outside_density(V.TM(c), rol))
        L.ROLLK = static_cast<float>(rol);
    const double rolk = L.ROLLK;

    // What stays in the line once it stands at the back pressure: each
    // section keeps the liquid at the outside pressure and at its own
    // temperature less what the expansion cools it. The line is seldom at one
    // temperature (a warm inlet, a cold sea): one density for all of it would
    // count the difference between its warm and its cold parts as excess for
    // the hole. And a liquid that expands without heat from outside cools,
    // cp dT = (1/rho - dh/dp) dp with the enthalpy of the property tables,
    // and shrinks; on a shut line that takes back much of what the pressure
    // alone would release.
    double stays = 0.0, water = 0.0;
    for (int32_t i = 1; i <= G.NSEC; ++i)
        if (N.JBND(i) <= 0 && N.KSEC(i) == 0) {
            const double v = double(G.DX(i)) * G.SECAREA(i);
            const double dp = std::max(0.0, double(V.PT(i)) - pb);
            const double rc = double(V.ROL(i)) * V.CPL(i);
            const double cooling = rc > 0.0 ? (1.0 - double(V.ROL(i)) * V.DHLP(i)) * dp / rc : 0.0;
            // Where the tables do not reach that far, the section's own
            // temperature, else the density outside the leak.
            double rol = rolk;
            if (!outside_density(static_cast<float>(V.TM(i) - cooling), rol) && i != c)
                outside_density(V.TM(i), rol);
            stays += rol * v;
            // The water of the liquid expands from the section's pressure to
            // the back pressure.
            water += C.WCUTV * (1.0 - V.AL(i)) * v * WATER_DENSITY * WATER_COMPRESSIBILITY * dp;
        }
    const double dia = E.NLEAK >= 1 ? E.DLEAK(1) : 0.0;
    // The hole fully open, as the leak flow sees it: at most 0.99 of the
    // pipe's flow area, the orifice rate of the section's mixture, limited by
    // the liquid's critical flux.
    double A = SIMPLE_QUARTER_PI * dia * dia;
    const double Apipe = c >= 1 ? double(G.SECAREA(c)) : 0.0;
    if (Apipe > 0.0) A = std::min(A, 0.99 * Apipe);
    const double mass = c >= 1 ? double(V.ML(c)) + V.MD(c) + V.MG(c) : 0.0;
    const double x = mass > 0.0 ? V.MG(c) / mass : 0.0;
    const double rho = c >= 1 ? (1.0 - x) * V.ROL(c) + x * V.ROG(c) : 0.0;
    const double p = c >= 1 ? V.PT(c) : 0.0;
    const double d = c >= 1 ? V.DRLP(c) : 0.0;

    const std::string head = "Simple calculation method used for 0 GOR fluids.          ";
    LumpedHole hole;
    double W = 0.0;
    std::string why;
    // The excess at the opening; a line without one still passes on what the
    // inlets deliver, through a capacity too small to matter.
    const double E0 = std::max(V.RMLGT - stays + water, SMALLEST_EXCESS);
    if (!(A > 0.0)) {
        why = "No release estimated: the leak has no opening.";
    } else if (!(p > pb)) {
        why = "No release estimated: leak pressure not above back pressure.";
    } else {
        const double W1 = LEAK_CD * A * std::sqrt(2.0 * rho * (p - pb));
        const double W2 = d > 0.0 ? LEAK_CD * A * V.ROL(c) / std::sqrt(d)
                                  : std::numeric_limits<double>::infinity();
        W = std::min(W1, W2);
        hole.a = W1 / std::sqrt(E0);
        hole.W2 = W2;
        if (!(W > 0.0) || !std::isfinite(W) || !std::isfinite(hole.a)) {
            W = 0.0;
            why = "No release estimated: no finite peak release rate.";
        }
    }

    for (int32_t k = 1; k <= MXLEK; ++k) {
        L.PKGAS(k) = L.PKGSTD(k) = 0.0f;
        L.ACGAS(k) = L.ACGSTD(k) = 0.0;
    }
    if (W > 0.0) {
        const SimpleRelease rel = simple_release(hole, E0);
        const double M = rel.mass;
        const bool leaking = rel.leaking;
        const double time = (leaking ? RUNCTL.TPEND(4) : rel.end) - TLEAK;
        // The peak of the rate's history, or the larger rate the leak already
        // had while opening.
        W = std::max<double>(rel.peak, L.PKTOT(1));

        // Oil volumes without the water, as the full simulation counts them.
        const double oil = 1.0 - C.WFST;
        L.ACMASS(1) = M;
        L.PKTOT(1) = static_cast<float>(W);
        L.time = static_cast<float>(time);
        L.ACOIL(1) = rolk > 0.0 ? M * oil / rolk : 0.0;
        L.PKOIL(1) = rho > 0.0 ? static_cast<float>(W * oil / rho) : 0.0f;
        L.ACOSTD(1) = C.ROLST > 0.0f ? M * oil / C.ROLST : 0.0;
        L.PKOSTD(1) = C.ROLST > 0.0f ? static_cast<float>(W * oil / C.ROLST) : 0.0f;
        std::string text = head + "Time estimated is based on peak release rate";
        if (leaking) text += std::string(" ") + still_leaking_text();
        setmsg(MSG, LMSG, text);
    } else {
        L.ACMASS(1) = 0.0;
        L.PKTOT(1) = 0.0f;
        L.time = 0.0f;
        L.ACOIL(1) = L.ACOSTD(1) = 0.0;
        L.PKOIL(1) = L.PKOSTD(1) = 0.0f;
        setmsg(MSG, LMSG, head + why);
    }
}

}  // namespace rel
