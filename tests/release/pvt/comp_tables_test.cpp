#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "pvt/pvt.h"
#include "run/errors.h"
#include "run/routines.h"
#include "run/state.h"

using namespace rel;

namespace {

struct Comp {
    int model;
    float pct, mw = 0.0f, dens = 0.0f;
};

COMPREC record(const std::vector<Comp>& cs) {
    COMPREC c{};
    c.NCOMP = static_cast<int32_t>(cs.size());
    for (size_t k = 0; k < cs.size() && k < 30; ++k) {
        c.MODEL[k] = cs[k].model;
        c.MOLEPCT[k] = cs[k].pct;
        c.MOLWT[k] = cs[k].mw;
        c.LIQDEN[k] = cs[k].dens;
    }
    return c;
}

struct Result {
    int32_t ierr = 0;
    std::string msg;
    PVTBLK blk{};
};

Result build(COMPREC c) {
    Result r;
    char buf[MSGLEN];
    setmsg(buf, MSGLEN, "");
    COMPPVT(&c, &r.blk, &r.ierr, buf, MSGLEN);
    r.msg = msgtext(buf, MSGLEN);
    return r;
}

// For its lifetime the tables are built with the untranslated volumes.
struct Untranslated {
    Untranslated() {
        table_volume_shift = [](const double*) { return 0.0; };
    }
    ~Untranslated() { table_volume_shift = volume_shift; }
    Untranslated(const Untranslated&) = delete;
    Untranslated& operator=(const Untranslated&) = delete;
};

// Fluids of the sanity checks (model index, mole percent[, M, density kg/m3]).
const std::vector<Comp> DRY_GAS = {{4, 95.0f}, {5, 3.0f}, {6, 1.0f}, {1, 1.0f}};
const std::vector<Comp> NATURAL_GAS = {{1, 1.0f}, {2, 2.0f}, {4, 85.0f}, {5, 7.0f}, {6, 3.0f},
                                       {7, 0.7f}, {8, 0.8f}, {9, 0.3f},  {11, 0.2f}};
// A gas condensate whose two heaviest ends are given.
std::vector<Comp> condensate(Comp c7, Comp c12) {
    return {{1, 0.5f}, {2, 2.5f}, {4, 70.0f}, {5, 8.0f}, {6, 5.0f}, {7, 1.5f},
            {8, 2.0f}, {9, 1.5f}, {11, 1.5f}, c7,        c12};
}
// Its C12+ characterised (180 g/mol at 800 kg/m3).
const std::vector<Comp> CONDENSATE =
    condensate({12, 2.5f, 100.205f, 0.0f}, {16, 5.0f, 180.0f, 800.0f});
// Its heavy ends at the catalogue's own mole weights (not characterised),
// densities given as the program's catalogue has them.
const std::vector<Comp> CONDENSATE_CATALOGUE =
    condensate({12, 2.5f, 100.205f, 684.0f}, {16, 5.0f, 170.34f, 749.5f});

}  // namespace

TEST(CompPvt, RefusalsWithTheirTexts) {
    struct Case {
        std::vector<Comp> comps;
        const char* msg;
    };
    std::vector<Comp> thirty(30, Comp{4, 100.0f / 30.0f});
    std::vector<Comp> thirtyone(31, Comp{4, 1.0f});  // sum far from 100: count first
    std::vector<Comp> over(30, Comp{4, 100.02f / 30.0f});
    const Case cases[] = {
        {thirtyone, "NUMBER OF COMPONENTS LIMITED TO 30!"},
        {over, "MOLE FRACTIONS DO NOT SUM UP TO 100%"},
        {{}, "MOLE FRACTIONS DO NOT SUM UP TO 100%"},
        {{{4, 99.98f}}, "MOLE FRACTIONS DO NOT SUM UP TO 100%"},
        {{{4, std::nanf("")}}, "MOLE FRACTIONS DO NOT SUM UP TO 100%"},
        {{{0, 100.0f}}, "COMPONENT MODEL INDEX MUST BE BETWEEN 1 AND 29"},
        {{{30, 100.0f, 900.0f, 950.0f}}, "COMPONENT MODEL INDEX MUST BE BETWEEN 1 AND 29"},
        {{{4, 110.0f}, {5, -10.0f}}, "MOLE FRACTIONS MUST NOT BE NEGATIVE"},
        {{{4, 90.0f}, {16, 10.0f, 0.0f, 800.0f}},
         "HEAVY COMPONENT NEEDS A POSITIVE MOLE WEIGHT AND LIQUID DENSITY"},
        {{{4, 90.0f}, {16, 10.0f, 180.0f, 0.0f}},
         "HEAVY COMPONENT NEEDS A POSITIVE MOLE WEIGHT AND LIQUID DENSITY"},
        {{{4, 80.0f}, {16, 10.0f, 180.0f, 800.0f}, {16, 10.0f, 200.0f, 820.0f}},
         "HEAVY COMPONENTS MUST HAVE DIFFERENT MODEL INDICES"},
    };
    for (const Case& c : cases) {
        Result r = build(record(c.comps));
        SCOPED_TRACE(c.msg);
        EXPECT_EQ(r.ierr, 1);
        EXPECT_EQ(r.msg, c.msg);
        EXPECT_EQ(r.blk.NP, 0) << "a refused composition wrote the block";
    }
}

