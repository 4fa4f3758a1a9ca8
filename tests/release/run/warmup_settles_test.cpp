// Bundled black-oil lines through the whole library: each one's warm-up
// settles, so the leak opens on the line in steady production, and a hair's
// change of an input moves the results by a hair.
//
// - black_oil_line (examples/scenarios/black_oil_line.zef, here as a case):
//   while some boundaries flipped between the stratified and the slug
//   closures every few steps, the line's liquid swung by 20 m3 and a
//   roughness 0.1 % higher moved the total released by 1.3 %.
// - one_branch_blackoil, the 5 km flowline: with the slug/stratified weight
//   read from the lesser gas fraction of a boundary's two sections (the
//   downstream one half the time) a wave of holdup five sections long ran
//   through the line for the whole warm-up, and where it stood at the
//   opening set the peak: the line 0.5 m longer moved it by 0.8 %.
// - an insulated gas line: see the test below.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "case_file.h"
#include "network_family.h"
#include "release/release.h"
#include "release/scratch.h"
#include "run/state.h"

namespace {

nlohmann::json load(const std::filesystem::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

// examples/scenarios/black_oil_line.zef as a case.
std::filesystem::path black_oil_line_file() {
    return std::filesystem::path(RELEASE_TEST_DATA) / "release" / "run" / "black_oil_line.json";
}

family::Outcome run(const std::string& json, const std::string& name) {
    return family::run(json, name, (testrun::scratch("warmup_settles") / name).string());
}

// A run that succeeds and finds its warm-up settled.
void expect_settled(const family::Outcome& o) {
    ASSERT_EQ(o.ierr, 0) << o.message;
    EXPECT_EQ(o.message.find(RELEASE_NOT_SETTLED_TEXT), std::string::npos) << o.message;
}

// A hair variant against the run as given: the total and the oil out within
// 0.3 %, the peak within 0.5 %.
void expect_a_hair_from(const family::Outcome& o, const DischargeSummary& b) {
    expect_settled(o);
    if (o.ierr != 0) return;
    const DischargeSummary& s = o.summary;
    EXPECT_LT(std::fabs(s.total_mass / b.total_mass - 1.0f), 0.003f);
    EXPECT_LT(std::fabs(s.peak_total_mass / b.peak_total_mass - 1.0f), 0.005f);
    EXPECT_LT(std::fabs(s.oil_out / b.oil_out - 1.0f), 0.003f);
}

// The outlet flow of each step over the last RELEASE_WARMUP_CHECK s before
// the leak opens, from the outlet's running total, read by the progress
// callback that the run calls once per step.
struct OutletSteps {
    double t = -1.0, mass = 0.0;
    double lo = INFINITY, hi = -INFINITY;
    long steps = 0;
} outlet;

int32_t RELEASE_CALL note_outlet(int32_t) {
    const double t = rel::RUNCTL.TIME, m = rel::SECVAR.RMOUT;
    if (outlet.t >= 0.0 && t > RELEASE_LEAK_OPENS - RELEASE_WARMUP_CHECK &&
        t <= RELEASE_LEAK_OPENS) {
        const double q = (m - outlet.mass) / (t - outlet.t);
        outlet.lo = std::min(outlet.lo, q);
        outlet.hi = std::max(outlet.hi, q);
        ++outlet.steps;
    }
    outlet.t = t;
    outlet.mass = m;
    return 0;
}

// One run of a case with note_outlet as its progress callback.
int32_t run_noting_the_outlet(const std::string& json, const std::string& name) {
    outlet = OutletSteps{};
    return family::run(json, name, (testrun::scratch("warmup_settles") / name).string(),
                       note_outlet)
        .ierr;
}

// Each line's outlet flow, step by step over the warm-up's last 2,000 s,
// stays between lo and hi.
void expect_outlet_between(
    std::initializer_list<std::pair<const char*, const nlohmann::json*>> lines,
    const std::string& name, double lo, double hi) {
    for (const auto& [what, line] : lines) {
        SCOPED_TRACE(what);
        ASSERT_EQ(run_noting_the_outlet(line->dump(), name), 0);
        ASSERT_GT(outlet.steps, 100);
        EXPECT_GT(outlet.lo, lo);
        EXPECT_LT(outlet.hi, hi);
    }
}

}  // namespace

// Where the line's mixture velocity sat at the point where the slug
// closure's two laws of the bubble front change over, the last boundaries
// took one law and the other every other step, and black_oil_line's outlet
// ran a cycle of four steps (55.30, 57.94, 55.69, 53.01 kg/s against 55.49
// in) to the end of the warm-up. Every step's outlet flow over the warm-up's
// last 2,000 s must now stay within 1 % of the inflow, on the line as given
// and a hair from it.
TEST(WarmupSettles, black_oil_line_outlet_flow_holds_the_inflow_step_by_step) {
    using nlohmann::json;
    const json given = load(black_oil_line_file());
    const double qin = given["inlets"][0]["rate"].get<double>();
    json rate = given, longer = given;
    rate["inlets"][0]["rate"] = qin * (1.0 + 1.0e-5);
    longer["network"]["branches"][0]["start"]["x"] =
        given["network"]["branches"][0]["start"]["x"].get<double>() - 0.5;
    expect_outlet_between(
        {{"as given", &given}, {"inlet rate x (1 + 1e-5)", &rate}, {"line 0.5 m longer", &longer}},
        "outlet_steps", 0.99 * qin, 1.01 * qin);
}

namespace {

// A 20 km 24-inch line of a 98/2 methane-ethane gas with no heat exchange,
// 1 kg/s in at 7 C and 150 bar at the outlet, whose check valve shuts on a
// flow that turns back; the line starts at 165 bar.
nlohmann::json insulated_gas_line() {
    return nlohmann::json::parse(R"({
  "network": {"branches": [{
    "start": {"x": -20000.0, "depth": 80.0},
    "pipe_defaults": {"diameter": 0.6096, "roughness": 2e-05, "heat_transfer": 0.0,
                      "ambient_temperature": 7.0},
    "pipes": [{"end": {"x": 0.0, "depth": 80.0}, "sections": 10}]}]},
  "inlets": [{"branch": 1, "rate": 1.0, "temperature": 7.0, "closing_time": 0.0}],
  "outlet": {"pressure": 1.5e7, "closing_time": 0.5},
  "leak": {"branch": 1, "position": 19990.0, "diameter": 0.01, "back_pressure": 8.0e5},
  "fluid": {"composition": [
    {"name": "methane", "model": 4, "mole_percent": 98.0, "mole_weight": 16.043},
    {"name": "ethane", "model": 5, "mole_percent": 2.0, "mole_weight": 30.07}]},
  "run": {"end_time": 600.0, "temperature_calculation": true}
})");
}

}  // namespace

