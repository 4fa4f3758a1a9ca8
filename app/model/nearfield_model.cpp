/*
 * Base of the near-field models: it maps result codes to messages, prepares a run from the
 * discharge result file, and drives a derived model's Compute under progress and cancel control.
 * It also reads, checks and writes the near-field setup. Prepare must succeed before Run: it
 * checks depth and diameter, stores the summary and loads the release rows from the ".plt" file.
 * Run then locks the result files, lets Compute write beside them, and commits them only when
 * Compute returns NearFieldDone. LoadTaskSection and SaveTaskSection carry the setup, and the
 * names of settings the reader repaired are kept in m_repairedSetup and written back as a
 * "repaired" attribute.
 */
#include "nearfield_model.h"

#include "network_check.h"
#include "repair_messages.h"
#include "result_files.h"
#include "system_settings.h"
#include "units.h"

#include <vexil/dia_xml.h>

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <locale>
#include <ostream>

// Done and cancelled give 0, a listed code gives its message id, and any other code gives the
// unspecified-error message. For example, code 20 gives 16136, while code 3 is not listed and
// gives UnspecifiedError.
int NearFieldResultMessage(int code) {
    struct CodeRow {
        int code;
        int id;
    };
    // Result codes of the near-field computations and the messages that show them.
    static const CodeRow table[] = {
        {1, 16128},  {2, 16129},  {5, 16130},   {6, 16131},   {10, 16132}, {11, 16133},
        {12, 16134}, {13, 16135}, {20, 16136},  {21, 16137},  {22, 16138}, {23, 16139},
        {50, 16140}, {51, 16141}, {52, 16142},  {55, 16143},  {56, 16144}, {57, 16145},
        {60, 16146}, {61, 16147}, {-10, 16167}, {-11, 16168},
    };
    if (code == NearFieldDone || code == NearFieldCancelled) return 0;
    for (const CodeRow& row : table)
        if (row.code == code) return row.id;
    return NearFieldMsg::UnspecifiedError;
}

CNearFieldModel::CNearFieldModel() = default;
CNearFieldModel::~CNearFieldModel() = default;

// The scenario path up to its last "." when that lies in the file name (after
// the last "/"); the whole path otherwise. A path that names a folder (ends in
// "/") gets a default file name so the result files stay inside that folder.
QString CNearFieldModel::MakeBaseName(const QString& path) {
    // A null path gives a null name. "/d/case.scn" gives "/d/case". "/d.v/case" stays whole, since
    // its dot lies before the last slash. "/d/" becomes "/d/_nf_default".
    if (path.isNull()) return QString();
    const qsizetype sep = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && dot > sep) return path.left(dot);
    if (sep >= 0 && sep == path.size() - 1) return path + QStringLiteral("_nf_default");
    return path;
}

// Each call starts from a cleared state, so a failure leaves no release rows and m_prepared false;
// the base name and ambient folder are still set. Errors are collected in m_errors rather than
// thrown: a ValidationError as it is, anything else as an internal-check error.
bool CNearFieldModel::Prepare(const DischargeSummary& summary, const QString& scenarioPath,
                              float depth, float diameter, float temperature,
                              const QString& ambientDir) {
    m_prepared = false;
    m_release.clear();
    m_detail.clear();
    m_errors.clear();
    m_baseName = MakeBaseName(scenarioPath);
    m_ambientDir = ambientDir;
    try {
        // The plume rises from below the surface: a depth of 0 is refused too
        // (the computation could not run on it).
        if (!(depth > 0.0f)) throw ValidationError{NearFieldMsg::NotSubsurface, 0};
        m_depth = depth;
        // The negated comparisons also refuse NaN, which a plain "<= 0" test would let through.
        if (!(diameter > 0.0f)) throw ValidationError{NearFieldMsg::LeakDiameter, 0};
        m_diameter = diameter;
        m_summary = summary;
        // Virtual, and CBubblePlume overrides it; a result file that does not match throws here
        // and ends in m_errors.
        LoadRelease(temperature);
        if (app_diagnostic_mode()) {
            std::ofstream trace(app_trace_path(), std::ios::app);
            // The classic locale keeps a point as the decimal separator whatever the user's locale
            // is.
            trace.imbue(std::locale::classic());
            PrintReleaseTrace(trace);
        }
        m_prepared = true;
    } catch (const ValidationError& e) {
        m_errors.push_back(e);
    } catch (...) {
        m_errors.push_back({IDS_INTERNAL_CHECK, 0});
    }
    return m_prepared;
}

