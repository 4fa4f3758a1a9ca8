/*
 * Turns each damaged value that the XML scenario reader reports into one sentence in the user's
 * words, and renders repaired values from the loaded model in the same way. For each damage
 * record, describe asks fieldOf for the place, label, dialog and unit of the value, renders what
 * was found (found) and what was put in (putText) or stored earlier (storedText), and fills a
 * string-table template through format. The field tables and value formatters are shared by the
 * damage path and by the three Shown*Value functions, so both give the same labels and units.
 * InstallRepairMessages must run before a load for the reader to call describe.
 */
#include "repair_messages.h"

#include "field_bounds.h"
#include "fluid_model.h"
#include "nearfield_model.h"
#include "network_check.h"
#include "network_values.h"
#include "release_input.h"
#include "string_table.h"

#include <vexil/dia_xml.h>

#include <glib.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

// describe compares a Field's place against NEARFIELD_SETUP's text, so these strings are also keys
// and must match what fieldOf stores.
const char* const FLUID_PROPERTIES = "Fluid Properties";
const char* const GAS_COMPOSITION = "Gas Composition";
const char* const DISCHARGE_SETUP = "Discharge Setup";
const char* const NEARFIELD_SETUP = "Nearfield Setup";

// For example, a type whose properties dialog is titled "Pipeline Properties" gives "its Pipeline
// Properties".
QString ObjectDialogPhrase(const char* typeName) {
    return QStringLiteral("its ") + QString::fromLatin1(network::PropertiesDialogTitle(typeName));
}

// The four texts fill the IDS_VALUE_REPAIRED template in the order place, label, value, dialog;
// xref 0 names no object.
ValidationError RepairRefusal(const QString& place, const QString& label, const QString& value,
                              const QString& dialog, int xref) {
    return ValidationError{IDS_VALUE_REPAIRED, xref, {place, label, value, dialog}};
}

namespace {

// Placeholders are replaced from the highest index down: with ten arguments, replacing %1 first
// would turn "%10" into the first argument followed by "0".
QString format(int id, std::initializer_list<QString> args) {
    QString text = AfxLoadString(id);
    for (size_t i = args.size(); i > 0; --i)  // %10 before %1
        text.replace(QStringLiteral("%") + QString::number(i), *(args.begin() + (i - 1)));
    return text;
}

QString ticked(bool on) { return QString::fromLatin1(on ? "ticked" : "not ticked"); }

// The fluid's values as Fluid Properties and Gas Composition show them.
struct FluidField {
    const char* name;
    const char* label;
    const char* key;   // unit-table key, or null
    const char* unit;  // the unit when there is no key
};
// The names are the data names of the fluid section and the names ShownBlackOilValue accepts; a
// key wins over a unit in fluidValue.
const FluidField BLACK_OIL_FIELDS[] = {
    {"gas_density", "Gas density", "GASDENSITY", nullptr},
    {"oil_density", "Oil density", "OILDENSITY", nullptr},
    {"gas_oil_ratio", "Gas/oil ratio", "GOR", nullptr},
    {"water_cut", "Water cut", nullptr, "%"},
};
// model_idx has an empty unit, so it shows as a bare number.
const FluidField COMPONENT_FIELDS[] = {
    {"model_idx", "catalogue model", nullptr, ""},
    {"mole_weight", "Mol wt", nullptr, "g/mol"},
    {"liquid_density", "Liq.density", "LIQDENSITY", nullptr},
    {"fraction", "Mol %", nullptr, "%"},
};

// Linear search by data name; null for an unknown name, and callers then show the raw name and a
// bare number.
template <size_t N>
const FluidField* fluidField(const FluidField (&fields)[N], const QString& name) {
    for (const FluidField& f : fields)
        if (name == QLatin1String(f.name)) return &f;
    return nullptr;
}

// NaN shows as "none"; a unit-table key converts to display units; otherwise six significant
// digits with the fixed unit, e.g. 18.0153 with "g/mol" gives "18.0153 g/mol", and 1234567 gives
// "1.23457e+06".
QString fluidValue(const FluidField* f, double value) {
    if (std::isnan(value)) return QStringLiteral("none");
    if (f && f->key) return network::DisplayValue(f->key, value);
    const QString number = QString::asprintf("%.6g", value);
    return f && f->unit && *f->unit ? number + QLatin1Char(' ') + QLatin1String(f->unit) : number;
}

// Any other name gives a null string; fieldOf relies on that emptiness to decide whether a value
// is a run setting.
QString runSettingLabel(const QString& name) {
    if (name == QLatin1String("sim_stop_time")) return QStringLiteral("Stop after");
    if (name == QLatin1String("disable_temp_calc"))
        return QStringLiteral("Disable temperature calculations");
    return QString();
}

// Times up to 1e-6 s count as no end: 0 gives "no end time", 3600 gives "3600 s".
QString endTime(double seconds) {
    return seconds > 1e-6 ? QString::asprintf("%.7g s", seconds) : QStringLiteral("no end time");
}

// A run setting's value as Discharge Setup shows it.
QString runSettingValue(const QString& name, double value) {
    // Every name but sim_stop_time is treated as a tick box: any non-zero value is ticked.
    return name == QLatin1String("sim_stop_time") ? endTime(value) : ticked(value != 0.0);
}

}  // namespace

