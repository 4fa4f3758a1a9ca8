/*
 * Checks a pipeline network's input against the release library's limits before a discharge run,
 * and words each refusal in the user's display units. Every check reports by throwing, either a
 * ValidationError through refuse or a RepairRefusal, so the first failure found ends the check and
 * its caller gets that one message. CheckLibraryLimits runs the network-wide checks on the
 * library's input record in a fixed order. The per-object checks take a diagram object and read
 * its fields through the FIELDS table. DisplayValue, DisplayValues and OfferedLimit format numbers
 * so that unequal values read apart where up to twelve digits can do it, and so that an offered
 * limit, typed back, lies inside its range.
 */
#include "network_check.h"

#include "field_bounds.h"
#include "network_values.h"
#include "repair_messages.h"
#include "units.h"

#include "fluid_model.h"

#include <vexil/network_objects.h>
#include <vexil/object.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace network {

namespace {

// The library's limits in the single precision it compares them in.
constexpr float MIN_BACK_PRESSURE = static_cast<float>(RELEASE_MIN_BACK_PRESSURE);  // Pa
constexpr float MIN_END_TIME = static_cast<float>(RELEASE_MIN_END_TIME);  // s after the leak opens
constexpr float TABLE_END = static_cast<float>(RELEASE_TABLE_END);        // s of simulated time
constexpr float LEAK_OPENS = static_cast<float>(RELEASE_LEAK_OPENS);      // s of simulated time
// The run's start pressure is the outlet pressure times RELEASE_OUTLET_START_FACTOR. It must lie
// from the lower of these two bounds up to, but not reaching, the upper one.
constexpr float MIN_START_PRESSURE = static_cast<float>(RELEASE_MIN_START_PRESSURE);  // Pa
constexpr float MAX_START_PRESSURE = static_cast<float>(RELEASE_MAX_START_PRESSURE);  // Pa
// A pipe this long or longer takes the most sections a pipe takes.
constexpr float FULL_SECTIONS_FROM = (RELEASE_MAX_PIPE_SECTIONS - 1) * RELEASE_SECTION_LENGTH;

// Never returns. The switch in checkPipes and the conditional refusals elsewhere rely on the throw
// to stop at the first fault, with no break or else after the call.
[[noreturn]] void refuse(unsigned id, int xref, std::vector<QString> args) {
    throw ValidationError{id, xref, std::move(args)};
}

// One numeric field of a diagram object type, with the words its refusal and its dialog use for
// it.
struct Field {
    const char* type;
    const char* field;
    const char* name;   // as the message says it
    const char* label;  // as the object's dialog says it
};

// The fields CheckFiniteValues tests, in the order it tests them, so the first non-finite one in
// this order is the one named. FieldLabel also takes its labels from here.
const Field FIELDS[] = {
    {FLOW_INLET, "depth", "inlet's depth", "Depth"},
    {FLOW_INLET, "flowrate", "inlet's flow rate", "Flow rate"},
    {FLOW_INLET, "temp", "inlet's temperature", "Temperature"},
    {FLOW_OUTLET, "depth", "outlet's depth", "Depth"},
    {FLOW_OUTLET, "pressure", "outlet's pressure", "Pressure"},
    {JUNCTION, "depth", "junction's depth", "Depth"},
    {PIPE_JOIN, "depth", "connection's depth", "Depth"},
    {PIPELINE, "length", "pipeline's length", "Length"},
    {PIPELINE, "diameter", "pipeline's diameter", "Diameter"},
    {PIPELINE, "roughness", "pipeline's roughness", "Roughness"},
    {PIPELINE, "heat_trans_coeff", "pipeline's heat transfer coefficient", "Heat transfer coeff."},
    {PIPELINE, "amb_temp", "pipeline's ambient temperature", "Ambient temperature"},
    {SPILL_POINT, "distance", "leak's distance", "Distance"},
    {SPILL_POINT, "diameter", "leak's diameter", "Diameter"},
    {SPILL_POINT, "depth", "leak's water depth", "Water depth"},
    {SPILL_POINT, "backpressure", "leak's back pressure", "Back pressure"},
};

// A branch counts as starting at an inlet unless some junction that has branches lists it last in
// its branch list, where branches are numbered from 1. In a network with no junctions, every
// branch starts at an inlet.
bool startsAtInlet(const orvane::ReleaseInput& in, int branch) {
    for (int j = 0; j < in.net.NJUN; ++j)
        if (in.net.NBJ[j] > 0 && in.IBJ(j, in.net.NBJ[j] - 1) == branch + 1) return false;
    return true;
}

// A pipe as the library sees it: its length from its end points and its
// section count, the branch's extra sections included.
struct LibraryPipe {
    float length;
    int sections;
};

// Gives each pipe of the branch in order, with the library's own length and section count. The
// count depends on whether the branch starts at an inlet.
std::vector<LibraryPipe> libraryPipes(const orvane::ReleaseInput& in, int branch) {
    const BRREC& br = in.br[branch];
    const int fromInlet = startsAtInlet(in, branch) ? 1 : 0;
    std::vector<LibraryPipe> pipes;
    for (int s = 0; s < br.NPIPE; ++s)
        pipes.push_back({release_pipe_length(&br.PIPE[s]),
                         release_branch_pipe_sections(br.PIPE, br.NPIPE, s, fromInlet)});
    return pipes;
}

// The lower start-pressure bound is inclusive and the upper one, below, is exclusive.
// LowestOutletPressure and HighestOutletPressure search with these same two tests, so the offered
// limits match them float for float.
bool startsAtOrAboveLowest(float outlet) {
    return RELEASE_OUTLET_START_FACTOR * outlet >= MIN_START_PRESSURE;
}

bool startsBelowHighest(float outlet) {
    return RELEASE_OUTLET_START_FACTOR * outlet < MAX_START_PRESSURE;
}

// Returns quietly when the start pressure derived from the outlet's pressure lies inside both
// bounds. Otherwise it throws the out-of-range message with the outlet's pressure and the two
// offered limits.
void checkOutlet(const orvane::ReleaseInput& in) {
    // The run starts from a pressure a little above the outlet's. The limits
    // read as the outlet's dialog offers them; the pressure with the digits
    // that tell it from them.
    if (startsAtOrAboveLowest(in.bnd.POUT) && startsBelowHighest(in.bnd.POUT)) return;
    const QString low = OfferedLimit("PRESSURE", LowestOutletPressure(), false);
    const QString high = OfferedLimit("PRESSURE", HighestOutletPressure(), true);
    // At six significant digits the pressure may read exactly like an offered limit, e.g. one
    // float step below the lowest. The loop then reformats it through the double linear map with 7
    // up to 12 digits, until the text differs from both limits.
    QString shown = DisplayValue("PRESSURE", in.bnd.POUT);
    const double offset = ToDisplayUnits("PRESSURE", 0.0f);
    const double factor = double(ToDisplayUnits("PRESSURE", 1.0f)) - offset;
    for (int digits = 7; (shown == low || shown == high) && digits <= 12; ++digits)
        shown = QString::asprintf("%.*g", digits, offset + in.bnd.POUT * factor) +
                QLatin1Char(' ') + GetUnitLabel("PRESSURE", false);
    refuse(IDS_OUTLET_PRESSURE_OUT_OF_RANGE, in.outlet_obj, {shown, low, high});
}

// Checks every pipe segment of every branch, in branch then segment order. A NaN diameter fails
// the negated test just as a zero or negative one does.
void checkPipes(const orvane::ReleaseInput& in) {
    for (int b = 0; b < in.net.NBR; ++b) {
        const BRREC& br = in.br[b];
        for (int s = 0; s < br.NPIPE; ++s) {
            const PIPSEG& p = br.PIPE[s];
            const int xref = in.segment_obj[b][s];
            if (!(p.DIAM > 0.0f))
                refuse(IDS_PIPE_DIAMETER_NOT_POSITIVE, xref,
                       {DisplayValue("DIAMETER", p.DIAM), DisplayValue("DIAMETER", 0)});
            // The roughness the library uses, not the field as stored, is what gets tested against
            // half the diameter and what the message shows.
            const float r = release_pipe_roughness(p.ROUGH);
            switch (release_roughness_fault(p.DIAM, r)) {
                // These cases need no break, because refuse does not return.
                case RELEASE_ROUGHNESS_ABOVE_HALF_DIAMETER:
                    refuse(IDS_ROUGHNESS_ABOVE_HALF_DIAMETER, xref,
                           DisplayValues("ROUGHNESS", {r, 0.5f * p.DIAM}));
                case RELEASE_ROUGHNESS_NEGATIVE:
                    refuse(IDS_ROUGHNESS_NEGATIVE, xref, {DisplayValue("ROUGHNESS", r)});
                default:
                    break;
            }
        }
    }
}

// Adds up the library's sections over all branches and remembers the segment where the running
// total first goes past RELEASE_MAX_SECTIONS. The message then points at that pipeline rather than
// at the last one.
void checkSections(const orvane::ReleaseInput& in, diagram_data* diagram) {
    int total = 0, crossing = 0;
    for (int b = 0; b < in.net.NBR; ++b) {
        const std::vector<LibraryPipe> pipes = libraryPipes(in, b);
        for (size_t s = 0; s < pipes.size(); ++s) {
            total += pipes[s].sections;
            if (total > RELEASE_MAX_SECTIONS && crossing == 0) crossing = in.segment_obj[b][s];
        }
    }
    if (total <= RELEASE_MAX_SECTIONS) return;
    // The message gives the total, the limit, the pipe length from which a pipe takes its full
    // count of sections, and that count.
    std::vector<QString> args = {QString::number(total), QString::number(RELEASE_MAX_SECTIONS),
                                 DisplayValue("LENGTH", FULL_SECTIONS_FROM),
                                 QString::number(RELEASE_MAX_PIPE_SECTIONS)};
    // The pipeline where the count passes the limit, by its label where it has one.
    diagram_object* pipe = diagram ? object_find_by_xref(diagram, crossing) : nullptr;
    const QString title = pipe ? ObjectTitle(pipe) : QString();
    // ObjectTitle returns the bare shown type name when the object has no non-blank label. In that
    // case, as with no diagram or no object found, the unnamed message is used; otherwise the
    // title is added as a fifth argument.
    if (!pipe || title == QString::fromUtf8(ShownTypeName(TypeName(pipe))))
        refuse(IDS_TOO_MANY_SECTIONS, crossing, std::move(args));
    args.push_back(title);
    refuse(IDS_TOO_MANY_SECTIONS_NAMED, crossing, std::move(args));
}

// Checks the leak's place, then its diameter, then its back pressure. LEKBR is the 1-based branch
// the library puts the leak on.
void checkLeak(const orvane::ReleaseInput& in, const LeakPlace& place) {
    const LEKDAT& lek = in.lek;
    const int xref = in.leak_obj;
    const int b = lek.LEKBR - 1;
    if (b < 0 || b >= in.net.NBR || place.segment < 0) return;  // the walk always sets both

    // The library finds the leak's section by summing section lengths along
    // the branch: every real section from the inlet, or for a branch that
    // starts at a junction all its sections but the last real one.
    const std::vector<LibraryPipe> pipes = libraryPipes(in, b);
    const bool fromInlet = startsAtInlet(in, b);
    std::vector<float> dx;
    std::vector<int> pipeOf;
    // Builds one length per library section of the branch: each of a pipe's k sections gets the
    // pipe's length divided by its real sections, which are k less the extra end sections. For
    // example, a branch from an inlet with one 1000 m pipe of 12 sections has 10 real ones, so it
    // gets 12 entries of 100 m; the 10 counted from index 1 add up to 1000 m.
    for (size_t i = 0; i < pipes.size(); ++i) {
        const int k = pipes[i].sections;
        int real = k;
        if (fromInlet && pipes.size() == 1)
            real = k - 2;
        else if (fromInlet && (i == 0 || i + 1 == pipes.size()))
            real = k - 1;
        else if (!fromInlet && i + 1 == pipes.size())
            real = k - 1;
        for (int l = 0; l < k; ++l) {
            dx.push_back(pipes[i].length / static_cast<float>(real));
            pipeOf.push_back(static_cast<int>(i));
        }
    }
    // The sections the library counts: n - 2 of them from the first one
    // after a branch's inlet section (every real one of a branch from an
    // inlet; all but the last real one of a branch from a junction).
    const int n = static_cast<int>(dx.size());
    const int first = fromInlet ? 1 : 0;  // 0-based place of the first counted section
    float sum = 0.0f;
    // With fewer than three sections there is nothing to count, so found stays -1 and the leak is
    // refused as outside its pipeline. Otherwise the index found is relative to first, and is
    // shifted back to an index into dx and pipeOf.
    int found = n - 2 > 0 ? release_leak_section(dx.data() + first, n - 2, lek.LEKX, &sum) : -1;
    if (found >= 0) found += first;

    // On its own pipeline the leak may lie from its upstream end to its
    // downstream end, or to where the library's counted length ends.
    const double upstream = static_cast<double>(lek.LEKX) - place.distance;
    const double limit = std::min(place.pipelineLength, static_cast<double>(sum) - upstream);
    const double tolerance = RELEASE_LEAK_END_TOLERANCE;
    // Each end gets RELEASE_LEAK_END_TOLERANCE of slack. The message shows the distance, with 0
    // and the limit as the allowed range.
    if (found < 0 || place.distance < -tolerance || place.distance > limit + tolerance)
        refuse(IDS_LEAK_OUTSIDE_PIPELINE, xref,
               DisplayValues("DISTANCE", {place.distance, 0, limit}));

    if (!(lek.LEKDIA > 0.0f))
        refuse(IDS_LEAK_DIAMETER_NOT_POSITIVE, xref,
               {DisplayValue("DIAMETER", lek.LEKDIA), DisplayValue("DIAMETER", 0)});
    // The library refuses a hole whose opening its leak model would shut;
    // the same float test here.
    if (release_hole_below_smallest(lek.LEKDIA))
        refuse(IDS_LEAK_BELOW_SMALLEST_HOLE, xref,
               DisplayValues("DIAMETER",
                             {lek.LEKDIA, std::sqrt(static_cast<float>(RELEASE_SMALLEST_OPENING) /
                                                    RELEASE_QUARTER_PI)}));
    // found is at least 0 here, since a negative one was refused above. pipeOf therefore gives the
    // pipe holding the leak's section, and that pipe's diameter is the bore the hole must not
    // exceed.
    const float bore = in.br[b].PIPE[pipeOf[static_cast<size_t>(found)]].DIAM;
    if (lek.LEKDIA > bore)
        refuse(IDS_LEAK_LARGER_THAN_PIPE, xref, DisplayValues("DIAMETER", {lek.LEKDIA, bore}));
    // This is the back pressure's lower limit; its upper one, against the property tables, is
    // checked in CheckPropertyTableRange.
    if (lek.LEKPB < MIN_BACK_PRESSURE)
        refuse(IDS_BACK_PRESSURE_TOO_LOW, xref,
               DisplayValues("PRESSURE", {lek.LEKPB, MIN_BACK_PRESSURE}));
}

}  // namespace

