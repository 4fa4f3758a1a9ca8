// The columns of a result file (.plt): a line of names, one of units, one of
// places ("50S/BR1": section 50 of branch 1; the time's is "-"), then rows.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testrun {

struct ResultRows {
    std::vector<std::string> names, places;
    std::vector<std::vector<double>> rows;  // only rows with a value for every name

    // The column of a name at a place (any place when place is empty); the
    // last that matches, or names.size() when none does.
    size_t find(const std::string& name, const std::string& place = {}) const {
        size_t at = names.size();
        for (size_t k = 0; k < names.size(); ++k)
            if (names[k] == name && (place.empty() || (k < places.size() && places[k] == place)))
                at = k;
        return at;
    }
    // Every row's value of that column; empty when there is no such column.
    std::vector<double> column(const std::string& name, const std::string& place = {}) const {
        std::vector<double> values;
        const size_t at = find(name, place);
        if (at == names.size()) return values;
        for (const auto& row : rows) values.push_back(row[at]);
        return values;
    }
};

inline ResultRows read_result_rows(std::istream& in) {
    auto words = [](const std::string& l) {
        std::istringstream s(l);
        std::vector<std::string> w;
        for (std::string x; s >> x;) w.push_back(x);
        return w;
    };
    ResultRows r;
    std::string line;
    std::getline(in, line);
    r.names = words(line);
    std::getline(in, line);  // units
    std::getline(in, line);
    r.places = words(line);
    while (std::getline(in, line)) {
        std::vector<double> v;
        for (const auto& w : words(line)) v.push_back(std::stod(w));
        if (v.size() == r.names.size()) r.rows.push_back(v);
    }
    return r;
}

// From the file's text.
inline ResultRows result_rows_of_text(const std::string& plt) {
    std::istringstream in(plt);
    return read_result_rows(in);
}

// From the file.
inline ResultRows result_rows_of_file(const std::string& path) {
    std::ifstream in(path);
    return read_result_rows(in);
}

}  // namespace testrun
