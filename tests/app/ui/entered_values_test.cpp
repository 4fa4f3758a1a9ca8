// The numbers a run reads are numbers the user entered: a value repaired as a
// damaged file opens, and an inlet's rate entered for the other fluid, stop
// Verify Layout and Calculate, naming the object, until the user enters the
// value or confirms it with OK in the object's dialog.
#include <gtest/gtest.h>

#include "../../vexil/corpus_scenarios.h"
#include "box_picture.h"

#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "fluid_dlgs.h"
#include "message_box.h"
#include "nearfield_model.h"
#include "network_check.h"
#include "network_values.h"
#include "object_dlgs.h"
#include "plot_launch.h"
#include "repair_messages.h"
#include "program_fixture.h"
#include "scenario_script.h"
#include "string_table.h"

namespace {

const QString kArtifacts = QStringLiteral(ORVANE_TEST_ARTIFACTS);

class EnteredValues : public ProgramWindowTest {
protected:
    // Closes the scenario's window and opens the file again; the message
    // boxes the open showed.
    QStringList Reopen(const QString& path) {
        s.Main()->MDIGetActive()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        boxes.Clear();
        EXPECT_NE(s.app->OpenDocumentFile(path), nullptr);
        return boxes.Texts();
    }
    QStringList Verify() {
        boxes.Clear();
        s.Main()->ExecuteCommand(ID_SCENARIO_VERIFY);
        return boxes.Texts();
    }
    diagram_object* FirstOf(const char* type) const {
        for (GList* l = s.Diagram()->active_layer->objects; l; l = l->next)
            if (network::IsType(static_cast<diagram_object*>(l->data), type))
                return static_cast<diagram_object*>(l->data);
        return nullptr;
    }
};

const char kRepairLine[] =
    "Pipeline \"Oil line\", Diameter: found empty; 508 mm was put in its place. Confirm it with "
    "OK in its Pipeline Properties, or enter another there.";
const char kRefusal[] =
    "Pipeline \"Oil line\", Diameter: could not be read when the scenario was opened; 508 mm "
    "was put in its place. Confirm it with OK in its Pipeline Properties, or enter another "
    "there.";

// The oil line whose pipeline diameter element was left empty. The open says
// what was repaired; Verify Layout and Calculate refuse, naming the
// pipeline and selecting it; OK in the pipeline's dialog (on the value shown,
// or on another one typed in) lets Verify pass; saved, the file opens without
// a word and with the value the user confirmed.
TEST_F(EnteredValues, AnEmptiedDiameterIsRefusedUntilConfirmedInItsDialog) {
    const struct {
        const char* typed;  // null: OK on the value shown
        double bore;        // m, what the runs then read
    } cases[] = {{nullptr, double(0.508f)}, {"254", 0.254}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "confirmed");
        const QString name = c.typed ? QStringLiteral("typed") : QStringLiteral("confirmed");
        const QString path = Path(name + ".zef");
        ASSERT_NO_THROW(corpus::WriteScenario(ORVANE_SOURCE_DIR, "oil_line_diameter_empty.zef",
                                              path.toStdString()));
        boxes.Clear();
        ASSERT_NE(s.app->OpenDocumentFile(path), nullptr);
        ASSERT_EQ(boxes.Texts().size(), 1);
        EXPECT_EQ(boxes.Texts().front(),
                  QStringLiteral("Warning:\nValues that could not be read were replaced:\n") +
                      kRepairLine);
        diagram_object* pipe = FirstOf(network::PIPELINE);
        ASSERT_NE(pipe, nullptr);

        // Verify names the value and shows its object.
        s.Select(FirstOf(network::FLOW_INLET));
        const QStringList refused = Verify();
        ASSERT_EQ(refused.size(), 1);
        EXPECT_TRUE(refused.front().startsWith(kRefusal)) << refused.front().toStdString();
        EXPECT_EQ(s.Selected(), pipe);
        // Calculate refuses the same way, and nothing is run.
        boxes.Clear();
        s.Main()->ExecuteCommand(ID_SCENARIO_CALC_DISCHARGE);
        ASSERT_EQ(boxes.Texts().size(), 1);
        EXPECT_TRUE(boxes.Texts().front().startsWith(kRefusal));
        EXPECT_FALSE(QFileInfo::exists(ResultBasePath(path) + ".plt"));

        // Cancel in the dialog confirms nothing.
        s.Properties(
            pipe, [](CDialog*) {}, IDCANCEL);
        EXPECT_EQ(Verify().size(), 1);
        EXPECT_TRUE(Verify().front().startsWith(kRefusal));

        s.Properties(pipe, [&](CDialog* d) {
            EXPECT_EQ(AfxGetControlText(d->GetDlgItem(IDC_DIAMETER)), "508");
            if (c.typed) ScenarioScript::SetText(d, IDC_DIAMETER, c.typed);
        });
        EXPECT_TRUE(s.Doc()->IsModified());
        EXPECT_EQ(Verify(), QStringList{AfxLoadString(IDS_NETWORK_VALID)});
        EXPECT_NEAR(network::Value(pipe, "diameter"), c.bore, 1e-7);

        ASSERT_TRUE(s.Doc()->DoSave(path));
        EXPECT_EQ(Reopen(path), QStringList{});
        EXPECT_EQ(Verify(), QStringList{AfxLoadString(IDS_NETWORK_VALID)});
        EXPECT_NEAR(network::Value(FirstOf(network::PIPELINE), "diameter"), c.bore, 1e-7);
        s.Main()->MDIGetActive()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Saved before it was confirmed, the repair is still a repair when the file
// opens again.
TEST_F(EnteredValues, ARepairSavedUnconfirmedIsNamedAgainOnOpen) {
    const QString path = Path("kept.zef");
    ASSERT_NO_THROW(corpus::WriteScenario(ORVANE_SOURCE_DIR, "oil_line_diameter_empty.zef",
                                          path.toStdString()));
    ASSERT_NE(s.app->OpenDocumentFile(path), nullptr);
    ASSERT_TRUE(s.Doc()->DoSave(path));
    const QStringList opened = Reopen(path);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.front().contains(
        "Pipeline \"Oil line\", Diameter: replaced when the scenario was opened before and not "
        "yet confirmed; it holds 508 mm."))
        << opened.front().toStdString();
    const QStringList refused = Verify();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused.front().startsWith(kRefusal));
}

