// Step choice, the cut of a too-fast step, the Courant limit and check valves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pipe_fixture.h"
#include "run/errors.h"
#include "run/routines.h"
#include "run/state.h"
#include "solver/step.h"

using namespace rel;

namespace {

// The controller update that ends TADVDT may not be linked in this build
// yet; the step choice is made before it is called.
void advance(double& HT, float DPRMAX, float HTMAX, int32_t hold, double& TIME, double& HTOLD) {
    try {
        TADVDT(0.0005f, DPRMAX, HT, HTMAX, 0.001f, 0.75f, TIME, hold, HTOLD);
    } catch (const RunFailure&) {
    }
}

}  // namespace

// Cap 0.8 x DTCFL = 1.6 s with DTCFL 2 s and HTMAX 2 s.
TEST(StepControl, NextStepFromChangeAndCourantCap) {
    struct Case {
        double ht;
        float dprmax;
        int32_t hold;
        float dtcfl;
        double expect;
    } cases[] = {
        {1.0, 1e-4f, 0, 2.0f, 1.0 / 0.75},  // grows by 1/0.75
        {1.3, 1e-4f, 0, 2.0f, 1.6},         // would pass the cap: the cap
        {1.5, 1e-4f, 0, 2.0f, 1.5},         // within 10 % of the cap: stays
        {1.6, 1e-4f, 0, 2.0f, 1.6},         // exactly at the cap: kept
        {2.0, 1e-4f, 0, 2.0f, 1.6},         // above the cap: cut to it
        {1.0, 1e-3f, 0, 2.0f, 1.0},         // change too large to grow
        {2.0, 1e-4f, 1, 2.0f, 2.0},         // held, even above the cap
        {1.8, 1e-4f, 0, 1.0e6f, 2.0},       // growth stops at HTMAX
    };
    for (const Case& c : cases) {
        INICOM();
        SECVAR.DTCFL = c.dtcfl;
        double HT = c.ht, TIME = 100.0, HTOLD = 0.0;
        advance(HT, c.dprmax, 2.0f, c.hold, TIME, HTOLD);
        EXPECT_NEAR(HT, c.expect, 1e-6) << "HT " << c.ht << " DPRMAX " << c.dprmax;
        EXPECT_DOUBLE_EQ(TIME, 100.0 + c.ht);
        EXPECT_DOUBLE_EQ(HTOLD, c.ht);
    }
}

// r = |((P - PT)/HT - DPTO) HT| / (2 (P + 100)); a cut gives
// max(HTMIN, 0.75 HT 0.01 / r).
TEST(StepControl, CutFromPressureChangeIndicator) {
    // 1000 / (2 x 50000) = 0.01: cut to 0.75 of the step.
    float r = dpr_indicator(49900.0, 48900.0f, 0.0f, 0.5);
    EXPECT_NEAR(r, 0.01f, 1e-7f);
    EXPECT_NEAR(cut_step(0.5, 0.01f, 0.001f, 0.75f, 0.01f), 0.375, 1e-9);
    // 50000 / (2 x 1050100) = 0.0238073: 0.75 x 0.1 x 0.01 / 0.0238073 = 0.031503 s.
    r = dpr_indicator(1.05e6, 1.0e6f, 0.0f, 0.1);
    EXPECT_NEAR(r, 0.0238073f, 1e-6f);
    EXPECT_NEAR(cut_step(0.1, r, 0.001f, 0.75f, 0.01f), 0.031503, 1e-6);
    // The previous rate of change is taken off: a steady ramp is no change.
    EXPECT_NEAR(dpr_indicator(1.05e6, 1.0e6f, 5.0e5f, 0.1), 0.0f, 1e-9f);
    // Never below the period's smallest step.
    EXPECT_DOUBLE_EQ(cut_step(0.01, 1.0f, 0.001f, 0.75f, 0.01f), static_cast<double>(0.001f));
}

// The change measure is recorded whenever the test runs, also when it does
// not cut: one early cut must not keep the step from growing again.
TEST(StepControl, ChangeMeasureIsRecordedWithoutACut) {
    fixture::single_pipe(5, 20.0f, 0.3f, 0.0f);
    fixture::hydrostatic(0.0f, 1.0e6);
    RUNCTL.HT = 0.1;
    SECVAR.DPRMAX = 0.5f;  // left by an earlier cut
    PvRows R = pv_rows();
    for (int s = 1; s <= PIPGEO.NSEC; ++s)
        if (R.n(s) == 3) BANDWK.RHS(R.first(s) + 2) = SECVAR.PT(s);
    BANDWK.RHS(R.first(4) + 2) = SECVAR.PT(4) + 20.0;  // a small change in section 4
    int isec = 0;
    float r = step_change_test(R, isec);
    EXPECT_EQ(isec, 4);
    EXPECT_LT(r, 0.01f);
    EXPECT_FLOAT_EQ(SECVAR.DPRMAX, r);
    EXPECT_EQ(SECVAR.IDPRMX, 4);
}

