#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "pvt/pvt.h"
#include "run/errors.h"
#include "run/routines.h"
#include "run/state.h"

using namespace rel;

namespace {

// A block on a small uneven grid whose every table k is bilinear in P and T:
// t = k + 0.01 k T + 1e-7 P + 1e-9 k T P (table 7 kept inside 0..1).
PVTBLK bilinear_block() {
    PVTBLK b{};
    b.NP = 5;
    b.NT = 4;
    const float P[5] = {1.0e5f, 1.0e6f, 3.0e6f, 6.0e6f, 1.0e7f};
    const float T[4] = {-10.0f, 10.0f, 40.0f, 100.0f};
    for (int i = 0; i < 5; ++i) b.P[i] = P[i];
    for (int j = 0; j < 4; ++j) {
        b.T[j] = T[j];
        b.PBUB[j] = 2.0e21f;
    }
    for (int k = 1; k <= 16; ++k)
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j) {
                double p = i < 5 ? P[i] : 0.0, t = j < 4 ? T[j] : 0.0;
                b.TAB[k - 1][i][j] =
                    static_cast<float>(k + 0.01 * k * t + 1e-7 * p + 1e-9 * k * t * p);
            }
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) b.TAB[6][i][j] = 0.05f + 0.001f * T[j] + 5e-8f * P[i];
    return b;
}

double exact(int k, double p, double t) {
    if (k == 7) return 0.05 + 0.001 * t + 5e-8 * p;
    return k + 0.01 * k * t + 1e-7 * p + 1e-9 * k * t * p;
}

struct Lookup {
    PvtOut o{};
    int32_t below = 7, ierr = 0;
    std::string msg;
};

Lookup lookup(float p, float t, int32_t check = TRUE_, int32_t mode = 0) {
    Lookup r;
    char buf[MSGLEN];
    setmsg(buf, MSGLEN, "");
    int32_t it = TBLOC(t, PVTCOM.TT.data(), PVTCOM.NT, 2);
    int32_t ip = TBLOC(p, PVTCOM.PP.data(), PVTCOM.NP, 2);
    PVTLUP(it, ip, p, t, r.o, check, r.below, mode, r.ierr, buf, MSGLEN);
    r.msg = msgtext(buf, MSGLEN);
    return r;
}

class PvtLookup : public testing::Test {
protected:
    void SetUp() override {
        INICOM();
        UNPACK(bilinear_block());
    }
    // n ordinary sections at 20 C, each starting a chain of its own, for the
    // section update.
    static void ordinary_sections(int n) {
        PIPGEO.NSEC = n;
        for (int s = 1; s <= n; ++s) {
            NETDSC.KSEC(s) = 0;
            NETDSC.JBND(s) = 0;
            SECVAR.TM(s) = 20.0f;
        }
    }
};

}  // namespace

TEST_F(PvtLookup, UnpackPutsEachTableInItsSlot) {
    PVTBLK b = bilinear_block();
    EXPECT_EQ(PVTCOM.MODE, 2);
    EXPECT_FLOAT_EQ(PVTCOM.RDP(2), 1.0f / 2.0e6f);
    EXPECT_FLOAT_EQ(PVTCOM.RDT(3), 1.0f / 60.0f);
    const int slot_table[16] = {10, 11, 7, 3, 5, 4, 6, 12, 13, 1, 2, 16, 14, 15, 8, 9};
    for (int s = 1; s <= 16; ++s)
        EXPECT_EQ(PVTCOM.TAB(3, 4, s), b.TAB[slot_table[s - 1] - 1][3][2]) << "slot " << s;
    EXPECT_EQ(PVTCOM.TAB(3, 4, Pvtcom::KROG), b.TAB[0][3][2]);
    EXPECT_EQ(PVTCOM.TAB(2, 2, 17), 0.0f);
    EXPECT_EQ(PVTCOM.TAB(2, 2, 18), 0.0f);
}

TEST_F(PvtLookup, UnpackShiftsBothEnthalpiesByTheMostNegativeUsedValue) {
    PVTBLK b = bilinear_block();
    b.TAB[12][1][2] = -500.0f;     // liquid enthalpy at (P2, T3)
    b.TAB[11][19][19] = -9999.0f;  // outside the used grid: ignored
    UNPACK(b);
    EXPECT_EQ(PVTCOM.TAB(3, 2, Pvtcom::KHL), 0.0f);
    EXPECT_FLOAT_EQ(PVTCOM.TAB(1, 1, Pvtcom::KHG), b.TAB[11][0][0] + 500.0f);
    EXPECT_EQ(PVTCOM.TAB(20, 20, Pvtcom::KHG), -9999.0f);
}

