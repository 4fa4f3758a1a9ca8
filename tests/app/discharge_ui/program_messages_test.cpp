// The messages the program shows on the roads to a run, driven as a user
// drives them and shown in the program's own message box, whose pictures go
// to the test-artifacts folder (message_*.png): Verify Layout's refusals name
// their object as zef_run --verify does and carry the error icon; a number
// field's refusal names the field, the unit and limits that are taken when
// typed; Discharge Setup does not send the user to itself; a run that cannot
// start says so before anything is saved.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../discharge/example_scenarios.h"
#include "../discharge/limit_networks.h"
#include "../discharge/zef_run_process.h"
#include "../ui/message_pictures.h"
#include "../ui/scenario_script.h"
#include "message_ids.h"
#include "network_values.h"
#include "object_dlgs.h"
#include "release_dlgs.h"
#include "string_table.h"

namespace {

using namespace discharge_test;

const QString kArtifacts = QStringLiteral(ORVANE_TEST_ARTIFACTS);

class ProgramMessages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(s.Start());
        s.app->GetSettings().SetDisplayUnits(1);  // English, as zef_run's default
        s.app->GetSettings().SetAutoResultOpen(false);
        s.Main()->show();
        QDir().mkpath(kArtifacts);
    }

    // A copy of a shipped example in the test's folder, opened.
    CScenarioDoc* Open(const char* name) {
        path = dir.filePath(name);
        if (!QFile::exists(path) &&
            !QFile::copy(QStringLiteral(ORVANE_SOURCE_DIR "/examples/scenarios/") + name, path))
            return nullptr;
        return s.app->OpenDocumentFile(path) ? s.Doc() : nullptr;
    }
    diagram_object* First(const char* type) {
        for (GList* l = s.Diagram()->active_layer->objects; l; l = l->next) {
            auto* obj = static_cast<diagram_object*>(l->data);
            if (network::IsType(obj, type)) return obj;
        }
        return nullptr;
    }
    QByteArray Saved() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString Picture(const char* name) { return kArtifacts + "/message_" + name; }

    QTemporaryDir dir;
    QString path;
    ScenarioScript s;
};

}  // namespace

