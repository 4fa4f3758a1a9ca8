#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pvt/pvt.h"
#include "run/errors.h"

using namespace rel;

namespace {
// A feed of catalogue rows set up the way the table builder sets it up.
void feed(std::initializer_list<std::pair<int, double>> comps, double T, double P) {
    flash_reset();
    int n = 0;
    for (auto [row, z] : comps) {
        ++n;
        FLSCOM.ICAT[n] = row;
        FLSCOM.Z[n] = z;
    }
    FLSCOM.NC = n;
    FLSCOM.T = T;
    FLSCOM.P = P;
    PRPAR(T);
}
}  // namespace

TEST(FlashEngine, AllFactorsOneGiveAllVapourWithTheFeedComposition) {
    feed({{4, 0.6}, {7, 0.3}, {10, 0.1}}, 300.0, 20.0);
    for (int i = 1; i <= 3; ++i) FLSCOM.K[i] = 1.0f;
    double x[31], y[31], L = 0.5, V = 0.5, s = 0.5;
    FLSITR(x, y, L, V, s);
    EXPECT_EQ(L, 0.0);
    EXPECT_EQ(V, 1.0);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_DOUBLE_EQ(x[i], FLSCOM.Z[i]);
        EXPECT_DOUBLE_EQ(y[i], FLSCOM.Z[i]);
    }
}

TEST(FlashEngine, RachfordRiceAtZeroUsesHalfVapour) {
    feed({{4, 0.5}, {8, 0.5}}, 300.0, 20.0);
    FLSCOM.K[1] = 3.0f;
    FLSCOM.K[2] = 0.2f;
    double d;
    // beta = 0.5: 0.5*2/(1+1) + 0.5*(-0.8)/(1-0.4) = 0.5 - 0.666667
    EXPECT_NEAR(RRFUN(0.0, d), 0.5 - 0.4 / 0.6, 1e-7);  // K held as float
}

TEST(FlashEngine, FactorOfAnExtremeLogarithmIsCapped) {
    feed({{4, 0.5}, {18, 0.5}}, 300.0, 20.0);
    double X[3] = {0.0, 85.0, -85.0}, F[3];
    int32_t n = 0;
    FLASH2(n, X, F);  // K = 5.5406225e34 and 1.8048513e-35: no overflow
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(std::isfinite(F[1]) && std::isfinite(F[2]));
    EXPECT_TRUE(std::isfinite(FLSCOM.V));
}

// A heavy end far below its freezing point (the heaviest catalogue slot in
// methane at -160 C) has a ratio of fugacity coefficients far below the
// smallest factor held, 1.8048513e-35: held there, its factor stays that
// and its residual 0 at the capped logarithm. Taken as it came, the factor
// went to 0 in single precision (the Rachford-Rice sum of z / K then not a
// number) and the residual never fell, so that the Newton flash ran out its
// budget at every such node.
TEST(FlashEngine, FactorBelowTheSmallestHeldIsHeldThere) {
    feed({{4, 0.9}, {21, 0.1}}, 113.15, 1.0);
    double X[3] = {0.0, 2.0, -85.0}, F[3];
    int32_t n = 0;
    FLASH2(n, X, F);
    EXPECT_EQ(FLSCOM.K[2], 1.8048513e-35f);
    EXPECT_EQ(F[2], 0.0);
    EXPECT_LT(FLSCOM.PHIL[2] / FLSCOM.PHIG[2], 1.8048513e-35);
    EXPECT_TRUE(std::isfinite(FLSCOM.V));
}

TEST(FlashEngine, GaussJordanDeterminantWithRowExchanges) {
    double det = 0.0;
    double e[1] = {0.0};
    LUDET(nullptr, 0, e, 0, det);
    EXPECT_EQ(det, 1.0);
    // column-major [[0,2,1],[1,0,0],[3,1,2]]: det = 0*(0-0) - 2*(2-0) + 1*(1-0) = -3
    double A[9] = {0, 1, 3, 2, 0, 1, 1, 0, 2};
    double b[3] = {3, 1, 6};  // solution (1, 1, 1)
    LUDET(A, 3, b, 1, det);
    EXPECT_NEAR(det, -3.0, 1e-12);
    for (double v : b) EXPECT_NEAR(v, 1.0, 1e-12);
    // A now holds the inverse: row 1 of the inverse times column 1 of the original is 1
    EXPECT_NEAR(A[0] * 0 + A[3] * 1 + A[6] * 3, 1.0, 1e-12);
}

