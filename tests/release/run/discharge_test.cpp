// Whole discharge runs through RELEASE on the bundled example cases and on
// variants of them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "case_file.h"
#include "deck/deck.h"
#include "output/plot.h"
#include "release/run/balance.h"
#include "release/release.h"
#include "run/constants.h"
#include "run/errors.h"
#include "run/routines.h"
#include "run/state.h"
#include "run/time_loop.h"
#include "solver/mass.h"
#include "release/scratch.h"
#include "readme_figure.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace rel;

namespace {

std::string trimmed(const char* msg, int len) { return msgtext(msg, len); }

fs::path scratch() { return testrun::scratch("discharge"); }

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct RunResult {
    int32_t ierr = -1;
    std::string msg;
    DischargeSummary sum{};
    fs::path plt, log;
};

// Fills the property tables as the front end does before a run.
bool fill_fluid(cases::Case& c, RunResult& r) {
    char msg[MSGLEN];
    std::memset(msg, ' ', sizeof msg);
    int32_t ierr = 0;
    cases::Fluid& f = c.fluid;
    if (f.kind == cases::Fluid::Kind::BlackOil) {
        BLACKOIL(&f.gas_density, &f.oil_density, &f.gor, &f.water_cut, &c.input->pvt, &ierr, msg,
                 MSGLEN);
    } else {
        COMPREC comp = cases::make_comprec(f);
        COMPPVT(&comp, &c.input->pvt, &ierr, msg, MSGLEN);
    }
    if (ierr == 0) return true;
    r.ierr = ierr;
    r.msg = trimmed(msg, MSGLEN);
    return false;
}

RunResult run_release(cases::Case& c, const std::string& stem, ReleaseProgressFn cb = nullptr,
                      const DischargeSummary* preset = nullptr) {
    RunResult r;
    if (!fill_fluid(c, r)) return r;
    const std::string path = (scratch() / (stem + ".$$$")).string();
    r.plt = scratch() / (stem + ".plt");
    r.log = scratch() / (stem + ".log");
    fs::remove(r.plt);
    fs::remove(r.log);
    if (preset) r.sum = *preset;
    char msg[MSGLEN];
    std::memset(msg, ' ', sizeof msg);
    int32_t ierr = 0;
    ReleaseInput& in = *c.input;
    ReleaseProgressFn holder = cb;
    RELEASE(&in.net, in.br, &in.bnd, &in.lek, &in.pvt, &c.control, &r.sum, path.c_str(),
            static_cast<int32_t>(path.size()), &holder, &ierr, msg, MSGLEN);
    r.ierr = ierr;
    r.msg = trimmed(msg, MSGLEN);
    return r;
}

std::vector<fs::path> example_files() {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(RELEASE_SOURCE_DIR) / "examples" / "cases";
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

json example_json(const std::string& stem) {
    std::ifstream in(fs::path(RELEASE_SOURCE_DIR) / "examples" / "cases" / (stem + ".json"));
    return json::parse(in);
}

cases::Case from_json(const json& j, const std::string& name) {
    return cases::parse_case(j.dump(), name);
}

// Fluid mass of the computed sections, kg.
double inventory() {
    double m = 0.0;
    for (int s = 1; s <= PIPGEO.NSEC; ++s)
        if (NETDSC.JBND(s) <= 0 && NETDSC.KSEC(s) == 0)
            m += (double(SECVAR.MG(s)) + SECVAR.ML(s) + SECVAR.MD(s)) * PIPGEO.SECAREA(s) *
                 PIPGEO.DX(s);
    return m;
}

// Watches a run through the loop's step table: the inventory before the
// first step and at a given time, and the leak at its first fully open step.
struct Watch {
    double first = -1.0;
    double at_time = 0.0, inventory_at = -1.0, released_at = 0.0;
    double open_rate = -1.0, open_p = 0.0, open_rho = 0.0;
    double rate_integral = 0.0;        // of the leak's mass rate over the steps, kg
    float qt_at = 0.0f, gt_at = 0.0f;  // at at_time, at the outlet boundary of the GT curve
    static Watch* now;
    LoopSteps lib = library_loop_steps();
    Watch() {
        now = this;
        loop_steps() =
            LoopSteps{timpl, lekflo, lib.prpupd, mass, lib.tadvdt, lib.plttrd, lib.calcbk};
    }
    ~Watch() {
        loop_steps() = library_loop_steps();
        now = nullptr;
    }
    static void timpl(int32_t& ICUT, int32_t& IERR, char* MSG, int32_t MSGLEN) {
        Watch& w = *now;
        if (w.first < 0.0) w.first = inventory();
        if (w.inventory_at < 0.0 && RUNCTL.TIME >= w.at_time && w.at_time > 0.0) {
            w.inventory_at = inventory();
            w.released_at = LEKRES.ACMASS(1);
            const int cell = PLTCTL.IPCURV(1, PLTCTL.NCURV - 2);
            w.qt_at = SECVAR.QT(cell);
            w.gt_at = SECVAR.GT(cell);
        }
        w.lib.timpl(ICUT, IERR, MSG, MSGLEN);
    }
    static void lekflo(int32_t& IERR, char* MSG, int32_t MSGLEN) {
        Watch& w = *now;
        w.lib.lekflo(IERR, MSG, MSGLEN);
        if (w.open_rate < 0.0 && CTRVAL(99) >= 1.0f - 1e-6f) {
            const int c = EQUIPM.ILKSEC(1);
            w.open_rate = std::fabs(LEKRES.GTLEAK(1));
            w.open_p = SECVAR.PT(c);
            w.open_rho = SECVAR.ROG(c);
        }
    }
    // The leak's rate as the step found it (stored negative out of the pipe),
    // over the step's length.
    static void mass(int32_t& IERR, char* MSG, int32_t n) {
        Watch& w = *now;
        w.rate_integral -= double(LEKRES.GTLEAK(1)) * RUNCTL.HT;
        w.lib.mass(IERR, MSG, n);
    }
};
Watch* Watch::now = nullptr;

using testrun::balance_residual;
using testrun::through;
using testrun::Through;

bool finite_non_negative(const DischargeSummary& s) {
    const float* w = &s.time;
    for (int i = 0; i < 11; ++i)
        if (!std::isfinite(w[i]) || w[i] < 0.0f) return false;
    return true;
}

}  // namespace

// Mass balance tolerance: a thousandth of the released mass.
constexpr double BALANCE = 1e-3;

class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, finishes_and_keeps_its_mass_balance) {
    const fs::path file =
        fs::path(RELEASE_SOURCE_DIR) / "examples" / "cases" / (GetParam() + ".json");
    cases::Case c = cases::load_case(file.string());
    // A case without an end time whose inlet never closes leaks for 30 days
    // (millions of steps); the balance is held to two hours here, and the
    // full run is left to the benchmark.
    bool endless = c.control.TUSER <= 0.0f;
    for (int b = 0; b < c.input->net.NBR && endless; ++b)
        if (c.input->bnd.QIN[b] > 0.0f && c.input->bnd.TCLIN[b] < 0.0f) c.control.TUSER = 7200.0f;
    Watch w;
    RunResult r = run_release(c, GetParam());
    ASSERT_EQ(r.ierr, 0) << r.msg;
    EXPECT_TRUE(finite_non_negative(r.sum));
    EXPECT_GT(r.sum.peak_total_mass, 0.0f);
    const double released = LEKRES.ACMASS(1);
    ASSERT_GT(released, 0.0);
    // From the accumulators ...
    EXPECT_LT(std::fabs(balance_residual()), BALANCE * released);
    // ... and from the section masses at the start and the end.
    const Through t = through();
    EXPECT_LT(std::fabs(w.first + t.in - t.out - released - inventory()), BALANCE * released);
}