// The network's own limits (100 pipelines a branch, 5 a junction, 3
// junctions) and the library's 199 sections, on networks drawn to pass them:
// Verify Layout in the program names the object zef_run --verify names, with
// the same message, and shows it with the error icon. The program named none.
TEST_F(ProgramMessages, verify_names_the_object_of_each_limit_as_zef_run_does) {
    const struct {
        const char* name;
        std::function<void(Network&)> draw;
        const char* object;
        const char* limit;  // the limit's own words
    } cases[] = {
        {"101_pipelines", [](Network& n) { DrawRow(n, 101, 40); }, "Pipeline \"P101\"",
         "A maximum of 100 Pipeline segments per branch"},
        {"six_into_a_junction", [](Network& n) { DrawManifold(n, 6); }, "Junction \"Manifold\"",
         "A maximum of 5 Pipeline objects connected to a single Junction point"},
        {"four_junctions", [](Network& n) { DrawJunctionChain(n, 4); }, "Junction \"J1\"",
         "A maximum of 3 Junction points"},
        {"202_sections", [](Network& n) { DrawRow(n, 10, 1000); }, "Pipeline \"P10\"",
         "the network needs 202 computational sections, more than the 199"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString zef = dir.filePath(QString::fromLatin1(c.name) + ".zef");
        ASSERT_TRUE(SaveDrawing(c.draw, false, zef));
        const Output batch = zefRun({"--verify", zef});
        ASSERT_EQ(batch.status, 1) << batch.err.toStdString();
        const QString batchMessage = batch.err.left(batch.err.indexOf(" (object "));
        ASSERT_TRUE(batch.err.contains("\n  object: " + QString::fromUtf8(c.object) + "\n"))
            << batch.err.toStdString();

        ASSERT_TRUE(s.app->OpenDocumentFile(zef));
        PicturedMessageBoxes boxes(Picture(c.name));
        s.Main()->ExecuteCommand(ID_SCENARIO_VERIFY);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const auto& shown = boxes.Boxes().front();
        EXPECT_EQ(shown.text, batchMessage);
        EXPECT_TRUE(shown.text.startsWith(QString::fromUtf8(c.object) + ": "))
            << shown.text.toStdString();
        EXPECT_TRUE(shown.text.contains(c.limit)) << shown.text.toStdString();
        EXPECT_EQ(shown.icon, unsigned(MB_ICONERROR));
        EXPECT_FALSE(shown.picture.isEmpty());
        s.app->CloseAllDocuments();
    }
}

// A number past a field's range names the field, its unit and limits that
// are taken: the pipeline's bore of 711 km against 2 m (78.740157 in, offered
// as 78.7401 in; it read "Enter a number above 0 and at most 78.7402." and
// 78.7402 was refused); the outlet's pressure of 20,000 psi against the
// highest the run starts from, 90,909,080 Pa = 13,185.247 psi, offered as
// 13185.2 psi, which Verify Layout names alike for an outlet at 1000 bar.
TEST_F(ProgramMessages, a_field_names_itself_its_unit_and_limits_that_are_taken) {
    ASSERT_NE(Open("oil_line.zef"), nullptr);
    diagram_object* pipe = First(network::PIPELINE);
    diagram_object* outlet = First(network::FLOW_OUTLET);
    ASSERT_NE(pipe, nullptr);
    ASSERT_NE(outlet, nullptr);
    const struct {
        const char* name;
        diagram_object* obj;
        int field;
        const char* typed;
        const char* message;
        const char* limit;
    } cases[] = {
        {"pipe_bore", pipe, IDC_DIAMETER, "2.8e7",
         "Diameter: enter a number above 0 and at most 78.7401 in.", "78.7401"},
        {"outlet_pressure", outlet, IDC_PRESSURE, "20000",
         "Pressure: enter a number between 26.3705 psi and 13185.2 psi.", "13185.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PicturedMessageBoxes boxes(Picture(c.name));
        bool open = false;
        s.Properties(
            c.obj,
            [&](CDialog* d) {
                ScenarioScript::SetText(d, c.field, c.typed);
                d->Item<QPushButton>(IDOK)->click();
                open = !d->IsEnded();
            },
            IDCANCEL);
        EXPECT_TRUE(open);
        ASSERT_EQ(boxes.Texts(), QStringList{c.message});
        EXPECT_FALSE(boxes.Boxes().front().picture.isEmpty());
        // The limit offered is taken as it reads.
        ScriptedMessageBoxes quiet;
        s.Properties(c.obj, [&](CDialog* d) { ScenarioScript::SetText(d, c.field, c.limit); });
        EXPECT_TRUE(quiet.Texts().isEmpty()) << quiet.Texts().join('|').toStdString();
    }
    // An outlet at 1000 bar is refused by Verify Layout with the same top.
    as_point_object(outlet)->pressure = 1.0e8;
    PicturedMessageBoxes boxes(Picture("verify_outlet_pressure"));
    s.Main()->ExecuteCommand(ID_SCENARIO_VERIFY);
    EXPECT_EQ(boxes.Texts(), QStringList{"The outlet's pressure of 14503.8 psi must be at least "
                                         "26.3705 psi and at most 13185.2 psi."});
    EXPECT_EQ(boxes.Boxes().front().icon, unsigned(MB_ICONERROR));
    s.Doc()->SetModifiedFlag(false);
}

// After an edit of the leak the discharge result is outdated, not missing:
// Calculate Nearfield says so, with the error icon, before it asks to save;
// the scenario on disk stays as it was. It saved, then said "Cannot run
// Nearfield Model due to missing Discharge data!".
TEST_F(ProgramMessages, nearfield_after_an_edit_says_the_discharge_is_outdated_before_saving) {
    CScenarioDoc* doc = Open("oil_line.zef");
    ASSERT_NE(doc, nullptr);
    {
        ScriptedMessageBoxes quiet;
        ASSERT_TRUE(doc->RunDischarge()) << quiet.Texts().join('|').toStdString();
    }
    ASSERT_TRUE(doc->ReleaseModel().IsUpToDate());
    const QByteArray saved = Saved();
    s.Properties(First(network::SPILL_POINT),
                 [](CDialog* d) { ScenarioScript::SetText(d, IDC_DIAMETER, "1.5"); });  // in
    ASSERT_TRUE(doc->IsModified());
    PicturedMessageBoxes boxes(Picture("nearfield_outdated"));
    s.Main()->ExecuteCommand(ID_SCENARIO_CALC_NEARFIELD);
    ASSERT_EQ(boxes.Texts(), QStringList{AfxLoadString(IDS_DISCHARGE_OUTDATED)});
    EXPECT_TRUE(boxes.Texts().front().startsWith("The discharge result is outdated"));
    EXPECT_EQ(boxes.Boxes().front().icon, unsigned(MB_ICONERROR));
    EXPECT_EQ(Saved(), saved);
    EXPECT_TRUE(doc->IsModified());
    doc->SetModifiedFlag(false);
}

// A fluid switch leaves every inlet's rate pending: Calculate Discharge
// refuses the pending rate at once, with the error icon, and never asks to
// save for a run that would not start (it asked "Save now?", saved, then
// refused).
TEST_F(ProgramMessages, calculate_refuses_a_pending_rate_before_it_asks_to_save) {
    CScenarioDoc* doc = Open("oil_line.zef");
    ASSERT_NE(doc, nullptr);
    const QByteArray saved = Saved();
    {
        ScriptedMessageBoxes switching;  // the note that the rates are now pending
        s.WithDialog(ID_SCENARIO_FLUID, [](CDialog* d) {
            d->Item<QCheckBox>(CFluidPropsDlg::IDC_USE_FOR_RUNS)->setChecked(true);
        });
    }
    ASSERT_TRUE(doc->IsModified());
    PicturedMessageBoxes boxes(Picture("pending_rate"));
    s.Main()->ExecuteCommand(ID_SCENARIO_CALC_DISCHARGE);
    ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(boxes.Texts().front().contains(": not yet entered for the black oil"))
        << boxes.Texts().front().toStdString();
    EXPECT_EQ(boxes.Boxes().front().icon, unsigned(MB_ICONERROR));
    EXPECT_FALSE(boxes.Texts().contains(AfxLoadString(IDS_SAVE_BEFORE_DISCHARGE)));
    EXPECT_EQ(Saved(), saved);
    EXPECT_FALSE(doc->ReleaseModel().HasSummary() && doc->ReleaseModel().IsUpToDate());
    doc->SetModifiedFlag(false);
}

// Discharge Setup refuses a stop time in its own words: the field, the unit
// chosen and limits that are taken; it said "Change it in Discharge Setup".
TEST_F(ProgramMessages, discharge_setup_names_its_field_not_itself) {
    ASSERT_NE(Open("oil_line.zef"), nullptr);
    PicturedMessageBoxes boxes(Picture("discharge_setup_end_time"));
    CDialog::SetModalHook([&](CDialog* d) {
        d->show();
        d->Item<QCheckBox>(CReleaseModelDlg::IDC_SET_END_TIME)->setChecked(true);
        ScenarioScript::SetText(d, CReleaseModelDlg::IDC_END_TIME, "300");
        d->Item<QPushButton>(IDOK)->click();
        if (!d->IsEnded()) d->Item<QPushButton>(IDCANCEL)->click();
    });
    s.Main()->ExecuteCommand(ID_SCENARIO_DISCHARGE_SETUP);
    CDialog::SetModalHook({});
    EXPECT_EQ(boxes.Texts(),
              QStringList{"Stop after: enter a number between 600 seconds and 9988600 seconds."});
    EXPECT_FALSE(boxes.Boxes().front().picture.isEmpty());
}