TEST(FlashEngine, CubicRootFlagPicksLargestOrSmallest) {
    // Propane at 300 K and its saturation pressure has liquid and vapour roots.
    feed({{7, 1.0}}, 300.0, 9.86);
    double w[2] = {0.0, 1.0}, a, b, Vg, Vl;
    PRMIX(300.0, 9.86, w, a, b);
    FLSCOM.IROOT = 0;
    EOSROOT(9.86, Vg, 300.0, a, b);
    FLSCOM.IROOT = 1;
    EOSROOT(9.86, Vl, 300.0, a, b);
    EXPECT_GT(Vg, 10.0 * Vl);
    EXPECT_GT(Vl, b);
}

TEST(FlashEngine, SortKeepsSortedInputAndMovesValuesAlong) {
    int32_t k[4] = {2, 4, 7, 9};
    double v[4] = {0.1, 0.2, 0.3, 0.4};
    SRTCMP(k, v, 4);
    EXPECT_EQ(k[0], 2);
    EXPECT_EQ(v[3], 0.4);
    int32_t k2[3] = {8, 4, 6};
    double v2[3] = {0.8, 0.4, 0.6};
    SRTCMP(k2, v2, 3);
    EXPECT_EQ(k2[0], 4);
    EXPECT_EQ(v2[0], 0.4);
    EXPECT_EQ(k2[2], 8);
    EXPECT_EQ(v2[2], 0.8);
}

TEST(FlashEngine, InteractionTableOfTheCatalogue) {
    const Cmpcat& c = cmpcat_initial();
    // spot checks of the upper triangle (percent) and an unlisted zero
    EXPECT_EQ(c.KIJ[1][4], 3.0);
    EXPECT_EQ(c.KIJ[2][5], 3.0);
    EXPECT_EQ(c.KIJ[4][8], 2.0);
    EXPECT_EQ(c.KIJ[4][12], 2.5);
    EXPECT_EQ(c.KIJ[4][30], 20.0);
    EXPECT_EQ(c.KIJ[5][9], 11.0);
    EXPECT_EQ(c.KIJ[12][20], 1.0);
    EXPECT_EQ(c.KIJ[4][5], 0.0);
    EXPECT_EQ(c.KIJ[2][3], 0.0);
    EXPECT_EQ(c.E[21].TC, 1100.0);
    EXPECT_EQ(c.E[29].MW, 800.0);
    EXPECT_EQ(c.E[9].H[0], c.E[8].H[0]);
}

TEST(HeavyFractions, CriticalTemperatureIsThePublishedRiaziDaubert) {
    // Hand calculation (Python) for M 200, SG 0.85 of 544.4 M^0.2998
    // SG^1.0555 exp(-1.3478e-4 M - 0.61641 SG) deg R: 718.837 K; 554.4 would
    // give 732.045 K.
    double tc, pc, vc, zc, om;
    PSEUDO(200.0, 0.85, 560.0, tc, pc, vc, zc, om);
    EXPECT_NEAR(tc, 718.837, 1e-3);
}