namespace {
std::vector<std::string> example_names() {
    std::vector<std::string> names;
    for (const auto& f : example_files()) names.push_back(f.stem().string());
    return names;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(Discharge, Example, ::testing::ValuesIn(example_names()),
                         [](const auto& p) { return p.param; });

// Signs of the flows, settled by the physics of a line that flows from its
// inlet to its outlet (here through the warm-up, before the leak opens): the
// total volume flow (id 10) and mass flow (id 23) at the outlet boundary are
// positive in the state and in the result file; the leak rate out of the pipe
// (id 100) is positive in the result file and never above the summary's
// peak; the values by id give the size of a flow, so a flow against the
// branch reads positive there and negative in the file.
TEST(Discharge, flows_toward_the_outlet_and_out_of_the_leak_are_positive) {
    json j = example_json("one_branch_blackoil");
    j["run"]["end_time"] = 600.0;
    cases::Case c = from_json(j, "signs");
    Watch w;
    w.at_time = TLEAK - 600.0;
    RunResult r = run_release(c, "signs");
    ASSERT_EQ(r.ierr, 0) << r.msg;
    EXPECT_GT(w.qt_at, 0.0f);
    EXPECT_GT(w.gt_at, 0.0f);

    // The result file: names in line 1, then rows of 15-character columns.
    std::istringstream plt(slurp(r.plt));
    std::string names, line;
    std::getline(plt, names);
    for (int k = 0; k < 2; ++k) std::getline(plt, line);
    auto column = [&](const std::string& name) {
        std::string token = " " + name;
        token.resize(7, ' ');
        const size_t at = names.find(token);
        return at == std::string::npos ? -1 : static_cast<int>((at + 1 - 11) / 15);
    };
    const int gt = column("GT"), leak = column("GTLEAK");
    ASSERT_GT(gt, 0);
    ASSERT_GT(leak, 0);
    float max_leak = 0.0f;
    while (std::getline(plt, line)) {
        const float t = std::stof(line.substr(3, 15));
        const float g = std::stof(line.substr(3 + 15 * gt, 15)),
                    q = std::stof(line.substr(3 + 15 * leak, 15));
        if (t < -600.0f) {
            EXPECT_GT(g, 0.0f) << "at " << t << " s";
        }
        EXPECT_GE(q, 0.0f);
        max_leak = std::max(max_leak, q);
    }
    EXPECT_GT(max_leak, 0.0f);
    EXPECT_LE(max_leak, r.sum.peak_total_mass * 1.0001f);

    // A flow against the branch at that boundary: signed in the file, its size by id.
    const int cell = PLTCTL.IPCURV(1, PLTCTL.NCURV - 2);
    SECVAR.QT(cell) = -w.qt_at;
    PLTCTL.NCURV = 1;
    PLTCTL.IVCURV(1) = 10;
    PLTCTL.NPCURV(1) = 1;
    PLTCTL.IPCURV(1, 1) = cell;
    sample_curves();
    EXPECT_EQ(PLTCTL.VCURV(1), -w.qt_at);
    int32_t ierr = 0;
    char msg[MSGLEN];
    EXPECT_EQ(GETINP(10, cell, ierr, msg, MSGLEN), w.qt_at);
    EXPECT_EQ(ierr, 0);
}

TEST(Discharge, blowdown_of_an_isolated_gas_line_empties_it_to_the_back_pressure) {
    json j = example_json("gas_pipeline_comppvt");
    j["inlets"][0]["closing_time"] = 0.0;  // the inlet shuts 11400 s .. 11410 s
    j["outlet"]["closing_time"] = 0.5;     // the outlet shuts 11401 s .. 11411 s
    j["run"]["end_time"] = 0.0;            // until the release is found ended
    cases::Case c = from_json(j, "blowdown");
    Watch w;
    w.at_time = 11411.0;  // from here on the line is closed at both ends
    RunResult r = run_release(c, "blowdown");
    ASSERT_EQ(r.ierr, 0) << r.msg;
    EXPECT_EQ(r.msg, "");  // ended, no still-leaking warning
    EXPECT_GT(LEKRES.time, 0.0f);
    // What stays at the back pressure: gas density there (the run's own
    // tables, at the line's final mean temperature) times the line volume.
    double vol = 0.0, tsum = 0.0;
    int n = 0;
    for (int s = 1; s <= PIPGEO.NSEC; ++s)
        if (NETDSC.JBND(s) <= 0 && NETDSC.KSEC(s) == 0) {
            vol += double(PIPGEO.SECAREA(s)) * PIPGEO.DX(s);
            tsum += SECVAR.TM(s);
            ++n;
        }
    const float pb = c.input->lek.LEKPB, tm = static_cast<float>(tsum / n);
    PvtOut o{};
    int32_t ierr = 0, below = 0;
    char msg[MSGLEN];
    PVTLUP(TBLOC(tm, PVTCOM.TT.data(), PVTCOM.NT, PVTCOM.MODE),
           TBLOC(pb, PVTCOM.PP.data(), PVTCOM.NP, PVTCOM.MODE), pb, tm, o, FALSE_, below, 0, ierr,
           msg, MSGLEN);
    ASSERT_EQ(ierr, 0);
    const double expected = w.inventory_at - o.ROG * vol;
    const double released = LEKRES.ACMASS(1) - w.released_at;
    EXPECT_NEAR(released, expected, 0.02 * expected);
}

TEST(Discharge, first_leak_rate_after_full_opening_is_the_choked_orifice_rate) {
    cases::Case c = cases::load_case(
        (fs::path(RELEASE_SOURCE_DIR) / "examples" / "cases" / "gas_pipeline_comppvt.json")
            .string());
    Watch w;
    RunResult r = run_release(c, "first_rate");
    ASSERT_EQ(r.ierr, 0) << r.msg;
    ASSERT_GT(w.open_rate, 0.0);
    // Isentropic choked flow of a gas (ideal-gas relation, k = 1.3 for a
    // methane-rich gas): W = Cd A sqrt(k p rho (2/(k+1))^((k+1)/(k-1))),
    // Cd = 0.84, A = pi d^2 / 4 of the 0.1 m hole.
    const double k = 1.3, d = 0.1, A = 0.7853981634 * d * d;
    const double W =
        0.84 * A *
        std::sqrt(k * w.open_p * w.open_rho * std::pow(2.0 / (k + 1.0), (k + 1.0) / (k - 1.0)));
    EXPECT_NEAR(w.open_rate, W, 0.05 * W);
}

TEST(Discharge, a_rerun_in_the_same_process_writes_the_same_files) {
    const auto file =
        fs::path(RELEASE_SOURCE_DIR) / "examples" / "cases" / "one_branch_blackoil.json";
    cases::Case c1 = cases::load_case(file.string());
    RunResult a = run_release(c1, "rerun");
    ASSERT_EQ(a.ierr, 0) << a.msg;
    const std::string plt = slurp(a.plt), log = slurp(a.log);
    cases::Case c2 = cases::load_case(file.string());
    RunResult b = run_release(c2, "rerun");
    ASSERT_EQ(b.ierr, 0) << b.msg;
    EXPECT_EQ(slurp(b.plt), plt);
    EXPECT_EQ(slurp(b.log), log);
    EXPECT_EQ(std::memcmp(&a.sum, &b.sum, sizeof a.sum), 0);
}

// The bundled oil line, some 6 bar above the 15.1 bar outside at the hole: a 1 mm hole lies
// below the smallest opening the leak model lets flow and used to run to its
// end releasing nothing, yet "still leaking"; it is refused before the run.
// A 1.2 mm hole releases about its orifice rate, 0.84 pi/4 (1.2 mm)^2
// sqrt(2 856 kg/m3 6.3 bar) = 0.031 kg/s.
TEST(Discharge, a_hole_below_the_smallest_opening_is_refused_and_one_above_it_releases) {
    json j = example_json("one_branch_blackoil");
    j["run"]["end_time"] = 600.0;
    j["leak"]["diameter"] = 0.001;
    cases::Case small = from_json(j, "pinhole");
    RunResult r = run_release(small, "pinhole");
    EXPECT_EQ(r.ierr, 1);
    EXPECT_EQ(r.msg,
              "LEAK DIAMETER 1 mm IS SMALLER THAN THE SMALLEST HOLE THE LEAK MODEL OPENS, 1.12838 "
              "mm (AN OPENING OF 1e-06 m2)");
    EXPECT_FALSE(fs::exists(r.plt));

    j["leak"]["diameter"] = 0.0012;
    cases::Case above = from_json(j, "hole12");
    RunResult a = run_release(above, "hole12");
    ASSERT_EQ(a.ierr, 0) << a.msg;
    EXPECT_GT(a.sum.total_mass, 0.0f);
    EXPECT_GT(a.sum.peak_total_mass, 0.01f);
    EXPECT_LT(a.sum.peak_total_mass, 0.1f);
}

namespace {
// The library's mass step, failing from 100 s after the leak opened on.
void mass_failing_late(int32_t& IERR, char* MSG, int32_t LMSG) {
    if (RUNCTL.TIME > TLEAK + 100.0) {
        refuse(IERR, MSG, LMSG, "No convergence on critical pressure ratio");
        return;
    }
    MASS(IERR, MSG, LMSG);
}
}  // namespace

// A run that must stop on a failure after its leak released something keeps
// what it computed, as the rupture case used to lose some 20 t: the summary
// up to the last step, the result rows and the log, with the failure as a
// warning.
TEST(Discharge, a_failure_after_the_leak_released_keeps_the_summary_rows_and_log) {
    json j = example_json("one_branch_blackoil");
    j["run"]["end_time"] = 600.0;
    cases::Case c = from_json(j, "late_failure");
    loop_steps().mass = mass_failing_late;
    RunResult r = run_release(c, "late_failure");
    loop_steps() = library_loop_steps();
    ASSERT_EQ(r.ierr, 0) << r.msg;
    EXPECT_EQ(r.msg.rfind("WARNING: THE RUN STOPPED 100.", 0), 0u) << r.msg;
    EXPECT_NE(r.msg.find(
                  "(No convergence on critical pressure ratio); THE RESULTS ARE THOSE UP TO THEN."),
              std::string::npos)
        << r.msg;
    EXPECT_GT(r.sum.total_mass, 0.0f);
    EXPECT_NEAR(r.sum.total_mass, LEKRES.ACMASS(1), 1e-6 * LEKRES.ACMASS(1));
    EXPECT_GT(r.sum.peak_total_mass, 0.0f);
    EXPECT_NEAR(r.sum.time, 100.0f, 2.0f);
    // The log says the release time is only a lower bound, and the run's end
    // time in its tail is the stop.
    const std::string log = slurp(r.log);
    const size_t stop = log.find("WARNING: THE RUN STOPPED 100.");
    ASSERT_NE(stop, std::string::npos) << log.substr(log.size() > 600 ? log.size() - 600 : 0);
    EXPECT_NE(log.find("RELEASE TIME: AT LEAST 100.", stop), std::string::npos);
    EXPECT_NE(log.find("S (THE RUN STOPPED)", stop), std::string::npos);
    const size_t tail = log.find("ENDTime", stop);
    ASSERT_NE(tail, std::string::npos);
    std::istringstream end(log.substr(log.find('\n', tail) + 1));
    double end_time = 0.0;
    end >> end_time;
    EXPECT_NEAR(end_time - 11400.0, 100.0, 2.0);
    // Rows of the release up to the failure.
    std::istringstream plt(slurp(r.plt));
    std::string line, last;
    while (std::getline(plt, line)) last = line;
    EXPECT_GT(std::stod(last), 50.0);
    EXPECT_LE(std::stod(last), 101.0);
}

TEST(Discharge, user_end_time_of_599_s_is_refused_and_600_s_accepted) {
    json j = example_json("one_branch_blackoil");
    j["run"]["end_time"] = 599.0;
    cases::Case c = from_json(j, "599");
    RunResult r = run_release(c, "end599");
    EXPECT_EQ(r.ierr, 1);
    EXPECT_EQ(r.msg, "USER GIVEN END TIME CANNOT BE LESS THAN 10 MIN!");
    EXPECT_FALSE(fs::exists(r.plt));
    j["run"]["end_time"] = 600.0;
    cases::Case c6 = from_json(j, "600");
    RunResult r6 = run_release(c6, "end600");
    EXPECT_EQ(r6.ierr, 0) << r6.msg;
    EXPECT_LE(RUNCTL.TSTOP, 12000.0);
    EXPECT_GE(RUNCTL.TIME, RUNCTL.TSTOP);
}

namespace {
int32_t RELEASE_CALL stop_at_once(int32_t) { return 1; }
}  // namespace

TEST(Discharge, a_callback_that_answers_one_aborts_with_the_rows_so_far_and_no_summary) {
    cases::Case c = cases::load_case(
        (fs::path(RELEASE_SOURCE_DIR) / "examples" / "cases" / "one_branch_blackoil.json")
            .string());
    DischargeSummary preset;
    std::memset(&preset, 0x5a, sizeof preset);
    RunResult r = run_release(c, "aborted", stop_at_once, &preset);
    EXPECT_EQ(r.ierr, 9999);
    EXPECT_EQ(r.msg, "SIMULATION ABORTED!");
    EXPECT_EQ(std::memcmp(&r.sum, &preset, sizeof preset), 0);
    std::istringstream plt(slurp(r.plt));
    std::string line;
    int lines = 0;
    while (std::getline(plt, line)) ++lines;
    EXPECT_GE(lines, 4);  // three header lines and the row of the first step
    EXPECT_EQ(slurp(r.log).find("ENDTime"), std::string::npos);
}

// The switch to the simple method compares gas with oil at standard
// conditions: the water cut does not enter it.
TEST(Discharge, a_fluid_with_a_gas_oil_ratio_of_3_4_takes_the_simple_method) {
    float ratio_without_water = -1.0f;
    for (const double water_cut : {0.0, 40.0}) {
        json j = example_json("one_branch_blackoil");
        j["fluid"]["black_oil"]["gor"] = 3.4;
        j["fluid"]["black_oil"]["water_cut"] = water_cut;
        cases::Case c = from_json(j, "gor34");
        RunResult r = run_release(c, "gor34");
        ASSERT_EQ(r.ierr, 0) << water_cut << " % water: " << r.msg;
        EXPECT_LT(PVTCOM.GORSTD, 3.5f) << water_cut << " % water";
        if (water_cut == 0.0)
            ratio_without_water = PVTCOM.GORSTD;
        else
            EXPECT_EQ(PVTCOM.GORSTD, ratio_without_water) << water_cut << " % water";
        EXPECT_EQ(r.msg,
                  "Simple calculation method used for 0 GOR fluids.          Time estimated is "
                  "based on peak release rate")
            << water_cut << " % water";
        EXPECT_TRUE(finite_non_negative(r.sum)) << water_cut << " % water";
        EXPECT_EQ(r.sum.gas_out, 0.0f) << water_cut << " % water";
    }
}

// With the temperature calculation off, every section keeps the initial
// state's temperature, whatever the inlets and the sea: the bundled
// three-branch case (inlets at 55 and 65 C, the sea at 5 C) runs at the
// temperature the README gives.
TEST(Discharge, with_the_temperature_calculation_off_every_section_keeps_the_initial_temperature) {
    cases::Case c = from_json(example_json("three_branch_junction"), "no_temperature");
    ASSERT_EQ(c.control.NOTEMP, 1);
    RunResult r = run_release(c, "no_temperature");
    ASSERT_EQ(r.ierr, 0) << r.msg;
    const readme::Figure held = readme::Find(RELEASE_SOURCE_DIR, "temperature_off.c");
    // The sections of the line, without the ones beyond its ends that hold
    // what comes in (an inlet's at its temperature).
    float lowest = 1e9f, highest = -1e9f;
    for (int b = 1; b <= NETDSC.NBR; ++b) {
        const int first = jsec0(b) + (NETDSC.ITYPBR(b) <= 1 ? 2 : 1);
        for (int s = first; s < jsec0(b) + NETDSC.NSECBR(b); ++s) {
            lowest = std::min(lowest, SECVAR.TM(s));
            highest = std::max(highest, SECVAR.TM(s));
        }
    }
    ASSERT_LE(lowest, highest);
    readme::Record("temperature_off.c", lowest);
    readme::Record("temperature_off.highest_c", highest);
    EXPECT_NEAR(lowest, held.value, held.half_unit);
    EXPECT_NEAR(highest, held.value, held.half_unit);
}

TEST(Discharge, an_oil_with_a_c20_plus_of_450_g_per_mol_builds_its_tables_and_runs) {
    // A laboratory characterisation with its C20+ lumped at 450 g/mol and
    // 900 kg/m3, on the bundled oil flowline: refused before (the
    // characterisation stopped at 400 g/mol); now its tables hold that
    // density at standard conditions and the run releases oil.
    json j = example_json("one_branch_blackoil");
    j["fluid"] = json::parse(R"({"composition": [
        {"name": "N2", "model": 1, "mole_percent": 0.5, "mole_weight": 28.013},
        {"name": "CO2", "model": 2, "mole_percent": 1.5, "mole_weight": 44.01},
        {"name": "C1", "model": 4, "mole_percent": 39.0, "mole_weight": 16.043},
        {"name": "C2", "model": 5, "mole_percent": 7.0, "mole_weight": 30.07},
        {"name": "C3", "model": 6, "mole_percent": 6.0, "mole_weight": 44.097},
        {"name": "nC4", "model": 8, "mole_percent": 4.5, "mole_weight": 58.124},
        {"name": "nC5", "model": 10, "mole_percent": 3.5, "mole_weight": 72.151},
        {"name": "C6", "model": 11, "mole_percent": 4.0, "mole_weight": 86.178},
        {"name": "C7", "model": 12, "mole_percent": 12.0, "mole_weight": 100.205},
        {"name": "C10+", "model": 20, "mole_percent": 12.0, "mole_weight": 200.0,
         "liquid_density": 820.0},
        {"name": "C20+", "model": 21, "mole_percent": 10.0, "mole_weight": 450.0,
         "liquid_density": 900.0}]})");
    cases::Case c = from_json(j, "c20plus");
    RunResult r = run_release(c, "c20plus");
    ASSERT_EQ(r.ierr, 0) << r.msg;
    EXPECT_TRUE(finite_non_negative(r.sum));
    EXPECT_GT(r.sum.oil_out, 1.0f);
    EXPECT_GT(r.sum.gas_out, 1.0f);
    EXPECT_GT(PVTCOM.GORSTD, 10.0f);
    EXPECT_LT(PVTCOM.GORSTD, 500.0f);
}

