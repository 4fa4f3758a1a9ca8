// The warm-up's settling check: whether the line had reached steady
// production when the leak opened, and the warning when it had not.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "release/release.h"
#include "rt/fortio.h"
#include "run/constants.h"
#include "run/state.h"
#include "run/time_loop.h"

namespace rel {

namespace {
// The line counts as settled at the leak's opening when over the warm-up's
// last stretch its outlet flow stayed within this share of the inflow and
// its liquid within this share of its mean.
constexpr double SETTLED_FLOW = 0.01;
constexpr double SETTLED_LIQUID = 0.005;
// The outlet flow is taken as its means over intervals this long, s: slugs
// pass the outlet in seconds, a limit cycle of the inventory takes many
// hundreds.
constexpr double OUTLET_INTERVAL = 200.0;

// The liquid in the computed sections of the line, m3.
double line_liquid() {
    const auto& G = PIPGEO;
    const auto& V = SECVAR;
    double v = 0.0;
    for (int32_t i = 1; i <= G.NSEC; ++i)
        if (NETDSC.JBND(i) < 1 && NETDSC.KSEC(i) == 0)
            v += (double(V.BE(i)) + V.GA(i)) * G.SECAREA(i) * G.DX(i);
    return v;
}

// The fluid mass in the computed sections of the line, kg, and their mean
// temperature by volume, C.
void line_mass_and_temperature(double& mass, double& temperature) {
    const auto& G = PIPGEO;
    const auto& V = SECVAR;
    double m = 0.0, vt = 0.0, v = 0.0;
    for (int32_t i = 1; i <= G.NSEC; ++i)
        if (NETDSC.JBND(i) < 1 && NETDSC.KSEC(i) == 0) {
            const double vol = double(G.SECAREA(i)) * G.DX(i);
            m += (double(V.MG(i)) + V.ML(i) + V.MD(i)) * vol;
            vt += double(V.TM(i)) * vol;
            v += vol;
        }
    mass = m;
    temperature = v > 0.0 ? vt / v : 0.0;
}

// "FELL FROM a TO b unit" or "ROSE FROM a TO b unit", with the decimals that
// show the change.
std::string went(double from, double to, int decimals, const char* unit) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s FROM %.*f TO %.*f %s", to < from ? "FELL" : "ROSE", decimals,
                  from, decimals, to, unit);
    return buf;
}

}  // namespace

void WarmupWatch::step(double t) {
    auto& R = RUNCTL;
    if (done || t < from) return;
    if (t0 < 0.0) {
        t0 = t;
        m0 = SECVAR.RMOUT;
        R.WULMIN = R.WULMAX = line_liquid();
        line_mass_and_temperature(R.WUMBEG, R.WUTBEG);
        R.WUQMIN = std::numeric_limits<double>::infinity();
        R.WUQMAX = -R.WUQMIN;
        return;
    }
    if (t <= TLEAK) {
        const double l = line_liquid();
        R.WULMIN = std::min(R.WULMIN, l);
        R.WULMAX = std::max(R.WULMAX, l);
    }
    if (t - t0 >= OUTLET_INTERVAL) {
        const double q = (SECVAR.RMOUT - m0) / (t - t0);
        R.WUQMIN = std::min(R.WUQMIN, q);
        R.WUQMAX = std::max(R.WUQMAX, q);
        t0 = t;
        m0 = SECVAR.RMOUT;
    }
    if (t >= TLEAK) finish();
}

void WarmupWatch::finish() {
    auto& R = RUNCTL;
    done = true;
    if (!(R.WUQMAX >= R.WUQMIN)) return;  // too short a warm-up to tell
    line_mass_and_temperature(R.WUMEND, R.WUTEND);
    R.WUQIN = inlet_rate(TLEAK);
    const double qin = R.WUQIN, lmean = 0.5 * (R.WULMIN + R.WULMAX);
    const double dq = std::max(std::fabs(R.WUQMAX - qin), std::fabs(R.WUQMIN - qin));
    const bool flow = !(qin > 0.0) || dq <= SETTLED_FLOW * qin;
    const bool liquid = R.WULMAX - R.WULMIN <= SETTLED_LIQUID * lmean;
    R.IWUCHK = flow && liquid ? 1 : 2;
    if (R.IWUCHK == 2) rt::write_line(IOUNIT.IULOG, " " + not_settled_text());
}

std::string not_settled_text() {
    const auto& R = RUNCTL;
    // Only what still moved is named: the liquid and the outlet flow where
    // they swung beyond their settling shares, the line's mass where its
    // drift alone would put the outlet flow beyond its share of the inflow,
    // and its mean temperature where it changed by a tenth of a degree. A
    // liquid-full line still warming up keeps its liquid; its mass falls as
    // the warm front passes, and its outlet carries the difference.
    const double qin = R.WUQIN, lmean = 0.5 * (R.WULMIN + R.WULMAX);
    const double dq = std::max(std::fabs(R.WUQMAX - qin), std::fabs(R.WUQMIN - qin));
    const double dm = std::fabs(R.WUMEND - R.WUMBEG);
    std::vector<std::string> moved;
    char buf[160];
    if (R.WULMAX - R.WULMIN > SETTLED_LIQUID * lmean) {
        std::snprintf(buf, sizeof buf, "ITS LIQUID RAN %.1f-%.1f M3", R.WULMIN, R.WULMAX);
        moved.push_back(buf);
    }
    if (qin > 0.0 && dm > SETTLED_FLOW * qin * RELEASE_WARMUP_CHECK)
        moved.push_back("ITS MASS " +
                        went(1e-3 * R.WUMBEG, 1e-3 * R.WUMEND, dm >= 100.0 ? 1 : 3, "T"));
    if (std::fabs(R.WUTEND - R.WUTBEG) >= 0.1)
        moved.push_back("ITS MEAN TEMPERATURE " + went(R.WUTBEG, R.WUTEND, 1, "C"));
    if (qin > 0.0 && dq > SETTLED_FLOW * qin) {
        std::snprintf(buf, sizeof buf, "THE OUTLET FLOW RAN %.2f-%.2f KG/S AGAINST %.2f KG/S IN",
                      R.WUQMIN, R.WUQMAX, qin);
        moved.push_back(buf);
    }
    std::snprintf(buf, sizeof buf, "%s: OVER THE WARM-UP'S LAST %.0f S ", RELEASE_NOT_SETTLED_TEXT,
                  RELEASE_WARMUP_CHECK);
    std::string text = buf;
    for (size_t k = 0; k < moved.size(); ++k)
        text += (k == 0 ? "" : k + 1 == moved.size() ? " AND " : ", ") + moved[k];
    return text + ".";
}

}  // namespace rel
