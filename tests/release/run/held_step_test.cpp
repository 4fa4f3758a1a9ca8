// Whole runs whose answer must not depend on the step: with the largest step
// held short (the case file's "run": {"max_step": S}) a run must find the
// answer it finds at its own steps, and the steps it picks must not let a
// hair's change of an input move the release. While the pressure row fed a share of the volume error back each
// step, a step held ten times as short fed it back ten times as fast, and a
// liquid-full line, whose pressure moves a bar with a few ppm of volume,
// settled 0.6 MPa off its steady pressure with the outlet running 11 % short.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "case_file.h"
#include "network_family.h"
#include "release/release.h"
#include "release/result_file.h"
#include "release/scratch.h"

namespace fs = std::filesystem;

namespace {

// A 5 km 12-inch line full of a black oil above its bubble point, 40 kg/s
// in, 5 MPa at the outlet; both ends shut 10 s after a pinhole opens
// half-way.
nlohmann::json liquid_line() {
    return nlohmann::json::parse(R"({
  "network": {"branches": [{
    "start": {"x": -5000.0, "depth": 300.0},
    "pipe_defaults": {"diameter": 0.3048, "roughness": 4.5e-5, "heat_transfer": 5.0,
                      "ambient_temperature": 40.0},
    "pipes": [{"end": {"x": 0.0, "depth": 300.0}}]}]},
  "inlets": [{"branch": 1, "rate": 40.0, "temperature": 40.0, "closing_time": 10.0}],
  "outlet": {"pressure": 5.0e6, "closing_time": 10.0},
  "leak": {"branch": 1, "position": 2500.0, "diameter": 0.002, "back_pressure": 3.13e6},
  "fluid": {"black_oil": {"gas_density": 0.85, "oil_density": 860.0, "gor": 5.0, "water_cut": 0.0}},
  "run": {"end_time": 600.0, "temperature_calculation": false}
})");
}

// One run of a case under this test's scratch folder, its largest step held
// at max_step where that is above 0.
family::Outcome run_case(nlohmann::json j, const std::string& name, double max_step = 0.0) {
    if (max_step > 0.0) j["run"]["max_step"] = max_step;
    return family::run(j.dump(), name, (testrun::scratch("held_step") / name).string());
}

struct Held {
    double p_in = 0.0, q_out = 0.0;  // just before the leak opens
    double swing = 0.0;              // the largest move of the inlet pressure after it
};

Held run_held(double max_step, const std::string& name) {
    const family::Outcome o = run_case(liquid_line(), name, max_step);
    EXPECT_EQ(o.ierr, 0) << o.message;
    const fs::path stem = testrun::scratch("held_step") / name;
    const testrun::ResultRows r = testrun::result_rows_of_file(stem.string() + ".plt");
    Held h;
    if (r.rows.empty()) {
        ADD_FAILURE() << "no rows in " << name;
        return h;
    }
    const size_t t = 0, p = r.find("PT", "1S/BR1"), q = r.find("GT", "21B/BR1");
    if (p == r.names.size() || q == r.names.size()) {
        ADD_FAILURE() << "no inlet pressure or outlet flow column in " << name;
        return h;
    }
    for (const auto& row : r.rows)
        if (row[t] <= 0.0) {
            h.p_in = row[p];
            h.q_out = row[q];
        }
    for (const auto& row : r.rows)
        if (row[t] > 10.0) h.swing = std::max(h.swing, std::fabs(row[p] - h.p_in));
    return h;
}

// Held at 0.1 s the line keeps the inlet pressure of the run as given within
// 1 % of its friction drop (74 kPa), carries its inflow out, and after the
// shut-in its pressure moves no more than twice the water hammer of the
// stopped flow (rho c u = 830 kg/m3 x 1,200 m/s x 0.66 m/s = 0.66 MPa).
TEST(HeldStep, a_liquid_line_keeps_its_steady_pressure_at_a_held_step) {
    const Held given = run_held(0.0, "liquid_given");
    const Held held = run_held(0.1, "liquid_held");
    const double drop = given.p_in - 5.0e6;
    ASSERT_GT(drop, 5.0e4);
    EXPECT_LT(std::fabs(held.p_in - given.p_in), 0.01 * drop);
    EXPECT_NEAR(given.q_out, 40.0, 0.2);
    EXPECT_NEAR(held.q_out, 40.0, 0.2);
    EXPECT_LT(given.swing, 1.32e6);
    EXPECT_LT(held.swing, 1.32e6);
}