// The oil line with its outlet at 15 and 20 MPa opens with its oil
// compressed above the bubble point, below the oil's pseudo-critical
// temperature. Labelled gas, the line released 126.8 t at 15 MPa, and at
// 20 MPa 5,193 m3 of gas with the temperature held at the tables' upper
// limit; the reference figures are the same run on the same tables with
// those nodes labelled liquid (released mass 177.8 t, gas 1,531 m3).
TEST(Discharge, an_oil_compressed_above_its_bubble_point_is_released_as_liquid) {
    struct Row {
        float outlet_pa;
        double mass_kg, gas_m3;  // NAN: not compared
    };
    const Row rows[] = {{1.5e7f, 177.8e3, NAN}, {2.0e7f, NAN, 1531.0}};
    std::ifstream in(fs::path(RELEASE_TEST_DATA) / "release" / "run" / "oil_line_outlet.json");
    const json base = json::parse(in);
    for (const Row& row : rows) {
        json j = base;
        j["outlet"]["pressure"] = row.outlet_pa;
        cases::Case c = from_json(j, "oil_outlet");
        RunResult r = run_release(c, "oil_outlet");
        const std::string tag = "outlet " + std::to_string(row.outlet_pa) + " Pa";
        ASSERT_EQ(r.ierr, 0) << tag << ": " << r.msg;
        EXPECT_EQ(r.msg.find("TEMPERATURE HELD"), std::string::npos) << tag << ": " << r.msg;
        if (!std::isnan(row.mass_kg)) {
            EXPECT_NEAR(r.sum.total_mass, row.mass_kg, 0.05 * row.mass_kg) << tag;
        }
        if (!std::isnan(row.gas_m3)) {
            EXPECT_NEAR(r.sum.gas_out, row.gas_m3, 0.05 * row.gas_m3) << tag;
        }
        EXPECT_GT(r.sum.oil_out, 100.0f) << tag;
    }
}