TEST_F(PvtLookup, BilinearTableIsReproducedExactly) {
    // float tables: relative 1e-5
    const float pts[][2] = {{1.0e5f, -10.0f}, {5.5e5f, 0.0f},  {2.2e6f, 33.3f},  {9.9e6f, 99.0f},
                            {6.0e6f, 40.0f},  {3.0e6f, 10.0f}, {1.4e7f, 120.0f}, {6.0e4f, -15.0f}};
    for (const auto& pt : pts) {
        Lookup r = lookup(pt[0], pt[1], FALSE_);
        ASSERT_EQ(r.ierr, 0) << r.msg;
        SCOPED_TRACE(testing::Message() << pt[0] << " " << pt[1]);
        EXPECT_NEAR(r.o.ROG / exact(1, pt[0], pt[1]), 1.0, 1e-5);
        EXPECT_NEAR(r.o.ROL / exact(2, pt[0], pt[1]), 1.0, 1e-5);
        EXPECT_NEAR(r.o.VISG / exact(8, pt[0], pt[1]), 1.0, 1e-5);
        EXPECT_NEAR(r.o.HG / exact(12, pt[0], pt[1]), 1.0, 1e-5);
        EXPECT_NEAR(r.o.SIG / exact(16, pt[0], pt[1]), 1.0, 1e-5);
        EXPECT_NEAR(r.o.RS / exact(7, pt[0], pt[1]), 1.0, 1e-5);
        // derivatives of the bilinear forms
        EXPECT_NEAR(r.o.DHGP / (1e-7 + 1e-9 * 12 * pt[1]), 1.0, 1e-3);
        EXPECT_NEAR(r.o.DRST / 0.001, 1.0, 1e-3);
        EXPECT_NEAR(r.o.DRSP / 5e-8, 1.0, 1e-3);
    }
}

TEST_F(PvtLookup, GridNodeReturnsTheNodeValue) {
    PVTBLK b = bilinear_block();
    Lookup r = lookup(3.0e6f, 40.0f);
    EXPECT_EQ(r.o.CPG, b.TAB[9][2][2]);
    EXPECT_EQ(r.o.CONL, b.TAB[14][2][2]);
}

TEST_F(PvtLookup, SixMessagesAtTheirInclusiveLimits) {
    // P range 0.5 P(1) .. 1.5 P(NP) = 5e4 .. 1.5e7; T range 1.5(-10) - 0.5(10)
    // = -20 .. 1.5(100) - 0.5(40) = 130.
    struct Case {
        float p, t;
        const char* msg;
    };
    const Case cases[] = {
        {5.0e4f, 20.0f, ""},
        {4.99e4f, 20.0f, "PRESSURE TOO LOW."},
        {1.5e7f, 20.0f, ""},
        {1.501e7f, 20.0f, "PRESSURE TOO HIGH."},
        {1.0e6f, -20.0f, ""},
        {1.0e6f, -20.01f, "TEMPERATURE TOO LOW: -20.01 C, BELOW THE PROPERTY TABLES' LOWEST -20 C"},
        {1.0e6f, 130.0f, ""},
        {1.0e6f, 130.01f,
         "TEMPERATURE TOO HIGH: 130.01 C, ABOVE THE PROPERTY TABLES' HIGHEST 130 C"},
        {std::nanf(""), 20.0f, "PRESSURE TOO HIGH."},
    };
    for (const Case& c : cases) {
        Lookup r = lookup(c.p, c.t);
        SCOPED_TRACE(testing::Message() << c.p << " " << c.t);
        EXPECT_EQ(r.ierr, c.msg[0] ? 1 : 0);
        EXPECT_EQ(r.msg, c.msg);
        if (c.msg[0]) {
            EXPECT_EQ(r.o.ROG, 0.0f) << "an error wrote outputs";
        }
    }
}

TEST_F(PvtLookup, NoTableCopyIsRefusedNotRead) {
    PVTCOM.NP = 0;
    Lookup r = lookup(1.0e6f, 20.0f);
    EXPECT_EQ(r.ierr, 1);
    EXPECT_EQ(r.msg, "PROPERTY TABLES ARE NOT SET UP");
}

TEST_F(PvtLookup, TolerantModeExtrapolatesBelowTheRange) {
    Lookup r = lookup(1.0e4f, 20.0f, FALSE_);
    EXPECT_EQ(r.ierr, 0);
    EXPECT_EQ(r.below, -1);
    EXPECT_NEAR(r.o.ROG / exact(1, 1.0e4, 20.0), 1.0, 1e-5);
    Lookup ok = lookup(2.0e5f, 20.0f, FALSE_);
    EXPECT_EQ(ok.below, 0);
}

