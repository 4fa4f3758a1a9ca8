// Phase labels of the compositional tables against a stability test written
// here from the published method (Peng-Robinson 1976 with its exact constants,
// Michelsen's tangent-plane test by successive substitution, cubic roots by
// bisection between the turning points), and the dew line of the tables as the
// run interpolates it against dew points of the same test worked in python
// (oracles/dew_points.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "pvt/pvt.h"
#include "run/errors.h"

using namespace rel;

namespace {

constexpr double R = 0.0820578;  // L atm/(mol K): the catalogue's critical pressures are in atm

// Catalogue row of the model indices used here.
int row_of(int model) {
    static const int ROW[12] = {0, 3, 2, 5, 4, 6, 7, 9, 8, 10, 10, 11};
    return ROW[model];
}

struct Gas {
    std::vector<int> model;
    std::vector<double> pct;
};

COMPREC record(const Gas& g) {
    COMPREC c{};
    c.NCOMP = static_cast<int32_t>(g.model.size());
    for (size_t k = 0; k < g.model.size(); ++k) {
        c.MODEL[k] = g.model[k];
        c.MOLEPCT[k] = static_cast<float>(g.pct[k]);
    }
    return c;
}

// The feed as the equation of state sees it, with its constants.
class Eos {
public:
    explicit Eos(const Gas& g) {
        const Cmpcat& cat = cmpcat_initial();
        double sum = 0.0;
        for (size_t k = 0; k < g.model.size(); ++k) {
            rows_.push_back(row_of(g.model[k]));
            z_.push_back(g.pct[k]);
            sum += g.pct[k];
        }
        for (double& v : z_) v /= sum;
        n_ = static_cast<int>(rows_.size());
        k_.assign(n_ * n_, 0.0);
        for (int i = 0; i < n_; ++i)
            for (int j = 0; j < n_; ++j) {
                int lo = std::min(rows_[i], rows_[j]), hi = std::max(rows_[i], rows_[j]);
                k_[i * n_ + j] = cat.KIJ[lo][hi] / 100.0;
            }
    }
    const std::vector<double>& feed() const { return z_; }

    // False when some trial phase has a negative tangent-plane distance from
    // the feed at T (K) and P (atm).
    bool stable(double T, double P) {
        setup(T, P);
        std::vector<double> d(n_), lp(n_);
        lnphi(z_, lp);
        for (int i = 0; i < n_; ++i) d[i] = std::log(z_[i]) + lp[i];
        std::vector<std::vector<double>> trials;
        std::vector<double> v(n_), l(n_);
        for (int i = 0; i < n_; ++i) {
            const CatEntry& c = cmpcat_initial().E[rows_[i]];
            double k = c.PC / P * std::exp(5.373 * (1.0 + c.OMEGA) * (1.0 - c.TC / T));
            v[i] = z_[i] * k;
            l[i] = z_[i] / k;
        }
        trials.push_back(v);
        trials.push_back(l);
        for (int m = 0; m < n_; ++m) {
            std::vector<double> p(n_, 1.0e-3);
            p[m] = 1.0;
            trials.push_back(p);
        }
        std::vector<double> W(n_), w(n_);
        for (const auto& t : trials) {
            W = t;
            for (int it = 0; it < 500; ++it) {
                double s = 0.0;
                for (double x : W) s += x;
                for (int i = 0; i < n_; ++i) w[i] = W[i] / s;
                lnphi(w, lp);
                double tm = 1.0, change = 0.0, dist = 0.0;
                for (int i = 0; i < n_; ++i) {
                    tm += W[i] * (std::log(W[i]) + lp[i] - d[i] - 1.0);
                    double next = d[i] - lp[i];
                    change = std::max(change, std::fabs(next - std::log(W[i])));
                    dist += std::fabs(w[i] - z_[i]);
                    W[i] = std::exp(next);
                }
                if (tm < -1.0e-10) return false;
                if (dist < 1.0e-6 || change < 1.0e-10) break;
            }
        }
        return true;
    }

    // Whether the feed's split at T and P, by successive substitution from
    // Wilson's factors, has Rachford-Rice sums (z K and z / K) 0.1 % or more
    // above 1: the table's flash reads one phase inside that band.
    bool split_resolved(double T, double P) {
        std::vector<double> K = factors(T, P);
        double s1 = 0.0, s2 = 0.0;
        for (int i = 0; i < n_; ++i) {
            s1 += z_[i] * K[i];
            s2 += z_[i] / K[i];
        }
        return s1 >= 1.001 && s2 >= 1.001;
    }

