// Whole runs of composition fluids whose tables the phase boundary labels:
// a hot volatile oil compressed above its bubble point runs as the liquid it
// is, and a gas line blown down with no heat exchange cools no further than
// the isentrope of its gas allows, far from the tables' lowest temperature.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "case_file.h"
#include "network_family.h"
#include "pvt/pvt.h"
#include "release/result_file.h"
#include "release/scratch.h"
#include "run/state.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace rel;

namespace {

json fixture(const std::string& name) {
    std::ifstream in(fs::path(RELEASE_TEST_DATA) / "release" / "run" / name);
    return json::parse(in);
}

family::Outcome run(const json& j, const std::string& stem) {
    return family::run(j.dump(), stem, (testrun::scratch("phase_boundary") / stem).string());
}

// The values of the result file's column of a variable at a position
// ("PT", "50S/BR1"; the time's is "-"), every row.
std::vector<double> column(const std::string& stem, const std::string& name,
                           const std::string& position) {
    return testrun::result_rows_of_file(
               (testrun::scratch("phase_boundary") / (stem + ".plt")).string())
        .column(name, position);
}

// The slope dT/dP (K per atm) of the isentrope of the feed in FLSCOM as a gas
// (the cubic's largest root) at T (K) and P (atm), from the thermodynamic
// identity dT/dP = T (dv/dT)_P / cp with the library's equation of state:
// (dV/dT)_P = -(dP/dT)_V / (dP/dV)_T of P = R T / (V - b) - a / (V^2 + 2 b V
// - b^2), and cp the ideal-gas heat capacity plus the residual one.
double isentrope_slope(double T, double P) {
    Flscom& F = FLSCOM;
    F.T = T;
    F.P = P;
    PRPAR(T);
    double a, b, V, phi[MXCOMP + 1], H, CP;
    PRMIX(T, P, F.Z, a, b);
    F.IROOT = 0;
    EOSROOT(P, V, T, a, b);
    PRFUG(a, b, P * V / (F.R * T), T, phi);
    IGENTH(F.NC, F.Z, T, H, CP);
    double M = 0.0;  // g/mol
    for (int i = 1; i <= F.NC; ++i) M += F.Z[i] * CMPCAT.E[F.ICAT[i]].MW;
    const double den = V * V + 2.0 * b * V - b * b;
    const double dpdt = F.R / (V - b) - F.DADT / den;
    const double dpdv = -F.R * T / ((V - b) * (V - b)) + a * (2.0 * V + 2.0 * b) / (den * den);
    const double dvdt = -dpdt / dpdv / M;                      // L/(mol K) / (g/mol) = m3/(kg K)
    const double cp = 1000.0 * CP + F.DHRDT * PA_PER_ATM / M;  // kJ/(kg K), L atm/(mol K)
    return T * dvdt / cp * PA_PER_ATM;
}

// The temperature (C) on the isentrope from (t0 C, p0 Pa) at p (Pa), by
// fourth-order Runge-Kutta in ln P.
double isentrope(double t0, double p0, double p) {
    const int steps = 400;
    const double h = std::log(p / p0) / steps;
    double T = t0 + 273.15, x = std::log(p0 / PA_PER_ATM);
    auto f = [](double t_k, double ln_p) {
        return std::exp(ln_p) * isentrope_slope(t_k, std::exp(ln_p));
    };
    for (int k = 0; k < steps; ++k) {
        const double k1 = f(T, x), k2 = f(T + 0.5 * h * k1, x + 0.5 * h),
                     k3 = f(T + 0.5 * h * k2, x + 0.5 * h), k4 = f(T + h * k3, x + h);
        T += h * (k1 + 2.0 * k2 + 2.0 * k3 + k4) / 6.0;
        x += h;
    }
    return T - 273.15;
}

}  // namespace

