// Friction factor, stratified/annular closure, closure driver and the
// stratified force terms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "pipe_fixture.h"
#include "run/routines.h"
#include "run/state.h"
#include "solver/step.h"

using namespace rel;

// Values at the formula's own edges: laminar 64/Re beats the turbulent term at
// Re 1000; Re 1e5, e/D 1e-3: 0.0055 (1 + (20 + 10)^0.3333) = 0.022588.
TEST(Friction, EdgeValues) {
    EXPECT_EQ(FRICF(1.0f, 2100.0f, 0.0005f, 0.0f), 64000.0f);
    EXPECT_NEAR(FRICF(1.0f, 2100.0f, 1000.0f, 0.0f), 0.064f, 1e-7f);
    EXPECT_NEAR(FRICF(1.0f, 2100.0f, 1.0e5f, 0.001f), 0.022588f, 2e-6f);
    EXPECT_NEAR(FRICF(1.0f, 2100.0f, -1.0e5f, 0.001f), 0.022588f, 2e-6f);
    EXPECT_NEAR(FRICF(2.0f, 2100.0f, 1.0e5f, 0.001f), 0.045176f, 4e-6f);
    EXPECT_EQ(FRICF(1.0f, 0.0f, 1.0e5f, 0.001f), FRICF(1.0f, 2100.0f, 1.0e5f, 0.001f));
}

// Independent evaluation over Re 4e3..1e7, e/D 0..0.01: the explicit formula
// max(64/Re, 0.0055 (1 + (2e4 e/D + 1e6/Re)^(1/3))) of Moody (Mech. Eng. 69,
// 1947) in double precision, and the Colebrook equation solved by fixed-point
// iteration (Python, 200 iterations), both printed to 7 digits. Moody's
// formula is known to stay within about 5 % of Colebrook's; here the largest
// deviation over the table is 5.6 % (smooth pipe at Re 1e6).
TEST(Friction, AgreesWithIndependentEvaluation) {
    constexpr double kMoodyTol = 2e-4;      // absolute, asked of the formula
    constexpr double kColebrookRel = 0.06;  // Moody's approximation of Colebrook
    struct Row {
        double re, ed, moody, colebrook;
    } rows[] = {
        {4000, 0, 0.0401415, 0.0399070},      {4000, 0.0001, 0.0402336, 0.0400084},
        {4000, 0.001, 0.0410415, 0.0409104},  {4000, 0.01, 0.0476384, 0.0490823},
        {10000, 0, 0.0310248, 0.0308830},     {10000, 0.0001, 0.0311938, 0.0310372},
        {10000, 0.001, 0.0326240, 0.0323818}, {10000, 0.01, 0.0423118, 0.0431266},
        {30000, 0, 0.0231986, 0.0234830},     {30000, 0.0001, 0.0235457, 0.0237532},
        {30000, 0.001, 0.0262000, 0.0259697}, {30000, 0.01, 0.0393540, 0.0398223},
        {1e5, 0, 0.0173485, 0.0179898},       {1e5, 0.0001, 0.0180908, 0.0185139},
        {1e5, 0.001, 0.0225878, 0.0221745},   {1e5, 0.01, 0.0381857, 0.0385035},
        {3e5, 0, 0.0137156, 0.0144630},       {3e5, 0.0001, 0.0151088, 0.0154306},
        {3e5, 0.001, 0.0212148, 0.0206033},   {3e5, 0.01, 0.0378362, 0.0381062},
        {1e6, 0, 0.0110000, 0.0116450},       {1e6, 0.0001, 0.0134321, 0.0134414},
        {1e6, 0.001, 0.0206725, 0.0199435},   {1e6, 0.01, 0.0377120, 0.0379647},
        {3e6, 0, 0.0093136, 0.0097208},       {3e6, 0.0001, 0.0127947, 0.0125554},
        {3e6, 0.001, 0.0205103, 0.0197401},   {3e6, 0.01, 0.0376764, 0.0379241},
        {1e7, 0, 0.0080531, 0.0081027},       {1e7, 0.0001, 0.0125430, 0.0121661},
        {1e7, 0.001, 0.0204526, 0.0196671},   {1e7, 0.01, 0.0376639, 0.0379098},
    };
    for (const Row& r : rows) {
        double f = FRICF(1.0f, 2100.0f, static_cast<float>(r.re), static_cast<float>(r.ed));
        EXPECT_NEAR(f, r.moody, kMoodyTol) << r.re << " " << r.ed;
        EXPECT_NEAR(f, r.colebrook, kColebrookRel * r.colebrook) << r.re << " " << r.ed;
    }
}

