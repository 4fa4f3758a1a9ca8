#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "pvt/pvt.h"
#include "run/errors.h"

using namespace rel;

namespace {

using BlackoilFn = void (*)(float*, float*, float*, float*, PVTBLK*, int32_t*, char*, int32_t);

// The export as the caller sees it: looked up in the built shared library.
BlackoilFn exported_blackoil() {
    static void* lib = dlopen(RELEASE_LIB_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    return reinterpret_cast<BlackoilFn>(dlsym(lib, "BLACKOIL"));
}

// A block whose every word is a recognisable sentinel.
PVTBLK poisoned() {
    PVTBLK b;
    float* w = reinterpret_cast<float*>(&b);
    for (size_t i = 0; i < sizeof b / 4; ++i) w[i] = -777.0f;
    return b;
}

struct Call {
    int32_t ierr = 0;
    std::string msg;
    PVTBLK blk = poisoned();
};

Call call(float rog, float roo, float gor, float wc, int32_t len = MSGLEN) {
    Call c;
    BlackoilFn f = exported_blackoil();
    char buf[MSGLEN + 8];
    std::memset(buf, 'x', sizeof buf);
    f(&rog, &roo, &gor, &wc, &c.blk, &c.ierr, buf, len);
    c.msg = std::string(buf, len);
    EXPECT_EQ(buf[len], 'x') << "message written past its length";
    return c;
}

std::string padded(const char* m) {
    std::string s(m);
    s.resize(MSGLEN, ' ');
    return s;
}

const float DEF_ROG = 0.800923f, DEF_ROO = 778.87164f, DEF_GOR = 195.91873f;

}  // namespace

TEST(BlackOil, ExportIsVisibleInTheSharedLibrary) {
    ASSERT_NE(exported_blackoil(), nullptr) << dlerror();
    void* lib = dlopen(RELEASE_LIB_PATH, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(dlsym(lib, "COMPPVT"), nullptr);
}

TEST(BlackOil, RefusesEachLimitWithItsTextAndAcceptsTheLimitItself) {
    struct Case {
        float rog, roo, gor, wc;
        const char* msg;  // nullptr: accepted
    };
    const char* OIL_HI = "OIL DENSITY MUST BE LOWER THAN 8 ppg (16 API, 960 kg/m3)";
    const char* OIL_LO = "OIL DENSITY MUST BE HIGHER THAN 6 ppg (62 API, 730 kg/m3)";
    const char* GAS_HI = "GAS DENSITY MUST BE LOWER THAN 0.075 lb/ft3 (1.2 kg/m3)";
    const char* GAS_LO = "GAS DENSITY MUST BE HIGHER THAN 0.037 lb/ft3 (0.6 kg/m3)";
    const char* GOR_HI = "GAS OIL RATIO MUST BE LOWER THAN 10000 scf/stb (1800 Sm3/Sm3)";
    const char* WCUT = "WATERCUT MUST BE BETWEEN 0 and 90 %";
    const char* GOR_NEG = "GAS OIL RATIO MUST NOT BE NEGATIVE";
    const char* NONFIN = "BLACK OIL PARAMETERS MUST BE FINITE NUMBERS";
    const float nan = std::nanf("");
    const Case cases[] = {
        {0.8f, 960.0f, 100.0f, 10.0f, nullptr},
        {0.8f, 960.001f, 100.0f, 10.0f, OIL_HI},
        {0.8f, 730.0f, 100.0f, 10.0f, nullptr},
        {0.8f, 729.999f, 100.0f, 10.0f, OIL_LO},
        {1.2f, 800.0f, 100.0f, 10.0f, nullptr},
        {1.2001f, 800.0f, 100.0f, 10.0f, GAS_HI},
        {0.6f, 800.0f, 100.0f, 10.0f, nullptr},
        {0.5999f, 800.0f, 100.0f, 10.0f, GAS_LO},
        {0.8f, 800.0f, 1800.0f, 10.0f, nullptr},
        {0.8f, 800.0f, 1800.01f, 10.0f, GOR_HI},
        {0.8f, 800.0f, 100.0f, 0.0f, nullptr},
        {0.8f, 800.0f, 100.0f, 90.0f, nullptr},
        {0.8f, 800.0f, 100.0f, 90.001f, WCUT},
        {0.8f, 800.0f, 100.0f, -0.001f, WCUT},
        {0.8f, 800.0f, -0.001f, 10.0f, GOR_NEG},
        {0.8f, 800.0f, 0.0f, 10.0f, nullptr},
        {nan, 800.0f, 100.0f, 10.0f, NONFIN},
        {0.8f, nan, 100.0f, 10.0f, NONFIN},
        {0.8f, 800.0f, INFINITY, 10.0f, NONFIN},
        {0.8f, 800.0f, 100.0f, nan, NONFIN},
        // only the first failing check reports
        {2.0f, 970.0f, 100.0f, 10.0f, OIL_HI},
    };
    for (const Case& c : cases) {
        Call r = call(c.rog, c.roo, c.gor, c.wc);
        SCOPED_TRACE(testing::Message() << c.rog << " " << c.roo << " " << c.gor << " " << c.wc);
        if (c.msg) {
            EXPECT_EQ(r.ierr, 1);
            EXPECT_EQ(r.msg, padded(c.msg));
            PVTBLK fresh = poisoned();
            EXPECT_EQ(std::memcmp(&r.blk, &fresh, sizeof fresh), 0)
                << "refused call wrote the block";
        } else {
            EXPECT_EQ(r.ierr, 0);
            EXPECT_EQ(r.msg, std::string(MSGLEN, 'x')) << "success touched the message";
            EXPECT_EQ(r.blk.NP, 20);
        }
    }
}

TEST(BlackOil, MessageIsCutAtTheGivenLength) {
    Call r = call(0.8f, 970.0f, 100.0f, 10.0f, 11);
    EXPECT_EQ(r.msg, "OIL DENSITY");
}

TEST(BlackOil, GridAndUntouchedWords) {
    Call r = call(DEF_ROG, DEF_ROO, DEF_GOR, 25.0f);
    const PVTBLK& b = r.blk;
    ASSERT_EQ(r.ierr, 0);
    EXPECT_EQ(b.NP, 20);
    EXPECT_EQ(b.NT, 18);
    EXPECT_EQ(b.P[0], 1.0e5f);
    EXPECT_EQ(b.P[19], 1.5e8f);
    EXPECT_EQ(b.T[0], -30.0f);
    EXPECT_EQ(b.T[17], 200.0f);
    EXPECT_EQ(b.WCUT, 25.0f);
    // the caller's words
    for (int j = 18; j < 20; ++j) {
        EXPECT_EQ(b.T[j], -777.0f);
        EXPECT_EQ(b.PBUB[j], -777.0f);
        for (int k = 0; k < 16; ++k)
            for (int i = 0; i < 20; ++i) EXPECT_EQ(b.TAB[k][i][j], -777.0f);
    }
    for (int j = 0; j < 20; ++j) EXPECT_EQ(b.TAUX[j], -777.0f);
    EXPECT_EQ(b.ROGST, -777.0f);
    EXPECT_EQ(b.ROLST, -777.0f);
    EXPECT_EQ(b.GORST, -777.0f);
    EXPECT_EQ(b.BETAST, -777.0f);
}

TEST(BlackOil, TemperatureIndexRunsFastestInTheBlockWords) {
    Call r = call(DEF_ROG, DEF_ROO, DEF_GOR, 0.0f);
    const float* w = reinterpret_cast<const float*>(&r.blk);
    // table k, temperature i, pressure j at word 82 + 400(k-1) + (i-1) + 20(j-1)
    const int pts[][3] = {{1, 1, 1}, {2, 18, 20}, {7, 10, 8}, {16, 3, 15}, {9, 12, 2}};
    for (const auto& p : pts) {
        int k = p[0], i = p[1], j = p[2];
        BoPoint bp = BOCORR(DEF_ROG, DEF_ROO, DEF_GOR, r.blk.P[j - 1], r.blk.T[i - 1]);
        EXPECT_EQ(w[82 + 400 * (k - 1) + (i - 1) + 20 * (j - 1)], bp.tab[k - 1]);
        EXPECT_EQ(w[42 + (i - 1)], bp.PBUB);
    }
}

TEST(BlackOil, DeadOilHasNoBubblePointAndNoFreeGas) {
    Call r = call(0.8f, 850.0f, 0.0f, 0.0f);
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(r.blk.PBUB[i], 0.0f);
        for (int j = 0; j < 20; ++j) EXPECT_EQ(r.blk.TAB[6][j][i], 0.0f);
    }
}

TEST(BlackOil, NoFreeGasAboveTheBubblePoint) {
    Call r = call(DEF_ROG, DEF_ROO, DEF_GOR, 0.0f);
    int above = 0;
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 20; ++j)
            if (r.blk.P[j] > r.blk.PBUB[i]) {
                EXPECT_EQ(r.blk.TAB[6][j][i], 0.0f);
                ++above;
            }
    EXPECT_GT(above, 0);
}

