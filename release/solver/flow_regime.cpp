// Wall friction factor and the intermittent-flow (slug and bubble) closure.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "run/state.h"
#include "solver/step.h"

namespace rel {

float FRICF(float F, float X, float RE, float ED) {
    (void)X;  // the transition Reynolds number does not enter
    float re = std::fabs(RE);
    if (re < 0.001f) return 64000.0f;
    float t = 0.0055f * F * (1.0f + std::pow(20000.0f * ED + 1.0e6f / re, 0.3333f));
    return std::max(64.0f / re, t);
}

namespace {

float sq(float x) { return x * x; }
float signf(float mag, float s) { return s < 0.0f ? -std::fabs(mag) : std::fabs(mag); }

// Slug-body wall friction (no multiplier, no low-Reynolds guard).
float slug_friction(float D, float rhoL, float muL, float Uls, float e) {
    if (Uls == 0.0f) return 64.0f * muL / (rhoL * D);
    float re = D * rhoL * std::fabs(Uls) / muL;
    float f =
        std::max(0.0055f * (1.0f + std::pow(1.0e6f / re + 20000.0f * e / D, 0.333f)), 64.0f / re);
    return f * std::fabs(Uls);
}

// How far above a film's root the balance is looked at for a thinner one.
constexpr float FILM_ABOVE = 0.02f;
constexpr float FILM_ABOVE_TOP = 0.99f - FILM_ABOVE;
// Intervals of the scan of the balance over the bubble's gas fraction.
constexpr int FILM_SCAN = 24;
// The scan's c-th gas fraction from the top of the range (0.99 at c = 0).
float film_scan_point(int c) { return 0.99f - (0.99f - 0.05f) * c / FILM_SCAN; }

// Whether the friction factor FRICF(F, ., RE, 0) of a smooth wall certainly
// lies below f, told without its power: the interfacial friction takes the
// greater of the two, and under the elongated bubble the wavy interface's
// factor mostly is the greater. The power z^0.3333 (z = 1e6/Re) lies below
// the cube root of z times 1.0025 for z from 1e-30 on (the exponent falls
// short of 1/3 by 3.3e-5), and one Newton step for a cube root never ends
// below the root, from any start above 0 (the mean of y, y and z/y^2 is at
// least their geometric mean, the root); the factor 1.004 covers the 1.0025
// and the roundings of that step and of the library's power. The factor's
// float arithmetic keeps the order of its terms, so a factor formed with the
// bound is at least the one formed with the power.
bool smooth_friction_below(float f, float F, float RE) {
    const float re = std::fabs(RE);
    if (!(re >= 0.001f) || !(F >= 0.0f) || !(f > 64.0f / re)) return false;
    const float z = 1.0e6f / re;
    if (!(z >= 1.0e-30f && z <= 1.0e30f)) return false;
    const double zd = z;
    // A start within a few per cent of the root: a third of the exponent.
    const double y0 =
        std::bit_cast<double>(std::bit_cast<std::uint64_t>(zd) / 3 + 0x2A9F7893782DA1CEull);
    const double y = (2.0 * y0 + zd / (y0 * y0)) / 3.0;
    const float power = static_cast<float>(1.004 * y);
    return f > 0.0055f * F * (1.0f + power);
}

float bubble_factor(float Vb, float Hs, float Uls) {
    if (Hs * std::fabs(Uls) > 0.01f) return std::min(4.2f, 15.3f * Vb / (Hs * std::fabs(Uls)));
    return std::min(4.2f, 15.3f * Vb);
}

}  // namespace

void FLOREG() {
    auto& S = SECVAR;
    const int NSEC = PIPGEO.NSEC;
    if (NSEC < 2) return;
    const float FRLIQ = S.FRMULT(1), FRGAS = S.FRMULT(2), RETR = S.RETRAN(1);
    for (int I = 2; I <= NSEC; ++I) {
        const int J = NETDSC.JBND(I), F = NETDSC.KSEC(I), Fm = NETDSC.KSEC(I - 1);
        if (J < 0 || F > 0 || F < -1 || Fm > 1) continue;
        S.WINT(I) = 1.0f;
        auto separated = [&] {
            S.ID(I) = 1;
            S.UTB(I) = 0.0f;
            S.WINT(I) = 0.0f;
        };
        if (Fm == 1) {
            separated();
            continue;
        }

        // Local values.
        const float sn = PIPGEO.SINANG(I - 1), cn = PIPGEO.COSANG(I - 1);
        const float D = closure_diameter(I);
        const float e = PIPGEO.ROUGH(std::max(1, PIPGEO.IPIPE(I)));
        int l = I - 1 + S.JUL(I), gd = I - 1 + S.JUG(I);
        float sig = S.SIG(std::clamp(I - 1 + S.JUT(I), 1, NSEC));
        int K = I;
        if (J > 0) {
            K = junction_section(J);
            if (K <= 0) K = I;
            sig = S.SIG(K);
            if (S.UG(I) <= 0.0f) gd = K;
            if (S.UL(I) <= 0.0f) l = K;
        } else {
            l = std::min(l, NSEC);
            gd = std::min(gd, NSEC);
        }
        float ab = (S.AL(K) * PIPGEO.DX(K) + S.AL(I - 1) * PIPGEO.DX(I - 1)) /
                   std::max(PIPGEO.DX(K) + PIPGEO.DX(I - 1), 1.0e-9f);
        ab = std::clamp(ab, 1.0e-5f, 0.99999f);

        if (S.ID(I) == 4) S.UFILM(I) = 5.0f * sn;

        float ug = S.UG(I);
        if (S.UGO(I) != 0.0f) ug = 0.5f * (S.UG(I) + S.UGO(I));
        float ul = S.ULO(I) != 0.0f ? 0.5f * (S.UL(I) + S.ULO(I)) : S.UL(I);
        if (S.GA(l) + S.BE(l) > 1.0e-6f)
            ul = (S.UD(I) * S.GA(l) + S.UL(I) * S.BE(l)) / (S.GA(l) + S.BE(l));

        float rhoL = S.ROL(l), muL = S.VISL(l), rhoG = S.ROG(gd), muG = S.VISG(gd);
        float rhoLg = S.ROL(gd);
        if (rhoL <= rhoG) rhoL = 1.0001f * rhoG;
        // The wave height below needs a liquid heavier than the gas.
        if (rhoLg <= rhoG) rhoLg = 1.001f * rhoG;
        const float drho = rhoL - rhoG;
        if (!(muL > 0.0f) || !(muG > 0.0f) || !(rhoG > 0.0f) || !(D > 0.0f)) {
            separated();  // no properties yet: leave it to the separated closure
            continue;
        }

        float am = std::min(S.AL(I - 1), S.AL(I));
        if (I == NSEC) am = S.AL(I - 1);
        if (J > 0) am = std::min(S.AL(I - 1), S.AL(K));
        if (am == 1.0f) {
            separated();
            continue;
        }

        float Um = ug * S.AL(gd) + (1.0f - S.AL(l)) * ul;
        if (S.UMIXO(I) != 0.0f) Um = 0.5f * (Um + S.UMIXO(I));
        S.UMIXO(I) = Um;

        const float sgD = std::sqrt(GRAV * D);
        float ud = (-0.35f * sn + 0.54f * cn) * sgD;
        S.SGNDRF(I) = ud < 0.0f ? -1.0f : 1.0f;

        float a = std::min(std::fabs(Um) / (1.5f + std::fabs(Um)), 0.78f);
        float f = sn >= 0.0f ? 1.0f + 1.5f * std::sqrt(std::fabs(sn))
                             : 1.0f - 1.5f * std::sqrt(std::fabs(sn));
        f = std::max(f, 0.0f);
        float b = (0.001f * rhoG + 0.1f) * (std::fabs(Um) - 2.57f * f * sgD);
        b = std::clamp(b, 0.0f, 0.78f);
        float as = std::max(b * cn * cn + a * sn * sn, 0.0f);
        if (am < as + 0.001f) as = am;
        float Hs = 1.0f - as;

        float Vb = 1.18f * std::sqrt(std::sqrt(sig * GRAV / rhoL)) *
                   std::sqrt(std::sqrt(1.0f - rhoG / rhoL)) * std::sqrt(1.0f - as);
        float ub = sn >= 0.0f ? -Vb * std::sqrt(std::fabs(sn)) : Vb * std::sqrt(std::fabs(sn));

        // Bubble flow (regime 4), shared by the two ways into it.
        auto bubble = [&] {
            S.IREG4(I) = 1;
            if (as < am) {
                separated();
                return;
            }
            float C0b = Hs / std::max(0.95f * cn * cn + sn * sn - as, 1.0e-9f);
            S.UO(I) = ub;
            S.DS(I) = C0b;
            S.SLAG(I) = S.SLAGL(I) = S.SLAG0(I) = 0.0f;
            float E = (C0b - 1.0f) * as + 1.0f;
            float Uls = (Um - ub * as * C0b) / E;
            if (std::fabs(Uls) < 1.0e-9f) Uls = 0.0f;
            float lam = slug_friction(D, rhoL, muL, Uls, e);
            float m = bubble_factor(Vb, Hs, Uls);
            float Kf = (m * as + 1.0f) * (rhoL * Hs + rhoG * as) * lam * 0.5f / D / E;
            S.SLALG(I) = ab * Kf;
            S.SLAL(I) = (1.0f - ab) * Kf;
            S.SLAL0(I) = -ub * as * Kf * C0b;
            S.ID(I) = 4;
        };
        // Interfacial coefficient from the force balance of the two phases:
        // the liquid-side momentum terms are the bulk-liquid gravity and
        // level force GRVT3, the gas-side term the core's GRVT1 + GRVT2.
        auto finish = [&] {
            float P12 = S.GRVT3(I), P3 = S.GRVT1(I) + S.GRVT2(I);
            float dl = ab * (-P12 + S.SLAL0(I) + S.SLAL(I) * ul + S.SLALG(I) * ug) +
                       (1.0f - ab) * (P3 - S.SLAG0(I) - (S.SLAGL(I) * ul + S.SLAG(I) * ug));
            S.SLAI(I) =
                dl == 0.0f ? 500.0f * rhoG : std::fabs(dl) / std::max(0.05f, std::fabs(S.UO(I)));
            S.UTB(I) = S.DS(I) * (S.UO(I) + ul);
        };

        float L = 0.95f * cn * cn + sn * sn;
        if (as >= L) {
            S.IREG4(I) = as == am ? 1 : 0;
            separated();
            continue;
        }
        float C0b = Hs / (L - as);
        if (as == am) {
            bubble();
            if (S.ID(I) == 4) finish();
            continue;
        }

        // Elongated bubble.
        S.IREG4(I) = 0;
        // The bubble's front travels at C0 Um + ud: at low mixture velocities
        // with its nose near the top of the pipe (C0 1.05, the drift ud), at
        // high ones with its nose on the axis (C0 1.2, the drift udp), the
        // faster of the two. The closure takes C0 and the drift apart (the
        // bubble's gas fraction, the slip, the distribution of the phases),
        // and those jump where the two fronts are equally fast even though
        // the front's velocity does not: in a horizontal pipe the slip fell
        // from 2.9 m/s to nothing and the interfacial coefficient rose
        // 600-fold there. A line whose mixture velocity sat at that point
        // crossed it every other step, and its outlet flow ran a cycle of
        // four steps 5 % about the inflow, whatever the step. So the two
        // laws are blended by their difference across FRONT_BAND sqrt(g D)
        // either side of it: narrower, the closure changes faster with the
        // flow than the step's old closures can follow, and the cycle stays.
        const float udp = signf(0.35f * std::fabs(sn) * sgD, ud);
        const float C0a = 1.05f + 0.15f * sn * sn;
        const float ahead = std::fabs(1.2f * Um + udp) - std::fabs(C0a * Um + ud);
        const float axis = std::clamp(0.5f + 0.5f * ahead / (FRONT_BAND * sgD), 0.0f, 1.0f);
        float C0 = C0a + axis * (1.2f - C0a);
        ud += axis * (udp - ud);
        if (Um * ud < 0.0f) C0 = 0.9f;
        float aT = ((C0 - 1.0f) * as + 1.0f) / C0;
        if (aT <= am) {
            separated();
            continue;
        }

        float r = am <= 1.0e-9f ? 1.0f : (as + 1.0e-5f) / am;
        float N = (1.0f - am) * (1.0f - r * (C0 - C0b) / C0);
        S.DS(I) = N / (aT - am);
        float uo =
            ((aT - am) * C0b * r * ub + ((C0b - 1.0f) * as + 1.0f) * (1.0f - r) * ud / C0) / N;
        if (!(std::fabs(uo) >= 1.0e-4f)) uo = 1.0e-4f;
        S.UO(I) = uo;
        float Uls = (Um - as * C0b * ub) / ((C0b - 1.0f) * as + 1.0f);
        if (std::fabs(Uls) < 1.0e-9f) Uls = 0.0f;
        S.SLAL(I) = S.SLAG(I) = 1.0f;

        // Film under the elongated bubble: secant iteration on its velocity T.
        float Ut = C0 * Uls + ud;
        float q = as * (Ut - C0b * (ub + Uls));
        float T = S.UFILM(I), A = S.ALFILM(I);
        if (A == 0.05f || A == 0.99f || T == 0.0f)
            T = signf(std::sqrt(10.0f * GRAV * D * std::fabs(sn)), sn);
        float stepA = 0.2f, R0 = 0.0f, T0 = T;
        float lamL = 0.0f, lamG = 0.0f, xw = 1.0f, xg = 0.0f;
        bool failed = false;
        int n = 1;
        const float k = 0.5f / D;
        // Terms of the wave height and of the interfacial friction that stay
        // the same in every pass.
        const bool vertical = std::fabs(cn) <= 1.0e-6f;
        const float w = vertical ? 0.0f : 1.0f / (std::fabs(cn) * (rhoLg - rhoG) * GRAV);
        const float half_rhoG = rhoG / 2.0f, four_sig_w = 4.0f * sig * w;
        const float hmin = vertical ? 0.0f : 0.001f / std::fabs(cn);
        const float wave_drag =
            75.0f * sn * sn + 690.0f * std::sqrt(sig / (drho * GRAV)) / D * cn * cn;
        // The film's momentum balance R at the bubble's gas fraction A and
        // the film velocity T; keeps the friction terms and the shares of the
        // wall for the closure, and what the slope of R needs.
        float Ugt = 0.0f, dH = 0.0f, s = 0.0f, lamI = 0.0f;
        auto residual = [&](float Af, float Tf) {
            float x = 0.5f * ((1.0f - std::pow(Af, 0.333333f)) + std::pow(1.0f - Af, 0.33333f));
            Ugt = Ut - q / Af;
            dH = -(1.0f - Af) / aT;
            float si = std::sin(PI_ * x) / PI_;
            float h;
            if (vertical) {
                h = 1000.00006f;
            } else {
                float h2 = sq(half_rhoG * sq(Ugt - Tf) * w) - four_sig_w;
                h = h2 > 0.0f ? std::sqrt(h2) : h2;
                h = std::max(h, hmin);
            }
            xw = std::min(x + h / D, 1.0f);
            xg = 1.0f - xw;
            s = std::min(si + h / D, std::sqrt(Af));
            float DL = std::max(D * (1.0f - Af) / xw, 1.0e-9f);
            float DG = std::max(D * Af / (s + xg), 1.0e-9f);
            lamL = Tf == 0.0f ? 64.0f * muL / (rhoL * DL)
                              : FRICF(FRLIQ, RETR, std::fabs(Tf) * rhoL * DL / muL, e / DL) *
                                    std::fabs(Tf);
            lamG = Ugt == 0.0f ? 64.0f * muG / (rhoG * DG)
                               : FRICF(FRGAS, RETR, rhoG * std::fabs(Ugt) * DG / muG, e / DG) *
                                     std::fabs(Ugt);
            float v = std::fabs(Ugt - Tf);
            if (v == 0.0f) {
                lamI = 64.0f * muG / (DG * rhoG);
            } else {
                float fi = std::min(0.02f * (1.0f + wave_drag * (1.0f - Af)), h / DG);
                const float Rei = v * rhoG * DG / muG;
                if (!smooth_friction_below(fi, FRGAS, Rei))
                    fi = std::max(fi, FRICF(FRGAS, RETR, Rei, 0.0f));
                lamI = fi * v;
            }
            return Af * k * lamL * rhoL * xw * Tf - k * (Ugt - Tf) * lamI * rhoG * s +
                   (1.0f - Af) * (-Af * GRAV * drho * sn - k * xg * Ugt * lamG * rhoG);
        };
        for (;;) {
            float Aprev = A;
            if (Ut != T) A = (Um + q - T) / (Ut - T);
            A = std::max(std::min(A, 0.99f), 1.0e-5f);
            if (A < 0.05f) A = 0.05f;
            S.ALFILM(I) = A;
            float R = residual(A, T);
            float Rp;
            if (T == T0) {
                float y = (Ut - Ugt) * dH / A;
                Rp = k * lamL * rhoL * xw * (T * dH + 2.0f * A) -
                     (1.0f - 2.0f * A) * drho * GRAV * sn * dH +
                     k * rhoG *
                         (-2.0f * s * (y - 1.0f) * lamI -
                          (2.0f * y * (1.0f - A) - Ugt * dH) * lamG * xg);
            } else {
                Rp = (R - R0) / (T - T0);
            }
            if (!(std::fabs(Rp) >= 1.0e-9f)) break;
            float dT = T == T0 ? 0.01f : -R / Rp;
            if (R0 != 0.0f) {
                float dR = R - R0;
                if (std::fabs(dR) < 1.0e-10f) dR = dR < 0.0f ? -1.0e-10f : 1.0e-10f;
                stepA = std::clamp(-(A - Aprev) * R / dR, -0.2f, 0.2f);
            }
            T0 = T;
            if (R0 == 0.0f) {
                T = T + dT;
            } else {
                float den = (1.0f - A) - stepA;
                if (std::fabs(den) < 1.0e-9f) {
                    failed = true;
                    break;
                }  // no film left
                T = Ut - (Ut - Uls) * Hs / den;
            }
            S.UFILM(I) = T;
            if (!std::isfinite(T) || (R * R0 > 0.0f && std::fabs(R) > std::fabs(R0) && n > 2) ||
                (n > 15 && std::fabs(R) > 100.0f)) {
                failed = true;
                break;
            }
            if (std::fabs(stepA) < 0.001f) break;
            ++n;
            R0 = R;
            if (n > 16) break;
        }
        // The iteration starts from the film of the boundary's last step, or
        // from a fixed guess where that step found none. From a start far
        // from the film it can leave the range of A, where the clamp holds A
        // and the secant step in A comes out 0, or walk to the edge away from
        // the root: it stops there with the balance far from met, or gives
        // up. That is no answer on whether a film exists: where the balance
        // changes sign within the range one does, and a scan of the range
        // with bisection where it changes sign finds it.
        // Taken as separated flow instead, a boundary stayed separated while
        // the fixed guess missed and one that had a film kept its slug
        // closure, so the regime came from the boundary's past: below a leak
        // drawing a line from both sides the boundaries whose mixture ran
        // back down a rising pipe were one or the other by that alone, and a
        // hair's change of an input released 0.7 % more.
        // The film velocity the slug unit's mass balance gives for A.
        const float through = Um + q - Ut;
        auto film_velocity = [&](float Af) { return Ut + through / (1.0f - Af); };
        // A root of the balance between lo and hi, where it changes sign
        // between them (Rlo its value at lo): A and T at it.
        auto bisect = [&](float lo, float hi, float Rlo) {
            while (hi - lo > 1.0e-4f) {
                const float mid = 0.5f * (lo + hi);
                const float Rmid = residual(mid, film_velocity(mid));
                if ((Rmid < 0.0f) == (Rlo < 0.0f))
                    lo = mid;
                else
                    hi = mid;
            }
            A = 0.5f * (lo + hi);
            T = film_velocity(A);
            residual(A, T);
            S.UFILM(I) = T;
        };
        // The sign the balance must have at A without evaluating it, or 0
        // where only the balance tells. Where the film runs forward or stands
        // (T >= 0) while the bubble's gas runs back or stands (Ugt <= 0), on a
        // level or falling pipe, each of its terms is positive or nought
        // whatever the friction factors and the shares of the wall: the film's
        // wall friction, the interfacial friction (Ugt - T <= 0), the weight,
        // the gas's wall friction; the mirror case (T <= 0 <= Ugt, level or
        // rising) makes each negative or nought. Float arithmetic keeps those
        // signs (a product of factors of known signs, a sum of terms of one
        // sign), and a balance that comes out not finite ends a search as one
        // of that sign does; so where the sure signs settle a search, it is
        // settled as the balance would have settled it, without its powers.
        auto sure_sign = [&](float Af) {
            const float Tf = film_velocity(Af), Ug = Ut - q / Af;
            if (Tf >= 0.0f && Ug <= 0.0f && sn <= 0.0f) return 1;
            if (Tf <= 0.0f && Ug >= 0.0f && sn >= 0.0f) return -1;
            return 0;
        };
        // The scan runs from the top of the range down, so that of two films
        // the thin one is found (see below); where the balance keeps its sign
        // all the way, there is no film. (A scan of the ends alone missed
        // every pair of films.) Where the sign is sure at every point of the
        // scan and the same, there is none either.
        auto one_sure_sign = [&] {
            const int top = sure_sign(0.99f);
            for (int c = 1; c <= FILM_SCAN && top != 0; ++c)
                if (sure_sign(film_scan_point(c)) != top) return false;
            return top != 0;
        };
        if (failed || A == 0.05f || A == 0.99f) {
            bool found = false;
            if (std::fabs(through) > 1.0e-6f && !one_sure_sign()) {
                float hi = 0.99f, Rhi = residual(hi, film_velocity(hi));
                for (int c = 1; c <= FILM_SCAN && std::isfinite(Rhi); ++c) {
                    const float lo = film_scan_point(c);
                    const float Rlo = residual(lo, film_velocity(lo));
                    if (!std::isfinite(Rlo)) break;
                    if (Rlo * Rhi < 0.0f) {
                        bisect(lo, hi, Rlo);
                        found = true;
                        break;
                    }
                    hi = lo, Rhi = Rlo;
                }
            }
            if (!found) {
                separated();
                continue;
            }
        }
        // The balance can have two roots in the range: a thick, slow film
        // (at a bubble gas fraction that mostly lies below the line's, so
        // the boundary goes to the separated closure) and a thin, fast one.
        // Which one the iteration finds follows where it starts, the
        // boundary's film of the last step: a three-branch network held each
        // of its boundaries on one or the other from the warm-up on, as the
        // hairs of its inputs happened to fall, and released 0.9 % more or
        // less for it. One rule whatever the start: the thin film, the one
        // that stays where the flow is disturbed (as of several levels of a
        // stratified flow the thinnest is the stable one). So where the
        // balance changes sign above the root found, the film is the root
        // there; the closure's terms of the root found stay where it has none.
        // Where the sign at the top is sure (mostly so: a film carrying the
        // slug's whole backflow), the balance there is needed only where the
        // one above the root has the other sign; neither is where both signs
        // are sure and alike.
        if (A > 0.05f && A < FILM_ABOVE_TOP && std::fabs(through) > 1.0e-6f) {
            const float keep[8] = {Ugt, dH, s, lamI, lamL, lamG, xw, xg};
            const float lo = A + FILM_ABOVE;
            const int top = sure_sign(0.99f);
            bool change = false;
            if (top == 0 || sure_sign(lo) != top) {
                const float Rlo = residual(lo, film_velocity(lo));
                if (std::isfinite(Rlo) && (top == 0 || (top > 0 ? Rlo < 0.0f : Rlo > 0.0f))) {
                    const float Rhi = residual(0.99f, film_velocity(0.99f));
                    change = std::isfinite(Rhi) && Rlo * Rhi < 0.0f;
                    if (change) bisect(lo, 0.99f, Rlo);
                }
            }
            if (!change) {
                Ugt = keep[0], dH = keep[1], s = keep[2], lamI = keep[3];
                lamL = keep[4], lamG = keep[5], xw = keep[6], xg = keep[7];
            }
        }
        T = 0.5f * (T + S.UFILM(I));
        if (Ut != T) A = (Um + q - T) / (Ut - T);
        A = std::clamp(A, 0.05f, 0.99f);
        S.UFILM(I) = T;
        S.ALFILM(I) = A == am ? 0.05f : A;
        if (A == 0.99f || A < am) {
            separated();
            continue;
        }
        // Where the bubble's gas fraction A comes down to the line's am the
        // slugs vanish and the flow is stratified: the slug closure takes
        // over from the stratified one across FILM_BAND above am, as a
        // switch at am would flip the boundary from step to step.
        // The weight reads the gas fraction of the section upstream in the
        // mixture's flow (never below am, so it still comes to 0 where the
        // selection leaves for the separated closure). Read from am, the
        // lesser of the two sides, it followed the downstream section
        // whenever that one held more liquid: a closure taken from ahead of
        // the flow amplifies short waves of holdup, and one a few sections
        // long ran through the line for good, the results set by where it
        // stood at the opening. The mixture's direction, not the liquid's:
        // liquid running back down a riser would put the weight ahead of the
        // flow again, and such a network no longer settled.
        const int up = Um >= 0.0f ? I - 1 : (J > 0 ? K : std::min(I, NSEC));
        const float a_up = std::max(am, S.AL(up));
        S.WINT(I) = std::clamp((A - a_up) / FILM_BAND, 0.0f, 1.0f);

        float beta = A <= as ? 1.0f : std::clamp((A - am) / (A - as), 0.0f, 1.0f);
        if (beta == 1.0f) {
            S.IREG4(I) = 1;
            bubble();
            if (S.ID(I) == 4) finish();
            continue;
        }

        // Slug flow.
        float lams = slug_friction(D, rhoL, muL, Uls, e);
        float m = bubble_factor(Vb, Hs, Uls);
        float G1 = (1.0f - beta) * lamG * k * rhoG * xg;
        float L1 = (1.0f - beta) * xw * rhoL * lamL * k, L1p = 0.0f;
        if (T * Um < 0.0f) {
            L1p = L1;
            L1 = 0.0f;
        }
        float W = (m * as + 1.0f) * lams * (rhoL * Hs + rhoG * as) * beta * 0.5f / D +
                  (Hs - C0 * (A - as)) * L1 / (1.0f - A);
        float Gb = (A - as) * G1 / A, Ga = G1 * as / A, Gc = C0 * Gb;
        S.SLALG(I) = ab * W;
        S.SLAL(I) = (1.0f - ab) * W;
        S.SLAG(I) = ab * (Ga + Gc);
        S.SLAGL(I) = (1.0f - ab) * (Ga + Gc);
        S.SLAG0(I) = (Hs * Ga - as * Gc) * ub + ud * Gb;
        S.SLAL0(I) = -ub * W * as + L1p * T - L1 * (A - as) / (1.0f - A) * ud;
        S.ID(I) = 3;
        finish();
    }
}

}  // namespace rel