void CNearFieldModel::Run(const NearFieldRunControl& control) {
    // Unlike Prepare, Run throws: on no preparation, busy or uncreatable files, a failed commit,
    // and any result code other than done or cancelled.
    if (!m_prepared) throw ValidationError{NearFieldMsg::NotCalculated, 0};
    // The plume files are written aside and replace the previous ones only
    // when the computation has succeeded; a run of the same scenario
    // elsewhere is refused at once.
    CResultFiles files(m_baseName, m_resultFiles);
    if (files.IsBusy()) throw TextError(files.Error());
    if (!files.IsLocked())
        // No file can be created there.
        throw ValidationError{NearFieldMsg::PlumeSummaryCreate, 0, {}, files.Error()};
    m_detail.clear();
    // Resets m_control and m_runFiles however Run leaves, so no pointer to the caller's control or
    // to the local files outlives the run.
    struct ControlScope {
        const NearFieldRunControl*& slot;
        const CResultFiles*& output;
        ~ControlScope() {
            slot = nullptr;
            output = nullptr;
        }
    } scope{m_control, m_runFiles};
    m_control = &control;
    m_runFiles = &files;
    m_fileFailure.clear();

    ReportProgress(0);
    const int code = Compute();
    // A cancelled run returns without commit and without error, so the earlier result files stay.
    if (IsCancelled()) return;
    if (code == NearFieldDone) {
        if (!files.Commit(CResultFiles::NearfieldExtensions())) throw TextError(files.Error());
        ReportProgress(100);
    } else if (code != NearFieldCancelled) {
        // m_fileFailure, set by SetFileFailure during Compute, adds the failing file and system
        // error to the message.
        throw ValidationError{
            static_cast<unsigned>(NearFieldResultMessage(code)), 0, {}, m_fileFailure};
    }
}

// For example, suffix ".dbs", step "write" and an errno give "<base>.dbs: write failed: " followed
// by strerror's text, decoded from the local 8-bit encoding.
void CNearFieldModel::SetFileFailure(const char* suffix, const char* step, int error) {
    m_fileFailure = QStringLiteral("%1%2: %3 failed: %4")
                        .arg(m_baseName, QLatin1String(suffix), QLatin1String(step),
                             QString::fromLocal8Bit(std::strerror(error)));
}

// Progress goes out only while a run's control is set; the result tells Compute whether to stop.
bool CNearFieldModel::ReportProgress(int percent) {
    if (m_control && m_control->progress) m_control->progress(percent);
    return IsCancelled();
}

// Outside a run, or with no cancel flag, nothing counts as cancelled.
bool CNearFieldModel::IsCancelled() const {
    return m_control && m_control->cancel && m_control->cancel->load();
}

namespace {
const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
}  // namespace

// Each range gives a display name, a unit key for network::DisplayValues or null, a unit text used
// otherwise, low, high, and whether low is excluded. Only the plume step excludes its low bound,
// so a step of 0 is refused while the others accept 0.
const NearFieldSettingRange NEARFIELD_WATER_TEMPERATURE = {
    "water temperature", "TEMP", nullptr, -2.0, 40.0, false};
const NearFieldSettingRange NEARFIELD_AMBIENT_START = {
    "start of the current", nullptr, "hours", 0.0, 720.0, false};