// A gas compressed in a pipe with no heat exchange warms, and warm gas takes
// more room: the line is stiffer than at its temperature, by cp/cv (about 2
// at 150 bar). While the pressure row took the gas at its temperature and the
// difference came back through the volume error some 20 s later, the pressure
// lagged the mass and drove the line's sound waves: the gas sloshed through
// the whole warm-up and the outlet's check valve opened and shut, the outlet
// carrying 0 to 14.7 kg/s a step against 1 kg/s in (a 100 km line: 2 m/s in
// the line, its mass at the opening 20 t apart between steps). The outlet
// must carry the inflow at every step over the warm-up's last 2,000 s, as
// given and with the step held at 0.5 s. What is left (2-5 %) is the warm
// inflow displacing the colder gas the blow-down from 165 bar left: 3 kg/m3
// lighter at 0.025 m/s, 0.02 kg/s.
TEST(WarmupSettles, an_insulated_gas_line_carries_its_inflow_out_at_every_step) {
    const nlohmann::json given = insulated_gas_line();
    nlohmann::json held = given;
    held["run"]["max_step"] = 0.5;
    expect_outlet_between({{"as given", &given}, {"held at 0.5 s", &held}}, "insulated_gas", 0.95,
                          1.08);
}

// A line as given, and its file.
struct Line {
    const char* name;
    std::filesystem::path file;
};
void PrintTo(const Line& line, std::ostream* os) { *os << line.name; }

class SettledWarmUp : public ::testing::TestWithParam<Line> {};

// Each variant is the whole case changed in one input.
TEST_P(SettledWarmUp, the_line_opens_settled_and_a_hair_moves_it_by_a_hair) {
    using nlohmann::json;
    const std::string name = GetParam().name;
    const json given = load(GetParam().file);
    const family::Outcome base = run(given.dump(), name + "_given");
    expect_settled(base);
    if (HasFatalFailure()) return;
    const DischargeSummary& b = base.summary;
    ASSERT_GT(b.total_mass, 0.0f);

    struct Variant {
        const char* what;
        void (*change)(json&);
    } variants[] = {
        {"inlet rate x (1 + 1e-5)",
         [](json& j) {
             for (json& in : j["inlets"]) in["rate"] = in["rate"].get<double>() * (1.0 + 1.0e-5);
         }},
        {"first pipe 0.5 m longer",
         [](json& j) {
             // The start moves 0.5 m further back along the first pipe.
             json& br = j["network"]["branches"][0];
             const double x0 = br["start"]["x"], z0 = br["start"]["depth"];
             const double x1 = br["pipes"][0]["end"]["x"], z1 = br["pipes"][0]["end"]["depth"];
             const double n = std::hypot(x1 - x0, z1 - z0);
             br["start"]["x"] = x0 - 0.5 * (x1 - x0) / n;
             br["start"]["depth"] = z0 - 0.5 * (z1 - z0) / n;
         }},
        {"roughness x 1.001",
         [](json& j) {
             json& pd = j["network"]["branches"][0]["pipe_defaults"];
             pd["roughness"] = pd["roughness"].get<double>() * 1.001;
         }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        json j = given;
        v.change(j);
        expect_a_hair_from(run(j.dump(), name + "_variant"), b);
    }
}

INSTANTIATE_TEST_SUITE_P(BlackOilLines, SettledWarmUp,
                         ::testing::Values(Line{"black_oil_line", black_oil_line_file()},
                                           Line{"one_branch_blackoil",
                                                std::filesystem::path(RELEASE_SOURCE_DIR) /
                                                    "examples" / "cases" /
                                                    "one_branch_blackoil.json"}),
                         [](const auto& p) { return std::string(p.param.name); });
