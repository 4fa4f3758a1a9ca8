// Values the user never entered, through zef_run: a value a damaged file
// held empty or unreadable is named as the file opens, in the user's words
// and display units (English here, the settings' default), and no mode that
// checks or runs goes on from it; a save keeps it marked as repaired. The
// damaged files are the bundled examples with one damage each.
#include "../../vexil/corpus_scenarios.h"
#include "discharge_fixture.h"
#include "plot_launch.h"
#include "zef_run_process.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace discharge_test;

const char kTitle[] = "Warning:\nValues that could not be read were replaced:\n";

std::string example(const char* name) { return corpus::Example(ORVANE_SOURCE_DIR, name); }

QString write(const QTemporaryDir& dir, const char* name, const std::string& text) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    corpus::WriteText(path.toStdString(), text);
    return path;
}

// Names of the file's own that a user never sees in a message about it.
const char* const kInternalNames[] = {"FlowInlet",  "FlowOutlet", "SpillPoint", "PipeJoin",
                                      "nearfield/", "release/",   "fluid/",     " -> ",
                                      "(default)",  "(O"};

// A near-field setting held empty or unreadable: named as the file opens,
// refused by --verify and --nearfield (exit 1, nothing run, nothing written
// beside the scenario), and still refused after a save, which lists it as
// repaired. The value put in lies in the range Nearfield Setup takes (a time
// step of 0.5 s, not the stored default of -0.5 s; a month of 1).
TEST(ZefRunRepairs, a_damaged_nearfield_setting_is_refused_until_confirmed) {
    const struct {
        const char* attribute;
        const char* inner;  // what the damaged file holds
        const char* label;  // as Nearfield Setup shows it
        const char* found;
        const char* put;  // in English units: 15 C = 59 F
    } cases[] = {
        {"water_temperature", "", "Water temperature", "empty", "59 °F"},
        {"smooth_massrate", "", "Smoothing (rows)", "empty", "4"},
        {"smooth_massrate", "<int val=\"40.0\"/>", "Smoothing (rows)", "the text \"40.0\"", "4"},
        {"plume_step", "", "Plume time step", "empty", "0.5 s"},
        {"option_hydrate", "<boolean/>", "Hydrate formation", "empty", "not ticked"},
        {"ambient", "", "Ambient data", "empty", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + c.inner);
        QTemporaryDir dir;
        const QString zef =
            write(dir, "line.zef",
                  corpus::WithAttribute(example("black_oil_line.zef"), c.attribute, c.inner));
        const QString opened =
            QStringLiteral(
                "Nearfield Setup, %1: found %2; %3 was put in its place. Confirm it "
                "with OK in Nearfield Setup, or enter another there.")
                .arg(c.label, c.found, c.put);
        const QString refusal =
            QStringLiteral(
                "Nearfield Setup, %1: could not be read when the scenario was opened; "
                "%2 was put in its place. Confirm it with OK in Nearfield Setup, or "
                "enter another there.\n")
                .arg(c.label, c.put);
        for (const QStringList& args : {QStringList{"--verify", zef}, {"--nearfield", zef}}) {
            const Output o = zefRun(args);
            EXPECT_EQ(o.status, 1) << args.front().toStdString();
            EXPECT_EQ(o.err, kTitle + opened + "\n" + refusal) << o.err.toStdString();
            EXPECT_TRUE(o.out.isEmpty()) << o.out.toStdString();
            EXPECT_EQ(FolderContents(dir.path()).size(), 1u);  // the scenario alone
        }
        // Saved, the setting stays repaired: named again, refused again.
        const QString saved = dir.filePath("saved.zef");
        ASSERT_EQ(zefRun({"--save", saved, zef}).status, 0);
        QFile text(saved);
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        EXPECT_TRUE(text.readAll().contains("<string>#" + QByteArray(c.attribute) + "#</string>"));
        const Output again = zefRun({"--nearfield", saved});
        EXPECT_EQ(again.status, 1);
        EXPECT_TRUE(again.err.contains(
            QStringLiteral("Nearfield Setup, %1: replaced when the scenario was opened before "
                           "and not yet confirmed; it holds %2.")
                .arg(c.label, c.put)))
            << again.err.toStdString();
        EXPECT_TRUE(again.err.endsWith(refusal)) << again.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(ResultBasePath(saved) + ".plt"));
    }
}