TEST_F(PvtLookup, ModeTwoWritesOnlyTheGasFraction) {
    Lookup r;
    r.o.ROG = -1.0f;
    r.o.HL = -2.0f;
    char buf[MSGLEN];
    int32_t it = TBLOC(20.0f, PVTCOM.TT.data(), PVTCOM.NT, 2);
    int32_t ip = TBLOC(2.0e6f, PVTCOM.PP.data(), PVTCOM.NP, 2);
    PVTLUP(it, ip, 2.0e6f, 20.0f, r.o, TRUE_, r.below, 2, r.ierr, buf, MSGLEN);
    EXPECT_EQ(r.o.ROG, -1.0f);
    EXPECT_EQ(r.o.HL, -2.0f);
    EXPECT_GT(r.o.RS, 0.0f);
    EXPECT_EQ(r.o.X1, 0.0f);
}

TEST_F(PvtLookup, GasFractionWithABubblePointInTheInterval) {
    // Pressures 1e6 and 2e6 around a bubble point of 1.5e6 in every column;
    // table 7 is 0.4 at 1e6 and 0.055 + 0.001 T at 1e5. The fraction rises to
    // the 1e6 row and falls after it, so the cubic's slope there is 0; at 1.5e6
    // its end slope is ((2 h0 + h1) d0 - h0 d1) / (h0 + h1) with h0 = 0.5e6,
    // d0 = -8e-7, h1 = 0.9e6, d1 = (0.4 - 0.065) / 0.9e6 at 10 C: -1.21865e-6
    // (-1.20675e-6 at 40 C). Half way, at 1.25e6, the cubic reads 0.2 +
    // 0.5e6 (0 - m1) / 8 = 0.276166 with the slope 1.5 d0 - m1 / 4 =
    // -8.95337e-7 at 10 C (0.275422 and -8.98313e-7 at 40 C); at 20 C, a third
    // of the way: 0.275918 and -8.96329e-7.
    PVTBLK b = bilinear_block();
    b.P[1] = 1.0e6f;
    b.P[2] = 2.0e6f;
    for (int j = 0; j < 4; ++j) {
        b.PBUB[j] = 1.5e6f;
        b.TAB[6][1][j] = 0.4f;
        b.TAB[6][2][j] = 0.2f;
    }
    UNPACK(b);
    Lookup r = lookup(1.25e6f, 20.0f);
    EXPECT_NEAR(r.o.RS, 0.275918, 1e-6);
    EXPECT_NEAR(r.o.DRSP, -8.96329e-7, 1e-12);
    Lookup at = lookup(1.5e6f, 20.0f);
    EXPECT_NEAR(at.o.RS, 0.0f, 1e-6);
    Lookup above = lookup(1.6e6f, 20.0f);
    EXPECT_EQ(above.o.RS, 0.0f);
    EXPECT_EQ(above.o.DRSP, 0.0f);
}

TEST_F(PvtLookup, GasFractionClippedToOneHasNoSlopeAndLiquidStaysHeavier) {
    PVTBLK b = bilinear_block();
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) {
            b.TAB[6][i][j] = 1.3f;
            b.TAB[1][i][j] = b.TAB[0][i][j];  // liquid density equal to gas
        }
    UNPACK(b);
    Lookup r = lookup(2.0e6f, 20.0f);
    EXPECT_EQ(r.o.RS, 1.0f);
    EXPECT_EQ(r.o.DRSP, 0.0f);
    EXPECT_FLOAT_EQ(r.o.ROL, r.o.ROG + 1.0e-5f);
}