// A 6 km 12-inch flowline with a 255 m riser, black oil of GOR 300, a 50 mm
// hole 500 m before the riser base, both ends shut 300 s after it opens; the
// riser drains back into the line while the hole releases. The branch starts
// `shift` m further back along its first pipe.
nlohmann::json riser_line(double shift, double rate) {
    nlohmann::json j = nlohmann::json::parse(R"({
  "network": {"branches": [{
    "start": {"x": -6000.0, "depth": 300.0},
    "pipe_defaults": {"diameter": 0.3048, "roughness": 5e-5, "heat_transfer": 15.0,
                      "ambient_temperature": 5.0},
    "pipes": [{"end": {"x": -3000.0, "depth": 310.0}}, {"end": {"x": -200.0, "depth": 305.0}},
              {"end": {"x": 0.0, "depth": 50.0}}]}]},
  "inlets": [{"branch": 1, "rate": 40.0, "temperature": 70.0, "closing_time": 300.0}],
  "outlet": {"pressure": 3.5e6, "closing_time": 300.0},
  "leak": {"branch": 1, "position": 5500.0, "diameter": 0.05, "back_pressure": 3.178e6},
  "fluid": {"black_oil": {"gas_density": 0.8, "oil_density": 830.0, "gor": 300.0, "water_cut": 0.0}},
  "run": {"end_time": 3600.0, "temperature_calculation": true}
})");
    const double n = std::hypot(3000.0, 10.0);
    j["network"]["branches"][0]["start"]["x"] = -6000.0 - shift * 3000.0 / n;
    j["network"]["branches"][0]["start"]["depth"] = 300.0 - shift * 10.0 / n;
    j["inlets"][0]["rate"] = rate;
    return j;
}

}  // namespace

// The release of the riser line is decided while the riser drains back after
// the shut-in. Taken at the longest steps the pressure test and the Courant
// limit allowed, it moved 5 % when the first pipe was half a metre longer;
// the steps the run picks now must keep it within 0.3 % (the oil too), the
// peak within 0.5 %.
TEST(HeldStep, a_hair_moves_the_release_of_a_draining_riser_by_a_hair) {
    struct Variant {
        const char* name;
        double shift, rate;
    };
    const Variant variants[] = {{"riser_given", 0.0, 40.0},
                                {"riser_longer", 0.5, 40.0},
                                {"riser_shorter", -0.5, 40.0},
                                {"riser_rate", 0.0, 40.0 * (1.0 + 1e-5)}};
    std::vector<DischargeSummary> s;
    for (const Variant& v : variants) {
        const family::Outcome o = run_case(riser_line(v.shift, v.rate), v.name);
        ASSERT_EQ(o.ierr, 0) << v.name << ": " << o.message;
        s.push_back(o.summary);
    }
    const DischargeSummary& g = s[0];
    ASSERT_GT(g.total_mass, 2.0e4f);
    for (size_t k = 1; k < s.size(); ++k) {
        EXPECT_LT(std::fabs(s[k].total_mass / g.total_mass - 1.0f), 0.003f) << variants[k].name;
        EXPECT_LT(std::fabs(s[k].oil_out / g.oil_out - 1.0f), 0.003f) << variants[k].name;
        EXPECT_LT(std::fabs(s[k].peak_total_mass / g.peak_total_mass - 1.0f), 0.005f)
            << variants[k].name;
    }
}