TEST(BlackOil, ReferencePointOfTheDefaultFluid) {
    // Hand calculation of the correlations in double precision (independent
    // transcription): at 1e7 Pa and 60 C the bubble point is 2.30281e7 Pa,
    // Rs 408.15 scf/STB, Bo 1.2752, z 0.85908, gas 79.052 kg/m3 (the free
    // gas at the whole gas's gravity, 2.7 g p / (T z) lb/ft3) and oil 655.78
    // kg/m3 (the stock-tank oil and its dissolved gas at the whole gas's
    // gravity, 62.4 SG + 0.0136 Rs g lb/ft3, over Bo), free-gas mass fraction
    // of the whole fluid 0.105465. Float arithmetic: 2e-4 relative. (A free
    // gas at the balance's gravity, bounded to 0.56, gave 68.189.)
    const double TOL = 2e-4;
    BoPoint p = BOCORR(DEF_ROG, DEF_ROO, DEF_GOR, 1.0e7f, 60.0f);
    EXPECT_NEAR(p.PBUB / 2.30281e7, 1.0, TOL);
    EXPECT_NEAR(p.RS_SCF / 408.15, 1.0, TOL);
    EXPECT_NEAR(p.BO / 1.2752, 1.0, TOL);
    EXPECT_NEAR(p.Z / 0.85908, 1.0, TOL);
    EXPECT_NEAR(p.tab[0] / 79.052, 1.0, TOL);
    EXPECT_NEAR(p.tab[1] / 655.78, 1.0, TOL);
    EXPECT_NEAR(p.tab[6] / 0.105465, 1.0, TOL);
}