namespace {
// Random networks inside the envelope an engineer draws for a subsea
// gathering system and types into the program's dialogs:
// - a tree of at most 3 junctions, at most 7 branches and 9 pipes in all
//   (so that the sections stay below the library's 199), 1 to 3 pipes of
//   200 m to 2.5 km per branch, laid on a seabed 30 m to 400 m deep with
//   slopes within 4 %; the branches meet end to end at their junctions;
// - bores of 4" to 20" (0.1 m to 0.5 m), steel roughness 45 um, and a branch
//   after a junction at least as wide as its feeders together, so that
//   merging never raises the mass flux;
// - inlet rates of 100 to 1500 kg/(m2 s) of the inlet's bore (1 to 2 m/s of
//   oil, up to about 20 m/s of gas) at 30 C to 80 C, half of them closing
//   within half an hour of the leak; an arrival pressure of 20 to 100 bar,
//   at least 3 bar above the sea pressure at the leak, the outlet closing
//   within ten minutes in half the cases;
// - a hole of 10 mm up to half the bore anywhere along its branch, and in
//   every eighth seed a rupture of half up to the full bore, whose back
//   pressure is the sea's at the hole's depth (as the program computes it);
// - a black oil of 0.65 to 1.0 kg/Sm3 gas, 750 to 950 kg/Sm3 oil, gas-oil
//   ratios of 20 to 1000 Sm3/Sm3 and water cuts up to 60 %;
// - and, drawn after all of that (see line_features): in two seeds of five a
//   riser at the outlet, in two of five a spool (a short narrow pipe) at the
//   start of an inlet branch, in one of four a water cut of 60 % to 90 %, in
//   one of six a full-bore hole.
// Every run lasts the warm-up and ten minutes of release.
struct Net {
    std::mt19937 rng;
    json branches = json::array(), junctions = json::array(), inlets = json::array();
    std::vector<double> lengths, bores, top_depth;
    int njun = 0, nbr = 0, npipes = 0;
    double uni(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
    int pick(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }

    // Builds the branch that ends at (x, depth); returns its number.
    int branch(double x, double depth, int level) {
        const int npipe = std::min(pick(1, 3), 9 - npipes - (7 - nbr - 1 < 2 ? 0 : 1));
        npipes += std::max(npipe, 1);
        std::vector<std::pair<double, double>> pts{{x, depth}};
        for (int p = 0; p < std::max(npipe, 1); ++p) {
            const double L = uni(200.0, 2500.0);
            const double d = std::clamp(pts.back().second + uni(-0.04, 0.04) * L, 30.0, 400.0);
            pts.push_back({pts.back().first - L, d});
        }
        std::reverse(pts.begin(), pts.end());
        std::vector<int> feeders;
        double feeder_area = 0.0;
        if (njun < 3 && level < 3 && nbr < 4 && npipes < 7 && uni(0.0, 1.0) < 0.5) {
            ++njun;
            const int k = pick(2, 3);
            for (int f = 0; f < k && nbr + 1 < 7 && npipes < 9; ++f) {
                const int b = branch(pts[0].first, pts[0].second, level + 1);
                feeders.push_back(b);
                feeder_area += bores[b - 1] * bores[b - 1];
            }
        }
        const int me = ++nbr;
        const double dia = std::min(0.6, std::max(uni(0.1, 0.5), std::sqrt(feeder_area)));
        double len = 0.0;
        for (size_t p = 1; p < pts.size(); ++p)
            len += std::hypot(pts[p].first - pts[p - 1].first, pts[p].second - pts[p - 1].second);
        lengths.resize(me), bores.resize(me), top_depth.resize(me);
        lengths[me - 1] = len;
        bores[me - 1] = dia;
        top_depth[me - 1] = pts[0].second;
        json b = {{"name", "b" + std::to_string(me)},
                  {"start", {{"x", pts[0].first}, {"depth", pts[0].second}}},
                  {"pipe_defaults",
                   {{"diameter", dia},
                    {"roughness", 4.5e-5},
                    {"heat_transfer", uni(0.0, 20.0)},
                    {"ambient_temperature", uni(4.0, 10.0)}}},
                  {"pipes", json::array()}};
        for (size_t p = 1; p < pts.size(); ++p)
            b["pipes"].push_back({{"end", {{"x", pts[p].first}, {"depth", pts[p].second}}}});
        branches.push_back(b);
        if (feeders.empty()) {
            const double area = 0.7853981634 * dia * dia;
            json in = {{"branch", me},
                       {"rate", uni(100.0, 1500.0) * area},
                       {"temperature", uni(30.0, 80.0)}};
            if (uni(0.0, 1.0) < 0.5) in["closing_time"] = uni(0.0, 1800.0);
            inlets.push_back(in);
        } else {
            junctions.push_back({{"in", feeders}, {"out", me}});
        }
        return me;
    }
};

// The sections the library gives a case's network (every pipe its default
// count, one more at each branch's end and at an inlet).
int network_sections(const json& j) {
    int n = 0;
    std::vector<int> fed;
    for (const auto& jn : j["network"].value("junctions", json::array())) fed.push_back(jn["out"]);
    int b = 0;
    for (const auto& br : j["network"]["branches"]) {
        ++b;
        double x = br["start"]["x"], z = br["start"]["depth"];
        for (const auto& p : br["pipes"]) {
            const double x1 = p["end"]["x"], z1 = p["end"]["depth"];
            n += release_pipe_sections(static_cast<float>(std::hypot(x1 - x, z1 - z)));
            x = x1, z = z1;
        }
        n += std::find(fed.begin(), fed.end(), b) == fed.end() ? 2 : 1;
    }
    return n;
}

// Sea pressure at a depth, Pa: what the program enters as a leak's back pressure.
double sea_pressure(double depth) {
    return RELEASE_STD_PRESSURE + RELEASE_SEA_WATER_DENSITY * RELEASE_GRAVITY * depth;
}

// The network a seed draws; rest, when given, receives the generator as the
// draws left it.
json random_case(unsigned seed, std::mt19937* rest = nullptr) {
    Net n;
    n.rng.seed(seed);
    n.branch(0.0, n.uni(30.0, 400.0), 0);
    // Branches were numbered as they were finished: feeders before the branch they feed.
    json net = {{"branches", n.branches}};
    if (n.njun > 0) net["junctions"] = n.junctions;
    const int lb = n.pick(1, n.nbr);
    const json& br = n.branches[lb - 1];
    // The hole's position along the branch's horizontal run, and its depth there.
    std::vector<std::pair<double, double>> pts{{br["start"]["x"], br["start"]["depth"]}};
    for (const auto& p : br["pipes"]) pts.push_back({p["end"]["x"], p["end"]["depth"]});
    const double run = pts.back().first - pts.front().first;
    const double at = n.uni(0.02, 0.98) * run;
    double depth = pts.back().second;
    for (size_t p = 1; p < pts.size(); ++p)
        if (pts[p].first - pts.front().first >= at) {
            const double f =
                (at - (pts[p - 1].first - pts.front().first)) / (pts[p].first - pts[p - 1].first);
            depth = pts[p - 1].second + f * (pts[p].second - pts[p - 1].second);
            break;
        }
    const double pb = sea_pressure(depth);
    const double dia = br["pipe_defaults"]["diameter"];
    json j = {{"description", "random network " + std::to_string(seed)},
              {"network", net},
              {"inlets", n.inlets},
              {"outlet", {{"pressure", n.uni(std::max(2.0e6, pb + 3.0e5), 1.0e7)}}},
              {"leak",
               {{"branch", lb},
                {"position", at},
                {"diameter", n.uni(0.01, 0.5 * dia)},
                {"back_pressure", pb}}},
              {"fluid",
               {{"black_oil",
                 {{"gas_density", n.uni(0.65, 1.0)},
                  {"oil_density", n.uni(750.0, 950.0)},
                  {"gor", n.uni(20.0, 1000.0)},
                  {"water_cut", n.uni(0.0, 60.0)}}}}},
              {"run", {{"end_time", 600.0}, {"temperature_calculation", n.uni(0.0, 1.0) < 0.5}}}};
    if (n.uni(0.0, 1.0) < 0.5) j["outlet"]["closing_time"] = n.uni(0.0, 600.0);
    // Drawn last, so that the other seeds keep their networks.
    if (seed % 8 == 0) j["leak"]["diameter"] = n.uni(0.5 * dia, dia);
    if (rest) *rest = n.rng;
    return j;
}

// What a line nobody tuned has and the first networks lacked, drawn after
// everything else so that each seed keeps its network and adds to it:
// - a riser at the outlet (two seeds of five) where the seabed there lies 80 m
//   or deeper: up to 10-60 m below the sea surface, leaning up to 0.8 of its
//   height;
// - a spool at the start of an inlet branch (two of five): the first 12-40 m of
//   its first pipe at 0.5-0.8 of the bore, no narrower than 3000 kg/(m2 s) of
//   the inlet's rate asks, so that the wider pipe after it starts where it did;
// - a water cut of 60 % to 90 % (one of four), the library's largest taking
//   the draws above it;
// - a full-bore hole (one of six): the bore of the pipe at the hole.
// A riser or spool that would take the network past 199 sections is left out.
// The description lists what the line has.
json random_line(unsigned seed) {
    std::mt19937 rng;
    json j = random_case(seed, &rng);
    auto uni = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    json& brs = j["network"]["branches"];
    std::string has = std::to_string(brs.size()) + (brs.size() == 1 ? " branch" : " branches");
    const double u_riser = uni(0.0, 1.0), u_spool = uni(0.0, 1.0), u_water = uni(0.0, 1.0),
                 u_bore = uni(0.0, 1.0);
    const double top = uni(10.0, 60.0), lean = uni(0.0, 0.8), spool_len = uni(12.0, 40.0),
                 spool_ratio = uni(0.5, 0.8), water = std::min(uni(60.0, 95.0), 90.0);
    const size_t spool_inlet = std::uniform_int_distribution<size_t>(0, 9)(rng);

    // The riser: the outlet branch is the last one finished.
    json& out = brs.back();
    const double seabed = out["pipes"].back()["end"]["depth"];
    if (u_riser < 0.4 && seabed >= 80.0) {
        json with = j;
        const double h = seabed - top;
        json& last = with["network"]["branches"].back()["pipes"].back();
        json riser = {{"end", {{"x", double(last["end"]["x"]) + lean * h}, {"depth", top}}}};
        with["network"]["branches"].back()["pipes"].push_back(riser);
        if (network_sections(with) <= MXSEC) {
            j = with;
            char t[64];
            std::snprintf(t, sizeof t, ", riser %.0f m", h);
            has += t;
        }
    }
    // The spool.
    if (u_spool < 0.4) {
        const json& inlet = j["inlets"][spool_inlet % j["inlets"].size()];
        const int b = inlet["branch"];
        json with = j;
        json& br = with["network"]["branches"][b - 1];
        const double bore = br["pipe_defaults"]["diameter"];
        const double x0 = br["start"]["x"], z0 = br["start"]["depth"];
        const double x1 = br["pipes"][0]["end"]["x"], z1 = br["pipes"][0]["end"]["depth"];
        const double len = std::hypot(x1 - x0, z1 - z0);
        const double d = std::max(spool_ratio * bore,
                                  std::sqrt(double(inlet["rate"]) / (3000.0 * 0.7853981634)));
        if (len > 4.0 * spool_len && d < 0.95 * bore) {
            const double f = spool_len / len;
            json spool = {{"end", {{"x", x0 + f * (x1 - x0)}, {"depth", z0 + f * (z1 - z0)}}},
                          {"diameter", d}};
            br["pipes"].insert(br["pipes"].begin(), spool);
            // A hole in the spool is at most its bore.
            if (j["leak"]["branch"] == b && double(j["leak"]["position"]) <= spool_len)
                with["leak"]["diameter"] = std::min(double(j["leak"]["diameter"]), d);
            if (network_sections(with) <= MXSEC) {
                j = with;
                char t[96];
                std::snprintf(t, sizeof t, ", spool %.0f m %.0f\"->%.0f\" on b%d", spool_len,
                              d / 0.0254, bore / 0.0254, b);
                has += t;
            }
        }
    }
    if (u_water < 0.25) j["fluid"]["black_oil"]["water_cut"] = water;
    char t[96];
    std::snprintf(t, sizeof t, ", water %.0f %%", double(j["fluid"]["black_oil"]["water_cut"]));
    has += t;
    // The bore at the hole: the spool's if the hole lies in it.
    const json& lb = j["network"]["branches"][int(j["leak"]["branch"]) - 1];
    double bore = lb["pipe_defaults"]["diameter"];
    if (lb["pipes"][0].contains("diameter") && double(j["leak"]["position"]) <= spool_len)
        bore = lb["pipes"][0]["diameter"];
    if (u_bore < 1.0 / 6.0) j["leak"]["diameter"] = bore;
    const double ratio = double(j["leak"]["diameter"]) / bore;
    if (ratio >= 1.0)
        has += ", full-bore hole";
    else {
        std::snprintf(t, sizeof t, ", hole %.2f of the bore", ratio);
        has += t;
    }
    j["description"] = "random network " + std::to_string(seed) + ": " + has;
    return j;
}

// The seeds a run of the test program covers: a fixed handful of networks of
// one to five branches that each run in a few seconds, or the ones named by
// RELEASE_SWEEP_SEEDS ("first-last") for the full sweep (scripts/sweep.sh).
std::vector<unsigned> sweep_seeds() {
    unsigned first = 0, last = 0;
    const char* named = std::getenv("RELEASE_SWEEP_SEEDS");
    if (!named || std::sscanf(named, "%u-%u", &first, &last) != 2 || last < first)
        return {1, 3, 6, 7, 16, 19};
    std::vector<unsigned> seeds;
    for (unsigned k = first; k <= last; ++k) seeds.push_back(k);
    return seeds;
}
}  // namespace

// Mass balance tolerances of a sweep run: the leak's accumulated mass against
// the time integral of its rate, and the line's start inventory plus what came
// in, less what went out and was released, against its end inventory. Both
// within a thousandth of the released mass, plus 2e-5 of the mass the line
// held and took in, for the rounding of its single-precision section masses
// and fluxes over some ten thousand steps.
constexpr double SWEEP_RELEASED = 1e-3, SWEEP_THROUGH = 2e-5;

namespace {
// The released mass of a watched run, its distance from the time integral of
// the leak rate and the line's balance error, kg, and the tolerance of both.
struct Balances {
    double released = 0.0, rate_error = 0.0, line_error = 0.0, tol = 0.0;
};
Balances balances(const Watch& w) {
    Balances b;
    b.released = LEKRES.ACMASS(1);
    const double end = inventory();
    const auto [in, out] = through();
    b.tol = SWEEP_RELEASED * b.released + SWEEP_THROUGH * (w.first + in);
    b.rate_error = std::fabs(b.released - w.rate_integral);
    b.line_error = std::fabs(w.first + in - out - b.released - end);
    return b;
}
}  // namespace

class Sweep : public ::testing::TestWithParam<unsigned> {};

TEST_P(Sweep, random_network_ends_and_keeps_its_mass_balance) {
    const unsigned seed = GetParam();
    const json j = random_line(seed);
    // RELEASE_SWEEP_CASES names a folder: the seed's case is written there as
    // the example runner reads it (scripts/hair_spread.py --sweep), not run.
    if (const char* folder = std::getenv("RELEASE_SWEEP_CASES")) {
        std::ofstream(fs::path(folder) / ("seed_" + std::to_string(seed) + ".json")) << j.dump(1);
        GTEST_SKIP() << "written";
    }
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + j.dump());
    cases::Case c = from_json(j, "sweep");
    Watch w;
    RunResult r = run_release(c, "sweep_" + std::to_string(seed));
    ASSERT_EQ(r.ierr, 0) << r.msg;
    EXPECT_TRUE(finite_non_negative(r.sum));
    const std::string plt = slurp(r.plt);
    for (const char* bad : {"nan", "NaN", "inf", "Inf", "***"})
        EXPECT_EQ(plt.find(bad), std::string::npos) << bad;