TEST(HeavyFractions, CriticalCompressibilityIsPcVcOverRTcInConsistentUnits) {
    // Fractions inside the Riazi-Daubert range: Zc = Pc Vc / (R Tc) worked in
    // Python in SI (Pc = psia / 14.53 atm x 101325 Pa, Vc from ft3/lb x M to
    // m3/mol, R = 8.314462618 J/(mol K), Tc = deg R / 1.8). A gas constant in
    // bar units with the pressure in atm leaves Zc 1.3 % low.
    const struct {
        double M, SG, zc;
    } inside[] = {{120.0, 0.76, 0.264113},
                  {150.0, 0.80, 0.254117},
                  {200.0, 0.85, 0.238737},
                  {180.0, 0.90, 0.251991}};
    for (const auto& f : inside) {
        double tc, pc, vc, zc, om;
        PSEUDO(f.M, f.SG, heavy_boiling_point(f.M, f.SG), tc, pc, vc, zc, om);
        // 1e-3: the worked values take Tc in kelvin from 459.67 deg R and the
        // exact litre per cubic foot, the characterisation 460 and 62.4393.
        EXPECT_NEAR(zc / f.zc, 1.0, 1e-3) << f.M << " g/mol, SG " << f.SG;
    }
    // Past it the values are Kesler-Lee's with the Lee-Kesler critical
    // compressibility 0.2905 - 0.085 omega, which Pc Vc / (R Tc) must give back.
    const double past[][2] = {{400.0, 0.95}, {600.0, 0.85}, {300.0, 1.05}};
    for (const auto& f : past) {
        double tc, pc, vc, zc, om;
        PSEUDO(f[0], f[1], heavy_boiling_point(f[0], f[1]), tc, pc, vc, zc, om);
        EXPECT_NEAR(zc / (0.2905 - 0.085 * om), 1.0, 1e-4) << f[0] << " g/mol, SG " << f[1];
    }
}

TEST(HeavyFractions, AcentricFactorIsKeslerLeeOverTheServedRange) {
    // Reference: Kesler and Lee (1976), Hydrocarbon Processing 55(3) 153,
    // from the normal boiling point of Riazi (2005) ASTM MNL50 eq. 2.56 and
    // the specific gravity, worked in Python from the published equations
    // (the vapour-pressure form below a reduced boiling point of 0.8, the
    // Watson-factor form above). The acentric factor of the old Edmister form
    // fell with molar mass for SG 0.95: 0.33 at 350 g/mol, 0.25 at 400.
    const double M[] = {100, 150, 200, 300, 400, 450, 500, 600, 700};
    struct Row {
        double SG, omega[9];
    };
    const Row rows[] = {
        {0.75, {0.3234, 0.5134, 0.6955, 1.0243, 1.2652, 1.3601, 1.4419, 1.5739, 1.6731}},
        {0.85, {0.2918, 0.4710, 0.6442, 0.9496, 1.1729, 1.2591, 1.3323, 1.4469, 1.5288}},
        {0.95, {0.2557, 0.4249, 0.5865, 0.8670, 1.0725, 1.1495, 1.2133, 1.3095, 1.3729}},
        {1.05, {0.2212, 0.3831, 0.5343, 0.7890, 0.9815, 1.0455, 1.1001, 1.1779, 1.2232}},
    };
    for (const Row& r : rows)
        for (int k = 0; k < 9; ++k) {
            double tc, pc, vc, zc, om;
            PSEUDO(M[k], r.SG, heavy_boiling_point(M[k], r.SG), tc, pc, vc, zc, om);
            // 1 %: the two Kesler-Lee forms are joined over a reduced boiling
            // point of 0.78-0.82, where they differ by at most 0.6 %.
            EXPECT_NEAR(om / r.omega[k], 1.0, 0.01) << M[k] << " g/mol, SG " << r.SG;
        }
}

TEST(HeavyFractions, NormalAlkanesMatchTabulatedAcentricFactors) {
    // Tabulated acentric factors: n-decane 0.490 and n-eicosane 0.907 from
    // Poling, Prausnitz and O'Connell, The Properties of Gases and Liquids,
    // 5th ed. (2001), Appendix A; n-triacontane 1.307 from the DIPPR
    // compilation (Daubert and Danner). Specific gravities at 15.6 C (the
    // two heavier ones of the hypothetical liquid), Riazi (2005) Table 2.1.
    struct Alkane {
        const char* name;
        double M, SG, omega;
    };
    for (const Alkane& a :
         {Alkane{"n-decane", 142.286, 0.7342, 0.490}, Alkane{"n-eicosane", 282.56, 0.7929, 0.907},
          Alkane{"n-triacontane", 422.83, 0.8100, 1.307}}) {
        double tc, pc, vc, zc, om;
        PSEUDO(a.M, a.SG, heavy_boiling_point(a.M, a.SG), tc, pc, vc, zc, om);
        EXPECT_NEAR(om / a.omega, 1.0, 0.10) << a.name;
    }
}