const NearFieldSettingRange NEARFIELD_PLUME_TRACKING = {
    "plume tracking time", nullptr, "s", 0.0, 2592000.0, false};
const NearFieldSettingRange NEARFIELD_PLUME_STEP = {
    "plume time step", nullptr, "s", 0.0, 3600.0, true};
const NearFieldSettingRange NEARFIELD_PLUME_OUTPUT = {
    "plume output interval", nullptr, "s", 0.0, 2592000.0, false};
const NearFieldSettingRange NEARFIELD_SNAPSHOT_INTERVAL = {
    "snapshot interval", nullptr, "hours", 0.0, 720.0, false};

// Returns id 0 inside the range. Otherwise the arguments are the name, then the value, low and
// high, formatted through the key or as "%.9g <unit>". For example, a tracking time of 3000000
// gives "plume tracking time", "3000000 s", "0 s", "2592000 s".
ValidationError CheckNearFieldSetting(const NearFieldSettingRange& r, double value) {
    const bool inside =
        (r.lowExcluded ? value > r.low : value >= r.low) && value <= r.high;  // NaN: outside
    if (inside) return ValidationError{0, 0};
    std::vector<QString> shown;
    if (r.key) {
        shown = network::DisplayValues(r.key, {value, r.low, r.high});
    } else {
        for (double v : {value, r.low, r.high})
            shown.push_back(QString::asprintf("%.9g ", v) + QLatin1String(r.unit));
    }
    shown.insert(shown.begin(), QString::fromLatin1(r.name));
    return ValidationError{r.lowExcluded ? unsigned(IDS_NEARFIELD_SETTING_ABOVE)
                                         : unsigned(IDS_NEARFIELD_SETTING_RANGE),
                           0, std::move(shown)};
}

// Checked in this order, and the first setting out of range is returned; the step is checked by
// magnitude, so its sign does not matter.
ValidationError CheckNearFieldSetup(const NearFieldSetup& s) {
    const std::pair<const NearFieldSettingRange*, double> settings[] = {
        {&NEARFIELD_WATER_TEMPERATURE, s.water_temperature},
        {&NEARFIELD_AMBIENT_START, s.ambient_start_time},
        {&NEARFIELD_PLUME_TRACKING, s.plume_tracking},
        {&NEARFIELD_PLUME_STEP, std::fabs(s.plume_step)},
        {&NEARFIELD_PLUME_OUTPUT, s.plume_output},
        {&NEARFIELD_SNAPSHOT_INTERVAL, s.snapshot_interval},
    };
    for (const auto& [range, value] : settings) {
        ValidationError e = CheckNearFieldSetting(*range, value);
        if (e.id != 0) return e;
    }
    return ValidationError{0, 0};
}

void SaveTaskSection(void* user_data, xmlNodePtr section) {
    const auto* model = static_cast<const CNearFieldModel*>(user_data);
    xmlSetProp(section, X("confirmed"), X(model->IsConfirmed() ? "true" : "false"));
    xmlNodePtr setup = xmlNewChild(section, nullptr, X("setup"), nullptr);
    model->SaveSetup(setup);
    model->SaveRepairedSetup(setup);
}

// A missing "confirmed", or any text but "true", leaves the model unconfirmed. A missing setup
// child resets the setup through LoadSetup(nullptr) and reads no repair marks.
void LoadTaskSection(void* user_data, xmlNodePtr section) {
    auto* model = static_cast<CNearFieldModel*>(user_data);
    xmlChar* confirmed = xmlGetProp(section, X("confirmed"));
    model->SetConfirmed(confirmed && std::strcmp(reinterpret_cast<char*>(confirmed), "true") == 0);
    xmlFree(confirmed);
    xmlNodePtr setup = xml_find_child(section, "setup");
    model->LoadSetup(setup);
    if (setup) model->LoadRepairedSetup(setup);
}