namespace {

// Two pipe sections (2 and 3) of a horizontal pipe with fractions al, be.
void two_sections(float al, float be, float sin = 0.0f) {
    fixture::single_pipe(2, 20.0f, 0.3f, sin);
    for (int s = 1; s <= PIPGEO.NSEC; ++s) {
        auto& S = SECVAR;
        S.AL(s) = al;
        S.BE(s) = be;
        S.GA(s) = 0.0f;
        S.ROG(s) = 50.0f;
        S.ROL(s) = 800.0f;
        S.VISG(s) = 1.5e-5f;
        S.VISL(s) = 1.0e-3f;
        S.SIG(s) = 0.02f;
        S.PT(s) = 1.0e6f;
        S.MG(s) = al * 50.0f;
        S.ML(s) = be * 800.0f;
    }
}

}  // namespace

// Half-full horizontal pipe at rest (D 0.3 m): level angle pi/2, liquid
// height 0.15 m, wave amplitude 0.001 m; perimeter shares S_i 0.320432,
// S_l 0.502122 (worked in Python from the closure's formulas), so with the
// laminar factors 64/Re at zero velocity:
// SLALST 0.1792900, SLAGST 4.345796e-3, SLAIST 1.708970e-3 (kg/(m3 s)).
TEST(Closures, HalfFullHorizontalPipe) {
    two_sections(0.5f, 0.5f);
    SECVAR.LEVSAV = 0.0f;
    CLOCOR();
    const int i = 3;
    EXPECT_EQ(SECVAR.ISTRAT(i), 0);
    EXPECT_NEAR(SECVAR.LEVSAV, 0.001f, 1e-6f);
    EXPECT_NEAR(SECVAR.SLALST(i), 0.1792900f, 2e-4f * 0.17929f);
    EXPECT_NEAR(SECVAR.SLAGST(i), 4.345796e-3f, 2e-4f * 4.3458e-3f);
    EXPECT_NEAR(SECVAR.SLAIST(i), 1.708970e-3f, 2e-4f * 1.709e-3f);
    EXPECT_EQ(SECVAR.DS(i), 1.0f);
}

// Stratified balance velocity 1 m/s, gas velocity 1 m/s: the weight of the
// intermittent closures is 1 where the front is slower than the balance by
// more than 10 % of the gas velocity, 0 where faster by more, and linear in
// between: z = (UGST - UTB)/(|UG| + 1e-5), weight 0.5 + 5 z (hand values).
TEST(Closures, RegimeWeightAcrossTheBand) {
    struct Case {
        float ugst, utb, ug, sgn, weight;
    } cases[] = {
        {1.0f, 0.85f, 1.0f, 1.0f, 1.0f},
        {1.0f, 0.95f, 1.0f, 1.0f, 0.7499975f},
        {1.0f, 1.0f, 1.0f, 1.0f, 0.5f},
        {1.0f, 1.05f, 1.0f, 1.0f, 0.2500025f},
        {1.0f, 1.2f, 1.0f, 1.0f, 0.0f},
        {2.0f, 1.9f, 2.0f, 1.0f, 0.7499988f},
        {-1.0f, -0.85f, -1.0f, -1.0f, 1.0f},  // negative drift: the other way round
        {-1.0f, -0.95f, -1.0f, -1.0f, 0.7499975f},
        {1.0f, 0.5f, 1.0f, 0.0f, 0.0f},  // no front offered
    };
    for (const Case& c : cases)
        EXPECT_NEAR(intermittent_weight(c.ugst, c.utb, c.ug, c.sgn), c.weight, 2e-6f)
            << c.ugst << " " << c.utb << " " << c.sgn;
}