TEST(StepControl, CourantLimit) {
    struct Case {
        float be, cfl;
        int nsec;
        float expect;
    } cases[] = {
        {0.5f, 1.0f, 3, 2.0f},     // gas: 20 / 10
        {0.995f, 1.0f, 3, 20.0f},  // liquid only: the gas velocity does not count
        {0.005f, 1.0f, 3, 2.0f},   // gas only: the liquid velocity does not count
        {0.5f, 0.5f, 3, 4.0f},     // contraction ratio
        {0.5f, 1.0f, 1, 1.0e6f},   // one section: no boundary
    };
    for (const Case& c : cases) {
        INICOM();
        PIPGEO.NSEC = c.nsec;
        for (int i = 1; i <= 3; ++i) {
            PIPGEO.DX(i) = 20.0f;
            PIPGEO.CFLFAC(i) = c.cfl;
            SECVAR.UG(i) = 10.0f;
            SECVAR.UL(i) = c.be < 0.01f ? 100.0f : 1.0f;
            SECVAR.BE(i) = c.be;
        }
        courant_limit();
        EXPECT_NEAR(SECVAR.DTCFL, c.expect, 1e-5f * c.expect) << "BE " << c.be;
    }
}

// Where the liquid runs back against the gas through a boundary whose
// closure stands between the slug and the stratified laws, the step is held
// to 5 sqrt(D/g): 0.71973 s for D = 0.2032 m, 0.62331 s for 0.1524 m (g =
// 9.80665). The phases count as moving above 0.01 sqrt(g D) = 0.01412 m/s.
TEST(StepControl, BridgingLimitWhereLiquidRunsBackThroughTheBlend) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        int at;  // boundary set
        float w, ug, ul;
        float d4;  // diameter of the pipe of section 4 (boundary 4)
        double expect;
    } cases[] = {
        {"liquid back, gas up", 3, 0.5f, 1.0f, -0.5f, 0.2032f, 0.71973},
        {"liquid up, gas back", 3, 0.3f, -1.0f, 0.5f, 0.2032f, 0.71973},
        {"both forward", 3, 0.5f, 1.0f, 0.5f, 0.2032f, inf},
        {"stratified closure", 3, 0.0f, 1.0f, -0.5f, 0.2032f, inf},
        {"slug closure", 3, 1.0f, 1.0f, -0.5f, 0.2032f, inf},
        {"liquid all but still", 3, 0.5f, 1.0f, -0.01f, 0.2032f, inf},
        {"liquid just moving", 3, 0.5f, 1.0f, -0.02f, 0.2032f, 0.71973},
        {"behind the inlet cell", 2, 0.5f, 1.0f, -0.5f, 0.2032f, inf},
        {"narrower pipe", 4, 0.5f, 1.0f, -0.5f, 0.1524f, 0.62331},
    };
    for (const Case& c : cases) {
        fixture::single_pipe(4, 50.0f, 0.2032f, 0.0f);
        PIPGEO.IPIPE(4) = 2;
        PIPGEO.DCLO(2) = c.d4;
        SECVAR.WINT(c.at) = c.w;
        SECVAR.UG(c.at) = c.ug;
        SECVAR.UL(c.at) = c.ul;
        const double h = bridging_step();
        if (std::isinf(c.expect))
            EXPECT_TRUE(std::isinf(h)) << c.what << ": " << h;
        else
            EXPECT_NEAR(h, c.expect, 1e-5) << c.what;
    }
}

// The step choice takes the bridging limit from the period before the leak
// opens on; before it the warm-up's step grows as before.
TEST(StepControl, NextStepHeldByTheBridgingLimit) {
    for (const double time : {100.0, 10.0}) {
        fixture::single_pipe(4, 50.0f, 0.2032f, 0.0f);
        RUNCTL.TPBEG(3) = 50.0f;
        SECVAR.DTCFL = 1.0e6f;
        SECVAR.WINT(3) = 0.5f;
        SECVAR.UG(3) = 1.0f;
        SECVAR.UL(3) = -0.5f;
        double HT = 1.0, TIME = time, HTOLD = 0.0;
        advance(HT, 1e-4f, 2.0f, 0, TIME, HTOLD);
        EXPECT_NEAR(HT, time > 50.0 ? 0.71973 : 1.0 / 0.75, 1e-5) << "time " << time;
    }
}

// Check valve at boundary 3 of a horizontal pipe, 20 m sections.
TEST(StepControl, CheckValveOpensAndCloses) {
    struct Case {
        int dir, state;
        float pup, pdn, level, flow;
        int expect;
    } cases[] = {
        {1, 1, 1.0e6f, 1.0015e6f, 100.0f, 0.0f, 0},  // static rise 2000 Pa: 1.0015e6 is below it
        {1, 1, 1.0e6f, 1.0025e6f, 100.0f, 0.0f, 1},  // above the static pressure: stays shut
        {1, 1, 1.0e6f, 1.0e6f, 0.0f, 0.0f, 1},       // equal pressures, no level: stays shut
        {1, 0, 1.0e6f, 1.0e6f, 0.0f, -0.001f, 1},    // back flow closes it
        {1, 0, 1.0e6f, 1.0e6f, 0.0f, 0.0f, 0},       // no flow: stays open
        {-1, 0, 1.0e6f, 1.0e6f, 0.0f, 0.001f, 1},    // reverse valve: forward flow closes it
    };
    for (const Case& c : cases) {
        INICOM();
        PIPGEO.NSEC = 4;
        for (int s = 1; s <= 4; ++s) PIPGEO.DX(s) = 20.0f;
        EQUIPM.NCHKV = 1;
        EQUIPM.IVBND(1) = 3;
        EQUIPM.IVDIR(1) = c.dir;
        EQUIPM.IVSTAT(1) = c.state;
        SECVAR.PT(2) = c.pup;
        SECVAR.PT(3) = c.pdn;
        SECVAR.GRVT3(3) = c.level;
        SECVAR.QL(3) = c.flow;
        CHKVST();
        EXPECT_EQ(EQUIPM.IVSTAT(1), c.expect) << c.pdn << " " << c.flow;
    }
}