TEST(BlackOil, UndersaturatedOilViscosityIsThePublishedKartoatmodjoSchmidtForm) {
    // Light default oil at 5e7 Pa, 80 C (above its bubble point). Hand
    // calculation (Python, double) of 1.00081 mu_ob + 0.001127 (p - pb)
    // (-0.006517 mu_ob^1.8148 + 0.038 mu_ob^1.59), mu_ob the Beggs-Robinson
    // viscosity at the Vasquez-Beggs ratio of the bubble point: 1.94227e-4
    // Pa s; a plus sign before 0.006517 would give 1.96682e-4, and mu_ob at the
    // ratio of the pressure itself 1.42699e-4.
    BoPoint p = BOCORR(DEF_ROG, DEF_ROO, DEF_GOR, 5.0e7f, 80.0f);
    EXPECT_NEAR(p.tab[8] / 1.94227e-4, 1.0, 2e-4);
    EXPECT_GT(std::fabs(p.tab[8] / 1.96682e-4 - 1.0), 5e-3);
}

TEST(BlackOil, CompressedOilIsThickerThanAtItsBubblePoint) {
    // 0.85 kg/m3 gas, 860 kg/m3 oil, GOR 5 at 10 C (bubble point 1.38 MPa).
    // Hand calculation (Python, double, the published Kartoatmodjo-Schmidt
    // dead and undersaturated and Beggs-Robinson saturated forms from the
    // Vasquez-Beggs ratio at the bubble point), Pa s. With the ratio of the
    // pressure itself the oil thinned to 10.7, 7.7, 4.3 and 2.1 mPa s.
    struct Row {
        float p, mu;
    };
    for (Row r : {Row{1.5e6f, 1.47252e-2f}, Row{3.0e6f, 1.51831e-2f}, Row{5.0e6f, 1.57937e-2f},
                  Row{1.0e7f, 1.73200e-2f}, Row{2.0e7f, 2.03727e-2f}})
        EXPECT_NEAR(BOCORR(0.85f, 860.0f, 5.0f, r.p, 10.0f).tab[8] / r.mu, 1.0, 2e-4) << r.p;
    // The heaviest oil the model takes, nearly dead, at -30 C: its saturated
    // viscosity (2,816 cP) lies past 1,415 cP, where the published pressure
    // term peaks and then falls (below zero past 2,546 cP); it takes the term
    // at its peak: 6.71269 Pa s at 50 MPa.
    EXPECT_NEAR(BOCORR(0.7f, 960.0f, 1.0f, 5.0e7f, -30.0f).tab[8] / 6.71269, 1.0, 2e-4);
}