    // Equilibrium factors of the feed's split at T and P (all 1 when it ends
    // in one phase).
    std::vector<double> factors(double T, double P) {
        setup(T, P);
        std::vector<double> K(n_), x(n_), y(n_), lx(n_), ly(n_);
        for (int i = 0; i < n_; ++i) {
            const CatEntry& c = cmpcat_initial().E[rows_[i]];
            K[i] = c.PC / P * std::exp(5.373 * (1.0 + c.OMEGA) * (1.0 - c.TC / T));
        }
        for (int it = 0; it < 3000; ++it) {
            auto rr = [&](double v) {
                double f = 0.0;
                for (int i = 0; i < n_; ++i) f += z_[i] * (K[i] - 1.0) / (1.0 + v * (K[i] - 1.0));
                return f;
            };
            if (rr(0.0) <= 0.0 || rr(1.0) >= 0.0) return std::vector<double>(n_, 1.0);
            double lo = 0.0, hi = 1.0;
            for (int k = 0; k < 100; ++k) (rr(0.5 * (lo + hi)) > 0.0 ? lo : hi) = 0.5 * (lo + hi);
            const double V = 0.5 * (lo + hi);
            for (int i = 0; i < n_; ++i) {
                x[i] = z_[i] / (1.0 + V * (K[i] - 1.0));
                y[i] = K[i] * x[i];
            }
            lnphi(x, lx);
            lnphi(y, ly);
            double change = 0.0;
            for (int i = 0; i < n_; ++i) {
                double k = std::exp(lx[i] - ly[i]);
                change = std::max(change, std::fabs(std::log(k / K[i])));
                K[i] = k;
            }
            if (change < 1.0e-12) break;
        }
        return K;
    }

private:
    void setup(double T, double P) {
        T_ = T;
        P_ = P;
        const Cmpcat& cat = cmpcat_initial();
        a_.assign(n_, 0.0);
        b_.assign(n_, 0.0);
        for (int i = 0; i < n_; ++i) {
            const CatEntry& c = cat.E[rows_[i]];
            double kappa = 0.37464 + 1.54226 * c.OMEGA - 0.26992 * c.OMEGA * c.OMEGA;
            double al = 1.0 + kappa * (1.0 - std::sqrt(T / c.TC));
            a_[i] = 0.45724 * R * R * c.TC * c.TC / c.PC * al * al;
            b_[i] = 0.07780 * R * c.TC / c.PC;
        }
    }

    // Roots above B of Z^3 - (1-B) Z^2 + (A - 3B^2 - 2B) Z - (AB - B^2 - B^3).
    static std::vector<double> roots(double A, double B) {
        const double c2 = -(1.0 - B), c1 = A - 3.0 * B * B - 2.0 * B,
                     c0 = -(A * B - B * B - B * B * B);
        auto f = [&](double x) { return ((x + c2) * x + c1) * x + c0; };
        std::vector<double> cuts = {B};
        double disc = 4.0 * c2 * c2 - 12.0 * c1;  // of f' = 3x^2 + 2 c2 x + c1
        if (disc > 0.0) {
            for (double s :
                 {(-2.0 * c2 - std::sqrt(disc)) / 6.0, (-2.0 * c2 + std::sqrt(disc)) / 6.0})
                if (s > B) cuts.push_back(s);
        }
        cuts.push_back(1.0 + std::fabs(c2) + std::fabs(c1) + std::fabs(c0) + B);
        std::vector<double> out;
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            double lo = cuts[k], hi = cuts[k + 1];
            double flo = f(lo), fhi = f(hi);
            if (flo == 0.0 && lo > B) out.push_back(lo);
            if ((flo < 0.0) == (fhi < 0.0)) continue;
            for (int it = 0; it < 200 && hi - lo > 1.0e-15 * hi; ++it) {
                double mid = 0.5 * (lo + hi);
                if ((f(mid) < 0.0) == (flo < 0.0))
                    lo = mid;
                else
                    hi = mid;
            }
            out.push_back(0.5 * (lo + hi));
        }
        return out;
    }

    // ln phi of composition x in its root of lowest Gibbs energy.
    void lnphi(const std::vector<double>& x, std::vector<double>& out) const {
        std::vector<double> s(n_, 0.0);
        double am = 0.0, bm = 0.0;
        for (int i = 0; i < n_; ++i) {
            bm += x[i] * b_[i];
            for (int j = 0; j < n_; ++j)
                s[i] += x[j] * std::sqrt(a_[i] * a_[j]) * (1.0 - k_[i * n_ + j]);
            am += x[i] * s[i];
        }
        const double RT = R * T_, A = am * P_ / (RT * RT), B = bm * P_ / RT;
        const double s2 = std::sqrt(2.0);
        double best = 0.0;
        bool first = true;
        std::vector<double> lp(n_);
        for (double Z : roots(A, B)) {
            double L = std::log((Z + (1.0 + s2) * B) / (Z + (1.0 - s2) * B));
            double g = 0.0;
            for (int i = 0; i < n_; ++i) {
                double bi = b_[i] / bm;
                lp[i] = bi * (Z - 1.0) - std::log(Z - B) -
                        A / (2.0 * s2 * B) * (2.0 * s[i] / am - bi) * L;
                g += x[i] * (std::log(x[i]) + lp[i]);
            }
            if (first || g < best) {
                best = g;
                out = lp;
                first = false;
            }
        }
    }