TEST(CompPvt, SumWithinAHundredthOfAPercentIsAccepted) {
    std::vector<Comp> cs(30, Comp{4, 100.005f / 30.0f});
    Result r = build(record(cs));
    EXPECT_EQ(r.ierr, 0) << r.msg;
    // A catalogue heptane with its own mole weight needs no density.
    Result h = build(record({{4, 95.0f}, {12, 5.0f, 100.205f, 0.0f}}));
    EXPECT_EQ(h.ierr, 0) << h.msg;
}

TEST(CompPvt, PureMethaneGridAndStandardWords) {
    Result r = build(record({{4, 100.0f}}));
    ASSERT_EQ(r.ierr, 0) << r.msg;
    const PVTBLK& b = r.blk;
    EXPECT_EQ(b.NP, 20);
    EXPECT_EQ(b.NT, 20);
    EXPECT_EQ(b.P[1], 101325.0f);
    EXPECT_EQ(b.P[19], 1.0e8f);
    EXPECT_EQ(b.T[0], -155.0f);
    EXPECT_EQ(b.T[1], -105.0f);
    EXPECT_EQ(b.T[19], 200.0f);
    EXPECT_EQ(b.WCUT, 0.0f);
    for (int j = 0; j < 20; ++j) {
        EXPECT_EQ(b.PBUB[j], 1.0e9f);
        EXPECT_EQ(b.TAUX[j], 0.0f);
    }
    EXPECT_EQ(b.GORST, 999999.0f);
    EXPECT_GE(b.BETAST, 0.99999f);
    // Peng-Robinson at 288.15 K and 1 atm in the catalogue's units (hand
    // calculation): 0.68019 kg/m3; the bar value entered as atm would give
    // 0.68922.
    EXPECT_NEAR(b.ROGST / 0.68019, 1.0, 1e-3);
    EXPECT_GT(std::fabs(b.ROGST / 0.68922 - 1.0), 1e-2);
}

// Each column holds the flash at its own temperature, the coldest ones too:
// a single flash of the same feed (catalogue rows, mole fractions, pressure
// in atm) gives the phase densities stored at 1.5 MPa in the columns of -155,
// -105 and -90 C of a 98/2 methane-ethane gas (a liquid, a split and a gas),
// and not those of the next column. (The liquid has no gas: its gas values
// are the test below's.)
TEST(CompPvt, EveryColumnHoldsTheFlashAtItsOwnTemperature) {
    Result r = build(record({{4, 98.0f}, {5, 2.0f}}));
    ASSERT_EQ(r.ierr, 0);
    const int32_t rows[] = {4, 6};
    const double z[] = {0.98, 0.02};
    const int i = 8;  // 1.5 MPa
    ASSERT_EQ(r.blk.P[i], 1.5e6f);
    for (int j : {0, 1, 2}) {
        const float t = r.blk.T[j];
        SCOPED_TRACE(testing::Message() << t << " C");
        FlashPoint f = flash_point(2, rows, z, t + 273.15, 1.5e6 / 101325.0);
        if (j > 0) {
            EXPECT_NEAR(r.blk.TAB[0][i][j] / f.ROG, 1.0, 1e-3);
        }
        EXPECT_NEAR(r.blk.TAB[1][i][j] / f.ROL, 1.0, 1e-3);
        EXPECT_GT(std::fabs(r.blk.TAB[1][i][j + 1] / f.ROL - 1.0), 1e-2);
    }
}