// No step across the band: a front velocity moved by 1e-4 of the gas
// velocity moves the weight by at most 5e-4 (the slope 1/(2 x 0.1)), so
// that a small change of the flow cannot flip the closures.
TEST(Closures, RegimeWeightHasNoStep) {
    for (float ug : {0.3f, 1.0f, 4.0f}) {
        float prev = intermittent_weight(ug, 0.7f * ug, ug, 1.0f);
        EXPECT_EQ(prev, 1.0f);
        for (int k = 1; k <= 6000; ++k) {
            const float utb = (0.7f + 1.0e-4f * k) * ug;
            const float w = intermittent_weight(ug, utb, ug, 1.0f);
            EXPECT_LE(std::fabs(w - prev), 5.0e-4f * 1.01f) << ug << " " << utb;
            EXPECT_LE(w, prev);
            prev = w;
        }
        EXPECT_EQ(prev, 0.0f);
    }
}

// The elongated bubble's front at high and low mixture velocity: the two laws
// give the same front velocity where the slug closure goes from one to the
// other, but not the same slip, bubble fraction or interfacial coefficient,
// and a line whose mixture velocity sat there flipped between them every
// other step. Gas velocities 7-12 m/s over liquid at 1 m/s in a horizontal
// 0.3 m pipe at 60 % and 70 % gas take the mixture across that point (6.2 m/s,
// where 1.2 Um = 1.05 Um + 0.54 sqrt(g D)) inside the slug closure; a step of
// 1 mm/s in the gas velocity must move the closure's DS by less than 1e-3, its
// slip by less than 1 cm/s and its interfacial coefficient by less than 2 %
// (at the switch they jumped by 0.35-0.62, 2.9-3.6 m/s and a factor of 40-50).
TEST(Closures, SlugClosureHasNoStepWhereTheBubbleFrontsChangeOver) {
    for (float al : {0.6f, 0.7f}) {
        SCOPED_TRACE(al);
        float ds0 = 0.0f, uo0 = 0.0f, slai0 = 0.0f;
        for (int k = 0; k <= 5000; ++k) {
            const float ug = 7.0f + 0.001f * k;
            fixture::single_pipe(2, 20.0f, 0.3f, 0.0f);
            for (int s = 1; s <= PIPGEO.NSEC; ++s) {
                fixture::fill(s, al, 1.0e6);
                SECVAR.UG(s) = ug;
                SECVAR.UL(s) = 1.0f;
            }
            STRGEO();
            CLOSUR();
            const int i = 3;
            ASSERT_EQ(SECVAR.ID(i), 3) << ug;
            const float ds = SECVAR.DS(i), uo = SECVAR.UO(i), slai = SECVAR.SLAI(i);
            if (k > 0) {
                ASSERT_LT(std::fabs(ds - ds0), 1.0e-3f) << ug;
                ASSERT_LT(std::fabs(uo - uo0), 0.01f) << ug;
                ASSERT_LT(std::fabs(slai / slai0 - 1.0f), 0.02f) << ug;
            }
            ds0 = ds;
            uo0 = uo;
            slai0 = slai;
        }
        // The sweep crossed the change-over.
        EXPECT_GT(SECVAR.UMIXO(3), 7.0f);
    }
}

