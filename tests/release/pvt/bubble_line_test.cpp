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
#include "readme_figure.h"

using namespace rel;

// Between two temperature columns the bubble line of an oil runs from one
// column's bubble pressure to the other's: just below it the run reads the
// gas that is there, just above it none. The references are worked in python
// from the published methods (oracles/bubble_band.py): Vasquez-Beggs for the
// black oil, Peng-Robinson with Michelsen's stability test and the split of
// lowest Gibbs energy for the composition.

namespace {

struct Read {
    float rs, drsp, drst;
};

// The gas fraction of the copied tables at one point, as the run reads it.
Read read(float p, float t) {
    int32_t it = TBLOC(t, PVTCOM.TT.data(), PVTCOM.NT, 2);
    int32_t ip = TBLOC(p, PVTCOM.PP.data(), PVTCOM.NP, 2);
    PvtOut o{};
    int32_t below = 0, ierr = 0;
    char msg[MSGLEN];
    setmsg(msg, MSGLEN, "");
    PVTLUP(it, ip, p, t, o, FALSE_, below, 0, ierr, msg, MSGLEN);
    EXPECT_EQ(ierr, 0) << msgtext(msg, MSGLEN);
    return {o.RS, o.DRSP, o.DRST};
}

struct Column {
    double t_c, pb_pa, beta;  // t, independent bubble pressure, gas fraction at 0.98 pb
};

// Where the read gas fraction comes to 0 between 0.9 and 1.1 of pb.
double read_bubble_pressure(double pb, float t) {
    double lo = 0.9 * pb, hi = 1.1 * pb;
    EXPECT_GT(read(static_cast<float>(lo), t).rs, 0.0f) << t << " C: gas at 0.9 pb";
    EXPECT_EQ(read(static_cast<float>(hi), t).rs, 0.0f) << t << " C: none at 1.1 pb";
    for (int k = 0; k < 40; ++k) {
        const double mid = 0.5 * (lo + hi);
        (read(static_cast<float>(mid), t).rs > 0.0f ? lo : hi) = mid;
    }
    return hi;
}

// The gas fraction 2 % below the bubble point, relative: the tables' own
// reading at their columns is 20 % under to 36 % over the independent one 1 %
// below it (a straight line from the node below to the bubble pressure).
constexpr double GAS_TOLERANCE = 0.5;
// The slopes against central differences of the values read.
constexpr double SLOPE_TOLERANCE = 0.02;

// At each temperature: the bubble pressure the run reads within pb_tolerance
// (relative) of the independent one; the gas fraction 2 % below it; the
// slopes in pressure and temperature those of the values read. Returns the
// largest distance of the bubble pressure read from the independent one.
double expect_columns(const std::vector<Column>& columns, double pb_tolerance) {
    double worst = 0.0;
    for (const Column& q : columns) {
        const float t = static_cast<float>(q.t_c);
        const double read_pb = read_bubble_pressure(q.pb_pa, t);
        worst = std::max(worst, std::fabs(read_pb / q.pb_pa - 1.0));
        EXPECT_NEAR(read_pb / q.pb_pa, 1.0, pb_tolerance) << q.t_c << " C";
        const float p = static_cast<float>(0.98 * q.pb_pa);
        const Read r = read(p, t);
        EXPECT_NEAR(r.rs, q.beta, GAS_TOLERANCE * q.beta) << q.t_c << " C, 0.98 pb";
        const float dp = 1.0e-4f * p, dt = 0.02f;
        const double fd_p = (read(p + dp, t).rs - read(p - dp, t).rs) / (2.0 * dp);
        const double fd_t = (read(p, t + dt).rs - read(p, t - dt).rs) / (2.0 * dt);
        EXPECT_LT(r.drsp, 0.0f) << q.t_c << " C: the gas goes back into the oil as p rises";
        EXPECT_NEAR(r.drsp / fd_p, 1.0, SLOPE_TOLERANCE) << q.t_c << " C";
        EXPECT_NEAR(r.drst / fd_t, 1.0, SLOPE_TOLERANCE) << q.t_c << " C";
    }
    return worst;
}

// The README gives the largest distance as a bound, in percent.
void expect_the_readme_bound(const std::string& name, double worst) {
    readme::Record(name, 100.0 * worst);
    EXPECT_LE(100.0 * worst, readme::Find(RELEASE_SOURCE_DIR, name).value);
}

}  // namespace