TEST(CompPvt, PentaneModelsNineAndTenAreLumped) {
    Result a = build(record({{4, 90.0f}, {9, 5.0f}, {10, 5.0f}}));
    Result b = build(record({{4, 90.0f}, {9, 10.0f}}));
    ASSERT_EQ(a.ierr, 0);
    EXPECT_EQ(std::memcmp(&a.blk, &b.blk, sizeof a.blk), 0);
}

TEST(CompPvt, SameInputGivesTheSameBlockWhateverWasBuiltBefore) {
    // The condensate characterises catalogue row 16; the gas after it, with
    // its catalogue heptane, must not see any of that.
    std::vector<Comp> ng_with_heptane = NATURAL_GAS;
    ng_with_heptane[2].pct -= 1.0f;
    ng_with_heptane.push_back({12, 1.0f, 100.205f, 0.0f});
    Result a1 = build(record(ng_with_heptane));
    Result c1 = build(record(CONDENSATE));
    Result a2 = build(record(ng_with_heptane));
    Result d = build(record(DRY_GAS));
    Result c2 = build(record(CONDENSATE));
    ASSERT_EQ(a1.ierr, 0);
    ASSERT_EQ(c1.ierr, 0) << c1.msg;
    EXPECT_EQ(std::memcmp(&a1.blk, &a2.blk, sizeof a1.blk), 0);
    EXPECT_EQ(std::memcmp(&c1.blk, &c2.blk, sizeof c1.blk), 0);
    EXPECT_EQ(d.ierr, 0);
}

TEST(CompPvt, TablesAreFiniteAndPhysicalForGasAndCondensate) {
    for (const auto* fluid : {&DRY_GAS, &NATURAL_GAS, &CONDENSATE}) {
        Result r = build(record(*fluid));
        ASSERT_EQ(r.ierr, 0) << r.msg;
        const PVTBLK& b = r.blk;
        const float* w = reinterpret_cast<const float*>(&b);
        for (int k = 2; k < 6487; ++k) ASSERT_TRUE(std::isfinite(w[k])) << "word " << k;
        for (int j = 0; j < 20; ++j) {
            for (int i = 0; i < 20; ++i) {
                SCOPED_TRACE(testing::Message() << "P " << b.P[i] << " T " << b.T[j]);
                EXPECT_GT(b.TAB[0][i][j], 0.0f);
                EXPECT_GT(b.TAB[1][i][j], 0.0f);
                EXPECT_GE(b.TAB[6][i][j], 0.0f);
                // Above 1 only at a gas node next to a two-phase one, along
                // its row or its column: the line between them reaches 1 at
                // the dew point.
                if (b.TAB[6][i][j] > 1.0f) {
                    auto split = [&](int ii, int jj) {
                        return ii >= 0 && ii < 20 && jj >= 0 && jj < 20 &&
                               b.TAB[6][ii][jj] > 0.0f && b.TAB[6][ii][jj] < 1.0f;
                    };
                    EXPECT_TRUE(split(i, j - 1) || split(i, j + 1) || split(i - 1, j) ||
                                split(i + 1, j));
                }
                EXPECT_LE(b.TAB[12][i][j], b.TAB[11][i][j]);  // liquid enthalpy not above gas
                EXPECT_GT(b.TAB[7][i][j], 0.0f);              // viscosities
                EXPECT_GT(b.TAB[8][i][j], 0.0f);
                // gas denser with P where there is gas (at a compressed
                // liquid's node the gas table holds the gas root of the
                // liquid's composition, or where the equation has one root
                // only, below the pseudo-critical temperature, the gas of
                // the column's nearest lower pressure with a root of its own)
                if (i > 0 && b.TAB[6][i][j] > 0.0f && b.TAB[6][i - 1][j] > 0.0f) {
                    EXPECT_GT(b.TAB[0][i][j], b.TAB[0][i - 1][j]);
                }
            }
        }
    }
}