TEST(HeavyFractions, CriticalValuesAreSmoothAndPhysicalOverTheServedRange) {
    // Every gram per mole from 86 to 700 g/mol at every hundredth of
    // specific gravity from 0.70 to 1.10: Tc, Vc and omega rise and Pc falls
    // with molar mass, by less than 2 % per g/mol and with a change that
    // differs from the last gram's by less than half of it (no step or kink
    // where the correlations change over), Tc stays above the boiling point
    // and Zc where hydrocarbons have it.
    for (int s = 0; s <= 40; ++s) {
        const double SG = 0.70 + 0.01 * s;
        double prev[5] = {}, step[5] = {}, prev_tb = 0.0;
        for (int m = 86; m <= 700; ++m) {
            const double tb = heavy_boiling_point(m, SG);
            double v[5];
            PSEUDO(m, SG, tb, v[0], v[1], v[2], v[3], v[4]);
            SCOPED_TRACE(testing::Message() << m << " g/mol, SG " << SG);
            ASSERT_GT(v[0], 1.02 * tb);
            ASSERT_GT(v[3], 0.12);
            ASSERT_LT(v[3], 0.31);
            ASSERT_GT(v[4], 0.0);
            ASSERT_LT(v[4], 2.0);
            if (m > 86) {
                ASSERT_GT(tb, prev_tb);
                ASSERT_LT(tb / prev_tb - 1.0, 0.02);
                ASSERT_GT(v[0], prev[0]);
                ASSERT_LT(v[1], prev[1]);
                ASSERT_GT(v[2], prev[2]);
                ASSERT_GT(v[4], prev[4]);
                for (int k : {0, 1, 2, 4}) {
                    ASSERT_LT(std::fabs(v[k] / prev[k] - 1.0), 0.02) << k;
                    if (m > 87) {
                        ASSERT_LT(std::fabs(v[k] - prev[k] - step[k]), 0.5 * std::fabs(step[k]))
                            << k;
                    }
                    step[k] = v[k] - prev[k];
                }
            }
            prev_tb = tb;
            std::copy(v, v + 5, prev);
        }
    }
}

TEST(HeavyFractions, BoilingPointOfTheNormalAlkanesWithin3Percent) {
    // Measured normal boiling points (K) at molar mass and specific gravity.
    struct Alkane {
        const char* name;
        double M, SG, tb;
    };
    for (const Alkane& a :
         {Alkane{"n-heptane", 100.2, 0.684, 371.6}, Alkane{"n-decane", 142.3, 0.730, 447.3},
          Alkane{"n-hexadecane", 226.4, 0.773, 560.0}, Alkane{"n-eicosane", 282.6, 0.789, 616.9},
          Alkane{"n-triacontane", 422.8, 0.810, 722.9}})
        EXPECT_NEAR(heavy_boiling_point(a.M, a.SG) / a.tb, 1.0, 0.03) << a.name;
}

TEST(Transport, MethaneConductivityKeeps1_91) {
    // Hand calculation (Python) at 300 K: 0.0414262 W/(m K) with 1.91; the
    // published 1.191 would give 0.0332881.
    feed({{4, 1.0}}, 300.0, 1.0);
    double k[31];
    CNDLOW(k);
    EXPECT_NEAR(k[1] * 418.6 / 0.0414262, 1.0, 1e-5);
}

TEST(Transport, SingleComponentMixingReturnsTheComponentValue) {
    feed({{4, 1.0}}, 300.0, 1.0);
    double mu[31], m;
    GOLDEN(mu);
    EXPECT_DOUBLE_EQ(FLSCOM.PHI[1][1], 1.0);
    double w[2] = {0.0, 1.0};
    MIXVIS(mu, m, w, 1);
    EXPECT_DOUBLE_EQ(m, mu[1]);
    // Yoon-Thodos for methane at 300 K: 111.1 micropoise (about 1.11e-5 Pa s,
    // close to the measured 1.11e-5).
    EXPECT_NEAR(mu[1] * 1e-7 / 1.11e-5, 1.0, 0.02);
}