// An 8 km 10-inch line with little heat loss carries a hot volatile oil,
// compressed above its bubble point and above its pseudo-critical
// temperature (Kay's: 92.5 C for the 0.60 oil). Labelled gas, the 0.60 oil
// released 140.9 t with 0.76 m3 of oil, its leak section cooling to the
// tables' lowest temperature; the 0.45 oil's line held 31-84 m3 of liquid
// over the warm-up's end. The references are the same runs on the same
// tables with every gas-labelled node denser than 450 kg/m3 set liquid:
// 186.9 t and 200.9 m3 of oil; the line (pi/4 0.254^2 8000 = 405.4 m3) full
// of liquid.
TEST(PhaseBoundaryRuns, a_hot_volatile_oil_above_its_bubble_point_runs_as_a_liquid) {
    const json oil60 = json::parse(R"([
        {"model": 1, "mole_percent": 0.52}, {"model": 2, "mole_percent": 0.78},
        {"model": 4, "mole_percent": 51.2}, {"model": 5, "mole_percent": 5.6},
        {"model": 6, "mole_percent": 4.4}, {"model": 8, "mole_percent": 2.7},
        {"model": 10, "mole_percent": 1.8}, {"model": 11, "mole_percent": 1.8},
        {"model": 19, "mole_percent": 31.2, "mole_weight": 160.0, "liquid_density": 790.0}])");
    struct Row {
        const char* name;
        bool oil60;
        double inlet_c, outlet_pa, mass_kg, oil_m3;  // NAN: not compared
    };
    const Row rows[] = {{"0.60 oil, 120 C, 40 MPa", true, 120.0, 4.0e7, 186.9e3, 200.9},
                        {"0.45 oil, 130 C, 70 MPa", false, 130.0, 7.0e7, NAN, NAN}};
    const double line_m3 = 0.25 * M_PI * 0.254 * 0.254 * 8000.0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        json j = fixture("hot_oil_line.json");
        if (row.oil60) j["fluid"]["composition"] = oil60;
        j["inlets"][0]["temperature"] = row.inlet_c;
        j["outlet"]["pressure"] = row.outlet_pa;
        const family::Outcome o = run(j, "hot_oil");
        ASSERT_EQ(o.ierr, 0) << o.message;
        EXPECT_EQ(o.message.find("TEMPERATURE HELD"), std::string::npos) << o.message;
        EXPECT_GT(RUNCTL.WULMIN, 0.98 * line_m3);
        EXPECT_GT(o.summary.oil_out, 150.0f);
        if (!std::isnan(row.mass_kg)) {
            EXPECT_NEAR(o.summary.total_mass, row.mass_kg, 0.02 * row.mass_kg);
            EXPECT_NEAR(o.summary.oil_out, row.oil_m3, 0.02 * row.oil_m3);
        }
    }
}

// A 100 km 24-inch line of a 98/2 methane-ethane gas at 165 bar and 10 C,
// with no heat exchange, ruptured full bore at its end: the gas that reaches
// the hole has expanded from the line's state with friction, which only adds
// entropy, so over the first two hours the hole's temperature stays above
// the isentrope of the gas (the cubic's gas root, as if nothing condensed)
// at the hole's pressure, less 2 K for the steps of the run; and it stays far
// from the tables' lowest temperature, -180 C. (With the tables' coldest
// column holding the flash at -100 C it fell to -143 C in 30 min, to -180 C
// in 55 min, where the isentrope reaches -151 C.) The isentrope itself, to
// 8.7 bar: -151 C (Peng-Robinson, gas root).
TEST(PhaseBoundaryRuns, an_insulated_gas_line_blown_down_stays_above_its_isentrope) {
    const int32_t rows[] = {4, 6};  // methane, ethane
    const double z[] = {0.98, 0.02};
    flash_point(2, rows, z, 283.15, 165.0e5 / PA_PER_ATM);  // the feed into FLSCOM
    EXPECT_NEAR(isentrope(10.0, 165.0e5, 8.7e5), -151.0, 1.0);

    const family::Outcome o = run(fixture("insulated_gas_line.json"), "insulated");
    ASSERT_EQ(o.ierr, 0) << o.message;
    EXPECT_EQ(o.message.find("TEMPERATURE HELD"), std::string::npos) << o.message;
    const std::vector<double> t = column("insulated", "Time", "-"),
                              p = column("insulated", "PT", "50S/BR1"),
                              tm = column("insulated", "TM", "50S/BR1"),
                              p_inlet = column("insulated", "PT", "1S/BR1");
    ASSERT_FALSE(t.empty());
    ASSERT_EQ(p.size(), t.size());
    ASSERT_EQ(tm.size(), t.size());
    ASSERT_EQ(p_inlet.size(), t.size());
    // the line's state at the start of the warm-up, which its gas keeps
    // (nothing flows but the inlet's 1 kg/s)
    const double p0 = p_inlet[0], t0 = tm[0];
    EXPECT_NEAR(p0, 165.0e5, 1.0e5);
    EXPECT_NEAR(t0, 10.0, 0.01);
    flash_point(2, rows, z, t0 + 273.15, p0 / PA_PER_ATM);
    int rows_checked = 0;
    double coldest = 0.0;
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k] < 60.0 || t[k] > 7200.0) continue;
        const double iso = isentrope(t0, p0, p[k]);
        EXPECT_GE(tm[k], iso - 2.0) << "at " << t[k] << " s, " << p[k] << " Pa";
        coldest = std::min(coldest, tm[k]);
        ++rows_checked;
    }
    EXPECT_GT(rows_checked, 10);
    EXPECT_GT(coldest, -170.0);
}