// A new scenario with its inlet rate typed for the gas, then the black oil
// ticked for the runs: the dialog says what the switch does, and the rate,
// now a liquid rate of another size, is refused by Verify and Calculate,
// naming the inlet, also after a save and an open, until it is entered or
// confirmed in the inlet's dialog. Switching back marks it again.
TEST_F(EnteredValues, SwitchingTheFluidAsksForEveryInletRate) {
    diagram_object* inlet = s.Add(ID_TOOL_INLET, {1, 1});
    diagram_object* outlet = s.Add(ID_TOOL_OUTLET, {9, 1});
    diagram_object* pipe = s.AddPipeline(ScenarioScript::CpOf(inlet, ScenarioScript::RIGHT),
                                         ScenarioScript::CpOf(outlet, ScenarioScript::LEFT));
    diagram_object* leak = s.AddLeak({5, 4}, pipe);
    s.Properties(inlet, [](CDialog* d) {
        ScenarioScript::SetText(d, IDC_LABEL, "Wellhead");
        ScenarioScript::SetText(d, IDC_DEPTH, "120");
        ScenarioScript::SetText(d, IDC_FLOWRATE, "283168");  // Sm3/d of gas
        ScenarioScript::SetText(d, IDC_TEMP, "60");
    });
    s.Properties(pipe, [](CDialog* d) {
        ScenarioScript::SetText(d, IDC_LENGTH, "8000");
        ScenarioScript::SetText(d, IDC_DIAMETER, "254");
    });
    s.Properties(outlet, [](CDialog* d) {
        ScenarioScript::SetText(d, IDC_LABEL, "Platform");
        ScenarioScript::SetText(d, IDC_DEPTH, "120");
        ScenarioScript::SetText(d, IDC_PRESSURE, "20");
    });
    s.Properties(leak, [](CDialog* d) {
        ScenarioScript::SetText(d, IDC_DISTANCE, "4000");
        ScenarioScript::SetText(d, IDC_DIAMETER, "50");
        ScenarioScript::SetText(d, IDC_DEPTH, "120");
    });
    s.WithDialog(ID_SCENARIO_GAS_COMPOSITION, [](CDialog* d) {
        ScenarioScript::SetFractions(d, {{"C1", "100"}});
    });
    ASSERT_EQ(Verify(), QStringList{AfxLoadString(IDS_NETWORK_VALID)});

    // The line above the box says what ticking it does.
    s.WithDialog(ID_SCENARIO_FLUID, [&](CDialog* d) {
        const QWidget* line = d->GetDlgItem(CFluidPropsDlg::IDC_FLUID_IN_USE);
        EXPECT_EQ(AfxGetControlText(line), AfxLoadString(IDS_RUNS_USE_THE_COMPOSITION));
        auto* box = d->Item<QCheckBox>(CFluidPropsDlg::IDC_USE_FOR_RUNS);
        box->setChecked(true);
        EXPECT_EQ(AfxGetControlText(line),
                  AfxFormatString1(IDS_INLET_RATES_TO_ENTER, "this black oil"));
        QCoreApplication::processEvents();
        // The whole line is shown: the dialog grew to its wrapped height.
        EXPECT_GE(line->height(), line->heightForWidth(line->width()));
        EXPECT_TRUE(d->grab().save(QDir(kArtifacts).filePath("dialog_fluid_switch_rates.png")));
        box->setChecked(false);
        EXPECT_EQ(AfxGetControlText(line), AfxLoadString(IDS_RUNS_USE_THE_COMPOSITION));
        box->setChecked(true);
        ScenarioScript::SetText(d, CFluidPropsDlg::IDC_GAS_DENSITY, "0.85");
        ScenarioScript::SetText(d, CFluidPropsDlg::IDC_OIL_DENSITY, "850");
        ScenarioScript::SetText(d, CFluidPropsDlg::IDC_GOR, "120");
        ScenarioScript::SetText(d, CFluidPropsDlg::IDC_WATER_CUT, "10");
    });
    ASSERT_EQ(s.Doc()->ReleaseModel().GetFluidClass(), FLUID_BLACK_OIL);

    const QString refusal =
        "Flow inlet \"Wellhead\", Total liquid flow rate: not yet entered for the black oil, the "
        "fluid the runs use (a rate entered for the other fluid means another quantity); it "
        "reads 283168 Sm3/d. Confirm it with OK in its Flow Inlet Properties, or enter another "
        "there.";
    s.Select(pipe);
    QStringList refused = Verify();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused.front().startsWith(refusal)) << refused.front().toStdString();
    EXPECT_EQ(s.Selected(), inlet);
    const QString path = Path("switched.zef");
    ASSERT_TRUE(s.Doc()->DoSave(path));
    boxes.Clear();
    s.Main()->ExecuteCommand(ID_SCENARIO_CALC_DISCHARGE);
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts().front().startsWith(refusal));
    EXPECT_FALSE(QFileInfo::exists(ResultBasePath(path) + ".plt"));

    // Kept through a save and an open.
    EXPECT_EQ(Reopen(path), QStringList{});
    inlet = FirstOf(network::FLOW_INLET);
    refused = Verify();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused.front().startsWith(refusal));

    // Entered for the black oil: 5000 Sm3/d of liquid.
    s.Properties(inlet, [](CDialog* d) { ScenarioScript::SetText(d, IDC_FLOWRATE, "5000"); });
    EXPECT_EQ(Verify(), QStringList{AfxLoadString(IDS_NETWORK_VALID)});
    EXPECT_NEAR(network::Value(inlet, "flowrate"), 5000.0, 1e-3);

    // Back to the gas: asked for again, and OK on the value shown confirms it.
    s.WithDialog(ID_SCENARIO_GAS_COMPOSITION, [](CDialog* d) {
        d->Item<QCheckBox>(CGasPropsDlg::IDC_USE_FOR_RUNS)->setChecked(true);
        EXPECT_EQ(AfxGetControlText(d->GetDlgItem(CGasPropsDlg::IDC_FLUID_IN_USE)),
                  AfxFormatString1(IDS_INLET_RATES_TO_ENTER, "this gas composition"));
    });
    ASSERT_EQ(s.Doc()->ReleaseModel().GetFluidClass(), FLUID_GAS_COMPOSITION);
    refused = Verify();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused.front().startsWith(
        "Flow inlet \"Wellhead\", Total gas flow rate: not yet entered for the gas composition, "
        "the fluid the runs use (a rate entered for the other fluid means another quantity); it "
        "reads 5000 Sm3/d."))
        << refused.front().toStdString();
    s.Properties(inlet, [](CDialog*) {});
    EXPECT_EQ(Verify(), QStringList{AfxLoadString(IDS_NETWORK_VALID)});
    ASSERT_TRUE(s.Doc()->DoSave(path));
    EXPECT_EQ(Reopen(path), QStringList{});
    EXPECT_EQ(Verify(), QStringList{AfxLoadString(IDS_NETWORK_VALID)});
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_FALSE(saved.readAll().contains("rate_entered"));
}