    const auto [released, rate_error, line_error, tol] = balances(w);
    const auto [in, out] = through();
    EXPECT_NEAR(r.sum.total_mass, released, 1e-6 * released + 1e-3);
    EXPECT_LE(rate_error, tol) << "released " << released << " kg, integral of the leak rate "
                               << w.rate_integral;
    EXPECT_LE(line_error, tol) << "inventory " << w.first << " -> " << inventory() << " kg, in "
                               << in << ", out " << out << ", released " << released;
    // One line per seed for the sweep's summary (scripts/sweep.sh).
    const double bore = PIPGEO.DSEC(EQUIPM.ILKSEC(1));
    std::printf(
        "sweep seed %u: IERR %d, %d branches, %d sections, %d steps, hole %.2f of the bore, "
        "released %.6g kg, "
        "rate error %.3g, balance error %.3g (of the released mass)\n",
        seed, r.ierr, NETDSC.NBR, PIPGEO.NSEC, RUNCTL.NINTGR,
        bore > 0 ? EQUIPM.DLEAK(1) / bore : 0.0, released,
        released > 0 ? rate_error / released : 0.0, released > 0 ? line_error / released : 0.0);
}

INSTANTIATE_TEST_SUITE_P(Discharge, Sweep, ::testing::ValuesIn(sweep_seeds()),
                         [](const auto& p) { return "seed_" + std::to_string(p.param); });