    int n_ = 0;
    std::vector<int> rows_;
    std::vector<double> z_, k_, a_, b_;
    double T_ = 0.0, P_ = 0.0;
};

PVTBLK tables(const Gas& g, int32_t& ierr, std::string& msg) {
    PVTBLK blk{};
    COMPREC c = record(g);
    char buf[MSGLEN];
    setmsg(buf, MSGLEN, "");
    ierr = 0;
    COMPPVT(&c, &blk, &ierr, buf, MSGLEN);
    msg = msgtext(buf, MSGLEN);
    return blk;
}

// The family of the scan: methane 80-97 %, the rest over ethane, propane,
// n- and isobutane, nitrogen and carbon dioxide, from a fixed seed; with the
// gas of the bundled case whose 6.5 MPa, 0 C node was labelled liquid and its
// neighbour 0.1 % away.
std::vector<Gas> gas_family() {
    std::vector<Gas> family;
    family.push_back({{4, 5, 6, 8, 1, 2}, {93.5, 2.0, 0.5, 2.0, 1.0, 1.0}});
    family.push_back({{4, 5, 6, 8, 1, 2}, {93.4, 2.1, 0.5, 2.0, 1.0, 1.0}});
    std::mt19937 gen(34);
    auto uniform = [&] { return static_cast<double>(gen()) / 4294967296.0; };
    while (family.size() < 64) {
        const double c1 = 80.0 + 17.0 * uniform();
        // weights of C2, C3, nC4, iC4, N2, CO2: the butanes and the inerts smaller
        const double scale[6] = {1.0, 0.6, 0.35, 0.25, 0.4, 0.4};
        double w[6], sum = 0.0;
        for (int k = 0; k < 6; ++k) sum += (w[k] = scale[k] * (0.05 + uniform()));
        Gas g{{4, 5, 6, 8, 7, 1, 2}, {c1}};
        for (int k = 0; k < 6; ++k) g.pct.push_back((100.0 - c1) * w[k] / sum);
        family.push_back(g);
    }
    return family;
}

std::string describe(const Gas& g) {
    std::string s;
    for (size_t k = 0; k < g.model.size(); ++k) {
        char part[32];
        std::snprintf(part, sizeof part, "%s%d:%.3g", k ? " " : "", g.model[k], g.pct[k]);
        s += part;
    }
    return s;
}

}  // namespace