// NaN and infinities are written out before conversion, because the display-unit conversion works
// on a float. A finite value goes through float and shows with six significant digits, plus its
// unit label when the key has one.
QString DisplayValue(const char* key, double internalValue) {
    if (std::isnan(internalValue)) return QStringLiteral("nan");
    if (std::isinf(internalValue)) return QString::fromLatin1(internalValue < 0 ? "-inf" : "inf");
    const double shown = ToDisplayUnits(key, static_cast<float>(internalValue));
    const QString unit = GetUnitLabel(key, false);
    const QString number = QString::asprintf("%.6g", shown);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

// Rounds a limit inward (down for an upper limit, up for a lower one) to 6, then 7, 8 and 9
// significant digits. At each precision it tries that number and then the next one further in, and
// returns the first text that taken accepts. It returns an empty string when none is accepted or
// the limit is not finite. For example, an upper limit of 123.4567891 at six digits has a step of
// 0.001, giving 123.456 and then 123.455.
QString OfferedNumber(double limit, bool upper, const std::function<bool(const QString&)>& taken) {
    if (!std::isfinite(limit)) return {};
    for (int digits = 6; digits <= 9; ++digits) {
        const double step =
            limit == 0.0 ? 0.0
                         : std::pow(10.0, std::floor(std::log10(std::fabs(limit))) - digits + 1);
        const double inside = step == 0.0 ? 0.0
                              : upper     ? std::floor(limit / step) * step
                                          : std::ceil(limit / step) * step;
        // A limit that reads back a hair outside takes the next number in.
        for (const double candidate : {inside, upper ? inside - step : inside + step}) {
            // A whole number of up to twelve digits reads in full.
            const double magnitude = std::fabs(candidate);
            // A whole number is not cut to exponent form. An upper limit of 1234567.8 at six
            // digits rounds to 1234560 with step 10, and it prints as 1234560 with seven digits
            // rather than as 1.23456e+06.
            const int shown = magnitude >= 1.0 && magnitude < 1.0e12
                                  ? std::max(digits, int(std::floor(std::log10(magnitude))) + 1)
                                  : digits;
            const QString number = QString::asprintf("%.*g", shown, candidate);
            if (taken(number)) return number;
        }
    }
    return {};
}

// The accepted text is the one that, read back the way the dialog reads a typed number, passes
// IsWithinRange for the key. When no candidate passes, the limit is shown as DisplayValue gives
// it.
QString OfferedLimit(const char* key, double internalLimit, bool upper) {
    // Read back as the dialog reads a typed number: a double, kept as a
    // float, converted to internal units.
    const QString number = OfferedNumber(
        ToDisplayUnits(key, static_cast<float>(internalLimit)), upper, [key](const QString& text) {
            const float typed = static_cast<float>(text.toDouble());
            return IsWithinRange(key, FromDisplayUnits(key, typed));
        });
    if (number.isEmpty()) return DisplayValue(key, internalLimit);
    const QString unit = GetUnitLabel(key, false);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

// Formats several values of one quantity together. When two unequal values would read the same at
// six digits, every finite one is reformatted with 7 up to 12 digits, until all unequal values
// read apart or 12 digits is reached. For example, in a quantity shown in its internal unit,
// 1.234561 and 1.234564 both read 1.23456 at six digits and part at seven. Equal values may share
// a text.
std::vector<QString> DisplayValues(const char* key, std::initializer_list<double> internalValues) {
    const std::vector<double> values(internalValues);
    auto distinct = [&](const std::vector<QString>& shown) {
        for (size_t i = 0; i < values.size(); ++i)
            for (size_t j = i + 1; j < values.size(); ++j)
                if (values[i] != values[j] && shown[i] == shown[j]) return false;
        return true;
    };
    std::vector<QString> shown;
    for (double v : values) shown.push_back(DisplayValue(key, v));
    if (distinct(shown)) return shown;
    // The display units as a linear map in double: neighbouring floats stay
    // apart, which the single-precision conversion need not keep them.
    const double offset = ToDisplayUnits(key, 0.0f);
    const double factor = double(ToDisplayUnits(key, 1.0f)) - offset;
    const QString unit = GetUnitLabel(key, false);
    for (int digits = 7; digits <= 12; ++digits) {
        for (size_t i = 0; i < values.size(); ++i) {
            // NaN and infinities keep the text DisplayValue gave them.
            if (!std::isfinite(values[i])) continue;
            const QString number = QString::asprintf("%.*g", digits, offset + values[i] * factor);
            shown[i] = unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
        }
        if (distinct(shown)) break;
    }
    return shown;
}

// Refuses the first field in the FIELDS table for the object's type that is NaN or infinite, or
// finite but too large for a float. A too-large value is shown with %g from the double, since
// DisplayValue's float conversion would show it as inf.
void CheckFiniteValues(diagram_object* obj) {
    for (const Field& f : FIELDS) {
        if (!IsType(obj, f.type)) continue;
        const double v = Value(obj, f.field);
        if (!std::isfinite(v))
            refuse(IDS_VALUE_NOT_A_NUMBER, obj->xref,
                   {QString::fromLatin1(f.name),
                    DisplayValue(QuantityKeyOfField(f.type, f.field), v)});
        // A double that no float holds becomes inf in the record.
        if (std::fabs(v) > 3.4028234663852886e38)
            refuse(IDS_VALUE_NOT_A_NUMBER, obj->xref,
                   {QString::fromLatin1(f.name), QString::asprintf("%g", v)});
    }
}

// Labels two cases that the table does not cover: the inlet's flow rate, by fluid class, and the
// closing time of inlets and outlets. Any other pair takes the table's label, and an unknown pair
// gets an empty string.
QString FieldLabel(const char* typeName, const char* field, int fluidClass) {
    if (std::strcmp(field, "flowrate") == 0 && std::strcmp(typeName, FLOW_INLET) == 0)
        return QString::fromLatin1(fluidClass == FLUID_BLACK_OIL ? "Total liquid flow rate"
                                                                 : "Total gas flow rate");
    if (std::strcmp(field, "closingtime") == 0 &&
        (std::strcmp(typeName, FLOW_INLET) == 0 || std::strcmp(typeName, FLOW_OUTLET) == 0))
        return QStringLiteral("Closing time");
    for (const Field& f : FIELDS)
        if (std::strcmp(f.type, typeName) == 0 && std::strcmp(f.field, field) == 0)
            return QString::fromLatin1(f.label);
    return QString();
}

// Gives the object's shown type name, followed by its label in quotes when the label text, with
// whitespace runs collapsed and ends trimmed, is not empty. The label's C string is freed with
// g_free once it has been copied into the QString.
QString ObjectTitle(diagram_object* obj) {
    QString title = QString::fromUtf8(ShownTypeName(TypeName(obj)));
    if (text_block* label = object_label(obj)) {
        char* text = text_get_string(label);
        const QString shown = QString::fromUtf8(text).simplified();
        g_free(text);
        if (!shown.isEmpty()) title += QStringLiteral(" \"%1\"").arg(shown);
    }
    return title;
}

// First refuses an object that has a value repaired on loading, naming the first repaired field
// with its value in display units, or as a plain number when the field has no quantity key. Only
// after that does it refuse an inlet whose rate_pending flag is set, with the message for a rate
// of the other fluid.
void CheckConfirmedValues(diagram_object* obj, int fluidClass) {
    const char* names[OBJECT_MAX_VALUES];
    const char* type = TypeName(obj);
    const QString where = ObjectDialogPhrase(type);
    if (object_repaired_values(obj, names) > 0) {
        // An inlet's flow rate takes its unit key from the fluid class, as its label does, not
        // from the field table.
        const char* key = std::strcmp(names[0], "flowrate") == 0
                              ? InletRateKey(fluidClass)
                              : QuantityKeyOfField(type, names[0]);
        const double v = Value(obj, names[0]);
        throw RepairRefusal(ObjectTitle(obj), FieldLabel(type, names[0], fluidClass),
                            key ? DisplayValue(key, v) : QString::number(v), where, obj->xref);
    }
    const point_object* inlet = IsType(obj, FLOW_INLET) ? as_point_object(obj) : nullptr;
    if (inlet && inlet->rate_pending)
        refuse(IDS_INLET_RATE_OTHER_FLUID, obj->xref,
               {ObjectTitle(obj), FieldLabel(type, "flowrate", fluidClass),
                QString::fromLatin1(fluidClass == FLUID_BLACK_OIL ? "the black oil"
                                                                  : "the gas composition"),
                DisplayValue(InletRateKey(fluidClass), inlet->flowrate), where});
}

// Refuses the first repaired value of the fluid description chosen by fluid class, the black oil
// or the component list; the other list is not looked at. The place serves both as the title and
// as where to confirm the value.
void CheckFluidRepairs(const CBlackOilModel& oil, const FluidComponentList& comps, int fluidClass) {
    const bool blackOil = fluidClass == FLUID_BLACK_OIL;
    const QStringList& repaired = blackOil ? oil.repaired : comps.repaired;
    if (repaired.isEmpty()) return;
    const RepairedValueShown shown = blackOil ? ShownBlackOilValue(oil, repaired.front())
                                              : ShownComponentValue(comps, repaired.front());
    throw RepairRefusal(shown.place, shown.label, shown.value, shown.place);
}

// Finds the smallest float outlet pressure whose start pressure passes the lower bound. The
// quotient may round to either side, so it steps up one float at a time until the test passes,
// then down while the next lower float still passes.
float LowestOutletPressure() {
    float p = MIN_START_PRESSURE / RELEASE_OUTLET_START_FACTOR;
    while (!startsAtOrAboveLowest(p)) p = std::nextafter(p, MAX_START_PRESSURE);
    while (startsAtOrAboveLowest(std::nextafter(p, 0.0f))) p = std::nextafter(p, 0.0f);
    return p;
}

// Finds the largest float outlet pressure whose start pressure stays below the upper bound, the
// same way: down until the test passes, then up while the next higher float still passes.
float HighestOutletPressure() {
    float p = MAX_START_PRESSURE / RELEASE_OUTLET_START_FACTOR;
    while (!startsBelowHighest(p)) p = std::nextafter(p, 0.0f);
    while (startsBelowHighest(std::nextafter(p, MAX_START_PRESSURE)))
        p = std::nextafter(p, MAX_START_PRESSURE);
    return p;
}

// Checks pipelines only: the diameter first, then the length, each against its own fixed limit.
void CheckSubseaLimits(diagram_object* obj) {
    if (!IsType(obj, PIPELINE)) return;
    const double bore = Value(obj, "diameter");
    if (bore > LARGEST_BORE)
        refuse(IDS_PIPE_BORE_TOO_LARGE, obj->xref, DisplayValues("DIAMETER", {bore, LARGEST_BORE}));
    const double length = Value(obj, "length");
    if (length > LONGEST_PIPELINE)
        refuse(IDS_PIPELINE_TOO_LONG, obj->xref,
               DisplayValues("LENGTH", {length, LONGEST_PIPELINE}));
}

void CheckPropertyTableRange(const orvane::ReleaseInput& in) {
    const PVTBLK& pvt = in.pvt;
    // The library refuses such tables itself.
    if (pvt.NT < 2 || pvt.NT > 20 || pvt.NP < 2 || pvt.NP > 20) return;
    // Temperatures are allowed between the limits the library derives from the two lowest and the
    // two highest table temperatures. A NaN fails both negated comparisons and is refused.
    const float low = release_table_temperature_limit(pvt.T[0], pvt.T[1]);
    const float high = release_table_temperature_limit(pvt.T[pvt.NT - 1], pvt.T[pvt.NT - 2]);
    auto check = [&](float t, int xref, const char* name) {
        if (!(t >= low) || !(t <= high)) {
            std::vector<QString> args = DisplayValues("TEMP", {t, low, high});
            args.insert(args.begin(), QString::fromLatin1(name));
            refuse(IDS_TEMPERATURE_OUTSIDE_TABLES, xref, std::move(args));
        }
    };
    for (int b = 0; b < in.net.NBR; ++b) {
        // Only branches with an inlet object have an inlet temperature to check. Every pipe
        // segment's ambient temperature is checked, in branch then segment order.
        if (in.inlet_obj[b] != 0) check(in.bnd.TIN[b], in.inlet_obj[b], "inlet's temperature");
        for (int s = 0; s < in.br[b].NPIPE; ++s)
            check(in.br[b].PIPE[s].TAMB, in.segment_obj[b][s], "pipeline's ambient temperature");
    }
    // Below the tables the library takes the lowest pressure; above them it
    // has nothing to give.
    const float highest = release_highest_table_pressure(pvt.P[pvt.NP - 1]);
    // A back pressure above the highest table pressure, or a NaN, is refused; one below the tables
    // passes.
    if (!(in.lek.LEKPB <= highest))
        refuse(IDS_BACK_PRESSURE_ABOVE_TABLES, in.leak_obj,
               DisplayValues("PRESSURE", {in.lek.LEKPB, highest}));
}

void CheckLibraryLimits(const orvane::ReleaseInput& in, const LeakPlace& leak, float endTime,
                        diagram_data* diagram) {
    // The order decides which fault is reported when there are several: pipe diameters and
    // roughness, then section count, outlet pressure, leak, and finally end time.
    checkPipes(in);
    checkSections(in, diagram);
    checkOutlet(in);
    checkLeak(in, leak);
    // A NaN or infinite end time is reported as not a number here; CheckEndTime would otherwise
    // show it as out of range.
    if (!std::isfinite(endTime))
        refuse(IDS_VALUE_NOT_A_NUMBER, 0,
               {QStringLiteral("discharge run's end time"),
                QString::fromLatin1(std::isnan(endTime) ? "nan" : "inf")});
    // CheckEndTime returns its refusal instead of throwing it, so a nonzero id is thrown here like
    // the other checks.
    if (ValidationError e = CheckEndTime(endTime); e.id != 0) throw e;
}

// Returns id 0 for an end time of 0, or for one from MIN_END_TIME to the table's end less the time
// the leak opens, both ends inclusive. Any other value gets the out-of-range message with the
// value and both limits in seconds, at seven significant digits.
ValidationError CheckEndTime(float endTime) {
    // 0 is no end time; a negative one the run would ignore.
    const float latest = TABLE_END - LEAK_OPENS;
    if (endTime == 0.0f || (endTime >= MIN_END_TIME && endTime <= latest))
        return ValidationError{0, 0};
    return ValidationError{IDS_END_TIME_OUT_OF_RANGE,
                           0,
                           {QString::asprintf("%.7g s", double(endTime)),
                            QString::asprintf("%.7g s", double(MIN_END_TIME)),
                            QString::asprintf("%.7g s", double(latest))}};
}

}  // namespace network
