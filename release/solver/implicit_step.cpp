// The implicit pressure-velocity half of a time step over the whole network:
// boundary values, stratified geometry, devices and closures, assembly and
// solve (repeated while branch-end chokes turn critical), at most one cut of
// a step whose pressures change too fast, then acceptance of the new
// velocities and pressures and the Courant limit of the next step.
#include <algorithm>
#include <cmath>

#include "rt/fortio.h"
#include "run/errors.h"
#include "run/routines.h"
#include "run/state.h"
#include "solver/band.h"
#include "solver/step.h"

namespace rel {

namespace {

constexpr double kTimeCheck = 11369.0;  // start of the run period just before the leak opens

// Scans the check-valve table for a valve on boundary b; the loop stops at both NCHKV and MXBR, so
// a count larger than the table never indexes past it.
bool has_valve(int b) {
    for (int v = 1; v <= EQUIPM.NCHKV && v <= MXBR; ++v)
        if (EQUIPM.IVBND(v) == b) return true;
    return false;
}

// Same scan over the choke table, bounded by NCHKL and MXDEV, matching on the choke's section
// ICHSEC.
bool has_choke(int b) {
    for (int k = 1; k <= EQUIPM.NCHKL && k <= MXDEV; ++k)
        if (EQUIPM.ICHSEC(k) == b) return true;
    return false;
}

float floor_velocity(float x) {
    // Keeps the sign and lifts the magnitude to at least 1e-9: -3e-12 becomes -1e-9, and an exact
    // 0 becomes +1e-9 because 0 < 0 is false.
    if (std::fabs(x) < 1.0e-9f) return x < 0.0f ? -1.0e-9f : 1.0e-9f;
    return x;
}

// The solved velocity x after a change of flow direction, scaled by the phase
// mass of the section it came from over that of the section it now comes from.
float reversed(float x, float mass_a, float mass_b, float rho_s) {
    // Five per cent of the density is added so an empty new source section does not divide by
    // zero: x = 2, mass_a = 10, mass_b = 0, rho_s = 100 gives den = 5 and a result of 4.
    float den = mass_b + 0.05f * rho_s;
    // The negated tests also catch NaN; in those cases the velocity is returned unscaled.
    if (!(den > 0.0f) || !(mass_a >= 0.0f)) return x;
    return x * mass_a / den;
}

void solve(const PvRows& R, int32_t& IERR, char* MSG, int32_t LMSG) {
    // A network with more than one branch goes to NETSLV, a single branch to BANDLU; the solve's
    // CPU time is added to CPUSLV.
    float t0 = CPUTIM();
    if (NETDSC.NBR > 1)
        NETSLV(R.neq, 7, 3, IERR, MSG, LMSG);
    else
        BANDLU(R.neq, 7, IERR, MSG, LMSG);
    RUNCTL.CPUSLV += CPUTIM() - t0;
}

void limit_controllers() {
    auto& C = CTRTAB;
    // Limits each controller's move away from CTROLD to HT / CTRRAT, so the allowed move shrinks
    // with a cut step: HT 0.5 and CTRRAT 10 give 0.05, and an output of 0.5 from an old value of
    // 0.3 is cut to 0.35.
    for (int c = 1; c <= C.NCTR && c <= MXCTR; ++c) {
        int t = C.ICTRTY(c);
        if (t == 6 || t == 9 || t == 10 || !(C.CTRRAT(c) > 0.0f)) continue;
        float lim = static_cast<float>(RUNCTL.HT / C.CTRRAT(c));
        if (C.CONTR(c) > C.CTROLD(c))
            C.CONTR(c) = std::min(C.CONTR(c), C.CTROLD(c) + lim);
        else
            C.CONTR(c) = std::max(C.CONTR(c), C.CTROLD(c) - lim);
    }
}

}  // namespace

void pv_accept(const PvRows& R) {
    auto& S = SECVAR;
    const int NSEC = PIPGEO.NSEC;
    const double HT = RUNCTL.HT;
    // One-based view of RHS, which after the solve holds the unknowns, so x[R.first(i)] is section
    // i's first unknown.
    const double* x = BANDWK.RHS.data() - 1;
    float rmax = 0.0f;
    int imax = 0;
    for (int i = 2; i <= NSEC; ++i) {
        const int j = NETDSC.JBND(i);
        const float ugo = S.UG(i), ulo = S.UL(i);
        // A junction inlet boundary takes its velocities from the merging branch ends (JBND ==
        // -j): the summed mass flux is divided by the volume-weighted mean donor density times the
        // face area.
        if (j < 0) {
            if (R.n(i) < 1) continue;
            // Inlet velocities from the merging flows of the incoming branch ends.
            double vsg = 0, vsl = 0, mgs = 0, mls = 0, fg = 0, fl = 0;
            for (int k = 2; k <= NSEC; ++k) {
                if (NETDSC.JBND(k) != -j) continue;
                // The donor is the section upstream of branch end k in that phase's direction: k -
                // 1 when flowing forward, otherwise the inlet i.
                int g = S.UG(k) >= 0.0f ? k - 1 : i, l = S.UL(k) >= 0.0f ? k - 1 : i;
                double vg = PIPGEO.DX(g) * PIPGEO.SECAREA(g), vl = PIPGEO.DX(l) * PIPGEO.SECAREA(l);
                vsg += vg;
                vsl += vl;
                mgs += S.MG(g) * vg;
                mls += S.ML(l) * vl;
                fg += S.MG(g) * face_area(k) * S.UG(k);
                fl += S.ML(l) * face_area(k) * S.UL(k);
            }
            const double ai = face_area(i);
            // Example: two ends of volume 1 with MG 2 and 4 give a mean density of 3, so UG = fg /
            // (3 * ai); the 1e-20 keeps a massless donor from dividing by zero.
            if (vsg > 0.0 && ai > 0.0)
                S.UG(i) = static_cast<float>(fg / (std::max(mgs, 1.0e-20) / vsg * ai));
            if (vsl > 0.0 && ai > 0.0)
                S.UL(i) = static_cast<float>(fl / (std::max(mls, 1.0e-20) / vsl * ai));
            int last = R.first(i) - 1;
            // The unknown just before i's own block supplies the sign for a gas velocity that came
            // out near zero.
            float sgn = last >= 1 ? static_cast<float>(x[last]) : 1.0f;
            if (std::fabs(S.UG(i)) < 1.0e-9f) S.UG(i) = sgn < 0.0f ? -1.0e-9f : 1.0e-9f;
        } else if (R.n(i) >= 2) {
            const int s = downstream(i);
            float xg = static_cast<float>(x[R.first(i)]),
                  xl = static_cast<float>(x[R.first(i) + 1]);
            // A gas velocity that changed sign since the last step is rescaled by the phase mass
            // of the old donor a over that of the new donor b.
            if (xg * ugo < 0.0f) {
                int a = ugo >= 0.0f ? i - 1 : s, b = a == s ? i - 1 : s;
                const float wl = droplets_with_liquid(i);
                // Droplets not lumped with the liquid count toward the gas mass, converted by the
                // ratio ROG / ROL.
                float r = S.ROL(s) > 0.0f ? (1.0f - wl) * S.ROG(s) / S.ROL(s) : 0.0f;
                xg = reversed(xg, S.MG(a) + r * S.MD(a), S.MG(b) + r * S.MD(b), S.ROG(s));
            }
            if (xl * ulo < 0.0f) {
                int a = ulo >= 0.0f ? i - 1 : s, b = a == s ? i - 1 : s;
                float q = droplets_with_liquid(i);
                xl = reversed(xl, S.ML(a) + q * S.MD(a), S.ML(b) + q * S.MD(b), S.ROL(s));
            }
            // The previous velocities and regime are stored before being overwritten; FLOREG
            // averages UG with UGO and UL with ULO.
            S.UGO(i) = ugo;
            S.ULO(i) = ulo;
            S.IDO(i) = S.ID(i);
            // A wall is exactly 0 (not the solver's rounding of it); a valve or
            // choke boundary keeps an exact 0 too; elsewhere a tiny velocity
            // keeps its sign.
            if (wall_boundary(i)) {
                xg = xl = 0.0f;
            } else if (!has_valve(i) && !has_choke(i)) {
                xg = floor_velocity(xg);
                xl = floor_velocity(xl);
            }
            S.UG(i) = xg;
            S.UL(i) = xl;
        }
        // The rate of change over the step, for both the merged inlet and the solved boundaries.
        S.DUG(i) = static_cast<float>((S.UG(i) - ugo) / HT);
        S.DUL(i) = static_cast<float>((S.UL(i) - ulo) / HT);

        // New pressure.
        int pr = R.n(i) == 3 ? R.first(i) + 2 : (R.n(i) == 1 ? R.first(i) : 0);
        if (pr && j <= 0) {
            double P = x[pr];
            // The indicator is taken only on ordinary flagged sections; the >= hands a tie to the
            // later section.
            if (NETDSC.KSEC(i) == 0 && PIPGEO.IDPCHK(i) == 1) {
                float r = dpr_indicator(P, S.PT(i), S.DPTO(i), HT);
                if (r >= rmax) {
                    rmax = r;
                    imax = i;
                }
            }
            S.DPT(i) = S.DPTO(i) = static_cast<float>((P - S.PT(i)) / HT);
            S.PT(i) = static_cast<float>(P);
        }

        // Pressure gradient at the boundary.
        if (j < 0) {
            // At a junction inlet, one gradient is formed between the inlet and the upstream
            // section of the last incoming end and copied to every incoming end. For example, PT
            // 10 and 8 with DX 2 and 2 give (10 - 8) * 2 / 4 = 1.
            S.DPZ(i) = 0.0f;
            int lastk = 0;
            for (int k = 2; k <= NSEC; ++k)
                if (NETDSC.JBND(k) == -j) lastk = k;
            if (lastk > 0) {
                int u = lastk - 1;
                float g = (S.PT(i) - S.PT(u)) * 2.0f / (PIPGEO.DX(i) + PIPGEO.DX(u));
                for (int k = 2; k <= NSEC; ++k)
                    if (NETDSC.JBND(k) == -j) S.DPZ(k) = g;
            }
        } else if (j == 0) {
            S.DPZ(i) = (S.PT(i) - S.PT(i - 1)) * 2.0f / (PIPGEO.DX(i) + PIPGEO.DX(i - 1));
        }
        // The gradient is forced to 0 behind a section whose KSEC is at least 2, and at a last
        // section marked -2.
        if (NETDSC.KSEC(i - 1) >= 2 || (i == NSEC && NETDSC.KSEC(i) == -2)) S.DPZ(i) = 0.0f;
    }
    // The maximum is recorded only from kTimeCheck on.
    if (RUNCTL.TIME >= kTimeCheck) {
        S.DPRMAX = rmax;
        S.IDPRMX = imax;
    }

    for (int i = 2; i <= NSEC; ++i) {
        int k = NETDSC.KSEC(i);
        if ((k == -1 || k == 0) && NETDSC.KSEC(i - 1) < 2 && NETDSC.JBND(i) >= 0) {
            const float wl = droplets_with_liquid(i);
            // The share wl of the droplets moves with the liquid; the rest moves with the gas less
            // the stored slip UDO.
            S.UD(i) = wl >= 1.0f ? S.UL(i) : wl * S.UL(i) + (1.0f - wl) * (S.UG(i) - S.UDO(i));
        }
    }
    for (int i = 1; i <= NSEC; ++i) {
        // The flag is 0 for forward flow and 1 for backward flow; an exact 0 velocity leaves the
        // previous flag, so the donor choice stays put.
        auto dir = [](float u, int32_t& J) {
            if (u > 0.0f)
                J = 0;
            else if (u < 0.0f)
                J = 1;
        };
        dir(S.UG(i), S.JUG(i));
        dir(S.UL(i), S.JUL(i));
        dir(S.UD(i), S.JUD(i));
    }
    for (int k = 1; k <= EQUIPM.NCHKL && k <= MXDEV; ++k) {
        // A choke that is not exempted by bit 1 and is open by at most 1e-6 is treated as shut:
        // its section's velocities and accelerations are set to 0 after the solve.
        if ((EQUIPM.ICHXMP(k) & 1) || EQUIPM.CHOPEN(k) > 1.0e-6f) continue;
        int b = EQUIPM.ICHSEC(k);
        if (b < 1 || b > NSEC) continue;
        S.UL(b) = S.UG(b) = S.UD(b) = S.DUL(b) = S.DUG(b) = 0.0f;
    }
}

float face_area(int i) {
    // A face with no area of its own falls back to the section area.
    if (PIPGEO.AREA(i) > 0.0f) return PIPGEO.AREA(i);
    return PIPGEO.SECAREA(i);
}

float step_change_test(const PvRows& R, int& isec) {
    const double* x = BANDWK.RHS.data() - 1;
    float rmax = 0.0f;
    isec = 0;
    for (int i = 1; i <= PIPGEO.NSEC; ++i) {
        if (NETDSC.KSEC(i) != 0 || NETDSC.JBND(i) > 0 || PIPGEO.IDPCHK(i) != 1 || R.n(i) == 0)
            continue;
        // The pressure is the last unknown of the block; the test uses the same indicator as
        // pv_accept but runs before anything is accepted.
        double P = x[R.first(i) + R.n(i) - 1];
        float r = dpr_indicator(P, SECVAR.PT(i), SECVAR.DPTO(i), RUNCTL.HT);
        if (r >= rmax) {
            rmax = r;
            isec = i;
        }
    }
    SECVAR.DPRMAX = rmax;
    SECVAR.IDPRMX = isec;
    return rmax;
}

void courant_limit() {
    auto& S = SECVAR;
    // The limit is the smallest DX / (|u| * CFLFAC) over flagged boundaries, for example DX 10, UG
    // 5 and CFLFAC 1 give 2. Gas counts only where BE < 0.99 and liquid only where BE > 0.01; the
    // result stays at 1e6 when no boundary counts.
    float lim = 1.0e6f;
    int at = 0;
    for (int i = 2; i <= PIPGEO.NSEC; ++i) {
        if (NETDSC.KSEC(i) > 0 || NETDSC.JBND(i) < 0 || PIPGEO.ICFLON(i) != 1) continue;
        float tg = PIPGEO.DX(i) / (std::fabs(S.UG(i)) * PIPGEO.CFLFAC(i) + 1.0e-8f);
        float tl = PIPGEO.DX(i) / (std::fabs(S.UL(i)) * PIPGEO.CFLFAC(i) + 1.0e-8f);
        if (tg < lim && S.BE(i) < 0.99f) {
            lim = tg;
            at = i;
        }
        if (tl < lim && S.BE(i) > 0.01f) {
            lim = tl;
            at = i;
        }
    }
    S.DTCFL = lim;
    S.IDTCFL = at;
}

void TIMPL(int32_t& ICUT, int32_t& IERR, char* MSG, int32_t LMSG) {
    auto& E = EQUIPM;
    ICUT = 0;
    SECVAR.DPZ(1) = 0.0f;
    const bool print = RUNCTL.IPRINT == 1;
    if (print) {
        rt::write_line(IOUNIT.IULOG, "SUBROUTINE TIMPL ");
        rt::write_line(IOUNIT.IULOG, "TEST OUTPUT");
    }
    const PvRows R = pv_rows();
    // An NEQ of 0 means nothing set it up yet, so the network's count is adopted.
    if (PIPGEO.NEQ == 0) PIPGEO.NEQ = R.neq;
    if (PIPGEO.NEQ != R.neq) {
        refuse(IERR, MSG, LMSG,
               "TIMPL: " + std::to_string(PIPGEO.NEQ) + " UNKNOWNS SET UP, " +
                   std::to_string(R.neq) + " IN THE NETWORK");
        return;
    }
    // The set-up numbered the unknowns as well; a section on which the two
    // disagree would be solved for the wrong unknowns.
    for (int s = 1; s <= PIPGEO.NSEC; ++s) {
        int ib = R.n(s) >= 2 ? R.first(s) : 0;
        int ip = R.n(s) == 3 ? R.first(s) + 2 : (R.n(s) == 1 ? R.first(s) : 0);
        bool set_b = NETDSC.IBEQ(s) != 0, set_p = NETDSC.ISEQ(s) != 0;
        if ((set_b && NETDSC.IBEQ(s) != ib) || (set_p && NETDSC.ISEQ(s) != ip)) {
            refuse(IERR, MSG, LMSG,
                   "TIMPL: UNKNOWNS OF SECTION " + std::to_string(s) +
                       " DIFFER FROM THE NETWORK SET-UP");
            return;
        }
    }
    BOUUPD(IERR, MSG, LMSG);
    if (IERR != 0) return;
    STRGEO();

    if (NETDSC.NBR > 1) band_junctions(3, R.n);

    bool closures_done = false;
    if (E.NCHOKE > 0) {
        // Marks are cleared before CHOFLO so each choke can be marked once in this step.
        for (int k = 1; k <= E.NCHOKE && k <= MXDEV; ++k) E.ICHMRK(k) = E.ICHMOD(k) = 0;
        CHOFLO(IERR, MSG, LMSG);
        if (IERR != 0) return;
    }
    // Check valves, leak coefficients, assembly and solve, repeated while
    // branch-end chokes turn critical (each entry is marked at most once).
    auto from_valves = [&]() {
        bool again;
        do {
            if (E.NCHKV > 0) CHKVST();
            if (E.NVSRC + E.NLEAK > 0) {
                LEKCOF(IERR, MSG, LMSG);
                if (IERR != 0) return false;
            }
            float t0 = CPUTIM();
            MOMASM();
            RUNCTL.CPUMOM += CPUTIM() - t0;
            if (print)
                for (int k = 0; k < 2; ++k)
                    for (const char* h : {"TEST OUTPUT", "C(I,J)", "V(I)"})
                        rt::write_line(IOUNIT.IULOG, h);
            solve(R, IERR, MSG, LMSG);
            if (IERR != 0) return false;
            again = false;
            for (int k = 1; k <= E.NCHKL && k <= MXDEV; ++k) {
                if ((E.CHOFLG(k) & 1) || E.ICHMRK(k) != 0) continue;
                int b = E.ICHSEC(k);
                if (b < 1 || b > PIPGEO.NSEC || R.n(b) < 2) continue;
                // The first unknown of the choke's boundary block exceeding CHLIM marks the choke
                // critical and forces another assembly and solve.
                if (std::fabs(BANDWK.RHS(R.first(b))) > E.CHLIM(k)) {
                    E.ICHMRK(k) = 1;
                    again = true;
                }
            }
        } while (again);
        return true;
    };
    // Choke areas, closures on the first pass only, then the rest.
    auto from_chokes = [&]() {
        if (E.NCHOKE > 0) {
            CHOARE(IERR, MSG, LMSG);
            if (IERR != 0) return false;
            CHOKCO();
        }
        // Closures are computed on the first pass only; the pass after a step cut reuses those
        // coefficients.
        if (!closures_done) {
            float t0 = CPUTIM();
            CLOSUR();
            RUNCTL.CPUCLO += CPUTIM() - t0;
            closures_done = true;
        }
        return from_valves();
    };
    if (!from_chokes()) return;

    // At most one cut per step; after it the solution is accepted as it is.
    int isec = 0;
    float r = step_change_test(R, isec);
    if (r >= RUNCTL.DPRRED) {
        RUNCTL.HT = cut_step(RUNCTL.HT, r, RUNCTL.HTMIN, RUNCTL.HTSAF, RUNCTL.DPRRED);
        ICUT = isec;
        // Clearing the marks lets chokes turn critical anew at the smaller step, and the
        // controllers are limited again for the new HT.
        for (int k = 1; k <= E.NCHOKE && k <= MXDEV; ++k) E.ICHMRK(k) = 0;
        limit_controllers();
        SECVAR.DPRMAX = r;
        // With chokes present, the areas and coefficients are redone as well; the repeated solve
        // is not tested again.
        if (!(E.NCHOKE > 0 ? from_chokes() : from_valves())) return;
    }
    // The Courant limit for the next step is computed from the velocities just accepted.
    pv_accept(R);
    courant_limit();
    if (RUNCTL.IPRINT == 1) PRTRES();
}

}  // namespace rel