// Sweep networks that showed a drift of the line balance, run again below.
// Seed 79: one branch of 42 sections that hardly change over the warm-up, a
// small leak of a long-steady line.
constexpr unsigned STEADY_LINE_SEED = 79;
// Seed 77: four branches of 164 sections, the temperature computed.
constexpr unsigned HOT_NETWORK_SEED = 77;

// The steady line (seed 79): its sections hardly change over the warm-up, so
// that rounding each new section mass to single precision fell the same way
// step after step; the line balance drifted by 20.7 kg, 0.53 % of the 3.9 t
// released and 48 times the bound below. With the rounding
// remainders carried into the next update no rounding of the state adds up;
// what is left is the rounding of the flows booked at the line's ends, at
// most a single-precision unit (6e-8) of what passed. What passed in and out
// is at most twice the mass the line held and took in (2.2e6 kg here), so
// the balance is held to 2e-7 of that (0.43 kg).
TEST(Discharge, rounding_the_section_masses_does_not_drift_the_line_balance) {
    const json j = random_case(STEADY_LINE_SEED);
    cases::Case c = from_json(j, "sweep");
    Watch w;
    RunResult r = run_release(c, "rounding");
    ASSERT_EQ(r.ierr, 0) << r.msg;
    const Balances b = balances(w);
    const auto [in, out] = through();
    // The case still is the one that showed the drift: a small leak (a few
    // thousandths of what the line held and took in) of a long-steady line.
    EXPECT_GT(RUNCTL.NINTGR, 5000);
    EXPECT_GT(b.released, 0.0);
    EXPECT_LT(b.released, 0.01 * (w.first + in));
    EXPECT_LE(b.line_error, 2e-7 * (w.first + in))
        << "inventory " << w.first << " -> " << inventory() << " kg, in " << in << ", out " << out
        << ", released " << b.released;
}

// The network of seed 77, its temperature computed. The gas that a
// temperature change moves between the phases was booked in single
// precision, without the rounding remainders the mass step keeps: the line
// balance drifted by 4.96 kg over the run's 80,000 steps, 2.1e-6 of the
// 2.42e6 kg the line held and took in (0.27 % of the 1.85 t released), well
// inside the sweep's bound. Booked with the remainders it keeps to 0.19 kg
// (8e-8); held to 5e-7 (1.2 kg).
TEST(Discharge, the_energy_step_moves_gas_between_the_phases_without_drifting_the_balance) {
    const json j = random_case(HOT_NETWORK_SEED);
    cases::Case c = from_json(j, "sweep");
    Watch w;
    RunResult r = run_release(c, "energy");
    ASSERT_EQ(r.ierr, 0) << r.msg;
    const Balances b = balances(w);
    const auto [in, out] = through();
    // The case still is the one that showed the drift.
    EXPECT_EQ(NETDSC.NBR, 4);
    EXPECT_GT(RUNCTL.ITEMP, 0);
    // (80,000 steps then; some 24,000 since the closures blend across the
    // regime bands and the pressure equation counts the gas leaving solution;
    // some 15,000 since the slug closure blends the bubble front's two laws)
    EXPECT_GT(RUNCTL.NINTGR, 12000);
    EXPECT_GT(b.released, 1000.0);
    EXPECT_LE(b.line_error, 5e-7 * (w.first + in))
        << "inventory " << w.first << " -> " << inventory() << " kg, in " << in << ", out " << out
        << ", released " << b.released;
}