TEST_F(PvtLookup, TableCheckRefusesWhatTheLookupCannotUse) {
    struct Case {
        void (*edit)(PVTBLK&);
        const char* msg;
    };
    const Case cases[] = {
        {[](PVTBLK&) {}, ""},
        {[](PVTBLK& b) { b.NP = 1; },
         "PROPERTY TABLE: NUMBER OF PRESSURE POINTS MUST BE BETWEEN 2 AND 20"},
        {[](PVTBLK& b) { b.NP = 21; },
         "PROPERTY TABLE: NUMBER OF PRESSURE POINTS MUST BE BETWEEN 2 AND 20"},
        {[](PVTBLK& b) { b.NP = 2; }, ""},
        {[](PVTBLK& b) { b.NT = 1; },
         "PROPERTY TABLE: NUMBER OF TEMPERATURE POINTS MUST BE BETWEEN 2 AND 20"},
        {[](PVTBLK& b) { b.NT = 21; },
         "PROPERTY TABLE: NUMBER OF TEMPERATURE POINTS MUST BE BETWEEN 2 AND 20"},
        {[](PVTBLK& b) { b.P[3] = b.P[2]; },
         "PROPERTY TABLE: PRESSURES MUST BE STRICTLY INCREASING"},
        {[](PVTBLK& b) { b.T[1] = -20.0f; },
         "PROPERTY TABLE: TEMPERATURES MUST BE STRICTLY INCREASING"},
        {[](PVTBLK& b) { b.TAB[15][4][3] = INFINITY; },
         "PROPERTY TABLE: A VALUE IS NOT A FINITE NUMBER"},
        {[](PVTBLK& b) { b.ROGST = std::nanf(""); },
         "PROPERTY TABLE: A VALUE IS NOT A FINITE NUMBER"},
        {[](PVTBLK& b) { b.TAB[15][5][3] = INFINITY; }, ""},  // outside the used grid
    };
    for (const Case& c : cases) {
        PVTBLK b = bilinear_block();
        c.edit(b);
        int32_t ierr = 0;
        char buf[MSGLEN];
        setmsg(buf, MSGLEN, "");
        PVTCHK(b, ierr, buf, MSGLEN);
        EXPECT_EQ(ierr, c.msg[0] ? 1 : 0) << c.msg;
        EXPECT_EQ(msgtext(buf, MSGLEN), c.msg);
    }
    // A black-oil and a compositional block pass.
    PVTBLK bo{};
    float g = 0.8f, o = 800.0f, r = 100.0f, w = 10.0f;
    int32_t ierr = 0;
    char buf[MSGLEN];
    BLACKOIL(&g, &o, &r, &w, &bo, &ierr, buf, MSGLEN);
    PVTCHK(bo, ierr, buf, MSGLEN);
    EXPECT_EQ(ierr, 0);
}

TEST_F(PvtLookup, SectionUpdateChecksClampsAndChains) {
    ordinary_sections(4);
    for (int s = 1; s <= 4; ++s) {
        SECVAR.MG(s) = 1.0f;
        SECVAR.MLT(s) = 2.0f;
    }
    NETDSC.KSEC(4) = 2;  // not ordinary: left alone
    SECVAR.PT(1) = 1.0e6f;
    SECVAR.PT(2) = 2.0e6f;
    SECVAR.PT(3) = 4.0e6f;
    SECVAR.TM(2) = -500.0f;  // clamped to the lower limit -20
    SECVAR.RS(1) = 0.0f;
    RUNCTL.HT = 0.5;
    int32_t ierr = 0;
    char buf[MSGLEN];
    PRECHK(ierr, buf, MSGLEN);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(SECVAR.TM(2), -20.0f);
    EXPECT_NEAR(SECVAR.ROG(2) / exact(1, 2.0e6, -20.0), 1.0, 1e-5);
    EXPECT_EQ(SECVAR.MTOT(3), 3.0f);
    EXPECT_FLOAT_EQ(SECVAR.DRSDT(1), SECVAR.RS(1) / 0.5f);
    EXPECT_EQ(SECVAR.DRSPB(1), 0.0f);  // same pressure as the start of the chain
    EXPECT_FLOAT_EQ(SECVAR.DRSPB(3), (SECVAR.RS(2) - SECVAR.RS(3)) / (2.0e6f - 4.0e6f));
    EXPECT_EQ(SECVAR.ROG(4), 0.0f);

    // A negative pressure stops at that section; later sections keep theirs.
    SECVAR.PT(2) = -1.0f;
    SECVAR.ROG(3) = -5.0f;
    PRECHK(ierr, buf, MSGLEN);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(msgtext(buf, MSGLEN), "PRESSURE TOO LOW. PLEASE CHECK INPUT");
    EXPECT_EQ(SECVAR.ROG(3), -5.0f);
    ierr = 0;
    SECVAR.PT(2) = 1.51e7f;
    PRECHK(ierr, buf, MSGLEN);
    EXPECT_EQ(msgtext(buf, MSGLEN), "PRESSURE TO HIGH. PLEASE CHECK INPUT");
}

TEST_F(PvtLookup, SectionUpdateReadsTheStepsStartingGasFractionInItsOwnCell) {
    // The mass transfer takes RS at the step's starting pressure PT - DPT HT
    // from the update: the table's value there at the section's (clamped)
    // temperature, bit for bit what its own lookup gives, and none where the
    // pressure did not move or the update does not serve the section.
    ordinary_sections(4);
    for (int s = 1; s <= 4; ++s) {
        SECVAR.PT(s) = 3.5e6f;
        SECVAR.DPT(s) = 5.0e6f;  // started 2.5 MPa lower, in the next interval down
    }
    SECVAR.TM(1) = -500.0f;  // clamped to -20
    SECVAR.DPT(3) = 0.0f;
    NETDSC.KSEC(4) = 2;
    RUNCTL.HT = 0.5;
    int32_t ierr = 0;
    char buf[MSGLEN];
    PRECHK(ierr, buf, MSGLEN);
    ASSERT_EQ(ierr, 0);
    for (int s : {1, 2}) {
        const float t = s == 1 ? -20.0f : 20.0f;
        EXPECT_EQ(SECVAR.RSSTP(s), 1.0e6f);
        EXPECT_EQ(SECVAR.RSSTT(s), t);
        EXPECT_NEAR(SECVAR.RSST(s), exact(7, 1.0e6, t), 1e-6);
        float rs = -1.0f;
        ASSERT_TRUE(section_gas_fraction(s, 1.0e6f, rs));
        EXPECT_EQ(SECVAR.RSST(s), rs);
    }
    EXPECT_TRUE(std::isnan(SECVAR.RSSTP(3)));
    EXPECT_TRUE(std::isnan(SECVAR.RSSTP(4)));
}