namespace {
// The kind chooses how NearFieldSettingText formats a value.
enum class SettingKind { Text, Temperature, Seconds, Hours, Count, Option };
struct SettingRow {
    const char* name;   // in the file
    const char* label;  // as Nearfield Setup shows it
    SettingKind kind;
};
// The settings Nearfield Setup shows, which a file may list as repaired.
const SettingRow SETTINGS[] = {
    {"ambient", "Ambient data", SettingKind::Text},
    {"water_temperature", "Water temperature", SettingKind::Temperature},
    {"ambient_start_time", "Start current at", SettingKind::Hours},
    {"plume_tracking", "Plume tracking time", SettingKind::Seconds},
    {"plume_step", "Plume time step", SettingKind::Seconds},
    {"plume_output", "Plume output interval", SettingKind::Seconds},
    {"snapshot_count", "Smoothing (rows)", SettingKind::Count},
    {"smooth_massrate", "Smoothing (rows)", SettingKind::Count},
    {"snapshot_interval", "Snapshot interval", SettingKind::Hours},
    {"option_hydrate", "Hydrate formation", SettingKind::Option},
    {"option_oceandif", "Ocean diffusion", SettingKind::Option},
    {"option_Ulv5", "Output to Ulv/5 air emission model", SettingKind::Option},
    {"start_year", "Year", SettingKind::Count},
    {"start_month", "Month", SettingKind::Count},
    {"start_day", "Day", SettingKind::Count},
    {"start_hour", "Hour", SettingKind::Count},
    {"start_minute", "Minute", SettingKind::Count},
};
// Looks a setting up by its name in the file; a name not in the table gives null and is ignored by
// the callers.
const SettingRow* settingRow(const QString& name) {
    for (const SettingRow& row : SETTINGS)
        if (name == QLatin1String(row.name)) return &row;
    return nullptr;
}
const char REPAIRED[] = "repaired";
}  // namespace

// Empty for an unknown name.
QString NearFieldSettingLabel(const QString& name) {
    const SettingRow* row = settingRow(name);
    return row ? QString::fromLatin1(row->label) : QString();
}

// Unknown names format as counts with plain "%.6g", and temperatures go through the TEMP display
// unit. For example, 1800 as a Seconds setting gives "1800 s", and 1 as an option gives "ticked".
QString NearFieldSettingText(const QString& name, double value) {
    const SettingRow* row = settingRow(name);
    switch (row ? row->kind : SettingKind::Count) {
        case SettingKind::Temperature:
            return network::DisplayValue("TEMP", value);
        case SettingKind::Seconds:
            return QString::asprintf("%.6g s", value);
        case SettingKind::Hours:
            return QString::asprintf("%.6g hours", value);
        case SettingKind::Option:
            return QString::fromLatin1(value != 0.0 ? "ticked" : "not ticked");
        case SettingKind::Text:
        case SettingKind::Count:
            break;
    }
    return QString::asprintf("%.6g", value);
}

// The current value as shown in a repair refusal: ambient is quoted, or "none" when empty. Either
// smoothing name shows snapshot_count, the step shows its magnitude, and an unknown name gives an
// empty string.
QString NearFieldSettingValue(const NearFieldSetup& s, const QString& name) {
    if (name == QLatin1String("ambient"))
        return s.ambient.isEmpty() ? QStringLiteral("none")
                                   : QStringLiteral("\"%1\"").arg(s.ambient);
    const std::pair<const char*, double> values[] = {
        {"water_temperature", s.water_temperature},
        {"ambient_start_time", s.ambient_start_time},
        {"plume_tracking", s.plume_tracking},
        {"plume_step", std::fabs(s.plume_step)},
        {"plume_output", s.plume_output},
        {"snapshot_count", s.snapshot_count},
        {"smooth_massrate", s.snapshot_count},
        {"snapshot_interval", s.snapshot_interval},
        {"option_hydrate", s.option_hydrate},
        {"option_oceandif", s.option_oceandif},
        {"option_Ulv5", s.option_Ulv5},
        {"start_year", s.start_year},
        {"start_month", s.start_month},
        {"start_day", s.start_day},
        {"start_hour", s.start_hour},
        {"start_minute", s.start_minute},
    };
    for (const auto& [key, value] : values)
        if (name == QLatin1String(key)) return NearFieldSettingText(name, value);
    return QString();
}