// Every node whose phase the stability test settles (the same verdict 0.5 K
// either side) carries that phase: two-phase exactly where the feed splits
// into phases the table's flash resolves.
TEST(PhaseLabels, NoNodeOfSixtyFourGasesContradictsTheStabilityTest) {
    int checked = 0;
    for (const Gas& g : gas_family()) {
        int32_t ierr;
        std::string msg;
        const PVTBLK b = tables(g, ierr, msg);
        ASSERT_EQ(ierr, 0) << describe(g) << ": " << msg;
        Eos eos(g);
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j) {
                const double t = b.T[j] + 273.15, p = b.P[i] / PA_PER_ATM;
                const float beta = b.TAB[6][i][j];
                const bool split = beta > 0.0f && beta < 1.0f;
                const bool stable = eos.stable(t, p);
                if (split != stable) continue;  // label agrees
                if (eos.stable(t - 0.5, p) != stable || eos.stable(t + 0.5, p) != stable)
                    continue;  // on the phase boundary
                if (!stable && !eos.split_resolved(t, p)) continue;
                ADD_FAILURE() << describe(g) << ": gas mass fraction " << beta << " at " << b.P[i]
                              << " Pa and " << b.T[j] << " C where the "
                              << (stable ? "feed is stable" : "feed splits");
                if (++checked > 20) return;
            }
    }
}
// The run reads the gas fraction linearly between temperature columns
// (clipped to 0..1): liquid shows from within half a kelvin of the dew point.
// Where the gas never splits along the row (NAN) no node of it is two-phase,
// and the gas shows down to -65 C: below that the row lies above the gas's
// bubble points, a compressed liquid (oracles/phase_identity.py). Dew points
// from oracles/dew_points.py.
TEST(PhaseLabels, DewLineOfTheTablesWithinHalfAKelvinOfTheStabilityTest) {
    struct Row {
        const char* name;
        Gas gas;
        double p_pa, dew_c;
    };
    const Gas lean{{4, 5, 6, 8, 1, 2}, {95.0, 2.5, 1.0, 0.3, 0.7, 0.5}};
    const Gas bundled{{1, 2, 4, 5, 6, 7, 8}, {1.0, 0.5, 90.5, 5.0, 2.0, 0.5, 0.5}};
    const Gas rich{{4, 5, 6, 8, 7, 1, 2}, {80.0, 8.0, 5.0, 2.5, 1.5, 1.5, 1.5}};
    const Row rows[] = {
        {"lean", lean, 300000.0, -81.19},        {"lean", lean, 1000000.0, -66.32},
        {"lean", lean, 2000000.0, -58.44},       {"lean", lean, 6500000.0, NAN},
        {"bundled", bundled, 300000.0, -69.19},  {"bundled", bundled, 1000000.0, -51.24},
        {"bundled", bundled, 2000000.0, -41.01}, {"bundled", bundled, 6500000.0, -37.26},
        {"rich", rich, 300000.0, -47.11},        {"rich", rich, 1000000.0, -24.19},
        {"rich", rich, 2000000.0, -10.23},       {"rich", rich, 6500000.0, 5.09},
    };
    for (const Row& r : rows) {
        int32_t ierr;
        std::string msg;
        const PVTBLK b = tables(r.gas, ierr, msg);
        ASSERT_EQ(ierr, 0) << r.name << ": " << msg;
        int i = 0;
        while (i < 20 && b.P[i] != static_cast<float>(r.p_pa)) ++i;
        ASSERT_LT(i, 20) << r.p_pa;
        auto beta_at = [&](double t) {
            int j = 0;
            while (j < 18 && t > b.T[j + 1]) ++j;
            double w = (t - b.T[j]) / (b.T[j + 1] - b.T[j]);
            double v = b.TAB[6][i][j] + w * (b.TAB[6][i][j + 1] - b.TAB[6][i][j]);
            return std::min(std::max(v, 0.0), 1.0);
        };
        double top = -1000.0;  // highest temperature with liquid, 0.05 K steps
        for (double t = 10.0; t >= -100.0; t -= 0.05)
            if (beta_at(t) < 1.0) {
                top = t;
                break;
            }
        const std::string tag = std::string(r.name) + " at " + std::to_string(r.p_pa / 1e6) +
                                " MPa, dew point " + std::to_string(r.dew_c) + " C";
        if (std::isnan(r.dew_c)) {
            for (int j = 0; j < 20; ++j)
                EXPECT_TRUE(b.TAB[6][i][j] == 0.0f || b.TAB[6][i][j] >= 1.0f)
                    << tag << ": " << b.TAB[6][i][j] << " at " << b.T[j] << " C";
            EXPECT_LE(top, -65.0) << tag << ": liquid from " << top << " C";
            continue;
        }
        // The builder resolves the dew point between the columns to a
        // quarter kelvin (release.h): liquid shows from there.
        EXPECT_NEAR(top, r.dew_c, 0.5) << tag;
        EXPECT_LT(beta_at(r.dew_c - 5.0), 1.0) << tag << ": no liquid 5 K below it";
    }
}

// A split close to the dew line, whose Rachford-Rice sums lie within a few
// tenths of a percent of 1, is held at its node with its gas mass fraction.
// Values from a flash written in python from the published method
// (Peng-Robinson 1976 with the builder's components and its constants of
// ln phi, 2.414, 0.414 and 0.35355, to which a split this close to the dew
// line is sensitive; Michelsen's stability test for the start, successive
// substitution with the Rachford-Rice equation solved by brentq:
// oracles/saturation_points.py split).
TEST(PhaseLabels, SplitNextToTheDewLineIsHeldAtItsNode) {
    struct Node {
        const char* name;
        Gas gas;
        float p_pa, t_c;
        double beta;
    };
    const Gas rich{{4, 5, 6, 8, 1, 2}, {83.8, 7.7, 4.8, 2.1, 1.4, 0.2}};
    const Node nodes[] = {
        {"rich gas", rich, 9.0e6f, -25.0f, 0.997218},
    };
    for (const Node& n : nodes) {
        int32_t ierr;
        std::string msg;
        const PVTBLK b = tables(n.gas, ierr, msg);
        ASSERT_EQ(ierr, 0) << n.name << ": " << msg;
        int i = 0, j = 0;
        while (i < 19 && b.P[i] != n.p_pa) ++i;
        while (j < 19 && b.T[j] != n.t_c) ++j;
        ASSERT_EQ(b.P[i], n.p_pa);
        ASSERT_EQ(b.T[j], n.t_c);
        EXPECT_NEAR(b.TAB[6][i][j], n.beta, 1.0e-4)
            << n.name << " at " << n.p_pa << " Pa and " << n.t_c << " C";
    }
}