TEST(CompPvt, PressureDerivativeOfGasDensityMatchesTheTable) {
    // Table 3 against a central difference of table 1 in pure-gas columns.
    Result r = build(record(DRY_GAS));
    const PVTBLK& b = r.blk;
    for (int j = 12; j < 20; ++j)
        for (int i = 2; i < 12; ++i) {
            if (b.TAB[6][i - 1][j] < 0.999f || b.TAB[6][i + 1][j] < 0.999f) continue;
            double fd = (b.TAB[0][i + 1][j] - b.TAB[0][i - 1][j]) / (b.P[i + 1] - b.P[i - 1]);
            EXPECT_NEAR(b.TAB[2][i][j] / fd, 1.0, 0.03) << "P " << b.P[i] << " T " << b.T[j];
        }
}

TEST(CompPvt, LightHeavyFractionStaysAGasLikeTheCatalogueHeptane) {
    // 3 % of a C7 fraction of 101.3 g/mol (characterised: it differs from the
    // catalogue's 100.205 by more than 1) in methane is single-phase gas at
    // standard conditions, as the same gas with the catalogue heptane is.
    Result pseudo = build(record({{4, 97.0f}, {12, 3.0f, 101.3f, 700.0f}}));
    Result catalogue = build(record({{4, 97.0f}, {12, 3.0f, 100.205f, 0.0f}}));
    ASSERT_EQ(pseudo.ierr, 0) << pseudo.msg;
    ASSERT_EQ(catalogue.ierr, 0) << catalogue.msg;
    EXPECT_EQ(catalogue.blk.BETAST, 1.0f);
    EXPECT_EQ(pseudo.blk.BETAST, 1.0f);
    // Its characterisation lands near the catalogue's n-heptane.
    EXPECT_NEAR(CMPCAT.E[12].OMEGA, 0.351, 0.1);
    EXPECT_NEAR(CMPCAT.E[12].TC / 540.2, 1.0, 0.03);
}

TEST(CompPvt, StandardLiquidDensityOfAPurePlusFractionIsTheEnteredOne) {
    // Without the volume translation the equation gave 798 / 599 / 516 kg/m3
    // at 150 / 300 / 399 g/mol where 850-900 had been entered. The shift is
    // fitted at the standard node itself (15 C, 1 atm), so the density there
    // is the entered one to float rounding; a shift fitted at 0 C left it
    // 0.3-0.9 % low. (The gas mass fraction of a single component is not
    // looked at here: its flash has no split to find.)
    struct Fraction {
        float M, dens;
    };
    for (const Fraction& f : {Fraction{150.0f, 780.0f}, Fraction{300.0f, 870.0f},
                              Fraction{450.0f, 900.0f}, Fraction{700.0f, 950.0f}}) {
        SCOPED_TRACE(testing::Message() << f.M << " g/mol, " << f.dens << " kg/m3");
        Result r = build(record({{19, 100.0f, f.M, f.dens}}));
        ASSERT_EQ(r.ierr, 0) << r.msg;
        EXPECT_NEAR(r.blk.ROLST / f.dens, 1.0, 1e-4);
    }
}

TEST(CompPvt, VolumeTranslationLeavesSplitsAndEquilibriumFactorsAlone) {
    // An oil with a C20+ fraction, built with and without the translation:
    // at every node the gas mass fraction is the same (to float rounding),
    // and so are the equilibrium factors and phase compositions of the last
    // flash; the liquid densities are higher with it.
    const COMPREC oil = record({{3, 0.5f},
                                {2, 1.5f},
                                {4, 40.0f},
                                {5, 7.0f},
                                {6, 6.0f},
                                {8, 4.0f},
                                {11, 4.0f},
                                {16, 20.0f, 180.0f, 820.0f},
                                {19, 17.0f, 450.0f, 900.0f}});
    Result plain, shifted;
    {
        const Untranslated seam;
        plain = build(oil);
    }
    const Flscom last = FLSCOM;
    shifted = build(oil);
    ASSERT_EQ(plain.ierr, 0) << plain.msg;
    ASSERT_EQ(shifted.ierr, 0) << shifted.msg;
    for (int i = 1; i <= FLSCOM.NC; ++i) {
        EXPECT_EQ(FLSCOM.K[i], last.K[i]) << i;
        EXPECT_EQ(FLSCOM.X[i], last.X[i]) << i;
        EXPECT_EQ(FLSCOM.Y[i], last.Y[i]) << i;
    }
    int two_phase = 0;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            const float b0 = plain.blk.TAB[6][i][j], b1 = shifted.blk.TAB[6][i][j];
            EXPECT_NEAR(b1, b0, 2e-6f * std::max(b0, 1e-3f)) << "P " << i << " T " << j;
            if (b0 > 0.001f && b0 < 0.999f) {
                ++two_phase;
                EXPECT_GT(shifted.blk.TAB[1][i][j], plain.blk.TAB[1][i][j]);
            }
        }
    EXPECT_GT(two_phase, 100);

    // Without a characterised fraction nothing moves: the gas's block is the
    // same to the bit either way.
    Result gas_plain;
    {
        const Untranslated seam;
        gas_plain = build(record(CONDENSATE_CATALOGUE));
    }
    const Result gas_shifted = build(record(CONDENSATE_CATALOGUE));
    ASSERT_EQ(gas_plain.ierr, 0) << gas_plain.msg;
    EXPECT_EQ(std::memcmp(&gas_plain.blk, &gas_shifted.blk, sizeof(PVTBLK)), 0);
}