// The inlet's mark that its rate was entered, there but unreadable (as a
// damaged file holds it): the open says so, and Verify Layout and Calculate
// refuse the rate, naming the inlet and showing it, until OK in the inlet's
// dialog confirms it; saved then, the file opens without a word.
TEST_F(EnteredValues, AnUnreadableRateMarkIsRefusedUntilConfirmedInTheInletsDialog) {
    const QString path = Path("marked.zef");
    const std::string text = corpus::ReplacedOnce(
        corpus::Example(ORVANE_SOURCE_DIR, "black_oil_line.zef"), "<attribute name=\"flowrate\">",
        "<attribute name=\"rate_entered\"><int val=\"0\"/></attribute><attribute "
        "name=\"flowrate\">");
    corpus::WriteText(path.toStdString(), text);
    boxes.Clear();
    ASSERT_NE(s.app->OpenDocumentFile(path), nullptr);
    const QString opened =
        "Warning:\nValues that could not be read were replaced:\nFlow inlet \"Well A\", Total "
        "liquid flow rate: the mark that says the rate was entered was found the text \"0\"; "
        "the rate waits to be confirmed. Confirm it with OK in its Flow Inlet Properties, or "
        "enter another there.";
    EXPECT_EQ(boxes.Texts(), QStringList{opened});
    const QString refusal =
        "Flow inlet \"Well A\", Total liquid flow rate: not yet entered for the black oil, the "
        "fluid the runs use (a rate entered for the other fluid means another quantity); it "
        "reads 5000 Sm3/d. Confirm it with OK in its Flow Inlet Properties, or enter another "
        "there.";
    EXPECT_TRUE(SaveMessageBoxPicture(opened, MB_ICONEXCLAMATION, "rate_mark_opened.png"));
    EXPECT_TRUE(SaveMessageBoxPicture(refusal, MB_ICONINFORMATION, "rate_mark_refused.png"));

    diagram_object* inlet = FirstOf(network::FLOW_INLET);
    s.Select(FirstOf(network::PIPELINE));
    EXPECT_EQ(Verify(), QStringList{refusal});
    EXPECT_EQ(s.Selected(), inlet);
    boxes.Clear();
    s.Main()->ExecuteCommand(ID_SCENARIO_CALC_DISCHARGE);
    EXPECT_EQ(boxes.Texts(), QStringList{refusal});
    EXPECT_FALSE(QFileInfo::exists(ResultBasePath(path) + ".plt"));

    s.Properties(inlet, [](CDialog* d) {
        EXPECT_EQ(AfxGetControlText(d->GetDlgItem(IDC_FLOWRATE)), "5000");
    });
    EXPECT_EQ(Verify(), QStringList{AfxLoadString(IDS_NETWORK_VALID)});
    ASSERT_TRUE(s.Doc()->DoSave(path));
    EXPECT_EQ(Reopen(path), QStringList{});
    EXPECT_EQ(Verify(), QStringList{AfxLoadString(IDS_NETWORK_VALID)});
}