// The bundled dry-gas line: its gas sections barely change from step to step
// over the warm-up, and the energy step, which stores them again after the
// mass step, must carry the mass step's rounding remainders on. Dropping
// them lost the same fraction of a single-precision unit step after step:
// 0.178 kg, 2.6e-7 of the 680 t the line held and took in, against
// 0.0008 kg (1.2e-9) with them. The rounding of the flows booked at the ends
// is at most a single-precision unit (6e-8) of what passed in a step and
// changes sign from step to step; over 11,000 steps that leaves some 1e-9 of
// it. Held to 2e-8 (0.014 kg).
TEST(Discharge, a_steady_gas_line_carries_its_rounding_remainders_through_the_energy_step) {
    cases::Case c = cases::load_case(
        (fs::path(RELEASE_SOURCE_DIR) / "examples" / "cases" / "gas_pipeline_comppvt.json")
            .string());
    Watch w;
    RunResult r = run_release(c, "energy_gas");
    ASSERT_EQ(r.ierr, 0) << r.msg;
    ASSERT_GT(RUNCTL.ITEMP, 0);
    const Balances b = balances(w);
    const auto [in, out] = through();
    EXPECT_GT(b.released, 1000.0);
    EXPECT_LE(b.line_error, 2e-8 * (w.first + in))
        << "inventory " << w.first << " -> " << inventory() << " kg, in " << in << ", out " << out
        << ", released " << b.released;
}

namespace {
// The closures leave the regime weight at every boundary at 0, so that no
// bulk liquid is ever entrained. Set to 1 (fully annular) before every mass
// step, the gas entrains and deposits droplets all along a line that holds
// liquid.
void entraining_mass(int32_t& IERR, char* MSG, int32_t n) {
    SECVAR.RGWT.fill(1.0f);
    Watch::mass(IERR, MSG, n);
}
}  // namespace

// The steady line (seed 79) with its gas entraining the liquid: up to 259 t of it travels
// as droplets. The droplets' rounding remainder must go back into their next
// update as the bulk liquid's does: left out of it the line balance drifts
// by 4.8 kg (2.2e-6 of the 2.18e6 kg the line held and took in), against
// 0.013 kg (6e-9) with it. A drift of 0.28 kg passed the bound of 2e-7
// (0.44 kg) the line keeps without entrainment; held to 3e-8 (0.065 kg).
TEST(Discharge, entrained_droplets_keep_the_line_balance) {
    const json j = random_case(STEADY_LINE_SEED);
    cases::Case c = from_json(j, "sweep");
    Watch w;
    loop_steps().mass = entraining_mass;
    double droplets = 0.0;
    RunResult r = run_release(c, "entrained");
    ASSERT_EQ(r.ierr, 0) << r.msg;
    for (int s = 1; s <= PIPGEO.NSEC; ++s)
        if (NETDSC.JBND(s) <= 0 && NETDSC.KSEC(s) == 0)
            droplets += double(SECVAR.MD(s)) * PIPGEO.SECAREA(s) * PIPGEO.DX(s);
    // The line still carries droplets at the end of the run.
    EXPECT_GT(droplets, 1000.0);
    const Balances b = balances(w);
    const auto [in, out] = through();
    EXPECT_GT(b.released, 1000.0);
    EXPECT_LE(b.line_error, 3e-8 * (w.first + in))
        << "inventory " << w.first << " -> " << inventory() << " kg, in " << in << ", out " << out
        << ", released " << b.released << ", droplets " << droplets;
}

namespace {
// A 200 m, 500 mm oil line at 100 m depth, its inlet and outlet shut when the
// leak opens 102 m along it to 3 bar outside: the line empties through a hole
// of rupture size until the gas that comes out of solution has pushed out
// what it can.
json rupture_case(double hole, double gor) {
    return json::parse(R"({
 "network": {"branches": [{
   "start": {"x": -200, "depth": 100.0},
   "pipe_defaults": {"diameter": 0.5, "roughness": 5e-05, "heat_transfer": 5.0,
                     "ambient_temperature": 6.0, "sections": 40},
   "pipes": [{"end": {"x": -100.0, "depth": 100.0}}, {"end": {"x": 0.0, "depth": 100.0}}]}]},
 "inlets": [{"branch": 1, "rate": 10.0, "temperature": 30.0, "closing_time": 0.0}],
 "outlet": {"pressure": 4000000.0, "closing_time": 1.0},
 "leak": {"branch": 1, "position": 102.0, "diameter": 0.45, "back_pressure": 300000.0},
 "fluid": {"black_oil": {"gas_density": 0.8, "oil_density": 870.0, "gor": 10.0, "water_cut": 0.0}},
 "run": {"end_time": 600.0}
})")
        .patch(
            json::array({{{"op", "replace"}, {"path", "/leak/diameter"}, {"value", hole}},
                         {{"op", "replace"}, {"path", "/fluid/black_oil/gor"}, {"value", gor}}}));
}
}  // namespace

namespace {
// The volume error of the hole's section after every mass step, against the
// time since the leak opened.
struct HoleError {
    double t, err;
};
std::vector<HoleError>& hole_errors() {
    static std::vector<HoleError> e;
    return e;
}
void watching_the_hole(int32_t& IERR, char* MSG, int32_t n) {
    library_loop_steps().mass(IERR, MSG, n);
    const auto& V = SECVAR;
    const int c = EQUIPM.ILKSEC(1);
    hole_errors().push_back({RUNCTL.TIME - TLEAK, (double(V.ML(c)) + V.MD(c)) / V.ROL(c) +
                                                      double(V.MG(c)) / V.ROG(c) - 1.0});
}
// The hole's first step as a warm-up's 0.5 s step carried into the opening
// used to make it: the opener a tenth open at the step's start and a fifth at
// its end, over a step of 0.5 s that the pressure test then cuts. The rupture's first steps now start from the
// smallest step and the hole opens gradually; this puts the large volume
// error back into the hole's section for the feedback to shed.
void opening_at_a_tenth(int32_t ICUT) {
    library_loop_steps().tadvdt(ICUT);
    static double opened = -1.0;
    if (RUNCTL.TIME < TLEAK) opened = -1.0;
    if (RUNCTL.TIME >= TLEAK && opened < 0.0) {
        opened = RUNCTL.TIME;
        CTRTAB.CTROLD(1) = 0.1f;
        CTRTAB.CONTR(1) = 0.2f;
        RUNCTL.HT = 0.5;
    }
}
struct LibrarySteps {
    ~LibrarySteps() { loop_steps() = library_loop_steps(); }
};
}  // namespace

// The 450 mm rupture of the shut oil line: as the line's liquid rushes out,
// the hole's section takes a volume error of 20-60 % of its volume within
// the first second (the implicit gas mass step against the pressure row's
// donor masses). The pressure row feeds it back at the rate the flow renews
// the section: the mean over its two boundaries of the magnitude of the
// mixture's volume flux, and the volume the hole itself takes. The error
// falls to a tenth of its peak within 0.82 s of it with the hole in the
// middle, where the line empties into it from both sides, and within 0.87 s
// with the hole in the first section, next to the shut inlet, fed through
// its far boundary only. Fed back at the signed mean of the two boundaries'
// fluxes it took 1.05 s in the middle, with the hole's own flow left out
// 1.50 s and 1.66 s, with the far boundary read at the near one 1.13 s at
// the inlet. (With the feedback's floor at a time constant of 3 to 30 s
// instead of a tenth of the longest step: 0.81-0.88 s and 0.84-0.91 s,
// against at least 1.01 s and 1.09 s.)
TEST(Discharge, the_hole_section_sheds_its_volume_error_at_the_rate_the_flow_renews_it) {
    const struct Hole {
        const char* what;
        double position;  // m along the 200 m line
        double within;    // s from the error's peak to a tenth of it
    } holes[] = {
        {"the hole in the middle, emptying both sides of the line", 102.0, 0.95},
        {"the hole next to the shut inlet, fed through its far boundary", 1.0, 1.0},
    };
    for (const Hole& c : holes) {
        SCOPED_TRACE(c.what);
        json j = rupture_case(0.45, 10.0);
        j["leak"]["position"] = c.position;
        cases::Case rc = from_json(j, "rupture");
        LibrarySteps restore;
        hole_errors().clear();
        loop_steps().mass = watching_the_hole;
        loop_steps().tadvdt = opening_at_a_tenth;
        RunResult r = run_release(rc, "hole_error");
        ASSERT_EQ(r.ierr, 0) << r.msg;
        const std::vector<HoleError>& e = hole_errors();
        // The largest error of the first 3 s after the opening.
        size_t peak = e.size();
        for (size_t k = 0; k < e.size(); ++k)
            if (e[k].t >= 0.0 && e[k].t < 3.0 &&
                (peak == e.size() || std::fabs(e[k].err) > std::fabs(e[peak].err)))
                peak = k;
        ASSERT_LT(peak, e.size());
        const double top = std::fabs(e[peak].err);
        // The case still shows the error.
        EXPECT_GT(top, 0.1);
        size_t tenth = peak;
        while (tenth < e.size() && std::fabs(e[tenth].err) >= 0.1 * top) ++tenth;
        ASSERT_LT(tenth, e.size());
        EXPECT_LE(e[tenth].t - e[peak].t, c.within)
            << "the error " << top << " at " << e[peak].t << " s after the opening";
    }
}