TEST(BlackOil, OilViscosityRisesAboveTheBubblePointAndHasNoStepThere) {
    // Every corner and the middle of the model's ranges (gas 0.6-1.2 kg/m3,
    // oil 730-960 kg/m3, GOR 0-1800 Sm3/Sm3) at the tables' temperatures:
    // from the bubble point (or 1 bar) to 150 MPa the liquid viscosity
    // never falls, and across the bubble point it changes by less than
    // 0.1 % (the undersaturated form's 1.00081 is 0.081 %).
    const Call grid = call(DEF_ROG, DEF_ROO, DEF_GOR, 0.0f);
    ASSERT_EQ(grid.ierr, 0);
    int steps = 0;
    for (float rhog : {0.6f, 0.9f, 1.2f})
        for (float oil : {730.0f, 800.0f, 870.0f, 960.0f})
            for (float gor : {0.0f, 1.0f, 5.0f, 50.0f, 300.0f, 1800.0f})
                for (int i = 0; i < grid.blk.NT; ++i) {
                    const float t = grid.blk.T[i];
                    SCOPED_TRACE(testing::Message() << "gas " << rhog << ", oil " << oil << ", GOR "
                                                    << gor << ", " << t << " C");
                    const float pb = BOCORR(rhog, oil, gor, 1.0e6f, t).PBUB;
                    if (pb > 1.0e5f && pb < 1.4e8f) {
                        const float lo = BOCORR(rhog, oil, gor, pb * (1.0f - 1.0e-5f), t).tab[8];
                        const float hi = BOCORR(rhog, oil, gor, pb * (1.0f + 1.0e-5f), t).tab[8];
                        EXPECT_NEAR(hi / lo, 1.0, 1.0e-3);
                    }
                    float prev = 0.0f;
                    for (float p = std::max(pb * (1.0f + 1.0e-5f), 1.0e5f); p <= 1.5e8f;
                         p *= 1.05f) {
                        const float mu = BOCORR(rhog, oil, gor, p, t).tab[8];
                        EXPECT_GE(mu, prev) << p << " Pa";
                        prev = mu;
                        ++steps;
                    }
                }
    EXPECT_GT(steps, 10000);
}

TEST(BlackOil, BelowFreezingUsesThe32FahrenheitForms) {
    // At -30 C (-22 F) the gas viscosity takes its 32 F constants:
    // (9.4 + 0.02 M) 491.6^1.5 / (19 M + 700.6) and X = 0.01 M + 986/491.6 + 3.5.
    const float M = 20.0f, rho = 5.0f;
    EXPECT_FLOAT_EQ(lge_viscosity(M, -22.0f, rho), lge_viscosity(M, 32.0f, rho));
    EXPECT_NEAR(10899.782, std::pow(491.6, 1.5), 0.01);
    EXPECT_NEAR(5.5056953 - 3.5, 986.0 / 491.6, 1e-6);
}

TEST(BlackOil, LeeGonzalezEakinAtAPublishedStylePoint) {
    // M = 20.85 (gravity 0.72), 600 R (140.4 F), 8.3 lb/ft3: 0.017263 cP
    // (hand calculation; textbook example about 0.0173 cP).
    EXPECT_NEAR(lge_viscosity(20.85f, 140.4f, 8.3f) / 0.017263, 1.0, 5e-4);
}

TEST(BlackOil, ZFactorSearchGivesOneWhenItDoesNotSettle) {
    // At Ppr 0 the ideal-gas side is 0/0 and never agrees with the equation.
    EXPECT_EQ(ZFDAK(0.0f, 1.5f), 1.0f);
}

