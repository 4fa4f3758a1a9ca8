// The run schedule and the time loop: a warm-up with the leak closed, the
// leak opening at TLEAK, and the release until it has ended, the user's end
// time or 30 days after the leak opened.
#include "run/time_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "release/release.h"
#include "rt/fortio.h"
#include "run/constants.h"
#include "run/errors.h"
#include "run/routines.h"
#include "run/state.h"
#include "solver/devices.h"

namespace rel {

namespace {
void library_tadvdt(int32_t ICUT) {
    auto& R = RUNCTL;
    TADVDT(R.DPRGRO, SECVAR.DPRMAX, R.HT, R.HTMAX, R.HTMIN, R.HTSAF, R.TIME, ICUT, R.HTOLD);
}

LoopSteps& table() {
    static LoopSteps steps = library_loop_steps();
    return steps;
}

// A state value that is not finite ends the run before it reaches a file.
bool state_is_finite(int32_t& where) {
    auto& V = SECVAR;
    for (int32_t i = 1; i <= PIPGEO.NSEC; ++i) {
        const float v =
            V.PT(i) + V.TM(i) + V.MG(i) + V.ML(i) + V.MD(i) + V.UG(i) + V.UL(i) + V.UD(i);
        if (!std::isfinite(v)) {
            where = i;
            return false;
        }
    }
    return std::isfinite(LEKRES.LEAKFLOW) && std::isfinite(static_cast<float>(LEKRES.ACMASS(1)));
}

// A leak that has not flowed this long after opening, held shut by its back
// pressure, never will: the run ends there.
constexpr double MIN_RELEASE = 600.0;

// Watches the leak from its opening: whether it ever carried flow, and
// whether the back pressure outside it stayed at or above the pipeline
// pressure at the leak all the time.
struct LeakWatch {
    bool flowed = false;
    bool held_shut = true;
    void step(double time) {
        if (EQUIPM.NLEAK < 1) return;
        if (LEKRES.LEAKFLOW != 0.0f) flowed = true;
        if (time < TLEAK) return;
        const int32_t s = EQUIPM.ILKSEC(1);
        if (s < 1 || s > PIPGEO.NSEC || SECVAR.PT(s) > LEKRES.PTLEAK(1) + LEAK_DEAD_BAND)
            held_shut = false;
    }
    bool never_opens(double time) const {
        return EQUIPM.NLEAK >= 1 && !flowed && held_shut && time >= TLEAK + MIN_RELEASE;
    }
};

// The time the release ended, once the end test has found it ended: the end
// of the last step at which the leak carried the test's rate (the test itself
// looks only at growing intervals, the first time 300 s after the opening).
// A leak that never carried that rate keeps the time the test found.
float release_end() {
    const Lekres& L = LEKRES;
    return L.TFLOW > TLEAK ? static_cast<float>(L.TFLOW - TLEAK) : L.time;
}

std::string clock_text(double t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.3f", t - TLEAK);
    return buf;
}
}  // namespace

const char* const LEAK_SHUT_TEXT =
    "THE LEAK DOES NOT FLOW: THE BACK PRESSURE OUTSIDE IT IS NOT BELOW THE PIPELINE PRESSURE AT "
    "THE LEAK. NOTHING IS RELEASED.";

DischargeSummary summary_words() {
    const Lekres& L = LEKRES;
    DischargeSummary s;
    s.time = L.time;
    s.peak_total_mass = L.PKTOT(1);
    s.peak_oil_out = L.PKOIL(1);
    s.peak_gas_out = L.PKGAS(1);
    s.peak_oil_out_std = L.PKOSTD(1);
    s.peak_gas_out_std = L.PKGSTD(1);
    s.total_mass = static_cast<float>(L.ACMASS(1));
    s.oil_out = static_cast<float>(L.ACOIL(1));
    s.gas_out = static_cast<float>(L.ACGAS(1));
    s.oil_out_std = static_cast<float>(L.ACOSTD(1));
    s.gas_out_std = static_cast<float>(L.ACGSTD(1));
    return s;
}

SummaryFault summary_fault(const DischargeSummary& s, bool non_negative) {
    using D = DischargeSummary;
    static const struct {
        float D::*word;
        const char* name;
    } WORDS[11] = {{&D::time, "time"},
                   {&D::peak_total_mass, "peak_total_mass"},
                   {&D::peak_oil_out, "peak_oil_out"},
                   {&D::peak_gas_out, "peak_gas_out"},
                   {&D::peak_oil_out_std, "peak_oil_out_std"},
                   {&D::peak_gas_out_std, "peak_gas_out_std"},
                   {&D::total_mass, "total_mass"},
                   {&D::oil_out, "oil_out"},
                   {&D::gas_out, "gas_out"},
                   {&D::oil_out_std, "oil_out_std"},
                   {&D::gas_out_std, "gas_out_std"}};
    for (const auto& w : WORDS) {
        const float v = s.*w.word;
        if (!std::isfinite(v) || (non_negative && v < 0.0f)) return {w.name, v};
    }
    return {};
}

const char* still_leaking_text() {
    return RUNCTL.TPEND(4) >= MAXEND
               ? "SIMULATION REACHED MAX TIME (30 DAYS) BUT PIPELINE IS STILL LEAKING!"
               : "SIMULATION REACHED USER SPECIFIED END TIME BUT PIPELINE IS STILL LEAKING!";
}

LoopSteps library_loop_steps() {
    return LoopSteps{TIMPL, LEKFLO, PRPUPD, MASS, library_tadvdt, PLTTRD, CALCBK};
}
LoopSteps& loop_steps() { return table(); }

void ENDTCHK(float TUSER, int32_t& IERR, char* MSG, int32_t LMSG) {
    auto& R = RUNCTL;
    static const float beg[4] = {0.0f, 1000.0f, 11369.0f, 11500.0f};
    static const float end[3] = {1000.0f, 11369.0f, 11500.0f};
    static const float hmin[4] = {0.001f, 0.01f, 0.001f, 0.001f};
    static const float hmax[4] = {0.5f, 2.0f, 0.5f, 2.0f};
    R.IO = 4;
    for (int32_t k = 1; k <= 4; ++k) {
        R.TPBEG(k) = beg[k - 1];
        R.HMINP(k) = hmin[k - 1];
        R.HMAXP(k) = hmax[k - 1];
        if (k < 4) R.TPEND(k) = end[k - 1];
    }
    if (TUSER > 0.0f && TUSER < static_cast<float>(RELEASE_MIN_END_TIME)) {
        refuse(IERR, MSG, LMSG, "USER GIVEN END TIME CANNOT BE LESS THAN 10 MIN!");
        return;
    }
    if (TUSER > 0.0f) {
        R.TUSER = TUSER + static_cast<float>(TLEAK);
        R.TPEND(4) = R.TUSER;
    } else {
        R.TUSER = 0.0f;
        R.TPEND(4) = MAXEND;
    }
    R.TIME = 0.0;
    R.HT = 0.01;
    R.HTMIN = 0.001f;
    R.HTMAX = 0.5f;
}

void HOLDSTEP(float MAXSTEP, int32_t& IERR, char* MSG, int32_t LMSG) {
    if (MAXSTEP == 0.0f) return;
    if (!(MAXSTEP >= 0.001f && MAXSTEP <= 10.0f)) {
        refuse(IERR, MSG, LMSG, "HELD LARGEST STEP MUST LIE BETWEEN 0.001 S AND 10 S");
        return;
    }
    auto& R = RUNCTL;
    for (int32_t k = 2; k <= R.IO; ++k) {
        R.HMAXP(k) = MAXSTEP;
        R.HMINP(k) = std::min(R.HMINP(k), MAXSTEP);
    }
}

// Release-end test: the release has ended when the released mass grew by
// less than 1 % since the last check and the leak carries less than 0.1 kg/s.
void ENDTST() {
    auto& R = RUNCTL;
    auto& L = LEKRES;
    const double m = L.ACMASS(1);
    const double q = L.LEAKFLOW;
    if (R.MCHECK > 0) {
        const double mc = static_cast<double>(R.MCHECK);
        if ((m - mc) / mc < 0.01 && std::fabs(q) < LEAK_END_RATE) {
            if (L.time < 1.0f) L.time = static_cast<float>(R.TIME - TLEAK);
        } else {
            L.time = 0.0f;
        }
    }
    if (R.TUSER > R.TIME && L.time > 0.0f && m - static_cast<double>(R.MCHECK) > 1.0) L.time = 0.0f;
    if (m < 0.01) L.time = 0.0f;
    L.TCHECK = static_cast<float>(R.TIME);
    const double whole = std::trunc(m);
    R.MCHECK =
        std::isfinite(whole) && whole < 9.0e18 && whole > -9.0e18 ? static_cast<int64_t>(whole) : 0;
}

std::string high_pressure_text() {
    const auto& R = RUNCTL;
    if (R.IPTMAX == 0 || !(R.PTMAX > RELEASE_HIGHEST_LINE_PRESSURE)) return {};
    char when[80];
    if (R.TPTMAX < TLEAK)
        std::snprintf(when, sizeof when, "%.1f S BEFORE THE LEAK OPENED, IN THE WARM-UP",
                      TLEAK - R.TPTMAX);
    else
        std::snprintf(when, sizeof when, "%.1f S AFTER THE LEAK OPENED", R.TPTMAX - TLEAK);
    char buf[240];
    std::snprintf(buf, sizeof buf,
                  "%s %.0f BAR, MORE THAN ANY PIPELINE CARRIES: %.1f BAR IN %s, %s.",
                  RELEASE_PRESSURE_ROSE_TEXT, RELEASE_HIGHEST_LINE_PRESSURE / 1.0e5,
                  static_cast<double>(R.PTMAX) / 1.0e5, section_place(R.IPTMAX).c_str(), when);
    return buf;
}

namespace {
// Keeps the highest pressure of the line, where and when it stood.
void note_highest_pressure() {
    auto& R = RUNCTL;
    for (int32_t s = 1; s <= PIPGEO.NSEC; ++s)
        if (SECVAR.PT(s) > R.PTMAX) {
            R.PTMAX = SECVAR.PT(s);
            R.IPTMAX = s;
            R.IBPMAX = NETDSC.IBRSEC(s);
            R.TPTMAX = R.TIME;
        }
}

void loop(int32_t& IERR, char* MSG, int32_t LMSG) {
    auto& R = RUNCTL;
    auto& L = LEKRES;
    const LoopSteps& S = table();

    R.CPUCLO = R.CPUMOM = R.CPUSLV = 0.0f;
    PLTCTL.TPLOT = R.TIME;
    R.TCLMAX = std::max(R.TCLMAX, static_cast<float>(TLEAK));
    R.TESTIM = R.TEST0 = 2.0f * R.TCLMAX;
    int32_t percent = 0;
    double shown_end = 0.0;  // the end estimate when the percentage last rose
    LeakWatch watch;
    WarmupWatch warmup;
    bool shut = false;
    note_highest_pressure();

    for (int32_t k = 1; k <= R.IO && !shut; ++k) {
        R.TSTOP = R.TPEND(k);
        R.HTMIN = R.HMINP(k);
        R.HTMAX = R.HMAXP(k);
        do {
            if (R.TIME > TLEAK && PVTCOM.GORSTD < 3.5f) {
                ZEROGOR(MSG, LMSG);
                return;
            }
            int32_t ICUT = 0;
            S.timpl(ICUT, IERR, MSG, LMSG);
            if (IERR != 0) return;
            if (EQUIPM.NLEAK > 0) S.lekflo(IERR, MSG, LMSG);
            S.prpupd(IERR, MSG, LMSG);
            if (IERR != 0) return;
            S.mass(IERR, MSG, LMSG);
            if (IERR != 0) return;
            watch.step(R.TIME);

            const double before = R.TIME;
            S.tadvdt(ICUT);
            // A step that collapsed or a state that is no longer a number
            // would hang the loop or reach the result file.
            if (!std::isfinite(R.TIME) || !std::isfinite(R.HT) || !(R.TIME > before) ||
                !(R.HT > 0.0) || R.TIME + R.HT == R.TIME) {
                refuse(IERR, MSG, LMSG,
                       "TIME STEP BECAME ZERO OR NOT A NUMBER AT TIME " + clock_text(before) +
                           " S. THE RUN IS STOPPED.");
                return;
            }
            int32_t where = 0;
            if (!state_is_finite(where)) {
                refuse(IERR, MSG, LMSG,
                       "THE FLOW STATE BECAME NOT A NUMBER" +
                           (where > 0 ? " IN " + section_place(where) : std::string()) +
                           " AT TIME " + clock_text(R.TIME) + " S. THE RUN IS STOPPED.");
                return;
            }
            if (const SummaryFault f = summary_fault(summary_words(), false); f.name) {
                refuse(IERR, MSG, LMSG,
                       std::string("DISCHARGE SUMMARY VALUE ") + f.name +
                           " BECAME NOT A NUMBER AT TIME " + clock_text(R.TIME) +
                           " S. THE RUN IS STOPPED.");
                return;
            }
            ++R.NINTGR;
            note_highest_pressure();
            warmup.step(R.TIME);
            if (R.TIME > TLEAK && std::fabs(L.LEAKFLOW) >= LEAK_END_RATE) L.TFLOW = R.TIME;

            if (R.TIME >= PLTCTL.TPLOT) {
                S.plttrd(IERR, MSG, LMSG);
                if (IERR != 0) return;
            }

            const double est = R.TESTIM;
            if (est > 0.0) {
                const double p = std::trunc(100.0 * R.TIME / est);
                if (p > percent) {
                    percent = p < 1.0e9 ? static_cast<int32_t>(p) : 1000000000;
                    shown_end = est;
                }
            }
            // Once the run has passed the end it was expected at when the
            // percentage last rose, the percentage holds still while the run
            // goes on; the caller is told so through RELTIM and can show the
            // simulated time instead, until the percentage moves again.
            const bool held = shown_end > 0.0 && R.TIME >= shown_end;
            SETPRG(R.TIME - TLEAK, held);
            int32_t shown = percent;
            if (S.calcbk(shown) != 0) {
                IERR = 9999;
                setmsg(MSG, LMSG, "SIMULATION ABORTED!");
                return;
            }

            if (R.TIME > 11700.0 && R.TIME - L.TCHECK > 0.1 * (R.TIME - TLEAK)) {
                ENDTST();
                if (L.time > 0.0f && R.TUSER < TLEAK) {
                    const double M = std::trunc(std::max<double>(R.TCLMAX, L.time + TLEAK));
                    R.TSTOP = M + std::trunc(std::max(300.0, 0.1 * (M - TLEAK)));
                } else {
                    R.TSTOP = R.TPEND(4);
                }
                // The run never goes past the end of its last period.
                R.TSTOP = std::min<double>(R.TSTOP, R.TPEND(4));
            }
            if (watch.never_opens(R.TIME)) {
                shut = true;
                R.TSTOP = R.TIME;
            }
        } while (R.TSTOP > R.TIME);
    }

    S.plttrd(IERR, MSG, LMSG);
    if (IERR != 0) return;
    if (shut) {
        L.time = 0.0f;
        setmsg(MSG, LMSG, LEAK_SHUT_TEXT);
    } else if (L.time < 1.0e-6f) {
        L.time = static_cast<float>(R.TIME - TLEAK);
        setmsg(MSG, LMSG, still_leaking_text());
    } else {
        L.time = release_end();
    }
}

// A run that fails once the leak has released something keeps what it
// computed: the rows written so far, the summary up to the last step and
// the log, with the failure as a warning. Nothing is kept when the summary
// itself is not a number.
bool keep_what_was_released(const std::string& why, int32_t& IERR, char* MSG, int32_t LMSG) {
    auto& L = LEKRES;
    auto& R = RUNCTL;
    if (!(R.TIME > TLEAK) || !(L.ACMASS(1) > 0.0)) return false;
    // A release not yet found ended lasted at least until the stop; one found
    // ended before it keeps its end.
    const bool ended = L.time >= 1.0e-6f;
    L.time = ended ? release_end() : static_cast<float>(R.TIME - TLEAK);
    if (summary_fault(summary_words(), true).name) return false;
    IERR = 0;
    R.TSTOP = R.TIME;
    const std::string at = clock_text(R.TIME);
    setmsg(MSG, LMSG,
           RELEASE_RUN_STOPPED_TEXT + at + " S AFTER THE LEAK OPENED (" + why +
               "); THE RESULTS ARE THOSE UP TO THEN.");
    rt::write_line(IOUNIT.IULOG, RELEASE_RUN_STOPPED_TEXT + at + " S AFTER THE LEAK OPENED (" +
                                     why + "). RELEASE TIME: " +
                                     (ended ? clock_text(L.time + TLEAK) + " S"
                                            : "AT LEAST " + at + " S (THE RUN STOPPED)"));
    return true;
}
}  // namespace

void TLOOP(int32_t& IERR, char* MSG, int32_t LMSG) {
    try {
        loop(IERR, MSG, LMSG);
    } catch (const RunFailure& e) {
        if (!keep_what_was_released(e.what(), IERR, MSG, LMSG)) throw;
        return;
    }
    if (IERR == 1) keep_what_was_released(msgtext(MSG, LMSG), IERR, MSG, LMSG);
}

}  // namespace rel
