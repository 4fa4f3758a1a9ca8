#include "run_progress.h"

#include <algorithm>
#include <cmath>

namespace {
// The share of the library's percentage x (0..1) the bar takes while it
// rises: x^TRUST_EXPONENT, at least EARLY_SHARE x.
constexpr double TRUST_EXPONENT = 4.3;
constexpr double EARLY_SHARE = 0.17;
// The most the estimate claims: a run at its estimated end may outgrow it.
constexpr double ESTIMATE_TOP = 90.0;
// The pace follows the last hundred or so steps.
constexpr double PACE_WEIGHT = 0.01;
// The share of the furthest end's steps from which the bar goes straight on.
constexpr double STRAIGHT_FROM = 0.1;
constexpr int TOP = 99;  // 100 is the run's end
}  // namespace

int DischargeBar::EstimateShare(int percent) {
    const double x = std::clamp(percent, 0, 100) / 100.0;
    return static_cast<int>(ESTIMATE_TOP * std::max(EARLY_SHARE * x, std::pow(x, TRUST_EXPONENT)));
}

int DischargeBar::Step(int percent, double seconds, bool held) {
    ++m_steps;
    if (seconds > m_lastSeconds) {
        const double pace = (seconds - m_lastSeconds) / double(m_steps - m_lastMoved);
        m_pace = m_pace > 0.0 ? (1.0 - PACE_WEIGHT) * m_pace + PACE_WEIGHT * pace : pace;
        m_lastSeconds = seconds;
        m_lastMoved = m_steps;
    }
    int bar = EstimateShare(percent);
    // The steps count from where the percentage came to hold or the estimate
    // last moved the bar, whichever came later.
    if (bar > m_shown || (held && !m_held)) {
        m_anchorStep = m_steps;
        m_anchorBar = std::max(bar, m_shown);
    }
    m_held = held;
    if (held) m_outgrown = true;
    const double steps = double(m_steps);
    const bool userEnd = m_userEnd > seconds;
    const double horizon = userEnd ? std::min(m_userEnd, MAX_SECONDS) : MAX_SECONDS;
    // The steps the furthest end takes at the present pace (0 before the
    // leak opens, when the pace is not known yet).
    const double last = m_pace > 0.0 ? steps + std::max(horizon - seconds, 0.0) / m_pace : 0.0;
    // A run with an end time ends there: its share of the steps.
    if (userEnd && last > 0.0) bar = std::max(bar, static_cast<int>(100.0 * steps / last));
    if (m_outgrown && last > 0.0) {
        const double first = double(std::max(m_anchorStep, 1LL));
        const double straight = std::max(first, STRAIGHT_FROM * last);
        const auto grown = [&](double at) {
            return m_anchorBar + static_cast<int>(std::log(at / first) / std::log(STEP_GROWTH));
        };
        int moved = TOP;
        if (steps <= straight) {
            moved = grown(steps);
        } else if (last > straight) {
            const int from = grown(straight);
            moved = from + static_cast<int>((TOP - from) * (steps - straight) / (last - straight));
        }
        bar = std::max(bar, moved);
    }
    m_shown = std::max(m_shown, std::min(bar, TOP));
    return m_shown;
}