unsigned CNearFieldModel::RepairSerial() { return xml_damage_serial(); }

void CNearFieldModel::NoteRepaired(const char* name) {
    const QString key = QString::fromLatin1(name);
    if (!m_repairedSetup.contains(key)) m_repairedSetup << key;
}

// Only names from the settings table are kept, each once, and each is reported again as
// unconfirmed so the next save still lists it. LoadTaskSection calls this after LoadSetup, so the
// file's marks add to the load's own.
void CNearFieldModel::LoadRepairedSetup(xmlNodePtr setup) {
    AttributeNode marks = xml_find_attribute(setup, REPAIRED);
    for (DataNode d = marks ? xml_attribute_data(marks) : nullptr; d; d = xml_data_next(d)) {
        if (xml_data_type(d) != DATATYPE_STRING) continue;
        char* text = xml_data_string(d);
        const std::string name = text ? text : "";
        g_free(text);
        const SettingRow* row = settingRow(QString::fromStdString(name));
        if (!row || m_repairedSetup.contains(QLatin1String(row->name))) continue;
        NoteRepaired(row->name);
        xml_damage_report_unconfirmed(setup, row->name);
    }
}

// Nothing is written when no setting is marked.
void CNearFieldModel::SaveRepairedSetup(xmlNodePtr setup) const {
    if (m_repairedSetup.isEmpty()) return;
    AttributeNode attr = xml_new_attribute(setup, REPAIRED);
    for (const QString& name : m_repairedSetup) xml_add_string(attr, name.toUtf8().constData());
}

// Returns id 0 when nothing is repaired; otherwise it refuses on the first marked setting, naming
// the setup dialog, the setting's label and the value it now holds.
ValidationError CheckNearFieldRepairs(const CNearFieldModel& model) {
    if (model.RepairedSetup().isEmpty()) return ValidationError{0, 0};
    const QString& name = model.RepairedSetup().front();
    const QString dialog = QString::fromLatin1(NEARFIELD_SETUP);
    return RepairRefusal(dialog, NearFieldSettingLabel(name),
                         NearFieldSettingValue(model.Setup(), name), dialog);
}

// Starts from defaults and an empty repair list, and a null node keeps the defaults. Each read
// falls back to the value already in s, so a missing attribute keeps its default.
void CNearFieldModel::LoadSetup(xmlNodePtr setup) {
    m_prepared = false;
    m_release.clear();
    m_detail.clear();
    m_setup = NearFieldSetup();
    m_repairedSetup.clear();
    if (!setup) return;
    NearFieldSetup& s = m_setup;
    char* ambient = ReadSetting("ambient", [&] { return xml_attr_string(setup, "ambient", ""); });
    s.ambient = QString::fromUtf8(ambient);
    g_free(ambient);
    auto real = [&](const char* name, double dflt) {
        return ReadSetting(name, [&] { return xml_attr_real(setup, name, dflt); });
    };
    s.ambient_start_time = real("ambient_start_time", s.ambient_start_time);
    s.plume_tracking = real("plume_tracking", s.plume_tracking);
    // A step that cannot be read becomes one the dialog takes (the default's
    // magnitude, as a stored step is); a missing one keeps the default.
    s.plume_step = real("plume_step", std::fabs(s.plume_step));
    // Both a missing and an unreadable step first read as the default's magnitude; only a missing
    // one then gets the default back with its own sign.
    if (!xml_find_attribute(setup, "plume_step")) s.plume_step = NearFieldSetup().plume_step;
    s.plume_output = real("plume_output", s.plume_output);
    s.snapshot_count = ReadSetting(
        "snapshot_count", [&] { return xml_attr_int(setup, "snapshot_count", s.snapshot_count); });
    s.snapshot_interval = real("snapshot_interval", s.snapshot_interval);
    auto option = [&](const char* name, bool dflt) {
        return ReadSetting(name, [&] { return xml_attr_boolean(setup, name, dflt); }) != 0;
    };
    s.option_hydrate = option("option_hydrate", s.option_hydrate);
    s.option_oceandif = option("option_oceandif", s.option_oceandif);
}