// Holes of 300 mm up to the full bore at gas-oil ratios of 5 to 100: every
// release runs to its end with both balances of the sweep. The 450 mm hole at
// 10 Sm3/Sm3 (and four others of the table) used to end late in the release
// in "No convergence on critical pressure ratio", losing what had been
// released.
TEST(Discharge, ruptures_up_to_the_full_bore_run_to_their_end_and_keep_their_balances) {
    for (double hole : {0.30, 0.35, 0.40, 0.45, 0.50})
        for (double gor : {5.0, 10.0, 20.0, 100.0}) {
            SCOPED_TRACE(testing::Message() << "hole " << hole << " m, GOR " << gor);
            cases::Case c = from_json(rupture_case(hole, gor), "rupture");
            Watch w;
            RunResult r = run_release(c, "rupture");
            ASSERT_EQ(r.ierr, 0) << r.msg;
            EXPECT_TRUE(finite_non_negative(r.sum));
            const Balances b = balances(w);
            // Most of the 33 t the line holds leaves it.
            EXPECT_GT(b.released, 5000.0);
            EXPECT_NEAR(r.sum.total_mass, b.released, 1e-6 * b.released);
            EXPECT_LE(b.rate_error, b.tol) << "released " << b.released << " kg";
            EXPECT_LE(b.line_error, b.tol) << "released " << b.released << " kg";
        }
}

namespace {
// A 200 m, 0.2 m flat line of a GOR 10 oil, broken full bore at 102 m with
// the outlet shut a second later: the line drains in about 15 s.
const char* const RUPTURE = R"({
 "network": {"branches": [{"start": {"x": -200, "depth": 100.0},
   "pipe_defaults": {"diameter": 0.2, "roughness": 5e-05, "heat_transfer": 5.0,
                     "ambient_temperature": 6.0, "sections": 40},
   "pipes": [{"end": {"x": -100.0, "depth": 100.0}}, {"end": {"x": 0.0, "depth": 100.0}}]}]},
 "inlets": [{"branch": 1, "rate": 10.0, "temperature": 30.0, "closing_time": 0.0}],
 "outlet": {"pressure": 4000000.0, "closing_time": 1.0},
 "leak": {"branch": 1, "position": 102.0, "diameter": 0.2, "back_pressure": 300000.0},
 "fluid": {"black_oil": {"gas_density": 0.8, "oil_density": 870.0, "gor": 10, "water_cut": 0.0}},
 "run": {"end_time": 600.0}})";

// Every step of the release: its end, the leak's rate, the step length and
// the leak section's pressure above the back pressure.
struct LeakSteps {
    struct Step {
        double t, rate, ht, dp;
    };
    std::vector<Step> steps;
    static LeakSteps* now;
    LoopSteps lib = library_loop_steps();
    LeakSteps() {
        now = this;
        loop_steps() =
            LoopSteps{lib.timpl, lib.lekflo, lib.prpupd, mass, lib.tadvdt, lib.plttrd, lib.calcbk};
    }
    ~LeakSteps() {
        loop_steps() = library_loop_steps();
        now = nullptr;
    }
    static void mass(int32_t& IERR, char* MSG, int32_t n) {
        if (RUNCTL.TIME >= TLEAK) {
            const int s = EQUIPM.ILKSEC(1);
            now->steps.push_back({RUNCTL.TIME + RUNCTL.HT - TLEAK, -double(LEKRES.GTLEAK(1)),
                                  RUNCTL.HT, double(SECVAR.PT(s)) - LEKRES.PTLEAK(1)});
        }
        now->lib.mass(IERR, MSG, n);
    }
    // The time by which the given share of what the steps released had left.
    double time_of_share(double share) const {
        double total = 0.0;
        for (const Step& s : steps) total += s.rate * s.ht;
        double m = 0.0;
        for (const Step& s : steps) {
            m += s.rate * s.ht;
            if (m >= share * total) return s.t;
        }
        return steps.empty() ? 0.0 : steps.back().t;
    }
};
LeakSteps* LeakSteps::now = nullptr;
}  // namespace

// Once a ruptured line has drained, the leak section lies still at about the
// back pressure. Its pressure must not swing from step to step (gas coming
// out of solution and going back in, counted by the mass step but not by the
// pressure equation, did so by hundreds of Pa every other step), and the
// leak, which lets nothing in, must not turn such swings into bursts that
// keep the release alive: it ends within 1.3 times the time by which 99.9 %
// of it had left, also when an input moves by a hair. The 500 mm line broken
// by a 450 mm hole leaves a pool of liquid at the hole with a few per mille
// of gas running through it at tens of m/s; the pressure equation fed its
// volume error back at the rate of that gas, and the pool's pressure swung
// by kPa, keeping that release alive to 1.2-1.45 times its time.
TEST(Discharge, a_drained_rupture_ends_where_its_release_ends_without_bursts) {
    const struct Line {
        const char* name;
        json j;
    } lines[] = {{"200_mm_line", json::parse(RUPTURE)},
                 {"500_mm_line_450_mm_hole", rupture_case(0.45, 10.0)}};
    struct Variant {
        const char* name;
        void (*change)(json&);
    } variants[] = {
        {"as_given", [](json&) {}},
        {"rate_1e-5", [](json& j) { j["inlets"][0]["rate"] = 10.0 * (1.0 + 1e-5); }},
        {"pipe_0_5_m_longer", [](json& j) { j["network"]["branches"][0]["start"]["x"] = -200.5; }},
        {"roughness_0_1_percent",
         [](json& j) { j["network"]["branches"][0]["pipe_defaults"]["roughness"] = 5e-5 * 1.001; }},
    };
    for (const Line& line : lines)
        for (const Variant& v : variants) {
            SCOPED_TRACE(std::string(line.name) + " " + v.name);
            json j = line.j;
            v.change(j);
            cases::Case c = from_json(j, std::string("rupture_") + v.name);
            LeakSteps w;
            RunResult r = run_release(c, std::string("rupture_") + v.name);
            ASSERT_EQ(r.ierr, 0) << r.msg;
            const double drained = w.time_of_share(0.999);
            ASSERT_GT(drained, 5.0);
            EXPECT_LE(r.sum.time, 1.3 * drained) << "99.9 % out at " << drained << " s";

            // After the drain: no step carries the end test's rate, and the
            // pressure changes of successive steps do not keep turning round.
            int turns = 0, after = 0, bursts = 0;
            double last = 0.0;
            for (size_t k = 1; k < w.steps.size(); ++k) {
                const LeakSteps::Step& s = w.steps[k];
                if (s.t <= drained) continue;
                const double d = s.dp - w.steps[k - 1].dp;
                ++after;
                if (d * last < 0.0 && std::fabs(d) > 50.0 && std::fabs(last) > 50.0) ++turns;
                last = d;
                if (s.t > 1.3 * drained && s.rate >= 0.1) ++bursts;
            }
            EXPECT_EQ(bursts, 0);
            ASSERT_GT(after, 0);
            EXPECT_LT(turns, after / 10) << turns << " of " << after << " steps turn round";
        }
}