// examples/scenarios/black_oil_line.zef's oil: 0.85 kg/Sm3 gas, 850 kg/m3
// oil, GOR 120 Sm3/Sm3. Its columns stand at 0, 5, 10, ... 130 and 200 C.
TEST(BubbleLine, BlackOilBetweenColumnsAgainstVasquezBeggs) {
    float g = 0.85f, o = 850.0f, gor = 120.0f, wc = 10.0f;
    PVTBLK b{};
    int32_t ierr = 0;
    char msg[MSGLEN];
    setmsg(msg, MSGLEN, "");
    BLACKOIL(&g, &o, &gor, &wc, &b, &ierr, msg, MSGLEN);
    ASSERT_EQ(ierr, 0) << msgtext(msg, MSGLEN);
    INICOM();
    UNPACK(b);
    // Vasquez-Beggs' gas fraction is the whole gas share times
    // 1 - (p/pb)^1.187, the same at each share of pb.
    const std::vector<Column> columns = {
        {2.5, 1.807680e7, 0.002539},  {12.5, 1.899753e7, 0.002539},  {25.0, 2.012023e7, 0.002539},
        {35.0, 2.099547e7, 0.002539}, {45.0, 2.185026e7, 0.002539},  {65.0, 2.349876e7, 0.002539},
        {95.0, 2.582234e7, 0.002539}, {125.0, 2.797550e7, 0.002539}, {165.0, 3.060189e7, 0.002539},
    };
    // the straight line between columns is 0.36 % under the correlation's
    // curve between 130 and 200 C, and closer elsewhere
    expect_the_readme_bound("bubble_line.black_oil_percent", expect_columns(columns, 0.005));
}

// examples/scenarios/oil_line.zef's oil, its bubble line rising from 2.1 MPa
// at -90 C to 12.4 MPa at 60 C.
TEST(BubbleLine, CompositionBetweenColumnsAgainstPengRobinson) {
    COMPREC c{};
    const int model[13] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    const float pct[13] = {0.5f, 1.5f, 39.0f, 7.0f,  6.0f,  1.5f, 3.0f,
                           1.5f, 2.0f, 4.0f,  12.0f, 12.0f, 10.0f};
    const float mw[13] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100.205f, 114.232f, 128.259f};
    const float dens[13] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 684.0f, 702.5f, 717.6f};
    c.NCOMP = 13;
    for (int k = 0; k < 13; ++k) {
        c.MODEL[k] = model[k];
        c.MOLEPCT[k] = pct[k];
        c.MOLWT[k] = mw[k];
        c.LIQDEN[k] = dens[k];
    }
    PVTBLK b{};
    int32_t ierr = 0;
    char msg[MSGLEN];
    setmsg(msg, MSGLEN, "");
    COMPPVT(&c, &b, &ierr, msg, MSGLEN);
    ASSERT_EQ(ierr, 0) << msgtext(msg, MSGLEN);
    INICOM();
    UNPACK(b);
    const std::vector<Column> columns = {
        {-85.0, 2.371879e6, 0.002008}, {-57.5, 4.280452e6, 0.002568}, {-17.5, 7.557426e6, 0.003138},
        {5.0, 9.286845e6, 0.003549},   {35.0, 1.121443e7, 0.004282},  {55.0, 1.221633e7, 0.004939},
    };
    // the builder's column bubble pressures hold to 0.4 %, the straight line
    // between -90 and -80 C is 0.5 % over the curve
    expect_the_readme_bound("bubble_line.composition_percent", expect_columns(columns, 0.01));
}