TEST(BlackOil, TablesAreFiniteAndPhysicalForOilsWithWater) {
    const float fluids[][4] = {{DEF_ROG, DEF_ROO, DEF_GOR, 30.0f},
                               {1.0f, 900.0f, 100.0f, 60.0f},
                               {0.6f, 730.0f, 1800.0f, 90.0f}};
    for (const auto& f : fluids) {
        PVTBLK b{};
        float g = f[0], o = f[1], r = f[2], w = f[3];
        int32_t ierr = 0;
        char msg[MSGLEN];
        exported_blackoil()(&g, &o, &r, &w, &b, &ierr, msg, MSGLEN);
        ASSERT_EQ(ierr, 0);
        const float* words = reinterpret_cast<const float*>(&b);
        for (int k = 2; k < 6487; ++k) ASSERT_TRUE(std::isfinite(words[k])) << "word " << k;
        for (int i = 0; i < 18; ++i)
            for (int j = 0; j < 20; ++j) {
                SCOPED_TRACE(testing::Message()
                             << "fluid " << o << " P " << b.P[j] << " T " << b.T[i]);
                EXPECT_GT(b.TAB[0][j][i], 0.0f);
                EXPECT_GT(b.TAB[1][j][i], 0.0f);
                EXPECT_GE(b.TAB[6][j][i], 0.0f);
                EXPECT_LE(b.TAB[6][j][i], 1.0f);
                if (j > 0) {
                    // Where free gas exists it is denser at higher pressure.
                    if (b.P[j] <= b.PBUB[i]) {
                        EXPECT_GT(b.TAB[0][j][i], b.TAB[0][j - 1][i]);
                    }
                    // undersaturated oil is compressed; saturated oil takes up gas
                    if (b.P[j - 1] > b.PBUB[i]) {
                        EXPECT_GT(b.TAB[1][j][i], b.TAB[1][j - 1][i]);
                    }
                }
            }
    }
}

TEST(BlackOil, GasDensityRisesWithPressureAcrossAndAboveTheBubblePoint) {
    // Above the bubble point the gas is the whole gas of gravity max(g, 0.56):
    // no column may lose gas density with rising pressure there, for the
    // default fluid, the bundled example fluids and a sweep of gravities
    // (0.55-1.2) and gas-oil ratios (10-1000).
    const Call grid = call(DEF_ROG, DEF_ROO, DEF_GOR, 0.0f);
    ASSERT_EQ(grid.ierr, 0);
    std::vector<std::array<float, 3>> fluids = {
        {DEF_ROG, DEF_ROO, DEF_GOR}, {0.85f, 850.0f, 100.0f}, {0.9f, 820.0f, 150.0f}};
    for (float gravity : {0.55f, 0.7f, 0.85f, 1.0f, 1.2f})
        for (float gor : {10.0f, 50.0f, 150.0f, 400.0f, 1000.0f})
            for (float oil : {750.0f, 850.0f, 950.0f})
                fluids.push_back({gravity * 1.2337f, oil, gor});
    int above = 0;
    for (const auto& f : fluids)
        for (int i = 0; i < 18; ++i) {
            const float t = grid.blk.T[i];
            float prev = BOCORR(f[0], f[1], f[2], grid.blk.P[0], t).tab[0];
            for (int j = 1; j < 20; ++j) {
                const BoPoint p = BOCORR(f[0], f[1], f[2], grid.blk.P[j], t);
                if (grid.blk.P[j] > p.PBUB) {
                    ++above;
                    EXPECT_GT(p.tab[0], prev)
                        << "gas density " << f[0] << ", oil " << f[1] << ", GOR " << f[2] << " at "
                        << grid.blk.P[j] << " Pa, " << t << " C";
                }
                prev = p.tab[0];
            }
        }
    EXPECT_GT(above, 1000);
}