// An unknown name leaves the value at 0.0 and uses the name itself as the label.
RepairedValueShown ShownBlackOilValue(const CBlackOilModel& oil, const QString& name) {
    const FluidField* f = fluidField(BLACK_OIL_FIELDS, name);
    const std::pair<const char*, float> values[] = {{"gas_density", oil.gas_density},
                                                    {"oil_density", oil.oil_density},
                                                    {"gas_oil_ratio", oil.gas_oil_ratio},
                                                    {"water_cut", oil.water_cut}};
    double value = 0.0;
    for (const auto& [key, v] : values)
        if (name == QLatin1String(key)) value = v;
    return {QString::fromLatin1(FLUID_PROPERTIES), f ? QString::fromLatin1(f->label) : name,
            fluidValue(f, value)};
}

// The text after the last space picks the field and the text before it the component; when several
// components share the id, the last one's value is shown, and 0.0 when none matches.
RepairedValueShown ShownComponentValue(const FluidComponentList& comps, const QString& name) {
    // "N2 mole_weight": the component, then its value.
    const qsizetype space = name.lastIndexOf(QLatin1Char(' '));
    const QString id = name.left(space), field = name.mid(space + 1);
    const FluidField* f = fluidField(COMPONENT_FIELDS, field);
    double value = 0.0;
    for (const FluidComponent& c : comps.components) {
        if (c.compid != id) continue;
        if (field == QLatin1String("model_idx")) value = c.model_idx;
        if (field == QLatin1String("mole_weight")) value = c.mole_weight;
        if (field == QLatin1String("liquid_density")) value = c.liquid_density;
        if (field == QLatin1String("fraction")) value = c.fraction;
    }
    return {QString::fromLatin1(GAS_COMPOSITION),
            id + QStringLiteral(", ") + (f ? QString::fromLatin1(f->label) : field),
            fluidValue(f, value)};
}

// TUSER feeds the stop time and NOTEMP every other name; a name that runSettingLabel does not know
// gets an empty label.
RepairedValueShown ShownSetupValue(const orvane::ReleaseControl& control, const QString& name) {
    const bool stop = name == QLatin1String("sim_stop_time");
    return {QString::fromLatin1(DISCHARGE_SETUP), runSettingLabel(name),
            runSettingValue(name, stop ? control.TUSER : control.NOTEMP)};
}