// The translation moves a phase's volume by -c at the same temperature and
// pressure, so its enthalpy by -P c: per kg, -P (1/rho_eos - 1/rho_entered)
// for a pure plus fraction, with rho_eos the untranslated standard density.
TEST(CompPvt, VolumeTranslationMovesTheLiquidEnthalpyByMinusPressureTimesTheShift) {
    struct Fraction {
        float M, dens;
    };
    for (const Fraction& f : {Fraction{150.0f, 780.0f}, Fraction{300.0f, 870.0f}}) {
        SCOPED_TRACE(testing::Message() << f.M << " g/mol, " << f.dens << " kg/m3");
        const COMPREC c = record({{19, 100.0f, f.M, f.dens}});
        Result plain;
        {
            const Untranslated seam;
            plain = build(c);
        }
        const Result shifted = build(c);
        ASSERT_EQ(plain.ierr, 0) << plain.msg;
        ASSERT_EQ(shifted.ierr, 0) << shifted.msg;
        const double per_kg = 1.0 / plain.blk.ROLST - 1.0 / f.dens;  // m3/kg
        ASSERT_GT(per_kg, 1.0e-5);
        int liquid = 0;
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j) {
                ASSERT_EQ(plain.blk.TAB[6][i][j], shifted.blk.TAB[6][i][j]);
                if (plain.blk.TAB[6][i][j] == 0.0f) ++liquid;
                const double want = -plain.blk.P[i] * per_kg;
                // the phase's own enthalpy and the stored liquid one (the
                // smaller of the two of the point)
                for (int k : {11, 12}) {
                    const double got = double(shifted.blk.TAB[k][i][j]) - plain.blk.TAB[k][i][j];
                    EXPECT_NEAR(got, want, 0.002 * std::fabs(want) + 0.5)
                        << "table " << k + 1 << " at " << plain.blk.P[i] << " Pa, "
                        << plain.blk.T[j] << " C";
                }
            }
        EXPECT_GT(liquid, 100);
    }
}

// Where the flashes of a node end in two different splits, the node holds the
// one of lower Gibbs energy. Both splits of the condensate at three cold
// nodes from a python flash of the same equation of state (Peng-Robinson 1976
// with the builder's components and its constants of ln phi; successive
// substitution to 1e-12 from Wilson's factors and from the stationary points
// of the tangent plane, Rachford-Rice by brentq), with their Gibbs energies
// per mole of feed and R T (oracles/saturation_points.py split).
TEST(CompPvt, NodeHoldsTheSplitOfLowestGibbsEnergy) {
    struct Node {
        int i, j;  // pressure row and temperature column
        double p_pa, t_c, g_low, beta_low, g_high, beta_high;
    };
    const Node nodes[] = {
        {8, 0, 1.5e6, -155.0, -8.770693930, 0.61655404, -8.727624518, 0.99668548},
        {10, 2, 3.0e6, -90.0, -4.152692438, 0.46834007, -4.152632760, 0.13421617},
        {11, 3, 4.5e6, -80.0, -4.053196285, 0.42218454, -4.043944207, 0.0704263},
    };
    Result r = build(record(CONDENSATE));
    ASSERT_EQ(r.ierr, 0) << r.msg;
    for (const Node& n : nodes) {
        ASSERT_EQ(r.blk.P[n.i], static_cast<float>(n.p_pa));
        ASSERT_LT(n.g_low, n.g_high);
        const float beta = r.blk.TAB[6][n.i][n.j];
        EXPECT_NEAR(beta, n.beta_low, 1.0e-3)
            << n.p_pa << " Pa, " << n.t_c << " C: the split of higher Gibbs energy has "
            << n.beta_high;
    }
}