TEST(BlackOil, GasDensityHasNoStepAtTheBubblePoint) {
    // 0.9 kg/m3 gas, 850 kg/m3 oil, GOR 100 at 40 C gave 146.8 kg/m3 just
    // below its bubble point (17.496 MPa) and 191.2 just above. For gravities
    // 0.56-1.2, light to heavy oils, low to high gas-oil ratios and cold to
    // hot, the gas density, its temperature derivative and the gas viscosity
    // change by less than 3 % across the bubble point. (The pressure
    // derivative below the bubble point has a test of its own.)
    for (float gravity : {0.56f, 0.65f, 0.73f, 0.85f, 1.0f, 1.2f})
        for (float oil : {750.0f, 850.0f, 950.0f})
            for (float gor : {20.0f, 100.0f, 500.0f})
                for (float t : {0.0f, 40.0f, 100.0f}) {
                    const float rhog = gravity * 1.2337f;
                    SCOPED_TRACE(testing::Message() << "gravity " << gravity << ", oil " << oil
                                                    << ", GOR " << gor << ", " << t << " C");
                    const float pb = BOCORR(rhog, oil, gor, 1.0e6f, t).PBUB;
                    const BoPoint lo = BOCORR(rhog, oil, gor, pb * (1.0f - 1.0e-4f), t);
                    const BoPoint hi = BOCORR(rhog, oil, gor, pb * (1.0f + 1.0e-4f), t);
                    for (int k : {0, 4, 7})
                        EXPECT_NEAR(lo.tab[k] / hi.tab[k], 1.0, 0.03) << "table " << k + 1;
                }
    const BoPoint below = BOCORR(0.9f, 850.0f, 100.0f, 17.49e6f, 40.0f);
    EXPECT_NEAR(below.tab[0] / 191.2, 1.0, 0.01);

    // Through the export: gas-oil ratios a little either side of the one
    // whose bubble point at 40 C is the grid's 10 MPa put that node above and
    // below its bubble point; its table entries barely move.
    const int iP = 7, iT = 7;  // 1.0e7 Pa, 40 C
    float lo = 1.0f, hi = 1800.0f;
    for (int k = 0; k < 60; ++k) {
        const float mid = 0.5f * (lo + hi);
        (BOCORR(0.9f, 850.0f, mid, 1.0e7f, 40.0f).PBUB < 1.0e7f ? lo : hi) = mid;
    }
    const Call under = call(0.9f, 850.0f, lo * 0.999f, 0.0f),
               over = call(0.9f, 850.0f, hi * 1.001f, 0.0f);
    ASSERT_EQ(under.ierr, 0);
    ASSERT_EQ(over.ierr, 0);
    ASSERT_EQ(under.blk.P[iP], 1.0e7f);
    ASSERT_EQ(under.blk.T[iT], 40.0f);
    ASSERT_GT(under.blk.P[iP], under.blk.PBUB[iT]);
    ASSERT_LE(over.blk.P[iP], over.blk.PBUB[iT]);
    // (The pressure derivative is not among them: just below the bubble point
    // it carries the free gas's gravity drawn onto the whole gas's.)
    for (int k : {0, 4, 7})
        EXPECT_NEAR(over.blk.TAB[k][iP][iT] / under.blk.TAB[k][iP][iT], 1.0, 0.03)
            << "table " << k + 1;
}

namespace {
// The black oils an engineer meets: 0.65-1.1 kg/Sm3 gas, 800-900 kg/Sm3 oil,
// gas-oil ratios of 50-300 Sm3/Sm3, 20-80 C.
template <class F>
void for_each_black_oil(F f) {
    for (float rhog : {0.65f, 0.8f, 0.95f, 1.1f})
        for (float oil : {800.0f, 850.0f, 900.0f})
            for (float gor : {50.0f, 100.0f, 200.0f, 300.0f})
                for (float t : {20.0f, 50.0f, 80.0f}) {
                    SCOPED_TRACE(testing::Message() << "gas " << rhog << ", oil " << oil << ", GOR "
                                                    << gor << ", " << t << " C");
                    f(rhog, oil, gor, t);
                }
}
}  // namespace