// A value of magnitude 1e-7 or less, a snapshot count of 0 and an empty ambient name are left out;
// plume_output and the two options are always written.
void CNearFieldModel::SaveSetup(xmlNodePtr setup) const {
    const NearFieldSetup& s = m_setup;
    auto real = [setup](const char* name, double v) {
        xml_add_real(xml_new_attribute(setup, name), v);
    };
    const double tiny = 1e-7;
    if (!s.ambient.isEmpty())
        xml_add_string(xml_new_attribute(setup, "ambient"), s.ambient.toUtf8().constData());
    if (std::fabs(s.ambient_start_time) > tiny) real("ambient_start_time", s.ambient_start_time);
    if (std::fabs(s.plume_tracking) > tiny) real("plume_tracking", s.plume_tracking);
    // Stored by magnitude, as LoadSetup's fallback assumes.
    if (std::fabs(s.plume_step) > tiny) real("plume_step", std::fabs(s.plume_step));
    real("plume_output", s.plume_output);
    if (s.snapshot_count != 0)
        xml_add_int(xml_new_attribute(setup, "snapshot_count"), s.snapshot_count);
    if (std::fabs(s.snapshot_interval) > tiny) real("snapshot_interval", s.snapshot_interval);
    xml_add_boolean(xml_new_attribute(setup, "option_hydrate"), s.option_hydrate);
    xml_add_boolean(xml_new_attribute(setup, "option_oceandif"), s.option_oceandif);
}

// The ".plt" path goes through m_resultFiles when it is set. A header the reader rejects, or one
// lacking any column of the null-terminated table, throws IDS_RESULT_FILE_MISMATCH.
void CNearFieldModel::OpenResultFile(ResultFileReader& reader, const ResultColumn* table,
                                     ResultColumnMap& map) const {
    const QString path = m_baseName + QStringLiteral(".plt");
    reader.Open(m_resultFiles ? m_resultFiles->CurrentPath(path) : path);
    if (!reader.ReadHeader(table, map)) throw ValidationError{IDS_RESULT_FILE_MISMATCH, 0};
    // A wanted column missing from the file would read as zeros throughout.
    size_t wanted = 0;
    while (table[wanted].name) ++wanted;
    std::vector<bool> found(wanted, false);
    // Each map entry marks the table row it matched; any row left unmarked is a missing column.
    for (const ResultColumnMapEntry& e : map) found[static_cast<size_t>(e.table_row)] = true;
    if (std::find(found.begin(), found.end(), false) != found.end())
        throw ValidationError{IDS_RESULT_FILE_MISMATCH, 0};
}

// Rows with a negative or NaN time are skipped. The water rate is the total less gas and liquid;
// for example, GTLEAK 10, GGLEAK 2 and GLLEAK 5 give 3 kg/s. The constant 0.03 N/m fills SOW, and
// SIG fills SOG.
void CNearFieldModel::LoadRelease(float temperature) {
    enum { Time, GGLEAK, GLLEAK, GTLEAK, ROGLK, ROLLK, SIG };
    static const ResultColumn columns[] = {
        {"Time", "s", nullptr},      {"GGLEAK", "kg/s", nullptr}, {"GLLEAK", "kg/s", nullptr},
        {"GTLEAK", "kg/s", nullptr}, {"ROGLK", "kg/m3", nullptr}, {"ROLLK", "kg/m3", nullptr},
        {"SIG", "N/m", nullptr},     {nullptr, nullptr, nullptr},
    };
    ResultFileReader reader;
    ResultColumnMap map;
    OpenResultFile(reader, columns, map);
    std::vector<float> row;
    while (reader.ReadRow(map, row)) {
        if (!(row[Time] >= 0.0f)) continue;
        m_release.push_back({row[Time], row[GGLEAK], row[GLLEAK],
                             row[GTLEAK] - row[GGLEAK] - row[GLLEAK], temperature, row[ROGLK],
                             row[ROLLK], 0.03f, row[SIG]});
    }
}