namespace {

// The gas mass fraction the run reads from a block at p (Pa) and t (C).
float gas_fraction_read(const PVTBLK& b, float p, float t) {
    UNPACK(b);
    int it = 1, ip = 1;
    while (it < b.NT - 1 && t > b.T[it]) ++it;
    while (ip < b.NP - 1 && p > b.P[ip]) ++ip;
    PvtOut o{};
    int32_t below = 0, ierr = 0;
    char msg[MSGLEN];
    setmsg(msg, MSGLEN, "");
    PVTLUP(it, ip, p, t, o, 0, below, 0, ierr, msg, MSGLEN);
    EXPECT_EQ(ierr, 0) << msgtext(msg, MSGLEN);
    return o.RS;
}

// The fluid of examples/scenarios/oil_line.zef.
const std::vector<Comp> OIL_LINE = {{1, 0.5f},
                                    {2, 1.5f},
                                    {4, 39.0f},
                                    {5, 7.0f},
                                    {6, 6.0f},
                                    {7, 1.5f},
                                    {8, 3.0f},
                                    {9, 1.5f},
                                    {10, 2.0f},
                                    {11, 4.0f},
                                    {12, 12.0f, 100.205f, 684.0f},
                                    {13, 12.0f, 114.232f, 702.5f},
                                    {14, 10.0f, 128.259f, 717.6f}};

}  // namespace

// The bubble pressure of each temperature column of an oil, against the
// saturation point worked in python (Peng-Robinson 1976 with the builder's
// components and constants of ln phi: the highest pressure at which the
// tangent plane of the feed has a stationary point below it, from vapour-like
// and nearly pure light trial phases, bisected to 1e-9). The builder bisects
// to 0.4 % of the pressure; the run reads no gas above it and the gas of the
// split below it. (oracles/saturation_points.py sat) Above the oil's
// pseudo-critical temperature (Kay's, 98 C) as below it: the gas that forms
// at 100 and 150 C is a third of the oil's density, and the compressed oil
// above it a liquid.
TEST(CompPvt, BubblePressureOfEachColumnIsTheSaturationPoint) {
    struct Column {
        int j;
        double t_c, pb_pa;
    };
    const Column columns[] = {
        {0, -155.0, 0.171375e6}, {1, -105.0, 1.358162e6}, {4, -65.0, 3.7104e6},
        {7, -25.0, 6.9443e6},    {10, 10.0, 9.6413e6},    {13, 30.0, 10.9276e6},
        {16, 60.0, 12.4301e6},   {17, 100.0, 13.6111e6},  {18, 150.0, 13.7623e6},
    };
    Result r = build(record(OIL_LINE));
    ASSERT_EQ(r.ierr, 0) << r.msg;
    for (const Column& c : columns) {
        ASSERT_EQ(r.blk.T[c.j], static_cast<float>(c.t_c));
        EXPECT_NEAR(r.blk.PBUB[c.j] / c.pb_pa, 1.0, 0.004) << c.t_c << " C";
        // just above the column, whose bubble pressure the run then uses
        const float t = static_cast<float>(c.t_c + 0.01);
        EXPECT_EQ(gas_fraction_read(r.blk, static_cast<float>(1.005 * c.pb_pa), t), 0.0f)
            << c.t_c << " C, 0.5 % above the bubble point";
        EXPECT_GT(gas_fraction_read(r.blk, static_cast<float>(0.98 * c.pb_pa), t), 0.0f)
            << c.t_c << " C, 2 % below the bubble point";
    }
}

// The upper saturation pressure of the condensate at 10 C, at 30.69 MPa by
// the same python saturation point (oracles/saturation_points.py sat): one
// phase above it, not the 0.71 that the line from the split at 25 MPa to the
// node at 37.5 MPa reads at 31.25 MPa; two phases below it. The phase that
// forms there is within 2 % of the feed's density (the critical region,
// oracles/phase_identity.py), so either label stands above it.
TEST(CompPvt, UpperSaturationPressureOfACondensateHoldsOnePhaseAboveIt) {
    Result r = build(record(CONDENSATE));
    ASSERT_EQ(r.ierr, 0) << r.msg;
    const float above = gas_fraction_read(r.blk, 3.125e7f, 10.0f);
    EXPECT_TRUE(above == 0.0f || above == 1.0f) << above;
    EXPECT_LT(gas_fraction_read(r.blk, 3.0e7f, 10.0f), 1.0f);
    EXPECT_GT(gas_fraction_read(r.blk, 3.0e7f, 10.0f), 0.0f);
}