TEST(BlackOil, OilDensityIsContinuousAcrossTheBubblePointAndHoldsTheVolumeFactorsVolume) {
    // 0.65 kg/Sm3 gas, 800 kg/Sm3 oil, GOR 300, 20 C gave 625.9 kg/m3 just
    // below its bubble point and 552.5 just above: the dissolved gas below it
    // was counted at a gravity heavier than the whole gas.
    for_each_black_oil([](float rhog, float oil, float gor, float t) {
        const float pb = BOCORR(rhog, oil, gor, 1.0e6f, t).PBUB;
        const BoPoint lo = BOCORR(rhog, oil, gor, pb * (1.0f - 1.0e-4f), t);
        const BoPoint hi = BOCORR(rhog, oil, gor, pb * (1.0f + 1.0e-4f), t);
        EXPECT_NEAR(lo.tab[1] / hi.tab[1], 1.0, 0.01);
        // The liquid the tables leave per stock-tank m3 (the fluid's whole
        // mass less its free gas) fills the formation volume factor's volume,
        // below the bubble point as above it.
        const double whole = oil + double(gor) * rhog;
        for (float share : {0.3f, 0.7f, 0.97f, 1.03f}) {
            const BoPoint q = BOCORR(rhog, oil, gor, pb * share, t);
            EXPECT_NEAR((1.0 - q.tab[6]) * whole / q.tab[1] / q.BO, 1.0, 0.005)
                << "at " << share << " of the bubble point";
        }
    });
    // At the bubble point the oil holds all its gas: its density is the
    // stock-tank oil and gas over the Vasquez-Beggs volume factor at the
    // bubble point (hand calculation in Python, double, SI).
    const struct {
        float rhog, oil, gor, t;
        double rho;
    } at_pb[] = {{0.65f, 800.0f, 300.0f, 20.0f, 553.63}, {0.65f, 900.0f, 50.0f, 80.0f, 772.07},
                 {0.8f, 850.0f, 100.0f, 50.0f, 711.94},  {0.95f, 800.0f, 200.0f, 20.0f, 646.52},
                 {1.1f, 900.0f, 300.0f, 80.0f, 706.69},  {1.1f, 850.0f, 50.0f, 50.0f, 778.74}};
    for (const auto& f : at_pb) {
        const float pb = BOCORR(f.rhog, f.oil, f.gor, 1.0e6f, f.t).PBUB;
        EXPECT_NEAR(BOCORR(f.rhog, f.oil, f.gor, pb * (1.0f - 1.0e-4f), f.t).tab[1] / f.rho, 1.0,
                    0.005)
            << "gas " << f.rhog << ", oil " << f.oil << ", GOR " << f.gor << ", " << f.t << " C";
    }
}

TEST(BlackOil, GasDensityDerivativeBelowTheBubblePointHoldsTheFreeGasGravitysChange) {
    // Over the last 3 % of pressure below the bubble point a free gas whose
    // gravity moved onto the whole gas's had a derivative 2-10x too small.
    // Against a central difference of the tabulated density over 0.6 % of
    // the pressure.
    for_each_black_oil([](float rhog, float oil, float gor, float t) {
        const float pb = BOCORR(rhog, oil, gor, 1.0e6f, t).PBUB;
        for (float share : {0.975f, 0.985f, 0.995f}) {
            const float p = pb * share, h = 0.003f * p;
            const double fd = (double(BOCORR(rhog, oil, gor, p + h, t).tab[0]) -
                               BOCORR(rhog, oil, gor, p - h, t).tab[0]) /
                              (2.0 * h);
            EXPECT_NEAR(BOCORR(rhog, oil, gor, p, t).tab[2] / fd, 1.0, 0.1)
                << "at " << share << " of the bubble point";
        }
    });
}

TEST(BlackOil, FreeGasFillsItsStandardVolumeAtThePointsVolumeFactor) {
    // Below the bubble point the tables' free gas (its mass fraction of the
    // stock-tank oil and all its gas, over the gas density) must take the
    // volume V Bg of its standard volume V = GOR - Rs, Bg = z T p_sc / (T_sc
    // p) against 15 C and 1 atm. 0.9 kg/Sm3 gas, 850 kg/Sm3 oil, GOR 100 at
    // 40 C had 1.06 V Bg at 3.5 MPa, 1.26 at 8.75 and 1.31 at 14: the free gas
    // was counted at the whole gas's gravity in its mass and at a lighter one
    // in its density. 1 %: the gas gravity's air density of 1.2337 kg/Sm3 is
    // 0.7 % above that of the real-gas density at 15 C and 1 atm.
    const auto volume_ratio = [](float rhog, float oil, float gor, float p, float t) {
        const BoPoint q = BOCORR(rhog, oil, gor, p, t);
        const double whole = oil + double(gor) * rhog;
        const double v = gor - q.RS_SCF * 0.028316848 / 0.158987;
        const double bg = q.Z * (t + 273.15) / 288.15 * 101325.0 / p;
        return q.tab[6] * whole / q.tab[0] / (v * bg);
    };
    for (float p : {3.5e6f, 8.75e6f, 14.0e6f})
        EXPECT_NEAR(volume_ratio(0.9f, 850.0f, 100.0f, p, 40.0f), 1.0, 0.01) << p << " Pa";
    for_each_black_oil([&](float rhog, float oil, float gor, float t) {
        const float pb = BOCORR(rhog, oil, gor, 1.0e6f, t).PBUB;
        for (float share : {0.1f, 0.4f, 0.8f, 0.99f})
            EXPECT_NEAR(volume_ratio(rhog, oil, gor, pb * share, t), 1.0, 0.01)
                << "at " << share << " of the bubble point";
    });
}