namespace {

// Null-safe: a null node, a non-element or a nameless node never matches.
bool named(xmlNodePtr node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The libxml2 copy is freed here; an absent attribute gives a null QString.
QString propText(xmlNodePtr node, const char* prop) {
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(prop));
    const QString s = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return s;
}

// The model section (a child of "models") that holds a node, or null.
xmlNodePtr sectionOf(xmlNodePtr node) {
    for (xmlNodePtr n = node; n && n->type == XML_ELEMENT_NODE; n = n->parent)
        if (named(n->parent, "models")) return n;
    return nullptr;
}

// The fluid the runs of the file use: as its discharge settings say, a
// composition when it has none (as a new scenario).
int fileFluidClass(xmlNodePtr node) {
    xmlNodePtr root = node && node->doc ? xmlDocGetRootElement(node->doc) : nullptr;
    xmlNodePtr models = root ? xml_find_child(root, "models") : nullptr;
    xmlNodePtr release = models ? xml_find_child(models, "release") : nullptr;
    if (!release) return FLUID_GAS_COMPOSITION;
    xmlNodePtr control = xml_find_child(release, "control");
    DataNode fluid = control ? xml_find_data(control, "fluid_class") : nullptr;
    char* text =
        fluid && xml_data_type(fluid) == DATATYPE_STRING ? xml_data_string(fluid) : nullptr;
    const bool gas = text && g_ascii_strcasecmp(text, "gas") == 0;
    g_free(text);
    return gas ? FLUID_GAS_COMPOSITION : FLUID_BLACK_OIL;
}

// The drawing's own values, which no dialog shows, in plain words.
QString drawingWord(const QString& name) {
    static const struct {
        const char* name;
        const char* word;
    } words[] = {
        {"obj_pos", "position"},
        {"obj_bb", "bounds"},
        {"elem_corner", "corner"},
        {"elem_width", "width"},
        {"elem_height", "height"},
        {"conn_endpoints", "end points"},
        {"numcp", "connection points"},
        {"scaling", "zoom"},
        {"xref", "object number"},
        {"xref_max", "highest object number"},
        {"pos", "text position"},
        {"string", "text"},
        {"alignment", "text alignment"},
        {"height", "text height"},
        {"font", "font"},
        {"color", "colour"},
    };
    for (const auto& w : words)
        if (name == QLatin1String(w.name)) return QString::fromLatin1(w.word);
    return name.isEmpty() ? QStringLiteral("a value") : name;
}

// The catalogue identifier of a component of the fluid section.
QString componentId(xmlNodePtr component) {
    // A component without a string compid is shown as "?".
    DataNode id = component ? xml_find_data(component, "compid") : nullptr;
    char* text = id && xml_data_type(id) == DATATYPE_STRING ? xml_data_string(id) : nullptr;
    const QString s = QString::fromUtf8(text ? text : "?");
    g_free(text);
    return s;
}

// The first fluid_component child whose id matches; null when none matches, and storedText then
// shows "none".
xmlNodePtr componentNamed(xmlNodePtr section, const QString& id) {
    for (xmlNodePtr c = xml_first_child(section); c; c = xml_next_sibling(c))
        if (propText(c, "type") == QLatin1String("fluid_component") && componentId(c) == id)
            return c;
    return nullptr;
}

// What the reader found, as the lines say it after "found".
QString found(const xml_damage& d) {
    // Found text is collapsed to single spaces and, past 40 characters, cut to 40 plus "...": 50
    // characters give the first 40 and the dots.
    if (d.found == XML_DAMAGE_EMPTY) return AfxLoadString(IDS_REPAIR_FOUND_EMPTY);
    if (!d.found_text) return AfxLoadString(IDS_REPAIR_FOUND_UNREADABLE);
    QString text = QString::fromUtf8(d.found_text).simplified();
    if (text.size() > 40) {
        // Cut between characters, never inside a surrogate pair.
        const qsizetype cut = text.at(39).isHighSurrogate() ? 39 : 40;
        text = text.left(cut) + QStringLiteral("...");
    }
    return AfxFormatString1(IDS_REPAIR_FOUND_TEXT, text);
}

// The object or dialog a damaged value belongs to and its field, as the
// user sees them.
struct Field {
    QString place;   // the object or dialog
    QString label;   // null: a value no dialog shows
    QString dialog;  // where it is confirmed
    // The unit-table key of an object's field, used by putText and storedText for display units.
    const char* key = nullptr;
    const FluidField* fluid = nullptr;  // a value of the fluid, shown with its unit
    QString nearfield;                  // the near-field setting, shown as Nearfield Setup shows it
    QString runSetting;                 // the run setting, shown as Discharge Setup shows it
    // Where the file holds the value (a component's value kept unconfirmed
    // is listed apart from it).
    xmlNodePtr holder = nullptr;
    QByteArray attribute;
};

// What the reader put in (or kept), as the field's dialog shows it: a number
// in display units with its unit, an option ticked or not, a text.
QString putText(const xml_damage& d, const Field& f) {
    // The reader marks default values with " (default)", which the dialog never shows.
    const QString put = QString::fromUtf8(d.put).remove(QStringLiteral(" (default)"));
    // The order of checks sets precedence: near-field setting, run setting, fluid value, unit key,
    // then true/false as a tick box, then the raw text.
    if (!f.nearfield.isEmpty()) {
        if (d.has_number) return NearFieldSettingText(f.nearfield, d.number);
        if (put == QLatin1String("true") || put == QLatin1String("false"))
            return NearFieldSettingText(f.nearfield, put == QLatin1String("true") ? 1.0 : 0.0);
        if (put == QLatin1String("\"\"") || put == QLatin1String("no text"))
            return QStringLiteral("none");
        return put;
    }
    if (!f.runSetting.isEmpty())
        return runSettingValue(f.runSetting,
                               d.has_number ? d.number : put == QLatin1String("true"));
    if (d.has_number && f.fluid) return fluidValue(f.fluid, d.number);
    if (d.has_number && f.key) return network::DisplayValue(f.key, d.number);
    if (put == QLatin1String("true") || put == QLatin1String("false"))
        return ticked(put == QLatin1String("true"));
    return put;
}

// A value the file holds (a value repaired before, saved as the default put
// in its place); false when it holds none that reads.
bool storedNumber(xmlNodePtr owner, const char* name, double* value) {
    DataNode data = owner ? xml_find_data(owner, name) : nullptr;
    const int type = data ? xml_data_type(data) : -1;
    if (type != DATATYPE_REAL && type != DATATYPE_INT && type != DATATYPE_BOOLEAN) return false;
    const QString text = propText(data, "val");
    if (type == DATATYPE_BOOLEAN) {
        *value = text == QLatin1String("true") ? 1.0 : 0.0;
        return text == QLatin1String("true") || text == QLatin1String("false");
    }
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && std::isfinite(*value);
}

QString storedText(const Field& f) {
    DataNode data = f.holder ? xml_find_data(f.holder, f.attribute.constData()) : nullptr;
    // A missing entry shows as "none".
    if (!data) return QStringLiteral("none");  // a text saved only when there is one
    if (xml_data_type(data) == DATATYPE_STRING) {
        char* text = xml_data_string(data);
        // A stored string is shown in quotes; an empty one as "none".
        const QString shown = text && *text ? QStringLiteral("\"%1\"").arg(QString::fromUtf8(text))
                                            : QStringLiteral("none");
        g_free(text);
        return shown;
    }
    double v = 0.0;
    if (!storedNumber(f.holder, f.attribute.constData(), &v))
        return QStringLiteral("the value put in its place");
    // The same renderers as putText, though here a run setting is checked last.
    if (!f.nearfield.isEmpty()) return NearFieldSettingText(f.nearfield, v);
    if (f.fluid) return fluidValue(f.fluid, v);
    if (f.key) return network::DisplayValue(f.key, v);
    if (!f.runSetting.isEmpty()) return runSettingValue(f.runSetting, v);
    return QString::asprintf("%.6g", v);
}

// The object or dialog and the field a damaged value belongs to.
Field fieldOf(const xml_damage& d) {
    Field f;
    const QString name = QString::fromUtf8(d.name);
    xmlNodePtr owner = d.owner;
    f.holder = owner;
    f.attribute = d.name;
    if (named(owner, "object")) {
        const QByteArray type = propText(owner, "type").toUtf8();
        char* label = xml_object_label(owner);
        const QString text = QString::fromUtf8(label).simplified();
        g_free(label);
        f.place = QString::fromLatin1(network::ShownTypeName(type.constData()));
        if (!text.isEmpty()) f.place += QStringLiteral(" \"%1\"").arg(text);
        f.dialog = ObjectDialogPhrase(type.constData());
        const int fluidClass = fileFluidClass(owner);
        f.label = network::FieldLabel(type.constData(), d.name, fluidClass);
        // An inlet's flow rate is converted with the rate key of the file's fluid class, since its
        // unit depends on it.
        f.key = std::strcmp(d.name, "flowrate") == 0 ? InletRateKey(fluidClass)
                                                     : QuantityKeyOfField(type.constData(), d.name);
        return f;
    }
    xmlNodePtr section = sectionOf(owner);
    const QString sectionName =
        section ? QString::fromUtf8(reinterpret_cast<const char*>(section->name)) : QString();
    // A near-field name with no known label leaves nearfield empty, so describe treats it as a
    // value no dialog shows.
    if (sectionName == QLatin1String("nearfield")) {
        f.place = f.dialog = QString::fromLatin1(NEARFIELD_SETUP);
        f.label = NearFieldSettingLabel(name);
        if (!f.label.isNull()) f.nearfield = name;
    } else if (sectionName == QLatin1String("release")) {
        f.place = f.dialog = QString::fromLatin1(DISCHARGE_SETUP);
        // Only the control element's values are run settings; other release values keep an empty
        // label.
        if (named(owner, "control")) f.label = runSettingLabel(name);
        if (!f.label.isEmpty()) f.runSetting = name;
    } else if (sectionName == QLatin1String("fluid") && owner == section) {
        f.place = f.dialog = QString::fromLatin1(FLUID_PROPERTIES);
        if (const FluidField* field = fluidField(BLACK_OIL_FIELDS, name)) {
            f.label = QString::fromLatin1(field->label);
            f.fluid = field;
        }
    } else if (sectionName == QLatin1String("fluid")) {
        f.place = f.dialog = QString::fromLatin1(GAS_COMPOSITION);
        // A component's own value, or "N2 mole_weight" in the list of the
        // values kept unconfirmed.
        QString id = componentId(owner);
        QString fieldName = name;
        // An entry of the unconfirmed list is named "id field": holder and attribute then point at
        // the component's own value, so storedText reads what that component holds.
        if (propText(owner, "type") == QLatin1String("fluid_repairs")) {
            const qsizetype space = name.lastIndexOf(QLatin1Char(' '));
            id = name.left(space);
            fieldName = name.mid(space + 1);
            f.holder = componentNamed(section, id);
            f.attribute = fieldName.toUtf8();
        }
        if (const FluidField* field = fluidField(COMPONENT_FIELDS, fieldName)) {
            f.label = id + QStringLiteral(", ") + QString::fromLatin1(field->label);
            f.fluid = field;
        }
    } else if (section) {
        // An unknown section is named by its element name and gets no label.
        f.place = sectionName;
    } else {
        f.place = QStringLiteral("Diagram");
    }
    return f;
}

// Special cases are checked before the general forms, so their order matters; the sentence is
// returned as a g_strdup copy in UTF-8.
char* describe(const xml_damage* damage) {
    const xml_damage& d = *damage;
    const Field f = fieldOf(d);
    const QString name = QString::fromUtf8(d.name);
    QString line;
    // The gas confirmation mark has no value of its own, so only the dialog and what was found are
    // named.
    if (f.place == QLatin1String(NEARFIELD_SETUP) && name == QLatin1String("gas_confirmed")) {
        line = format(IDS_REPAIR_NOT_CONFIRMED, {f.place, found(d)});
    } else if (f.place == QLatin1String(NEARFIELD_SETUP) &&
               (name == QLatin1String("avg_boilzone_radius") ||
                name == QLatin1String("leak_depth"))) {
        line = format(IDS_REPAIR_RESULT_DROPPED,
                      {QString::fromLatin1(name == QLatin1String("leak_depth")
                                               ? "Leak depth"
                                               : "Average boiling zone radius"),
                       found(d)});
    } else if (name == QLatin1String("rate_entered") && !f.dialog.isEmpty()) {
        // The rate mark is labelled as an inlet's flow rate, not by its own data name.
        line = format(
            IDS_REPAIR_RATE_MARK,
            {f.place, network::FieldLabel(network::FLOW_INLET, "flowrate", fileFluidClass(d.owner)),
             found(d), f.dialog});
    } else if (f.label.isEmpty()) {
        // A value no dialog shows (the drawing's own): named as the file names it.
        const QString value = drawingWord(name);
        line = d.kept ? format(IDS_REPAIR_LINE_KEPT, {f.place, value, putText(d, f)})
                      : format(IDS_REPAIR_DRAWING, {f.place, value, found(d), putText(d, f)});
    } else if (d.found == XML_DAMAGE_UNCONFIRMED) {
        line = format(IDS_REPAIR_LINE_EARLIER, {f.place, f.label, storedText(f), f.dialog});
    } else if (d.kept) {
        line = format(IDS_REPAIR_LINE_KEPT, {f.place, f.label, putText(d, f)});
    } else {
        line = format(IDS_REPAIR_LINE, {f.place, f.label, found(d), putText(d, f), f.dialog});
    }
    return g_strdup(line.toUtf8().constData());
}

}  // namespace

// Every scenario load in this process that runs after this call names its damaged values through
// describe.
void InstallRepairMessages() { xml_set_damage_describer(describe); }