TEST_F(PvtLookup, FirstSectionDensityFloor) {
    PVTBLK b = bilinear_block();
    for (int j = 0; j < 4; ++j) b.TAB[0][0][j] = b.TAB[0][1][j] = 0.01f;
    UNPACK(b);
    PIPGEO.NSEC = 2;
    NETDSC.KSEC(1) = 2;  // inlet cell: not updated, floored from section 2
    SECVAR.PT(2) = 5.0e5f;
    SECVAR.TM(2) = 20.0f;
    SECVAR.ROG(1) = 0.05f;
    int32_t ierr = 0;
    char buf[MSGLEN];
    PRECHK(ierr, buf, MSGLEN);
    EXPECT_EQ(SECVAR.ROG(1), SECVAR.ROG(2));
}

// Between two columns the bubble line runs straight from one column's bubble
// pressure to the other's, rising or falling; below it the gas fraction is
// read from each column's own two-phase side, above it there is none. Table 7
// is a0 (colder column) and a1 at 1e6 Pa and 0 (liquid) at 3e6 Pa; the point
// is at 0 C, half way between the columns at -10 and 10 C. Hand values: the
// line stands at pb = (pb0 + pb1) / 2, the common node below both is 1e6 Pa,
// s = (p - 1e6) / (pb - 1e6) and each column reads a (1 - s), so RS = (a0 +
// a1) / 2 (1 - s), DRSP = -(a0 + a1) / 2 / (pb - 1e6) and DRST = (a1 - a0) /
// 20 (1 - s) + (a0 + a1) / 2 (p - 1e6) / (pb - 1e6)^2 (pb1 - pb0) / 20.
// With a bubble pressure in one column only, each column is read on its own:
// the one with it reads 0 at 1.9e6 (above its 1.6e6), the other runs straight
// from 0.3 at 1e6 to 0 at 3e6, 0.3 (1 - 0.9 / 2) = 0.165 with the slope
// -1.5e-7; half way RS = 0.0825, DRSP = -7.5e-8, DRST = +-0.165 / 20.
TEST_F(PvtLookup, GasFractionBetweenColumnsOnTheStraightBubbleLine) {
    struct Case {
        const char* what;
        float pb0, pb1, a0, a1, p;
        double rs, drsp, drst;
    };
    const Case cases[] = {
        {"rising, below the line", 1.6e6f, 2.8e6f, 0.3f, 0.3f, 1.9e6f, 0.075, -2.5e-7, 0.01125},
        {"rising, above the colder column's", 1.6e6f, 2.8e6f, 0.3f, 0.3f, 2.1e6f, 0.025, -2.5e-7,
         0.01375},
        {"rising, above the line", 1.6e6f, 2.8e6f, 0.3f, 0.3f, 2.3e6f, 0.0, 0.0, 0.0},
        {"falling, below the line", 2.8e6f, 1.6e6f, 0.3f, 0.3f, 1.9e6f, 0.075, -2.5e-7, -0.01125},
        {"falling, above the line", 2.8e6f, 1.6e6f, 0.3f, 0.3f, 2.5e6f, 0.0, 0.0, 0.0},
        {"each column its own nodes", 1.6e6f, 2.8e6f, 0.3f, 0.5f, 1.9e6f, 0.1, -0.4 / 1.2e6,
         0.0175},
        {"only the colder column has one", 1.6e6f, 1.0e9f, 0.3f, 0.3f, 1.9e6f, 0.0825, -7.5e-8,
         0.00825},
        {"only the warmer column has one", 1.0e9f, 1.6e6f, 0.3f, 0.3f, 1.9e6f, 0.0825, -7.5e-8,
         -0.00825},
    };
    for (const Case& k : cases) {
        PVTBLK b = bilinear_block();
        b.PBUB[0] = k.pb0;
        b.PBUB[1] = k.pb1;
        b.TAB[6][1][0] = k.a0;
        b.TAB[6][1][1] = k.a1;
        b.TAB[6][2][0] = 0.0f;
        b.TAB[6][2][1] = 0.0f;
        // The row at 1e5 on the straight line from the 1e6 row to the column's
        // bubble pressure: the column reads that line (its cubic through three
        // points in line is the line).
        const float pb[2] = {k.pb0, k.pb1}, a[2] = {k.a0, k.a1};
        for (int j = 0; j < 2; ++j)
            if (pb[j] < 1.0e9f) b.TAB[6][0][j] = a[j] * (pb[j] - 1.0e5f) / (pb[j] - 1.0e6f);
        UNPACK(b);
        Lookup r = lookup(k.p, 0.0f);
        ASSERT_EQ(r.ierr, 0) << r.msg;
        EXPECT_NEAR(r.o.RS, k.rs, 1e-6) << k.what;
        EXPECT_NEAR(r.o.DRSP, k.drsp, 1e-12) << k.what;
        if (k.rs > 0.0 || k.pb1 < 1.0e9f) {
            EXPECT_NEAR(r.o.DRST, k.drst, 1e-6) << k.what;
        }
    }
}