// The served range the dialogs name for every fluid: the widest the built
// tables of either kind reach, the composition tables at the cold end and
// the black-oil tables at the warm end (hand: 1.5 * -155 - 0.5 * -105 = -180,
// 1.5 * 200 - 0.5 * 130 = 235).
TEST(CompPvt, TablesOfBothKindsServeTheSharedTemperatureRange) {
    Result comp = build(record(NATURAL_GAS));
    ASSERT_EQ(comp.ierr, 0) << comp.msg;
    PVTBLK oil{};
    float g = 0.8f, o = 800.0f, r = 100.0f, w = 10.0f;
    int32_t ierr = 0;
    char buf[MSGLEN];
    BLACKOIL(&g, &o, &r, &w, &oil, &ierr, buf, MSGLEN);
    ASSERT_EQ(ierr, 0) << msgtext(buf, MSGLEN);
    auto low = [](const PVTBLK& b) { return release_table_temperature_limit(b.T[0], b.T[1]); };
    auto high = [](const PVTBLK& b) {
        return release_table_temperature_limit(b.T[b.NT - 1], b.T[b.NT - 2]);
    };
    EXPECT_EQ(std::min(low(comp.blk), low(oil)), float(RELEASE_TABLES_COLDEST_SERVED));
    EXPECT_EQ(std::max(high(comp.blk), high(oil)), float(RELEASE_TABLES_WARMEST_SERVED));
}

// Below the bubble line of a column the gas is still read between the nodes
// of its cell. A 98/2 methane-ethane gas at -155 C is liquid from 0.2 MPa up
// and its cubic has one root from 1.5 MPa, at -105 C from 3 MPa: the gas
// read in the cells beside them is the vapour root of the feed's
// Peng-Robinson cubic, worked by a script from the same critical constants
// (methane 190.6 K, 45.82 atm, 0.013; ethane 305.4 K, 48.2 atm, 0.098; kij
// 0.01). Between the nodes 50 K apart the tables hold it within 15 %; with
// the liquid's values standing in for the gas at those nodes it read 2.6 to
// 8 times the root (46 kg/m3 at -120 C and 1.1 MPa, 203 at -130 C and
// 1.4 MPa), and a gas line blowing down held there at the grid's 1 MPa.
TEST(CompPvt, GasBesideALiquidNodeIsTheVapourRoot) {
    Result r = build(record({{4, 98.0f}, {5, 2.0f}}));
    ASSERT_EQ(r.ierr, 0) << r.msg;
    INICOM();
    UNPACK(r.blk);
    struct Case {
        float t, p;
        double rho;  // kg/m3
    };
    const Case cases[] = {
        {-130.0f, 1.10e6f, 19.7}, {-130.0f, 1.25e6f, 23.8}, {-130.0f, 1.40e6f, 28.8},
        {-120.0f, 1.10e6f, 17.4}, {-120.0f, 1.25e6f, 20.6}, {-120.0f, 1.40e6f, 24.1},
        {-110.0f, 1.25e6f, 18.3}, {-110.0f, 1.50e6f, 23.3}, {-110.0f, 2.00e6f, 35.9},
    };
    for (const Case& k : cases) {
        char buf[MSGLEN];
        setmsg(buf, MSGLEN, "");
        PvtOut o{};
        int32_t below = 0, ierr = 0;
        const int32_t it = TBLOC(k.t, PVTCOM.TT.data(), PVTCOM.NT, 2);
        const int32_t ip = TBLOC(k.p, PVTCOM.PP.data(), PVTCOM.NP, 2);
        PVTLUP(it, ip, k.p, k.t, o, TRUE_, below, 0, ierr, buf, MSGLEN);
        ASSERT_EQ(ierr, 0) << msgtext(buf, MSGLEN);
        EXPECT_GT(o.RS, 0.0f) << k.t << " C " << k.p << " Pa";
        EXPECT_NEAR(o.ROG / k.rho, 1.0, 0.15) << k.t << " C " << k.p << " Pa";
    }
}