// The slug closure's mixture velocity follows the flow's with a memory of
// its own. Halved at every step, that memory was one step long whatever the
// step, and a junction's bridging cycles (a fast blow-through in a few tenths
// of a second) lasted 236 s longer at 0.2 s steps than at 0.05 s, its peak
// 1.3 % lower. The memory must be a time: after the flow at a boundary of a
// horizontal 0.3 m pipe jumps (gas 7 -> 9 m/s over liquid at 1 m/s, 60 % gas:
// mixture 4.6 -> 5.8 m/s), the share of the jump still missing halves every
// 5 sqrt(D/g) = 0.8745 s whether that time is taken in one, two, four or eight
// steps; a step longer than that still halves it (hand values 0.5^(t/0.8745)).
TEST(Closures, SlugClosureMemoryIsATimeNotAStepCount) {
    const double half = 5.0 * std::sqrt(0.3 / 9.80665);
    auto flow = [](float ug) {
        for (int s = 1; s <= PIPGEO.NSEC; ++s) {
            fixture::fill(s, 0.6f, 1.0e6);
            SECVAR.UG(s) = ug;
            SECVAR.UL(s) = 1.0f;
        }
        STRGEO();
    };
    // The mixture velocity the closure takes afresh for gas at ug.
    auto fresh = [&](float ug) {
        fixture::single_pipe(2, 20.0f, 0.3f, 0.0f);
        flow(ug);
        RUNCTL.HT = half;
        CLOSUR();
        return SECVAR.UMIXO(3);
    };
    const float u0 = fresh(7.0f), u1 = fresh(9.0f);
    ASSERT_NEAR(u1 - u0, 1.2f, 1.0e-5f);
    struct Case {
        double step;  // in half-lives
        int steps;
        double missing;
    } cases[] = {
        {1.0, 1, 0.5},   {0.5, 2, 0.5},     {0.25, 4, 0.5}, {0.125, 8, 0.5},
        {0.25, 8, 0.25}, {0.1, 5, 0.70711}, {3.0, 1, 0.5},  {3.0, 2, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.steps << " steps of " << c.step << " half-lives");
        fresh(7.0f);
        flow(9.0f);
        for (int k = 0; k < c.steps; ++k) {
            RUNCTL.HT = c.step * half;
            CLOSUR();
        }
        EXPECT_NEAR((u1 - SECVAR.UMIXO(3)) / (u1 - u0), c.missing, 2.0e-5);
    }
}

// The regime of a boundary is a property of its flow, not of the film the
// last step left: the film under an elongated bubble is solved by an
// iteration that starts from the last step's film velocity, or from a fixed
// guess where the last step found none. In a 0.1 m pipe rising 1.5 % whose
// mixture runs back down it at 0.6 m/s (beside a leak that draws a line
// from both sides), that guess put the bubble's gas fraction outside its
// range, where the iteration could not move and stopped, and the boundary
// went to the separated closure; a boundary that had a film kept its slug
// closure. So each stayed what it was, and a hair's change of an input that
// moved one of them once moved a release by 0.7 %. Every start, and the
// fixed guess, must give one regime and one closure (within what the
// iteration's own tolerance leaves: the two closures differ by some 15 %).
TEST(Closures, SlugOrSeparatedDoesNotDependOnTheFilmTheLastStepLeft) {
    struct Start {
        float ufilm, alfilm;  // the film the boundary's last step left
    };
    std::vector<Start> starts{{0.0f, 0.99f}, {0.0f, 0.05f}};  // no film: the fixed guess
    for (float t = -3.0f; t <= 3.0f; t += 0.25f) starts.push_back({t, 0.5f});
    for (float al : {0.3f, 0.4f, 0.6f}) {
        for (float u : {-0.3f, -0.6f, -1.2f}) {
            SCOPED_TRACE(testing::Message() << "gas " << al << ", mixture " << u << " m/s");
            int id0 = 0;
            float ds0 = 0.0f, uo0 = 0.0f;
            for (size_t k = 0; k < starts.size(); ++k) {
                fixture::single_pipe(2, 20.0f, 0.1f, -0.015f);
                for (int s = 1; s <= PIPGEO.NSEC; ++s) {
                    fixture::fill(s, al, 4.0e6);
                    SECVAR.UG(s) = u;
                    SECVAR.UL(s) = u;
                }
                const int i = 3;
                SECVAR.UFILM(i) = starts[k].ufilm;
                SECVAR.ALFILM(i) = starts[k].alfilm;
                STRGEO();
                CLOSUR();
                const int id = SECVAR.ID(i);
                if (k == 0) {
                    id0 = id, ds0 = SECVAR.DS(i), uo0 = SECVAR.UO(i);
                    continue;
                }
                ASSERT_EQ(id, id0) << "film " << starts[k].ufilm << " m/s";
                EXPECT_NEAR(SECVAR.DS(i), ds0, 0.01f * std::fabs(ds0)) << starts[k].ufilm;
                EXPECT_NEAR(SECVAR.UO(i), uo0, 0.01f * std::fabs(uo0) + 1e-3f) << starts[k].ufilm;
            }
        }
    }
}