// Where only one of two neighbouring columns has a bubble pressure (the
// bubble line ends between them), the gas fraction meets each column's own at
// the column's temperature. The columns are a methane-rich gas's at -90 and
// -80 C (here -10 and 10 C): at 3e6 Pa 0.9774 and 1.5562 (a dew line inside
// the interval), at 6e6 Pa 0 and 0.9827, the bubble pressure 3.554e6 Pa at
// -90 C and none at -80 C; both gas (1) at 1e5 and 1e6 Pa. At 3.44e6 Pa the
// gas column reads 1 (its nodes interpolate to 1.47 and are clipped) and the
// column with the bubble line 0.260825: its cubic runs from 0.9774 at 3e6 Pa
// with the slope -2.75983e-8 (the weighted harmonic mean of the secants
// -1.13e-8 below and -1.76426e-6 above) to 0 at 3.554e6 Pa with the end slope
// -2.1445e-6. Holding the bubble line of one column across the interval read
// 0.26 a hundredth of a kelvin below the gas column: a gas there was taken as
// three quarters liquid.
TEST_F(PvtLookup, GasFractionMeetsEachColumnWhereOnlyOneHasABubblePressure) {
    struct Case {
        const char* what;
        bool warm_has_bubble;  // the bubble line in the 10 C column, else at -10 C
        double rs;             // at 3.44e6 Pa and 10 C
    };
    const Case cases[] = {
        {"gas column beside one with a bubble line", false, 1.0},
        {"column with a bubble line beside a gas column", true, 0.260825},
    };
    for (const Case& k : cases) {
        PVTBLK b = bilinear_block();
        const int with = k.warm_has_bubble ? 1 : 0, without = 1 - with;
        b.PBUB[with] = 3.554e6f;
        b.TAB[6][0][with] = 1.0f;
        b.TAB[6][1][with] = 1.0f;
        b.TAB[6][2][with] = 0.9774f;
        b.TAB[6][3][with] = 0.0f;
        b.TAB[6][2][without] = 1.5562f;
        b.TAB[6][3][without] = 0.9827f;
        // the third column like the gas column, without a bubble pressure
        b.TAB[6][2][2] = 1.5562f;
        b.TAB[6][3][2] = 0.9827f;
        UNPACK(b);
        for (float t : {9.999f, 10.001f}) {
            Lookup r = lookup(3.44e6f, t);
            ASSERT_EQ(r.ierr, 0) << r.msg;
            EXPECT_NEAR(r.o.RS, k.rs, 1.0e-3) << k.what << " at " << t << " C";
        }
    }
}