namespace {
// A 200 m 0.5 m line of a GOR 10 oil, broken by a 450 mm hole at 102 m, the
// inflow stopped and the outlet shut a second after the opening: the line
// drains in about 15 s.
nlohmann::json rupture_line() {
    return nlohmann::json::parse(R"({
  "network": {"branches": [{
    "start": {"x": -200.0, "depth": 100.0},
    "pipe_defaults": {"diameter": 0.5, "roughness": 5e-5, "heat_transfer": 5.0,
                      "ambient_temperature": 6.0, "sections": 40},
    "pipes": [{"end": {"x": -100.0, "depth": 100.0}}, {"end": {"x": 0.0, "depth": 100.0}}]}]},
  "inlets": [{"branch": 1, "rate": 10.0, "temperature": 30.0, "closing_time": 0.0}],
  "outlet": {"pressure": 4.0e6, "closing_time": 1.0},
  "leak": {"branch": 1, "position": 102.0, "diameter": 0.45, "back_pressure": 3.0e5},
  "fluid": {"black_oil": {"gas_density": 0.8, "oil_density": 870.0, "gor": 10.0, "water_cut": 0.0}},
  "run": {"end_time": 600.0}
})");
}

// A 10 km 12-inch line of a GOR 2 oil warming up from a 40 C inflow in a 6 C
// sea (its front still crossing the line when the leak opens), a 25 mm hole
// half-way, both ends shut 10 s after it opens: the release is the line's
// excess over the outside pressure, a few per mille of what it holds, and so
// follows the line's temperature at the opening.
nlohmann::json warming_shut_line() {
    return nlohmann::json::parse(R"({
  "network": {"branches": [{
    "start": {"x": -10000.0, "depth": 300.0},
    "pipe_defaults": {"diameter": 0.3048, "roughness": 4.5e-5, "heat_transfer": 5.0,
                      "ambient_temperature": 6.0},
    "pipes": [{"end": {"x": -5000.0, "depth": 305.0}}, {"end": {"x": 0.0, "depth": 300.0}}]}]},
  "inlets": [{"branch": 1, "rate": 40.0, "temperature": 40.0, "closing_time": 10.0}],
  "outlet": {"pressure": 5.0e6, "closing_time": 10.0},
  "leak": {"branch": 1, "position": 5000.0, "diameter": 0.025, "back_pressure": 3182084.0975},
  "fluid": {"black_oil": {"gas_density": 0.85, "oil_density": 860.0, "gor": 2.0, "water_cut": 20.0}},
  "run": {"end_time": 3600.0}
})");
}
}  // namespace

// The rupture as given and with the step held at 0.2 s, and the warming line
// at 0.1 s, must agree. The rupture's hole used to open one warm-up step late,
// a tenth open at once as shipped against a twenty-fifth at 0.2 s: its release
// stood 0.9 % above the held run's, its peak 0.6 %. The warming line's
// temperature took the single-precision rounding of its stored energy once a
// step, 0.4 K more cooling at the hole with the step held at 0.1 s: its
// release moved 0.41 %.
TEST(HeldStep, a_rupture_and_a_warming_line_release_the_same_at_a_held_step) {
    struct Case {
        const char* name;
        nlohmann::json (*make)();
        double max_step;
    };
    const Case cases_[] = {{"rupture", rupture_line, 0.2}, {"warming", warming_shut_line, 0.1}};
    for (const Case& k : cases_) {
        SCOPED_TRACE(k.name);
        std::vector<DischargeSummary> s;
        for (double step : {0.0, k.max_step}) {
            const std::string name = std::string(k.name) + (step > 0.0 ? "_held" : "_given");
            const family::Outcome o = run_case(k.make(), name, step);
            ASSERT_EQ(o.ierr, 0) << name << ": " << o.message;
            s.push_back(o.summary);
        }
        ASSERT_GT(s[0].total_mass, 1000.0f);
        EXPECT_LT(std::fabs(s[1].total_mass / s[0].total_mass - 1.0f), 0.002f);
        EXPECT_LT(std::fabs(s[1].peak_total_mass / s[0].peak_total_mass - 1.0f), 0.003f);
    }
}