// Where the film's balance has two roots, a thick slow film and a thin fast
// one, the iteration found the one nearer the film the boundary's last step
// left, or none at all when it set out from the thick side and ran off the
// range: in a three-branch network every boundary kept whichever it had from
// the warm-up, and a hair's change of an input that moved a few of them moved
// the release by 0.9 %. States of a 0.1 m pipe at 10 MPa that have two
// roots (found by a scan of the balance): every start, from either film, a
// film velocity of -3 to 3 m/s or the fixed guess, must give the slug
// closure on one film.
TEST(Closures, OfTwoFilmsEveryStartFindsTheSameOne) {
    struct State {
        float sin, al, ul, ug;  // sin > 0 descends
    } states[] = {
        {-0.005f, 0.2f, 1.6f, 1.0f}, {-0.005f, 0.3f, 0.8f, 1.0f}, {0.005f, 0.1f, 1.6f, 2.3f},
        {0.005f, 0.2f, 2.5f, 4.0f},  {0.015f, 0.1f, 2.5f, 2.3f},
    };
    struct Start {
        float ufilm, alfilm;
    };
    std::vector<Start> starts{{3.0f, 0.08f}, {0.5f, 0.6f}, {0.0f, 0.99f}, {0.0f, 0.05f}};
    for (float t = -3.0f; t <= 3.0f; t += 0.5f) starts.push_back({t, 0.5f});
    for (const State& st : states) {
        SCOPED_TRACE(testing::Message() << "sin " << st.sin << ", gas " << st.al << ", liquid "
                                        << st.ul << " m/s, gas " << st.ug << " m/s");
        float film0 = 0.0f;
        for (size_t k = 0; k < starts.size(); ++k) {
            fixture::single_pipe(2, 20.0f, 0.1f, st.sin);
            for (int s = 1; s <= PIPGEO.NSEC; ++s) {
                fixture::fill(s, st.al, 1.0e7);
                SECVAR.UG(s) = st.ug;
                SECVAR.UL(s) = st.ul;
            }
            const int i = 3;
            SECVAR.UFILM(i) = starts[k].ufilm;
            SECVAR.ALFILM(i) = starts[k].alfilm;
            STRGEO();
            CLOSUR();
            ASSERT_EQ(SECVAR.ID(i), 3) << "start " << starts[k].ufilm << " m/s";
            if (k == 0) film0 = SECVAR.ALFILM(i);
            EXPECT_NEAR(SECVAR.ALFILM(i), film0, 0.01f) << "start " << starts[k].ufilm << " m/s";
        }
    }
}