// A column with a bubble pressure reads its gas fraction on a monotone cubic
// through its rows and (bubble pressure, 0), so that the slope in pressure is
// continuous at the last row below the bubble pressure. Column at -10 C: 1 at
// 1e5 Pa, 0.95 at 1e6, 0.8 at 3e6, bubble pressure 4e6 (the column at 10 C has
// none, so at -10 C the lookup reads this column alone). Hand values: at 3e6
// the secants are -7.5e-8 (over 2e6) and -8e-7 (over 1e6), their weighted
// harmonic mean 9e6 / (4e6 / -7.5e-8 + 5e6 / -8e-7) = -1.51049e-7; the end
// slope at 4e6 is ((2 + 2) (-8e-7) - (-7.5e-8)) / 3 = -1.041667e-6. Half way to
// the bubble pressure, at 3.5e6, the cubic reads 0.4 + 1e6 (m3 - m4) / 8 =
// 0.511327 with the slope 1.5 (-8e-7) - (m3 + m4) / 4 = -9.01821e-7; the other
// values from the same formulas. Read straight, the slope jumped from -7.5e-8
// to -8e-7 at the 3e6 row.
TEST_F(PvtLookup, GasFractionOfAColumnWithABubblePressureHasAContinuousSlope) {
    PVTBLK b = bilinear_block();
    b.PBUB[0] = 4.0e6f;
    const float rows[5] = {1.0f, 0.95f, 0.8f, 0.0f, 0.0f};
    for (int i = 0; i < 5; ++i) b.TAB[6][i][0] = rows[i];
    UNPACK(b);
    struct Case {
        float p;
        double rs, drsp;
    };
    const Case cases[] = {
        {5.0e5f, 0.979223, -5.45710e-8},  {2.0e6f, 0.897100, -5.90753e-8},
        {2.9e6f, 0.814422, -1.37552e-7},  {3.0e6f, 0.8, -1.51049e-7},
        {3.1e6f, 0.774740, -3.50078e-7},  {3.5e6f, 0.511327, -9.01821e-7},
        {3.9e6f, 0.105416, -1.062572e-6},
    };
    for (const Case& k : cases) {
        Lookup r = lookup(k.p, -10.0f);
        ASSERT_EQ(r.ierr, 0) << r.msg;
        EXPECT_NEAR(r.o.RS, k.rs, 2.0e-6) << k.p << " Pa";
        EXPECT_NEAR(r.o.DRSP, k.drsp, 1.0e-4 * std::fabs(k.drsp)) << k.p << " Pa";
        // the slope is the derivative of what RS reads (to 1 %: a central
        // difference across the row meets two cubics)
        const float h = 1.0e3f;
        const double num =
            (lookup(k.p + h, -10.0f).o.RS - lookup(k.p - h, -10.0f).o.RS) / (2.0 * h);
        EXPECT_NEAR(r.o.DRSP, num, 1.0e-2 * std::fabs(k.drsp)) << k.p << " Pa";
    }
    // the same slope either side of the row
    const float below = lookup(3.0e6f - 16.0f, -10.0f).o.DRSP;
    const float above = lookup(3.0e6f + 16.0f, -10.0f).o.DRSP;
    EXPECT_NEAR(below, -1.51049e-7, 1.0e-9);
    EXPECT_NEAR(above, -1.51049e-7, 1.0e-9);
    // within 0..1 and falling all the way to 0 at the bubble pressure, 0 above
    float last = 1.0f;
    for (float p = 1.0e5f; p <= 4.5e6f; p += 2.5e4f) {
        const float rs = lookup(p, -10.0f).o.RS;
        EXPECT_LE(rs, last) << p << " Pa";
        EXPECT_GE(rs, 0.0f) << p << " Pa";
        last = rs;
    }
    EXPECT_EQ(lookup(4.0e6f, -10.0f).o.RS, 0.0f);
    EXPECT_EQ(lookup(4.2e6f, -10.0f).o.DRSP, 0.0f);
}

