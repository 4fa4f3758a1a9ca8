// The figures README.md states of runs. Each stands between two markers that
// name it, <!--fig:NAME-->1,434.9<!--/fig-->, and scripts/readme_figures.py
// writes it from a fresh run. A test that checks one against its own fresh run
// reads it from the README, within the precision it is written to, so that
// writing the README again is all a change of results needs; the test also
// records what it measured as the property "figure.NAME", which the script
// reads from the test program's JSON output.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace readme {

struct Figure {
    double value;      // as written, thousands separators dropped
    double half_unit;  // half a unit of its last digit: the precision it is written to
};

inline std::string Text(const std::string& sourceDir) {
    std::ifstream in(sourceDir + "/README.md", std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + sourceDir + "/README.md");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The figure NAME of the README, a number such as "1,434.9" or "-0.5". Throws
// when the README does not hold it once, or holds something else there.
inline Figure Find(const std::string& sourceDir, const std::string& name) {
    const std::string text = Text(sourceDir), open = "<!--fig:" + name + "-->";
    const size_t at = text.find(open);
    if (at == std::string::npos || text.find(open, at + 1) != std::string::npos)
        throw std::runtime_error("README.md does not hold the figure " + name + " once");
    const size_t from = at + open.size(), to = text.find("<!--/fig-->", from);
    const std::string written = text.substr(from, to == std::string::npos ? 0 : to - from);
    std::string digits;
    int decimals = -1;
    for (const char c : written) {
        if (c == ',') continue;
        if (c == '.')
            decimals = 0;
        else if (decimals >= 0)
            ++decimals;
        digits += c;
    }
    size_t used = 0;
    double value = 0.0;
    try {
        value = std::stod(digits, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (digits.empty() || used != digits.size())
        throw std::runtime_error("README.md's figure " + name + " is not a number: " + written);
    return {value, 0.5 * std::pow(10.0, -(decimals < 0 ? 0 : decimals))};
}

// Records a measured figure for the script, with all the digits it needs.
inline void Record(const std::string& name, double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    ::testing::Test::RecordProperty("figure." + name, text);
}

}  // namespace readme