// The inlet's mark that its rate was entered for the fluid the runs use,
// present but unreadable: the rate waits to be confirmed, and --verify and a
// run refuse it naming the inlet (5000 Sm3/d = 31449.1 bbl/d at
// 0.158987294928 m3 per bbl).
TEST(ZefRunRepairs, an_unreadable_rate_mark_leaves_the_rate_pending) {
    const struct {
        const char* inner;
        const char* found;
    } cases[] = {
        {"", "empty"},
        {"<boolean/>", "empty"},
        {"<int val=\"0\"/>", "the text \"0\""},
        {"<string>#yes#</string>", "the text \"yes\""},
    };
    const QString refusal =
        "Flow inlet \"Well A\", Total liquid flow rate: not yet entered for the black oil, the "
        "fluid the runs use (a rate entered for the other fluid means another quantity); it "
        "reads 31449.1 bbl/d. Confirm it with OK in its Flow Inlet Properties, or enter another "
        "there. (object 1)\n  object: Flow inlet \"Well A\"\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        QTemporaryDir dir;
        const QString zef = write(
            dir, "line.zef",
            corpus::ReplacedOnce(example("black_oil_line.zef"), "<attribute name=\"flowrate\">",
                                 std::string("<attribute name=\"rate_entered\">") + c.inner +
                                     "</attribute><attribute name=\"flowrate\">"));
        const QString opened =
            QStringLiteral(
                "Flow inlet \"Well A\", Total liquid flow rate: the mark that says the "
                "rate was entered was found %1; the rate waits to be confirmed. "
                "Confirm it with OK in its Flow Inlet Properties, or enter another "
                "there.\n")
                .arg(c.found);
        for (const QStringList& args : {QStringList{"--verify", zef}, {zef}}) {
            const Output o = zefRun(args);
            EXPECT_EQ(o.status, 1) << args.front().toStdString();
            EXPECT_EQ(o.err, kTitle + opened + refusal) << o.err.toStdString();
            EXPECT_TRUE(o.out.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(ResultBasePath(zef) + ".plt"));
        }
    }
}

// One form for every repair, wherever the value lives: the object or dialog
// as the program shows it, the field's label, what was found, the value put
// in its place in display units with its unit, and where to confirm it; and
// the refusal of the check in the same words. Hand conversions: 0.800923
// kg/Sm3 = 0.05 lb/scf (0.0624280 lb/ft3 per kg/m3); 1.524 m = 5 ft; 0.508 m
// = 20 in.
TEST(ZefRunRepairs, every_repair_names_its_place_label_value_and_unit_in_the_users_words) {
    const struct {
        const char* example;
        std::string (*damage)(const std::string&);
        const char* opened;
        const char* refused;  // the start of the check's message
    } cases[] = {
        {"black_oil_line.zef",
         [](const std::string& t) { return corpus::WithAttribute(t, "gas_density", ""); },
         "Fluid Properties, Gas density: found empty; 0.05 lb/scf was put in its place. Confirm "
         "it with OK in Fluid Properties, or enter another there.",
         "Fluid Properties, Gas density: could not be read when the scenario was opened; 0.05 "
         "lb/scf was put in its place."},
        {"black_oil_line.zef",
         [](const std::string& t) { return corpus::WithAttribute(t, "sim_stop_time", ""); },
         "Discharge Setup, Stop after: found empty; no end time was put in its place. Confirm it "
         "with OK in Discharge Setup, or enter another there.",
         "Discharge Setup, Stop after: could not be read when the scenario was opened; no end "
         "time was put in its place."},
        {"oil_line.zef",
         [](const std::string&) { return corpus::OilLineDiameterEmpty(ORVANE_SOURCE_DIR); },
         "Pipeline \"Oil line\", Diameter: found empty; 20 in was put in its place. Confirm it "
         "with OK in its Pipeline Properties, or enter another there.",
         "Pipeline \"Oil line\", Diameter: could not be read when the scenario was opened; 20 in "
         "was put in its place."},
        {"gas_export.zef",
         [](const std::string& t) {
             return corpus::ReplacedOnce(t, "<real val=\"28.013\"/>", "<real val=\"light\"/>");
         },
         "Gas Composition, N2, Mol wt: found the text \"light\"; 0 g/mol was put in its place. "
         "Confirm it with OK in Gas Composition, or enter another there.",
         "Gas Composition, N2, Mol wt: could not be read when the scenario was opened; 0 g/mol "
         "was put in its place."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        QTemporaryDir dir;
        const QString zef = write(dir, "damaged.zef", c.damage(example(c.example)));
        const Output o = zefRun({"--verify", zef});
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(o.err.startsWith(kTitle + QString::fromUtf8(c.opened) + "\n"))
            << o.err.toStdString();
        EXPECT_TRUE(o.err.contains("\n" + QString::fromUtf8(c.refused))) << o.err.toStdString();
        for (const char* internal : kInternalNames)
            EXPECT_FALSE(o.err.contains(QLatin1String(internal)))
                << internal << " in " << o.err.toStdString();
    }
}

}  // namespace