// Droplets inside the band where the closures are blended: the share w of
// them (the weight of the intermittent closures) moves with the bulk liquid,
// the rest with the gas core less their slip UDO, so that their velocity runs
// from the core's at the band's lower edge to the liquid's at its upper one
// without a step. Two boundaries of a horizontal 0.3 m pipe with 5 % droplets
// (slip 0.3 m/s), gas at 8 m/s and liquid at 1 m/s: 80 % gas puts the weight
// below the middle of the band, 40 % above it. Checked after the closures
// and after a whole implicit step.
TEST(Closures, DropletsInsideTheRegimeBandMoveWithTheBlend) {
    char msg[MSGLEN];
    for (float al : {0.8f, 0.4f}) {
        SCOPED_TRACE(al);
        fixture::single_pipe(2, 20.0f, 0.3f, 0.0f);
        for (int s = 1; s <= PIPGEO.NSEC; ++s) {
            fixture::fill(s, al, 1.0e6);
            SECVAR.GA(s) = 0.05f;
            SECVAR.BE(s) = 1.0f - al - 0.05f;
            SECVAR.MD(s) = 0.05f * fixture::kRhoL;
            SECVAR.ML(s) = SECVAR.BE(s) * fixture::kRhoL;
            SECVAR.UG(s) = 8.0f;
            SECVAR.UL(s) = 1.0f;
            SECVAR.UDO(s) = 0.3f;
        }
        const int i = 3;
        auto expect_blend = [&] {
            const float w = SECVAR.WINT(i), core = SECVAR.UG(i) - SECVAR.UDO(i);
            ASSERT_GT(w, 0.0f);
            ASSERT_LT(w, 1.0f);
            EXPECT_EQ(w<0.5f, al> 0.5f);
            EXPECT_NEAR(SECVAR.UD(i), w * SECVAR.UL(i) + (1.0f - w) * core, 1e-5f * core);
        };
        STRGEO();
        CLOSUR();
        expect_blend();
        int32_t ierr = 0;
        ASSERT_TRUE(fixture::core_step(0.01, ierr, msg)) << msgtext(msg, MSGLEN);
        expect_blend();
    }
}

TEST(Closures, GasOnlyAndAnnular) {
    two_sections(1.0f, 0.0f);
    CLOCOR();
    EXPECT_EQ(SECVAR.ISTRAT(3), 1);
    EXPECT_EQ(SECVAR.SLALST(3), 0.0f);
    // Nearly vertical (cosine below 0.1) with liquid: annular, no gas wall.
    two_sections(0.7f, 0.3f, 0.999f);
    CLOCOR();
    EXPECT_EQ(SECVAR.ISTRAT(3), 2);
    EXPECT_EQ(SECVAR.SLAGST(3), 0.0f);
}

// The driver keeps the stratified result where the intermittent selection
// finds nothing, and a shut device at the boundary blocks the slip.
TEST(Closures, DriverKeepsStratifiedAndShutDeviceBlocksSlip) {
    two_sections(1.0f, 0.0f);
    SECVAR.UG(3) = 5.0f;
    CLOSUR();
    EXPECT_EQ(SECVAR.ID(3), 1);
    EXPECT_EQ(SECVAR.SLAI(3), SECVAR.SLAIST(3));
    EXPECT_EQ(SECVAR.SLAG(3), SECVAR.SLAGST(3));
    EXPECT_EQ(SECVAR.UTB(3), 0.0f);

    EQUIPM.NCHOKE = EQUIPM.NCHKL = 1;
    EQUIPM.ICHSEC(1) = 3;
    EQUIPM.CHOCD(1) = 1.0f;
    EQUIPM.CHOKL(1) = 1.0e6f;
    EQUIPM.CHOFLG(1) = -1;
    EQUIPM.CHOAPR(1) = EQUIPM.CHOACU(1) = 0.0f;
    CLOSUR();
    EXPECT_EQ(SECVAR.SLAI(3), 1.0e6f);
    // Fully open (K = 0, Cd = 1): the device adds nothing.
    EQUIPM.CHOKL(1) = 0.0f;
    EQUIPM.CHOAPR(1) = EQUIPM.CHOACU(1) = 0.07f;
    CLOSUR();
    EXPECT_FLOAT_EQ(SECVAR.SLAI(3), SECVAR.SLAIST(3));
}

