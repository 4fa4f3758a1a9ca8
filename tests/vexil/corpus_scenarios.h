// The damaged scenarios the tests open, each made here from a bundled
// example's text by the damage users' files showed, so that they follow the
// example as it changes and differ from it by that damage alone.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace corpus {

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The text with `what`, which it holds exactly once, replaced by `with`: a
// change the example no longer admits fails loudly instead of leaving an
// undamaged copy.
inline std::string ReplacedOnce(const std::string& text, const std::string& what,
                                const std::string& with) {
    const size_t at = text.find(what);
    if (at == std::string::npos || text.find(what, at + 1) != std::string::npos)
        throw std::runtime_error("the example does not hold exactly one \"" + what + "\"");
    std::string changed = text;
    changed.replace(at, what.size(), with);
    return changed;
}

// The text with the content of its one attribute `name` replaced by `inner`
// ("" leaves the attribute empty): a damage as users' files show it.
inline std::string WithAttribute(const std::string& text, const std::string& name,
                                 const std::string& inner) {
    const std::string open = "<attribute name=\"" + name + "\">";
    const size_t at = text.find(open);
    if (at == std::string::npos || text.find(open, at + 1) != std::string::npos)
        throw std::runtime_error("the example does not hold exactly one \"" + name + "\"");
    const size_t from = at + open.size();
    const size_t to = text.find("</attribute>", from);
    if (to == std::string::npos) throw std::runtime_error("\"" + name + "\" is not closed");
    return text.substr(0, from) + inner + text.substr(to);
}

inline std::string Example(const std::string& sourceDir, const std::string& name) {
    return ReadText(sourceDir + "/examples/scenarios/" + name);
}

// The text with every `what`, which it holds at least once, replaced by `with`.
inline std::string ReplacedAll(const std::string& text, const std::string& what,
                               const std::string& with) {
    std::string changed;
    size_t from = 0;
    for (size_t at; (at = text.find(what, from)) != std::string::npos; from = at + what.size())
        changed += text.substr(from, at - from) + with;
    if (from == 0) throw std::runtime_error("the example holds no \"" + what + "\"");
    return changed + text.substr(from);
}

// The text with the first `what` after `within`, which it holds exactly once,
// replaced by `with`: a value of one object among several alike.
inline std::string ReplacedWithin(const std::string& text, const std::string& within,
                                  const std::string& what, const std::string& with) {
    const size_t object = text.find(within);
    if (object == std::string::npos || text.find(within, object + 1) != std::string::npos)
        throw std::runtime_error("the example does not hold exactly one \"" + within + "\"");
    const size_t at = text.find(what, object);
    if (at == std::string::npos)
        throw std::runtime_error("the example holds no \"" + what + "\" after \"" + within + "\"");
    std::string changed = text;
    changed.replace(at, what.size(), with);
    return changed;
}

// A value element of a named attribute as the examples write it: the
// attribute's line, then the value on the next, indented by `indent`.
inline std::string Attribute(const std::string& name, const std::string& value,
                             const std::string& indent = "        ") {
    return "<attribute name=\"" + name + "\">\n" + indent + value;
}

inline std::string OilLine(const std::string& sourceDir) {
    return Example(sourceDir, "oil_line.zef");
}

inline std::string TwoInletsJunction(const std::string& sourceDir) {
    return Example(sourceDir, "two_inlets_junction.zef");
}

// oil_line.zef with two numbers written as words: the inlet's closing time
// and the leak's distance.
inline std::string TextNumber(const std::string& sourceDir) {
    std::string text = OilLine(sourceDir);
    text = ReplacedOnce(text, Attribute("closingtime", "<int val=\"300\"/>"),
                        Attribute("closingtime", "<int val=\"soon\"/>"));
    return ReplacedOnce(text, Attribute("distance", "<real val=\"4000\"/>"),
                        Attribute("distance", "<real val=\"four thousand\"/>"));
}

// oil_line.zef with every real written as an int, or as a type the loader
// does not know.
inline std::string RealsAs(const std::string& sourceDir, const std::string& type) {
    return ReplacedAll(OilLine(sourceDir), "<real val=", "<" + type + " val=");
}

// oil_line.zef with values that are no finite numbers: the leak's depth and
// the first component's mole weight.
inline std::string NonfiniteUnread(const std::string& sourceDir) {
    std::string text = ReplacedWithin(OilLine(sourceDir), "type=\"SpillPoint\"",
                                      Attribute("depth", "<real val=\"120\"/>"),
                                      Attribute("depth", "<real val=\"-inf\"/>"));
    return ReplacedOnce(text, Attribute("mole_weight", "<real val=\"28.013\"/>", "          "),
                        Attribute("mole_weight", "<real val=\"inf\"/>", "          "));
}

// two_inlets_junction.zef with the object-number counter at the int's limit.
inline std::string XrefMaxLimit(const std::string& sourceDir) {
    return ReplacedOnce(TwoInletsJunction(sourceDir),
                        Attribute("xref_max", "<int val=\"0\"/>", "      "),
                        Attribute("xref_max", "<int val=\"2147483647\"/>", "      "));
}

// two_inlets_junction.zef with every object, and the counter, numbered 3.
inline std::string DuplicateNumbers(const std::string& sourceDir) {
    const std::string text =
        ReplacedAll(TwoInletsJunction(sourceDir), Attribute("xref", "<int val=\"0\"/>"),
                    Attribute("xref", "<int val=\"3\"/>"));
    return ReplacedOnce(text, Attribute("xref_max", "<int val=\"0\"/>", "      "),
                        Attribute("xref_max", "<int val=\"3\"/>", "      "));
}

