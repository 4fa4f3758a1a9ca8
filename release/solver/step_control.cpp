// Choice of the next time step, the cut of a step whose pressures change too
// fast, and the opening and closing of check valves.
#include <algorithm>
#include <cmath>
#include <limits>

#include "run/constants.h"
#include "run/routines.h"
#include "run/state.h"
#include "solver/devices.h"
#include "solver/step.h"

namespace rel {

float dpr_indicator(double P, float PT, float DPTO, double HT) {
    return static_cast<float>(std::fabs(((P - PT) / HT - DPTO) * HT) / ((P + 100.0) * 2.0));
}

double cut_step(double HT, float r, float HTMIN, float HTSAF, float DPRRED) {
    return std::max(static_cast<double>(HTMIN), HTSAF * HT * DPRRED / r);
}

namespace {

// The accuracy limit of the step. The implicit step is first order in time:
// its error over a step grows with the change of the rates within it, not
// with the change of the state. Two indicators measure that change over the
// step just made, each against a target:
// - the mass step: the change of each section's phase mass rates (DML, DMG)
//   since the step before, times the step, as a volume fraction of the
//   section (liquid over its density, gas over its own), the largest over
//   the line, against MASS_TARGET;
// - the leak: the change of its flow over the step, relative to the flow
//   (not below a twentieth of its peak), against LEAK_TARGET, so that the
//   rise after the opening and every fall of the release take at least
//   some thirty steps. A step whose flow stays below that twentieth at both
//   ends is left to the mass step (the hole's section is among those it
//   watches): there the flow has all but ended and what still changes it is
//   a flutter of the hole's section that follows the step (a cycle of four
//   steps as shipped, of some nine at 0.05 s) or the hole opening and
//   shutting as the line's pressure crosses the outside one, at every step.
//   Chasing those, the three-branch network's last 1,400 s, at under 2 % of
//   its peak, took 8,400 steps for a release that moved by 0.01 %.
// The next step is the one just made scaled by target / indicator, never
// below half of it, and never above what the pressure test and the Courant
// limit allow. It acts from the period before the leak opens: the
// warm-up runs to a steady state, where the long steps cost nothing in
// accuracy. Held at 0.05 s the bundled riser line releases 25,287 kg; with
// the pressure test and the Courant limit alone its 2 s steps while the riser
// drained back after the shut-in gave 24,467 kg (-3.2 %), and a hair's change
// of an input moved that figure by 6 %; with this limit 25,115 kg within
// 0.11 % of one another, for 23 % more steps.
constexpr double MASS_TARGET = 1.0e-3;
constexpr double LEAK_TARGET = 0.03;

// The mass indicator of the step just made; keeps its rates for the next.
double mass_rate_change(double ht) {
    auto& V = SECVAR;
    double eta = 0.0;
    for (int32_t i = 1; i <= PIPGEO.NSEC; ++i) {
        const double dl = static_cast<double>(V.DML(i)) - V.DMLO(i);
        const double dg = static_cast<double>(V.DMG(i)) - V.DMGO(i);
        V.DMLO(i) = V.DML(i);
        V.DMGO(i) = V.DMG(i);
        if (NETDSC.KSEC(i) > 0 || NETDSC.JBND(i) > 0) continue;
        const double l = V.ROL(i) > 0.0f ? std::fabs(dl) / V.ROL(i) : 0.0;
        const double g = V.ROG(i) > 0.0f ? std::fabs(dg) / V.ROG(i) : 0.0;
        eta = std::max(eta, ht * (l + g));
    }
    return eta / MASS_TARGET;
}

// The leak indicator of the step just made; keeps the flow for the next.
double leak_flow_change() {
    auto& R = RUNCTL;
    const double w = LEKRES.LEAKFLOW, w0 = R.LKPREV;
    R.LKPREV = LEKRES.LEAKFLOW;
    if (EQUIPM.NLEAK < 1) return 0.0;
    const double floor = 0.05 * LEKRES.PKTOT(1);
    if (std::max(std::fabs(w), std::fabs(w0)) < floor) return 0.0;
    const double ref = std::max({std::fabs(w), std::fabs(w0), floor, 1.0e-3});
    return std::fabs(w - w0) / ref / LEAK_TARGET;
}

// The hole opens at TLEAK whatever the step. Its opener ramps from the
// first step that starts at or after TLEAK, and the hole's area over a step is
// the root of the opener's outputs at its two ends: over the ramp's first step
// the hole stays shut while the opener moves by that step over its time
// constant. A step carried over from the warm-up (0.5 s as shipped, the held
// step in a study) thus started the ramp up to that step late and took the
// hole's first step to a tenth of its area at once where a held 0.05 s step
// took it to a hundredth: the first seconds of a rupture, and its total,
// followed the warm-up's step. The warm-up's last step ends on TLEAK and the
// ramp starts from the smallest step of the period; the pressure cut and the
// accuracy limit grow the steps from there.
void land_on_opening(double time, double last, double& ht, float htmin) {
    if (EQUIPM.NLEAK < 1) return;
    if (time < TLEAK && time + ht > TLEAK)
        ht = TLEAK - time;
    else if (time >= TLEAK && time - last < TLEAK)
        ht = std::min(ht, static_cast<double>(htmin));
    // Likewise the ramp ends on a step: the leak's flow peaks where the hole
    // stops growing, and a step across that corner gave a peak that moved by
    // its slope times wherever the step happened to end.
    const double left = ctr_ramp_left(time);
    if (left >= htmin && left < ht) ht = left;
}

}  // namespace

// Where the liquid runs back down through a boundary while the gas rises
// through it, and the closure there stands between the slug and the
// stratified laws (its weight strictly between 0 and 1), the flow does not
// hold that blend: a wave bridges the pipe, the slug blocks the gas, the
// gas's pressure builds and it blows through, in cycles. The blend is the
// balance those cycles swing about, and each bridging grows out of it in a
// few times sqrt(D/g), the time scale of the gravity-driven drift of the
// elongated bubble (0.35 to 0.54 sqrt(g D)). An implicit step much longer
// than that damps the growth: it takes the flow onto the balance, where it
// then stays, steady, and where nothing changes from step to step that the
// limits above could measure. In the three-branch network's drain-down the
// flow at the first flowline's junction face swung between -16 and +12 kg/s
// with a period of about 90 s at steps of 0.7 s and below; at 0.8 s and
// above it settled on the balance at -9.6 kg/s after 1,500 s. That balance
// drained the export line into the flowline half as fast again as the
// cycles, the flowline filled 600 s sooner and the liquid came to the hole
// while the line still stood 0.1 MPa higher: a peak of 13.47 kg/s against
// 12.72-12.89 at 0.7-0.05 s (figures of the slug closure whose memory was
// one step long; see mixture_share). Such a boundary holds the step to
// BRIDGING_TIMES sqrt(D/g) (0.72 s in an 8-inch pipe; at 6 sqrt(D/g) the
// network's drain-down went onto the balance again). A boundary where
// either phase moves slower than BRIDGING_FLOOR sqrt(g D) carries no
// exchange to bridge: a stagnant column beside a shut inlet would hold the
// step for hours.
constexpr double BRIDGING_TIMES = SLUG_MEMORY;
constexpr double BRIDGING_FLOOR = 0.01;

double bridging_step() {
    const auto& S = SECVAR;
    double lim = std::numeric_limits<double>::infinity();
    for (int32_t i = 2; i <= PIPGEO.NSEC; ++i) {
        if (NETDSC.KSEC(i) > 0 || NETDSC.KSEC(i - 1) > 0) continue;
        if (!(S.WINT(i) > 0.0f && S.WINT(i) < 1.0f)) continue;
        const double ug = S.UG(i), ul = S.UL(i);
        if (!(ug * ul < 0.0)) continue;
        const double d = closure_diameter(i);
        if (!(d > 0.0)) continue;
        const double v = std::sqrt(static_cast<double>(GRAV) * d);
        if (std::fabs(ug) < BRIDGING_FLOOR * v || std::fabs(ul) < BRIDGING_FLOOR * v) continue;
        lim = std::min(lim, BRIDGING_TIMES * d / v);
    }
    return lim;
}

double accuracy_step(double ht, double time) {
    const double eta = std::max(mass_rate_change(ht), leak_flow_change());
    if (time < RUNCTL.TPBEG(3)) return std::numeric_limits<double>::infinity();
    const double bridge = bridging_step();
    if (!(eta > 0.0)) return bridge;
    return std::min(std::max(ht / eta, 0.5 * ht), bridge);
}

void TADVDT(float DPRGRO, float DPRMAX, double& HT, float HTMAX, float HTMIN, float HTSAF,
            double& TIME, int32_t ICUT, double& HTOLD) {
    const double acc = accuracy_step(HT, TIME);
    TIME += HT;
    HTOLD = HT;
    if (ICUT == 0) {
        const double cap = 0.8 * static_cast<double>(SECVAR.DTCFL);
        if (HT > cap) {
            HT = cap;
        } else if (DPRMAX < DPRGRO) {
            double x = std::min(HT / HTSAF, static_cast<double>(HTMAX));
            if (x <= cap)
                HT = x;
            else if (1.1 * HT <= cap)
                HT = cap;
            // else: a step within 10 % of the cap is not moved up to it
        }
    }
    if (acc < HT) HT = std::max(acc, static_cast<double>(HTMIN));
    land_on_opening(TIME, HTOLD, HT, HTMIN);
    int32_t flag = 0;
    CTRUPD(TIME, HT, HTMIN, HTSAF, flag);
}

void CHKVST() {
    auto& E = EQUIPM;
    auto& S = SECVAR;
    for (int v = 1; v <= E.NCHKV && v <= MXBR; ++v) {
        const int b = E.IVBND(v);
        if (b < 2 || b > PIPGEO.NSEC) continue;
        const int across = downstream(b);
        const bool fwd = E.IVDIR(v) == 1;
        const int up = fwd ? b - 1 : across, dn = fwd ? across : b - 1;
        if (E.IVSTAT(v) == 1) {
            float h =
                (PIPGEO.DX(up) + PIPGEO.DX(dn)) * (S.GRVT1(b) + S.GRVT2(b) + S.GRVT3(b)) * 0.5f;
            float p = fwd ? S.PT(up) + h : S.PT(up) - h;
            if (S.PT(dn) < p) E.IVSTAT(v) = 0;
        } else if (static_cast<float>(E.IVDIR(v)) * (S.QL(b) + S.QG(b) + S.QD(b)) < 0.0f) {
            E.IVSTAT(v) = 1;
        }
    }
}

}  // namespace rel