// Between two columns that both have a dew and a bubble pressure each column
// is read at the same share of the way through its own two-phase band, so
// that the reading follows the band as it moves with temperature and has no
// step at a row. Column at -10 C: 1.1 at 1e6 Pa and 0.6 at 3e6 (dew pressure
// 1.4e6, where that line reaches 1), bubble pressure 4e6; column at 10 C:
// 1.25 at 3e6 and 0.5 at 6e6 (dew pressure 4e6), bubble pressure 8e6. Each
// band is a monotone cubic (Fritsch-Butland slopes) through (dew, 1), the rows
// inside and (bubble, 0). Hand values from an independent script of the
// Hermite cubic, the slopes from central differences of it. Read with the
// rows below the lower bubble pressure bilinearly, the fraction at 0 C fell
// from 1 to 0.9 across the 3e6 row.
TEST_F(PvtLookup, GasFractionFollowsTheTwoPhaseBandBetweenColumns) {
    PVTBLK b = bilinear_block();
    b.PBUB[0] = 4.0e6f;
    b.PBUB[1] = 8.0e6f;
    const float rows0[5] = {1.0f, 1.1f, 0.6f, 0.0f, 0.0f};
    const float rows1[5] = {1.0f, 1.0f, 1.25f, 0.5f, 0.0f};
    for (int i = 0; i < 5; ++i) {
        b.TAB[6][i][0] = rows0[i];
        b.TAB[6][i][1] = rows1[i];
    }
    UNPACK(b);
    struct Case {
        float p, t;
        double rs, drsp, drst;
    };
    const Case cases[] = {
        {4.35e6f, 0.0f, 0.603759, -2.889012e-7, 3.729282e-2},
        {2.9e6f, 0.0f, 0.964593, -1.885367e-7, 2.278975e-2},
        {3.1e6f, 0.0f, 0.924740, -2.096086e-7, 2.443245e-2},
        {5.5e6f, 0.0f, 0.214754, -4.119390e-7, 7.169485e-2},
        {4.5e6f, 5.0f, 0.728863, -2.551884e-7, 3.001629e-2},
        {2.0e6f, -10.0f, 0.916580, -2.292612e-7, 2.613993e-2},
        {3.5e6f, -10.0f, 0.346266, -6.252247e-7, 1.089305e-1},
        // below the dew pressure between the columns (2.7e6 at 0 C): all gas
        {2.6e6f, 0.0f, 1.0, 0.0, 0.0},
        {2.0e6f, 0.0f, 1.0, 0.0, 0.0},
    };
    for (const Case& k : cases) {
        Lookup r = lookup(k.p, k.t);
        ASSERT_EQ(r.ierr, 0) << r.msg;
        EXPECT_NEAR(r.o.RS, k.rs, 2.0e-6) << k.p << " Pa, " << k.t << " C";
        EXPECT_NEAR(r.o.DRSP, k.drsp, 1.0e-3 * std::fabs(k.drsp) + 1e-12)
            << k.p << " Pa, " << k.t << " C";
        EXPECT_NEAR(r.o.DRST, k.drst, 1.0e-3 * std::fabs(k.drst) + 1e-7)
            << k.p << " Pa, " << k.t << " C";
    }
    // no step anywhere between the columns: neighbours 2 kPa apart differ by
    // at most the steepest slope of the bands times 2 kPa
    for (float t : {-5.0f, 0.0f, 5.0f}) {
        float last = lookup(1.0e6f, t).o.RS;
        for (float p = 1.002e6f; p <= 9.0e6f; p += 2.0e3f) {
            const float rs = lookup(p, t).o.RS;
            EXPECT_LE(std::fabs(rs - last), 3.0e-3f) << p << " Pa, " << t << " C";
            last = rs;
        }
    }
}

// The same on the tables of a 98/2 methane-ethane gas against its flash at
// -97.5 C, half way between the -105 C column (dew pressure 1.39 MPa, bubble
// 2.15 MPa) and the -90 C one (2.93 and 3.55 MPa): the flash is all gas up to
// about 2.05 MPa and has no gas above about 2.75 MPa. Read with the rows
// below 2.15 MPa bilinearly, the fraction fell from 1 to 0.89 across the
// 2 MPa row and stayed 0.08-0.19 below the flash's in the band (0.16 on
// average); now it has no step and is 0.06 from the flash on average.
TEST_F(PvtLookup, GasFractionOfAMethaneRichGasFollowsItsFlashBetweenColumns) {
    COMPREC c{};
    c.NCOMP = 2;
    c.MODEL[0] = 4;
    c.MOLEPCT[0] = 98.0f;
    c.MOLWT[0] = 16.043f;
    c.MODEL[1] = 5;
    c.MOLEPCT[1] = 2.0f;
    c.MOLWT[1] = 30.07f;
    static PVTBLK b{};
    int32_t ierr = 0;
    char buf[MSGLEN];
    setmsg(buf, MSGLEN, "");
    COMPPVT(&c, &b, &ierr, buf, MSGLEN);
    ASSERT_EQ(ierr, 0) << msgtext(buf, MSGLEN);
    UNPACK(b);
    const float t = -97.5f;
    const int32_t rows[] = {4, 6};  // methane, ethane
    const double z[] = {0.98, 0.02};
    double sum = 0.0;
    int n = 0;
    for (float p = 1.2e6f; p <= 3.6e6f; p += 1.0e5f) {
        const FlashPoint f = flash_point(2, rows, z, t + 273.15, p / 101325.0);
        double mg = 0.0, ml = 0.0;
        for (int i = 1; i <= 2; ++i) {
            mg += f.y[i] * CMPCAT.E[rows[i - 1]].MW;
            ml += f.x[i] * CMPCAT.E[rows[i - 1]].MW;
        }
        const double beta = f.V <= 0.0 ? 0.0 : f.V >= 1.0 ? 1.0 : f.V * mg / (f.V * mg + f.L * ml);
        const float rs = lookup(p, t).o.RS;
        if ((beta > 0.0 && beta < 1.0) || (rs > 0.0f && rs < 1.0f)) {
            sum += std::fabs(rs - beta);
            ++n;
        }
    }
    ASSERT_GT(n, 5);
    EXPECT_LT(sum / n, 0.08);
    float last = lookup(1.9e6f, t).o.RS;
    for (float p = 1.901e6f; p <= 2.1e6f; p += 1.0e3f) {
        const float rs = lookup(p, t).o.RS;
        EXPECT_LE(std::fabs(rs - last), 0.01f) << p << " Pa";
        last = rs;
    }
}