// oil_line.zef with its pipeline's diameter element left empty (the leak's
// diameter, 0.0508 m, is kept).
inline std::string OilLineDiameterEmpty(const std::string& sourceDir) {
    return ReplacedOnce(OilLine(sourceDir),
                        "<attribute name=\"diameter\">\n"
                        "        <real val=\"0.254\"/>\n"
                        "      </attribute>",
                        "<attribute name=\"diameter\"></attribute>");
}

// oil_line.zef with a stored discharge result, marked up to date, whose words
// are not all finite numbers (nan, inf, -inf and 1e39, beyond a float).
inline std::string NonfiniteSummary(const std::string& sourceDir) {
    return ReplacedOnce(OilLine(sourceDir), "      </control>\n",
                        "      </control>\n"
                        "      <result>\n"
                        "        <attribute name=\"uptodate\">\n"
                        "          <boolean val=\"true\"/>\n"
                        "        </attribute>\n"
                        "        <attribute name=\"time\">\n"
                        "          <real val=\"nan\"/>\n"
                        "        </attribute>\n"
                        "        <attribute name=\"peak_total_mass\">\n"
                        "          <real val=\"inf\"/>\n"
                        "        </attribute>\n"
                        "        <attribute name=\"peak_oil_out\">\n"
                        "          <real val=\"12.5\"/>\n"
                        "        </attribute>\n"
                        "        <attribute name=\"peak_gas_out\">\n"
                        "          <real val=\"-inf\"/>\n"
                        "        </attribute>\n"
                        "        <attribute name=\"peak_oil_out_std\">\n"
                        "          <real val=\"1\"/>\n"
                        "        </attribute>\n"
                        "        <attribute name=\"peak_gas_out_std\">\n"
                        "          <real val=\"2\"/>\n"
                        "        </attribute>\n"
                        "        <attribute name=\"total_mass\">\n"
                        "          <real val=\"1e39\"/>\n"
                        "        </attribute>\n"
                        "        <attribute name=\"oil_out\">\n"
                        "          <real val=\"3\"/>\n"
                        "        </attribute>\n"
                        "        <attribute name=\"gas_out\">\n"
                        "          <real val=\"4\"/>\n"
                        "        </attribute>\n"
                        "        <attribute name=\"oil_out_std\">\n"
                        "          <real val=\"5\"/>\n"
                        "        </attribute>\n"
                        "        <attribute name=\"gas_out_std\">\n"
                        "          <real val=\"6\"/>\n"
                        "        </attribute>\n"
                        "      </result>\n");
}

// two_inlets_junction.zef run on its black oil (confirmed), the North inlet at
// 35,000 Sm3/d and the South at 25,000 through a South flowline of 5 in
// (0.127 m): the narrower South branch, fed by the smaller rate, is where
// the line's pressure rises above any pipeline's.
inline std::string TwoInletsNarrowSouth(const std::string& sourceDir) {
    std::string text = ReadText(sourceDir + "/examples/scenarios/two_inlets_junction.zef");
    text = ReplacedOnce(text, "<real val=\"2e+06\"/>", "<real val=\"35000\"/>");
    text = ReplacedOnce(text, "<real val=\"1.5e+06\"/>", "<real val=\"25000\"/>");
    text = ReplacedOnce(text, "<string>#gas#</string>", "<string>#black_oil#</string>");
    text = ReplacedOnce(text, "<zef:fluid confirmed=\"false\"", "<zef:fluid confirmed=\"true\"");
    // The bore that follows the South flowline's label is its own.
    const std::string south = "#South flowline#";
    const size_t at = text.find(south);
    if (at == std::string::npos) throw std::runtime_error("no South flowline");
    return text.substr(0, at) +
           ReplacedOnce(text.substr(at), "<real val=\"0.2032\"/>", "<real val=\"0.127\"/>");
}

// Every damaged scenario by its name.
struct Damaged {
    const char* name;
    std::string (*make)(const std::string& sourceDir);
};
inline const std::vector<Damaged>& All() {
    static const std::vector<Damaged> all = {
        {"oil_line_diameter_empty.zef", OilLineDiameterEmpty},
        {"nonfinite_summary.zef", NonfiniteSummary},
        {"text_number.zef", TextNumber},
        {"reals_as_ints.zef", [](const std::string& dir) { return RealsAs(dir, "int"); }},
        {"unknown_value_types.zef", [](const std::string& dir) { return RealsAs(dir, "float"); }},
        {"nonfinite_unread.zef", NonfiniteUnread},
        {"xref_max_limit.zef", XrefMaxLimit},
        {"duplicate_numbers.zef", DuplicateNumbers},
    };
    return all;
}

// The text of a damaged scenario, or of the narrow-South variant, by its name.
inline std::string ScenarioText(const std::string& sourceDir, const std::string& name) {
    if (name == "two_inlets_narrow_south.zef") return TwoInletsNarrowSouth(sourceDir);
    for (const Damaged& d : All())
        if (name == d.name) return d.make(sourceDir);
    throw std::runtime_error("no damaged scenario " + name);
}

// Writes the damaged scenario of that name to path.
inline void WriteScenario(const std::string& sourceDir, const std::string& name,
                          const std::string& path) {
    WriteText(path, ScenarioText(sourceDir, name));
}

}  // namespace corpus