// The captions a dialog shows (labels and check boxes), as a message quotes
// them: without the mnemonic '&' and the closing ':'.
QStringList Captions(QWidget* d) {
    QStringList captions;
    auto add = [&](QString text) {
        text.remove(QLatin1Char('&'));
        if (text.endsWith(QLatin1Char(':'))) text.chop(1);
        captions << text;
    };
    for (const QLabel* label : d->findChildren<QLabel*>()) add(label->text());
    for (const QAbstractButton* box : d->findChildren<QCheckBox*>()) add(box->text());
    return captions;
}

// A repair message names each value by the caption its dialog shows and
// says where to confirm it by the dialog's title or its Scenario menu
// command, so the user finds the field the message is about.
TEST_F(EnteredValues, RepairMessagesNameEachValueAsItsDialogShowsIt) {
    diagram_object* inlet = s.Add(ID_TOOL_INLET, {1, 1});
    diagram_object* outlet = s.Add(ID_TOOL_OUTLET, {9, 1});
    diagram_object* junction = s.Add(ID_TOOL_JUNCTION, {5, 6});
    diagram_object* join = s.Add(ID_TOOL_PIPEJOIN, {8, 6});
    diagram_object* pipe = s.AddPipeline(ScenarioScript::CpOf(inlet, ScenarioScript::RIGHT),
                                         ScenarioScript::CpOf(outlet, ScenarioScript::LEFT));
    diagram_object* leak = s.AddLeak({5, 4}, pipe);
    int shown = 0;
    for (diagram_object* obj : {inlet, outlet, junction, join, pipe, leak}) {
        const char* type = network::TypeName(obj);
        SCOPED_TRACE(type);
        const char* names[OBJECT_MAX_VALUES];
        const int n = object_value_names(obj, names);
        ASSERT_GT(n, 0);
        s.Properties(
            obj,
            [&](CDialog* d) {
                EXPECT_EQ(d->windowTitle(),
                          QString::fromLatin1(network::PropertiesDialogTitle(type)));
                const QStringList captions = Captions(d);
                ++shown;
                for (int i = 0; i < n; ++i)
                    EXPECT_TRUE(captions.contains(
                        network::FieldLabel(type, names[i], FLUID_GAS_COMPOSITION)))
                        << names[i] << " in " << captions.join('|').toStdString();
            },
            IDCANCEL);
    }
    EXPECT_EQ(shown, 6);
    const struct {
        int command;
        const char* place;
        QStringList labels;
    } dialogs[] = {
        {ID_SCENARIO_NEARFIELD_SETUP,
         NEARFIELD_SETUP,
         {"Ambient data", "Water temperature", "Start current at", "Plume tracking time",
          "Plume time step", "Plume output interval", "Smoothing (rows)", "Snapshot interval",
          "Hydrate formation", "Ocean diffusion", "Output to Ulv/5 air emission model", "Year",
          "Month", "Day", "Hour", "Minute"}},
        {ID_SCENARIO_DISCHARGE_SETUP,
         DISCHARGE_SETUP,
         {"Stop after", "Disable temperature calculations"}},
        {ID_SCENARIO_FLUID,
         FLUID_PROPERTIES,
         {"Gas density", "Oil density", "Gas/oil ratio", "Water cut"}},
    };
    const CReleaseModel& release = s.Doc()->ReleaseModel();
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.place);
        // The menu's command, less its mnemonic and dots.
        QString command = s.Main()->FindCommand(dialog.command)->text();
        command.remove(QLatin1Char('&')).remove(QStringLiteral("..."));
        EXPECT_EQ(command.section(QLatin1Char('\t'), 0, 0), QString::fromLatin1(dialog.place));
        QStringList captions;
        s.WithDialog(
            dialog.command, [&](CDialog* d) { captions = Captions(d); }, IDCANCEL);
        ASSERT_FALSE(captions.isEmpty());
        for (const QString& label : dialog.labels) {
            EXPECT_TRUE(captions.contains(label)) << label.toStdString();
        }
    }
    // The labels the messages use are these.
    for (const char* name : {"sim_stop_time", "disable_temp_calc"})
        EXPECT_TRUE(dialogs[1].labels.contains(ShownSetupValue(release.Control(), name).label));
    for (const char* name : {"gas_density", "oil_density", "gas_oil_ratio", "water_cut"})
        EXPECT_TRUE(
            dialogs[2].labels.contains(ShownBlackOilValue(s.Doc()->BlackOil(), name).label));
    for (const char* name :
         {"ambient", "water_temperature", "ambient_start_time", "plume_tracking", "plume_step",
          "plume_output", "snapshot_count", "smooth_massrate", "snapshot_interval",
          "option_hydrate", "option_oceandif", "option_Ulv5", "start_year", "start_month",
          "start_day", "start_hour", "start_minute"})
        EXPECT_TRUE(dialogs[0].labels.contains(NearFieldSettingLabel(name))) << name;
}

}  // namespace