// Any state within the physical ranges gives finite closure outputs.
TEST(Closures, SweepGivesFiniteResults) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u01(0.0f, 1.0f);
    int intermittent = 0;
    for (int rep = 0; rep < 2000; ++rep) {
        float be = u01(gen);
        float sin = 2.0f * u01(gen) - 1.0f;
        fixture::single_pipe(3, 10.0f, 0.2f, sin);
        for (int s = 1; s <= PIPGEO.NSEC; ++s) {
            float b = rep % 7 == 0 ? (rep % 2 ? 0.0f : 1.0f)
                                   : std::min(1.0f, be + 0.2f * (u01(gen) - 0.5f));
            b = std::max(b, 0.0f);
            fixture::fill(s, 1.0f - b, 1.0e6);
            SECVAR.UG(s) = 100.0f * (u01(gen) - 0.5f);
            SECVAR.UL(s) = 20.0f * (u01(gen) - 0.5f);
            SECVAR.UGO(s) = rep % 3 ? SECVAR.UG(s) * 0.9f : 0.0f;
            SECVAR.ULO(s) = rep % 3 ? SECVAR.UL(s) * 1.1f : 0.0f;
            SECVAR.JUG(s) = SECVAR.UG(s) < 0 ? 1 : 0;
            SECVAR.JUL(s) = SECVAR.UL(s) < 0 ? 1 : 0;
        }
        STRGEO();
        for (int k = 0; k < 3; ++k) CLOSUR();
        for (int i = 1; i <= PIPGEO.NSEC; ++i) {
            for (float v :
                 {SECVAR.SLAI(i), SECVAR.SLAG(i), SECVAR.SLAL(i), SECVAR.DS(i), SECVAR.UO(i),
                  SECVAR.UD(i), SECVAR.UTB(i), SECVAR.UGST(i), SECVAR.SLALG(i), SECVAR.SLAGL(i),
                  SECVAR.SLAL0(i), SECVAR.SLAG0(i), SECVAR.UFILM(i), SECVAR.ALFILM(i)})
                ASSERT_TRUE(std::isfinite(v)) << "rep " << rep << " boundary " << i;
            intermittent += SECVAR.ID(i) >= 3;
            ASSERT_GE(SECVAR.ID(i), 0);
            ASSERT_LE(SECVAR.ID(i), 4);
        }
    }
    EXPECT_GT(intermittent, 100);  // the slug and bubble closures were reached
}

TEST(StratifiedGeometry, HorizontalGasLineHasNoForces) {
    fixture::single_pipe(4, 20.0f, 0.3f, 0.0f);
    fixture::hydrostatic(1.0f, 1.0e6);
    for (int s = 1; s <= PIPGEO.NSEC; ++s) SECVAR.UG(s) = 3.0f;
    STRGEO();
    for (int i = 1; i <= PIPGEO.NSEC; ++i) {
        EXPECT_EQ(SECVAR.GRVT1(i) + SECVAR.GRVT2(i) + SECVAR.GRVT3(i), 0.0f);
        EXPECT_EQ(SECVAR.CONVL(i), 0.0f);
        EXPECT_EQ(SECVAR.CONVG(i), 0.0f);  // no change of area
    }
}

// The summed terms times the distance between centres are the static
// pressure rise: rho g dz for a liquid column 20 m apart at sine 0.5.
TEST(StratifiedGeometry, StaticColumnAndLevelGradient) {
    fixture::single_pipe(4, 20.0f, 0.3f, 0.5f);
    fixture::hydrostatic(0.0f, 1.0e6);
    STRGEO();
    float sum = SECVAR.GRVT1(4) + SECVAR.GRVT2(4) + SECVAR.GRVT3(4);
    EXPECT_NEAR(sum * 20.0f, 800.0f * 9.80665f * 10.0f, 0.05f);

    // Horizontal, bulk liquid 0.5 then 0.25: heights 0.150001 and 0.0864322 m
    // (relative jump 0.27, so half of it counts); liquid 0.375 at the
    // boundary: -0.375 (800 - 50) 9.80665 (dh/2) / 20 = 4.383234 Pa/m.
    fixture::single_pipe(4, 20.0f, 0.3f, 0.0f);
    for (int s = 1; s <= PIPGEO.NSEC; ++s) {
        fixture::fill(s, 0.5f, 1.0e6);
        SECVAR.ROG(s) = 50.0f;
    }
    fixture::fill(4, 0.75f, 1.0e6);
    SECVAR.ROG(4) = 50.0f;
    STRGEO();
    EXPECT_NEAR(SECVAR.GRVT3(4), 4.383234f, 1e-3f);
    EXPECT_EQ(SECVAR.GRVT1(4), 0.0f);
}