// Derived models override this; through NearFieldResultMessage, code 1 makes Run throw message
// 16128.
int CNearFieldModel::Compute() {
    return 1;  // a model without its own computation fails as an internal error
}

void CNearFieldModel::PrintSettings(std::ostream& os) const {
    const NearFieldSetup& s = m_setup;
    os << "Ambient data: " << s.ambient.toStdString() << "\n";
    os << "start current at: " << s.ambient_start_time << " hours\n";
    os << "plume tracking time = " << s.plume_tracking << " s\n";
    // The step is printed by magnitude, as it is saved.
    os << "plume time step = " << std::fabs(s.plume_step) << " s\n";
    os << "plume output interval = " << s.plume_output << " s\n";
    os << s.snapshot_count << " snapshots at " << s.snapshot_interval << " hrs intervals\n";
    os << "\n";
    os << "opHydrate/IOPH = " << (s.option_hydrate ? 1 : 0) << "\n";
    os << "opOceanDif/IOPO = " << (s.option_oceandif ? 1 : 0) << "\n";
    os << "\n\n";
}

// Called from Prepare only in diagnostic mode, after the release rows are loaded; a model's
// warning is printed only when it is not empty.
void CNearFieldModel::PrintReleaseTrace(std::ostream& os) const {
    const DischargeSummary& w = m_summary;
    os << "\n--- NearField: ---\n";
    os << "Release summary:\n";
    os << "Time (to get Total Mass): " << w.time << " s\n";
    os << "PeakTotalMass = " << w.peak_total_mass << " kg/s\n";
    os << "PeakOilOut = " << w.peak_oil_out << " m3/s, " << w.peak_oil_out_std << " Sm3/s\n";
    os << "PeakGasOut = " << w.peak_gas_out << " m3/s, " << w.peak_gas_out_std << " Sm3/s\n";
    os << "TotMass = " << w.total_mass << " kg\n";
    os << "OilOut = " << w.oil_out << " m3, " << w.oil_out_std << " Sm3\n";
    os << "GasOut = " << w.gas_out << " m3, " << w.gas_out_std << " Sm3\n";
    os << "\n";
    os << "Released at depth " << m_depth << " m with diameter " << m_diameter << " m\n";
    const QString warning = Warning();
    if (!warning.isEmpty()) os << "Warning: " << warning.toStdString() << "\n";
    os << "\n";
    PrintSettings(os);
    os << "Scenario base name: " << m_baseName.toStdString() << "\n";
    os << m_release.size() << " release records allocated\n";
    if (m_release.empty()) return;
    const ReleaseRecord& r = m_release.front();
    os << "First record is:\n";
    os << "   - Time: " << r.Time << " s\n";
    os << "   - Qgas: " << r.Qgas << " kg/s\n";
    os << "   - Qoil: " << r.Qoil << " kg/s\n";
    os << "   - Qwater: " << r.Qwater << " kg/s\n";
    os << "   - Temp: " << r.Temp << " deg.C\n";
    os << "   - ROG; dens. of gas at spillpoint: " << r.ROG << " kg/m3\n";
    os << "   - Roil; dens. of oil at spillpoint: " << r.Roil << " kg/m3\n";
    os << "   - SOW; interfacial tension O-W: " << r.SOW << " N/m\n";
    os << "   - SOG; interfacial tension O-G: " << r.SOG << " N/m\n";
}