TEST(Transport, DenseConductivityRangesSwitchAtTheirLowerEdge) {
    // Reduced density exactly 0.5 and 2.0 takes the upper range: the
    // correction equals the upper range's formula there.
    feed({{4, 1.0}}, 300.0, 1.0);
    const CatEntry& c = CMPCAT.E[4];
    double w[2] = {0.0, 1.0};
    double rhoc = 1000.0 * c.MW / c.VC;
    double G = std::pow(c.TC, 1.0 / 6.0) * std::sqrt(c.MW) /
               std::pow(1000.0 * c.ZC * FLSCOM.R * c.TC / c.VC, 2.0 / 3.0);
    for (auto [rr, C] : {std::pair{0.5, 1.31e-7 * (std::exp(0.67 * 0.5) - 1.069)},
                         std::pair{2.0, 2.976e-8 * (std::exp(1.155 * 2.0) + 2.016)}}) {
        double mu, k = 0.0;
        DENCOR(w, 0.0, mu, rr * rhoc, k);
        EXPECT_NEAR(k, C / (G * std::pow(c.ZC, 5.0)) * 418.6, 1e-12);
    }
}

TEST(Transport, IdealGasHeatCapacityOfMethane) {
    // Passut-Danner for methane at 300 K: 2.246 kJ/(kg K) (measured 2.23).
    feed({{4, 1.0}}, 300.0, 1.0);
    double w[2] = {0.0, 1.0}, H, cp;
    IGENTH(1, w, 300.0, H, cp);
    EXPECT_NEAR(cp / 2.229, 1.0, 0.015);
}

// The point flash of the tools judges a point as the table builder judges a
// node: over the cold band of two gases where their dew lines run, the
// point's phases are those of the builder's node put at that point (two
// phases where the gas mass fraction lies inside 0..1, gas where it is 1,
// liquid where it is 0).
TEST(FlashEngine, PointFlashJudgesAsTheTableBuilder) {
    struct Part {
        int model, row;
        float pct;
    };
    const std::vector<Part> gases[] = {
        {{4, 4, 92.0f}, {5, 6, 4.0f}, {6, 7, 1.5f}, {1, 3, 1.5f}, {2, 2, 1.0f}},
        {{4, 4, 83.8f}, {5, 6, 7.7f}, {6, 7, 4.8f}, {8, 8, 2.1f}, {1, 3, 1.4f}, {2, 2, 0.2f}},
    };
    const auto phases = [](double v) {
        return v >= 1.0 ? "gas" : (v <= 0.0 ? "liquid" : "two phases");
    };
    for (const auto& gas : gases) {
        COMPREC c{};
        c.NCOMP = static_cast<int32_t>(gas.size());
        std::vector<int32_t> rows;
        std::vector<double> z;
        for (size_t k = 0; k < gas.size(); ++k) {
            c.MODEL[k] = gas[k].model;
            c.MOLEPCT[k] = gas[k].pct;
            rows.push_back(gas[k].row);
            z.push_back(gas[k].pct / 100.0);
        }
        PVTBLK grid{};
        int32_t ierr = 0;
        char msg[MSGLEN];
        setmsg(msg, MSGLEN, "");
        COMPPVT(&c, &grid, &ierr, msg, MSGLEN);
        ASSERT_EQ(ierr, 0) << msgtext(msg, MSGLEN);
        for (float p = 4.0e6f; p <= 8.0e6f; p += 0.5e6f)
            for (float t = -74.0f; t <= -25.0f; t += 6.0f) {
                // the builder's grid with the nearest node moved to the point
                PVTBLK b = grid;
                int ip = 0, it = 0;
                for (int k = 1; k < 20; ++k) {
                    if (std::fabs(b.P[k] - p) < std::fabs(b.P[ip] - p)) ip = k;
                    if (std::fabs(b.T[k] - t) < std::fabs(b.T[it] - t)) it = k;
                }
                b.P[ip] = p;
                b.T[it] = t;
                COMPTB(c, b, ierr, msg, MSGLEN);
                ASSERT_EQ(ierr, 0) << msgtext(msg, MSGLEN);
                const float beta = b.TAB[6][ip][it];
                const FlashPoint f = flash_point(static_cast<int32_t>(rows.size()), rows.data(),
                                                 z.data(), t + 273.15, p / 101325.0);
                EXPECT_STREQ(phases(f.V), phases(beta))
                    << "gas of " << gas[0].pct << " % methane at " << p << " Pa and " << t
                    << " C: vapour fraction " << f.V << ", the node's gas mass fraction " << beta;
            }
    }
}
