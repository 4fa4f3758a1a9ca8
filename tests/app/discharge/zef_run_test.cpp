// tools/zef_run as people and scripts use it: exit codes, what goes to
// standard output and standard error, and the files beside the scenario.
#include "../../vexil/corpus_scenarios.h"
#include "../../readme_figure.h"
#include "example_scenarios.h"
#include "plot_launch.h"
#include "scenario_limits.h"
#include "zef_run_process.h"

#include "release/release.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <map>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace discharge_test;

// "NAME value" lines of standard output.
std::map<QString, double> words(const QString& out) {
    std::map<QString, double> w;
    for (const QString& line : out.split('\n')) {
        const QStringList parts = line.trimmed().split(' ');
        bool ok = false;
        if (parts.size() == 2) {
            const double v = parts[1].toDouble(&ok);
            if (ok) w[parts[0]] = v;
        }
    }
    return w;
}

class ZefRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QTemporaryDir dir;
};

TEST_F(ZefRun, each_example_runs_and_prints_its_report) {
    for (const ExampleScenario& example : ExampleScenarios()) {
        const QString zef = dir.filePath(example.file);
        ASSERT_TRUE(SaveExample(example, zef)) << example.file;
        const Output o = zefRun({zef});
        ASSERT_EQ(o.status, 0) << example.file << ": " << o.err.toStdString();
        EXPECT_TRUE(o.out.startsWith("Inlets:\r\n\r\n")) << example.file;
        EXPECT_TRUE(o.out.contains("Release Summary:\r\n\r\nTime to get total mass: "))
            << example.file;
        EXPECT_TRUE(o.out.contains("\nIERR 0\n")) << example.file;
        const auto w = words(o.out);
        for (const char* key : DISCHARGE_SUMMARY_KEYS) {
            ASSERT_EQ(w.count(key), 1u) << example.file << " " << key;
            EXPECT_TRUE(std::isfinite(w.at(key))) << example.file << " " << key;
        }
        EXPECT_GT(w.at("total_mass"), 0.0) << example.file;
        const QString base = ResultBasePath(zef);
        for (const char* ext : {".plt", ".log", ".brn"})
            EXPECT_GT(QFileInfo(base + ext).size(), 0) << example.file << ext;
    }
}

TEST_F(ZefRun, verify_and_record_stop_after_the_check) {
    const QString zef = dir.filePath("oil_line.zef");
    ASSERT_TRUE(SaveExample(ExampleScenarios()[0], zef));
    const Output verify = zefRun({"--verify", zef});
    EXPECT_EQ(verify.status, 0);
    EXPECT_EQ(verify.out, "No problems detected - The network is valid!\n");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("oil_line.plt")));

    const Output record = zefRun({"--record", zef});
    ASSERT_EQ(record.status, 0) << record.err.toStdString();
    const auto w = words(record.out);
    EXPECT_EQ(w.at("NBR"), 1);
    EXPECT_EQ(w.at("NJUN"), 0);
    EXPECT_EQ(w.at("LEKBR"), 1);
    EXPECT_FLOAT_EQ(w.at("LEKX"), 1500.0f);  // 1000 m upstream pipeline + 500 m into this one
    EXPECT_FLOAT_EQ(w.at("POUT"), 2.0e6f);
    EXPECT_FLOAT_EQ(w.at("ZBR0(1)"), -150.0f);
    EXPECT_FLOAT_EQ(w.at("ZEND(1,2)"), -125.0f);
    EXPECT_FLOAT_EQ(w.at("DIAM(1,1)"), 0.254f);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("oil_line.plt")));
}

TEST_F(ZefRun, saved_copy_builds_the_same_record) {
    const QString zef = dir.filePath("two.zef"), copy = dir.filePath("copy.zef");
    ASSERT_TRUE(SaveExample(ExampleScenarios()[1], zef));
    ASSERT_EQ(zefRun({"--save", copy, zef}).status, 0);
    const Output a = zefRun({"--record", zef}), b = zefRun({"--record", copy});
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(words(a.out).at("NJUN"), 1);
}

TEST_F(ZefRun, failures_and_their_exit_codes) {
    // A pipeline of 29 m: the check names the message and the object.
    const QString shortPipe = dir.filePath("short.zef");
    {
        Network net;
        auto* outlet = net.Outlet(100);
        auto* pipe = net.Pipe(29);
        auto* inlet = net.Inlet(110);
        net.Chain(outlet, pipe, inlet);
        net.Leak(net.Spill(10), pipe);
        CBlackOilModel oil;
        oil.Set(0.85f, 850.0f, 100.0f, 10.0f);
        FluidComponentList comps;
        CFluidModel fluid(oil, comps);
        CReleaseModel release;
        release.SetFluidClass(FLUID_BLACK_OIL);
        const FileSection sections[] = {
            {&fluid, "fluid", SaveFluidSection, LoadFluidSection},
            {&release, "release", SaveReleaseSection, LoadReleaseSection},
            {nullptr, nullptr, nullptr, nullptr}};
        ASSERT_TRUE(diagram_file_save(net.data, shortPipe.toUtf8().constData(), 0, sections));
    }
    const Output invalid = zefRun({shortPipe});
    EXPECT_EQ(invalid.status, 1);
    EXPECT_TRUE(invalid.err.startsWith("A Pipeline must have a length of at least 30 m or 100 ft."))
        << invalid.err.toStdString();
    EXPECT_TRUE(invalid.err.contains("(object 2)")) << invalid.err.toStdString();
    EXPECT_TRUE(invalid.out.isEmpty());

    const QString garbage = dir.filePath("garbage.zef");
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no scenario");
    f.close();
    const Output unreadable = zefRun({garbage});
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_FALSE(unreadable.err.isEmpty());
    EXPECT_EQ(zefRun({dir.filePath("missing.zef")}).status, 2);
    EXPECT_EQ(zefRun({}).status, 2);
}

}  // namespace

namespace {

TEST(ZefRunExamples, shipped_scenarios_run_with_ierr_0) {
    const QDir shipped(ORVANE_SOURCE_DIR "/examples/scenarios");
    const QStringList files = shipped.entryList({"*.zef"}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 3);
    QTemporaryDir dir;
    for (const QString& name : files) {
        // A copy, so the results do not land in the source tree.
        const QString zef = dir.filePath(name);
        ASSERT_TRUE(QFile::copy(shipped.filePath(name), zef)) << name.toStdString();
        const Output o = zefRun({zef});
        EXPECT_EQ(o.status, 0) << name.toStdString() << ": " << o.err.toStdString();
        EXPECT_TRUE(o.out.contains("\nIERR 0\n")) << name.toStdString();
        EXPECT_GT(words(o.out)["total_mass"], 0.0) << name.toStdString();
        // No bundled line comes near what no pipeline carries.
        EXPECT_FALSE(o.out.contains(RELEASE_PRESSURE_ROSE_TEXT)) << name.toStdString();
    }
}

}  // namespace

namespace {

using namespace discharge_test;

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A shipped example copied into dir, optionally edited as text.
QString shippedCopy(const QTemporaryDir& dir, const char* name, const QByteArray& from = {},
                    const QByteArray& to = {}) {
    QByteArray text = readFile(QStringLiteral(ORVANE_SOURCE_DIR "/examples/scenarios/") + name);
    if (!from.isEmpty()) text.replace(from, to);
    const QString path = dir.filePath(name);
    return !text.isEmpty() && writeFile(path, text) ? path : QString();
}

TEST(ZefRunFailures, failed_run_keeps_the_previous_results_and_leaves_nothing_behind) {
    struct Case {
        const char* what;
        float endTime;        // of the second run
        bool fullDisk;        // the second run cannot write its files whole
        const char* message;  // standard error starts with it
    };
    const Case cases[] = {
        // The network check refuses it before the library is called.
        {"end time outside the run's limits", 300.0f, false,
         "The discharge run's end time of 300 s lies outside 600 s to 9988600 s."},
        {"file system that cannot hold the results", 1200.0f, true, "Task failed:\n\n"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString zef = dir.filePath("gas_export.zef");
        ASSERT_TRUE(SaveExample(ExampleScenarios()[2], zef)) << c.what;
        ASSERT_EQ(zefRun({zef}).status, 0) << c.what;
        const auto before = FolderContents(dir.path(), "gas_export.zef");
        ASSERT_EQ(before.size(), 3u) << c.what;  // .brn, .log, .plt

        ASSERT_TRUE(SaveExample(ExampleScenarios()[2], zef, c.endTime)) << c.what;
        QProcess p;
        if (c.fullDisk)
            p.start("sh",
                    {"-c", "trap '' XFSZ; ulimit -f 40; exec \"$0\" \"$@\"", ZEF_RUN_PATH, zef});
        else
            p.start(ZEF_RUN_PATH, {zef});
        ASSERT_TRUE(p.waitForFinished(300000)) << c.what;
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << c.what;
        EXPECT_TRUE(err.startsWith(c.message)) << c.what << ": " << err.toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << c.what;
        EXPECT_TRUE(FolderContents(dir.path(), "gas_export.zef") == before) << c.what;
    }
}

TEST(ZefRunFailures, a_nearfield_setting_that_cannot_be_exits_1_naming_it_and_keeps_the_files) {
    QTemporaryDir dir;
    const QString zef = shippedCopy(dir, "gas_export.zef");
    ASSERT_FALSE(zef.isEmpty());
    ASSERT_EQ(zefRun({"--nearfield", zef}).status, 0);
    const auto before = FolderContents(dir.path(), "gas_export.zef");
    ASSERT_EQ(before.count("gas_export.dbs"), 1u);

    // A water temperature below absolute zero, saved with the scenario: refused
    // with its range before anything runs.
    QByteArray text = readFile(zef);
    const QByteArray from = "<attribute name=\"water_temperature\">\n          <real val=\"6.5\"/>";
    ASSERT_TRUE(text.contains(from));
    ASSERT_TRUE(writeFile(zef, text.replace(from,
                                            "<attribute name=\"water_temperature\">\n          "
                                            "<real val=\"-300\"/>")));
    const Output o = zefRun({"--nearfield", zef});
    EXPECT_EQ(o.status, 1);
    // In the display units of the settings (-300 C = -508 F).
    const QStringList said = {
        QString::fromUtf8("The nearfield model's water temperature of -300 °C lies outside -2 °C "
                          "to 40 °C.\n"),
        QString::fromUtf8("The nearfield model's water temperature of -508 °F lies outside 28.4 "
                          "°F to 104 °F.\n")};
    EXPECT_TRUE(said.contains(o.err)) << o.err.toStdString();
    EXPECT_TRUE(o.out.isEmpty());
    // The result files are the previous ones and nothing was left in the
    // folder.
    EXPECT_TRUE(FolderContents(dir.path(), "gas_export.zef") == before);
}

// Starts zef_run on the shipped gas export copy and stops the process
// (SIGSTOP) while its library writes the result file aside.
::testing::AssertionResult startHeld(QProcess& run, const QString& zef) {
    run.start(ZEF_RUN_PATH, {zef});
    if (!run.waitForStarted()) return ::testing::AssertionFailure() << "zef_run did not start";
    const QString staged = QFileInfo(zef).dir().filePath(".gas_export.run/gas_export.plt");
    while (!QFileInfo::exists(staged) && run.state() == QProcess::Running) QThread::usleep(200);
    if (::kill(static_cast<pid_t>(run.processId()), SIGSTOP) != 0 || !QFileInfo::exists(staged))
        return ::testing::AssertionFailure() << "the run ended before it could be held";
    return ::testing::AssertionSuccess();
}

TEST(ZefRunFailures,
     run_killed_midway_leaves_the_previous_files_and_the_next_run_clears_its_folder) {
    QTemporaryDir dir;
    const QString zef = shippedCopy(dir, "gas_export.zef");
    ASSERT_EQ(zefRun({zef}).status, 0);
    const auto before = FolderContents(dir.path());

    QProcess killed;
    ASSERT_TRUE(startHeld(killed, zef));
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished());
    auto left = FolderContents(dir.path());
    ASSERT_EQ(left.count(".gas_export.run"), 1u);  // what the dead run left
    left.erase(".gas_export.run");
    EXPECT_TRUE(left == before);

    // The lock died with the process; the next run removes its leftovers.
    ASSERT_EQ(zefRun({zef}).status, 0);
    EXPECT_TRUE(FolderContents(dir.path()) == before);
}

TEST(ZefRunFailures, second_run_of_a_scenario_is_refused_while_the_first_runs) {
    QTemporaryDir dir, alone;
    const QString zef = shippedCopy(dir, "gas_export.zef");
    ASSERT_EQ(zefRun({shippedCopy(alone, "gas_export.zef")}).status, 0);

    // The first run is held still while its library writes the result file.
    QProcess first;
    ASSERT_TRUE(startHeld(first, zef));

    const Output second = zefRun({zef});
    ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err,
              "The scenario \"gas_export\" (in " + dir.path() +
                  ") is being calculated by another run (another window or program). Only one run "
                  "at a time can write its results; try again when that run has finished.\n");
    EXPECT_TRUE(second.out.isEmpty());

    ASSERT_TRUE(first.waitForFinished(300000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    // The first run's results are whole: those of the same scenario run alone.
    EXPECT_TRUE(FolderContents(dir.path(), "gas_export.zef") ==
                FolderContents(alone.path(), "gas_export.zef"));
}

// The voluntary context switches of a zef_run process (all its threads).
long voluntarySwitches(const QStringList& args) {
    std::vector<QByteArray> bytes{QByteArray(ZEF_RUN_PATH)};
    for (const QString& a : args) bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, ZEF_RUN_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_nvcsw;
}

TEST(ZefRunProgress, gas_export_discharge_waits_for_the_report_only_when_the_percentage_changes) {
    // The library reports some 38,000 steps; at most 101 percentages cross.
    QTemporaryDir dir;
    const long switches = voluntarySwitches({shippedCopy(dir, "gas_export.zef")});
    ASSERT_GE(switches, 0);
    EXPECT_LT(switches, 3000);
}

}  // namespace

namespace {

// Damaged scenario files as they reached users: each loads with one warning
// on standard error that names what was repaired. One whose values were all
// kept runs to IERR 0 with no "nan" or "inf" in its report, and names the
// branches in its .brn as the undamaged example does; one with a value
// replaced by a default is not run on it: exit 1, naming the value.
TEST(ZefRunDamaged, files_load_with_a_warning_and_report_clean_numbers) {
    struct Case {
        const char* file;
        const char* example;       // the undamaged scenario it was made from
        bool nearfield;            // run the plume on the stored result
        QStringList warning;       // its first line, then lines it holds
        bool sameResult = false;   // every value kept: the .plt of the example, byte for byte
        QStringList refused = {};  // lines of the refusal when a value was replaced
    };
    const Case cases[] = {
        {"text_number.zef",
         "oil_line.zef",
         false,
         {"Values that could not be read were replaced:",
          "Flow inlet \"Wellhead\", Closing time: found the text \"soon\"; 300 s was put in its "
          "place. Confirm it with OK in its Flow Inlet Properties, or enter another there.",
          // 1.524 m = 5 ft
          "Leakage point, Distance: found the text \"four thousand\"; 5 ft was put in its place."},
         false,
         {"Flow inlet \"Wellhead\", Closing time: could not be read when the scenario was "
          "opened; 300 s was put in its place.",
          "object: Flow inlet \"Wellhead\""}},
        // Every real of the example written as an int: 58 values, one warning,
        // in display units (8000 m = 26246.7 ft; 500,000 Sm3/d = 1.76573e7 scf/d
        // at 35.3147 scf per Sm3; 7.2 C = 44.96 F).
        {"reals_as_ints.zef",
         "oil_line.zef",
         false,
         {"Values that could not be read were replaced:",
          "Pipeline \"Oil line\", Length: stored as a number of another kind; it reads 26246.7 ft.",
          "Flow inlet \"Wellhead\", Total gas flow rate: stored as a number of another kind; it "
          "reads 1.76573e+07 scf/d.",
          // every repair is listed, the last of the 58 too
          "Nearfield Setup, Water temperature: stored as a number of another kind; it reads "
          "44.96 °F."},
         true},
        {"nonfinite_summary.zef",
         "oil_line.zef",
         true,
         {"The stored discharge result holds a value that is not a finite number (time) -- the "
          "result was dropped"}},
        {"xref_max_limit.zef",
         "two_inlets_junction.zef",
         false,
         {"Object numbers that repeat or are out of range were renumbered:",
          "xref_max 2147483647 -> 0"}},
        {"duplicate_numbers.zef",
         "two_inlets_junction.zef",
         false,
         {"Object numbers that repeat or are out of range were renumbered:",
          "FlowInlet \"South\" (O1): 3 -> 4", "SpillPoint (O7): 3 -> 10"}},
        {"nonfinite_unread.zef",
         "oil_line.zef",
         false,
         {"Values that could not be read were replaced:",
          "Leakage point, Water depth: found the text \"-inf\"; 0 ft was put in its place.",
          "Gas Composition, N2, Mol wt: found the text \"inf\"; 0 g/mol was put in its place."},
         false,
         {"Gas Composition, N2, Mol wt: could not be read when the scenario was opened; 0 g/mol "
          "was put in its place. Confirm it with OK in Gas Composition, or enter another "
          "there."}},
    };
    const QRegularExpression nonFinite(QStringLiteral("\\b[-+]?(nan|inf|infinity)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    QTemporaryDir dir;
    std::map<QString, QByteArray> cleanNames;
    auto branchNames = [](const QString& zef) {
        QFile brn(ResultBasePath(zef) + ".brn");
        return brn.open(QIODevice::ReadOnly) ? brn.readAll() : QByteArray();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString example = QString::fromLatin1(c.example);
        if (!cleanNames.count(example)) {
            const QString clean = dir.filePath(example);
            ASSERT_TRUE(QFile::copy(ORVANE_SOURCE_DIR "/examples/scenarios/" + example, clean));
            ASSERT_EQ(zefRun({clean}).status, 0);
            cleanNames[example] = branchNames(clean);
            ASSERT_FALSE(cleanNames[example].isEmpty());
        }
        const QString zef = dir.filePath(c.file);
        ASSERT_NO_THROW(corpus::WriteScenario(ORVANE_SOURCE_DIR, c.file, zef.toStdString()));
        // The stored result counts only beside its result file: a first run
        // leaves one there (and leaves the scenario file as it was).
        if (c.nearfield) {
            ASSERT_EQ(zefRun({zef}).status, 0);
        }
        const Output o = zefRun(c.nearfield ? QStringList{"--nearfield", zef} : QStringList{zef});
        EXPECT_TRUE(o.err.startsWith("Warning:\n" + c.warning.front())) << o.err.toStdString();
        for (const QString& line : c.warning)
            EXPECT_TRUE(o.err.contains(line)) << line.toStdString();
        EXPECT_EQ(o.err.count("Warning:"), 1) << o.err.toStdString();
        if (!c.refused.isEmpty()) {
            EXPECT_EQ(o.status, 1) << o.err.toStdString();
            for (const QString& line : c.refused)
                EXPECT_TRUE(o.err.contains(line)) << o.err.toStdString();
            EXPECT_FALSE(o.out.contains("IERR")) << o.out.toStdString();
            EXPECT_FALSE(QFileInfo::exists(ResultBasePath(zef) + ".plt"));
            continue;
        }
        ASSERT_EQ(o.status, 0) << o.err.toStdString();
        EXPECT_TRUE(o.out.contains("\nIERR 0\n"));
        EXPECT_FALSE(o.out.contains(nonFinite)) << o.out.toStdString();
        EXPECT_TRUE(
            o.out.contains(QRegularExpression("Time to get total mass: [1-9][0-9]* seconds")))
            << o.out.toStdString();
        EXPECT_EQ(branchNames(zef), cleanNames[example]);
        if (c.sameResult) {
            QFile damaged(ResultBasePath(zef) + ".plt"),
                clean(ResultBasePath(dir.filePath(example)) + ".plt");
            ASSERT_TRUE(damaged.open(QIODevice::ReadOnly) && clean.open(QIODevice::ReadOnly));
            EXPECT_TRUE(damaged.readAll() == clean.readAll());
        }
    }
}

// The oil line with its pipeline's diameter element left empty: the open
// names the repair, and neither the check nor a run starts from the default
// bore, also after a save (which keeps the repair marked, writing no empty
// attribute).
TEST(ZefRunDamaged, an_emptied_diameter_is_named_and_never_run_on) {
    QTemporaryDir dir;
    const QString zef = dir.filePath("oil_line_diameter_empty.zef");
    ASSERT_NO_THROW(
        corpus::WriteScenario(ORVANE_SOURCE_DIR, "oil_line_diameter_empty.zef", zef.toStdString()));
    const QString saved = dir.filePath("saved.zef");
    ASSERT_EQ(zefRun({"--save", saved, zef}).status, 0);
    // 0.508 m = 20 in
    const QString repair =
        "Pipeline \"Oil line\", Diameter: found empty; 20 in was put in its place. Confirm it "
        "with OK in its Pipeline Properties, or enter another there.";
    const QString again =
        "Pipeline \"Oil line\", Diameter: replaced when the scenario was opened before and not "
        "yet confirmed; it holds 20 in. Confirm it with OK in its Pipeline Properties, or enter "
        "another there.";
    const QString refusal =
        "Pipeline \"Oil line\", Diameter: could not be read when the scenario was opened; 20 in "
        "was put in its place.";
    for (const QString& file : {zef, saved})
        for (const QStringList& args :
             {QStringList{"--verify", file}, QStringList{file}, QStringList{"--record", file}}) {
            SCOPED_TRACE(args.join(' ').toStdString());
            const Output o = zefRun(args);
            EXPECT_EQ(o.status, 1);
            EXPECT_TRUE(
                o.err.startsWith("Warning:\nValues that could not be read were replaced:\n" +
                                 (file == zef ? repair : again)))
                << o.err.toStdString();
            EXPECT_TRUE(o.err.contains(refusal)) << o.err.toStdString();
            EXPECT_TRUE(o.err.contains("object: Pipeline \"Oil line\"")) << o.err.toStdString();
            EXPECT_TRUE(o.out.isEmpty()) << o.out.toStdString();
            EXPECT_FALSE(QFileInfo::exists(ResultBasePath(file) + ".plt"));
        }
    QFile text(saved);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_FALSE(text.readAll().contains("\"diameter\"></attribute>"));
}

// A file with a branch of more pipelines than a run takes opens and saves
// (the network check refuses the network, exit 1); only a file of more
// objects than could be read in is refused as it is opened, before its
// objects are read, with one message naming the file and the count (exit 2).
TEST(ZefRunDamaged, only_a_file_too_large_to_read_is_refused_as_it_opens) {
    QTemporaryDir dir;
    const struct {
        int pipes;  // 0: the object-count case
        int status;
    } cases[] = {{100, 1}, {101, 1}, {0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pipes);
        QString objects;
        if (c.pipes > 0) {
            // outlet O0 <- P1 <- J1 <- P2 <- ... <- inlet
            objects = QStringLiteral("<object type=\"FlowOutlet\" id=\"J0\"/>");
            for (int i = 1; i <= c.pipes; ++i)
                objects += QStringLiteral(
                               "<object type=\"Pipeline\" id=\"P%1\"><connections>"
                               "<connection handle=\"0\" to=\"J%1\" connection=\"0\"/>"
                               "<connection handle=\"1\" to=\"J%2\" connection=\"1\"/>"
                               "</connections></object><object type=\"%3\" id=\"J%1\"/>")
                               .arg(i)
                               .arg(i - 1)
                               .arg(i < c.pipes ? "PipeJoin" : "FlowInlet");
        } else {
            for (int i = 0; i <= MAX_FILE_OBJECTS; ++i)
                objects += QStringLiteral("<object type=\"PipeJoin\" id=\"J%1\"/>").arg(i);
        }
        const QString zef = dir.filePath(QStringLiteral("branch%1.zef").arg(c.pipes));
        QFile f(zef);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("<?xml version=\"1.0\"?>\n<zef:diagram xmlns:zef=\"urn:x-holvik:zef\">"
                 "<zef:diagramdata/><zef:layer name=\"Background\" visible=\"true\">" +
                 objects + "</zef:layer></zef:diagram>\n")
                    .toUtf8());
        f.close();
        const Output o = zefRun({"--verify", zef});
        EXPECT_EQ(o.status, c.status) << o.err.toStdString();
        const Output saved = zefRun({"--save", dir.filePath("saved.zef"), zef});
        if (c.status == 2) {
            EXPECT_TRUE(o.err.startsWith("Error: " + zef +
                                         " was not opened: it holds 200001 objects, more than "
                                         "the 200000 a scenario file may hold."))
                << o.err.toStdString();
            EXPECT_EQ(saved.status, 2);
        } else {
            EXPECT_FALSE(o.err.contains("was not opened")) << o.err.toStdString();
            EXPECT_EQ(saved.status, 0) << saved.err.toStdString();
        }
    }
}

}  // namespace

namespace {

using namespace discharge_test;

// The black oil's inlet rate is the total liquid rate the run moves: the
// report says so and shows 5000 Sm3/d, or the same 31 449 bbl/d (1 bbl =
// 0.158987294928 m3) in English units. A rate the pipeline cannot carry
// fails naming the inlet whose rate drives the pressure.
TEST(ZefRunBlackOil, inlet_rate_reads_as_the_total_liquid_rate_and_a_failure_names_the_inlet) {
    QTemporaryDir dir;
    const QString zef = shippedCopy(dir, "black_oil_line.zef");
    ASSERT_FALSE(zef.isEmpty());
    const Output o = zefRun({zef});
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_TRUE(o.out.startsWith("Inlets:\r\n\r\nFlow rate: Total liquid flow rate"))
        << o.out.toStdString();
    const QStringList lines = o.out.split("\r\n");
    int row = 0;
    while (row < lines.size() && !lines[row].startsWith("Well A")) ++row;
    ASSERT_LT(row, lines.size());
    const QStringList values = lines[row].mid(30).split(' ', Qt::SkipEmptyParts);
    ASSERT_GE(values.size(), 2);
    const QString units = lines[row - 2];
    if (units.contains("[bbl/d]"))
        EXPECT_NEAR(values[1].toDouble(), 31449.05, 0.1);
    else if (units.contains("[Sm3/d]"))
        EXPECT_EQ(values[1].toDouble(), 5000.0);
    else
        ADD_FAILURE() << units.toStdString();

    const QString tooMuch = shippedCopy(
        dir, "black_oil_line.zef", "<attribute name=\"flowrate\">\n        <real val=\"5000\"/>",
        "<attribute name=\"flowrate\">\n        <real val=\"1e+06\"/>");
    ASSERT_FALSE(tooMuch.isEmpty());
    const Output failed = zefRun({tooMuch});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.err.contains("PRESSURE TOO HIGH.")) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains("inlet \"Well A\"")) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains("total liquid flow rate")) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains("Check the inlet rates and the fluid."))
        << failed.err.toStdString();
}

// 1e5 Sm3/d, 20 times the line's own rate, stays within the fluid tables
// (1,500 bar) but drives the line far above what any pipeline carries: the
// run ends with its results and a warning, in the report and in the log,
// with the highest pressure, where and when, and the inlet that drives it.
TEST(ZefRunBlackOil, a_rate_that_drives_the_line_past_any_pipeline_is_warned_naming_the_inlet) {
    QTemporaryDir dir;
    const QString zef = shippedCopy(dir, "black_oil_line.zef",
                                    "<attribute name=\"flowrate\">\n        <real val=\"5000\"/>",
                                    "<attribute name=\"flowrate\">\n        <real val=\"1e+05\"/>");
    ASSERT_FALSE(zef.isEmpty());
    const Output o = zefRun({zef});
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    // The sentence in the user's words first, then the library's.
    const QRegularExpression warning(
        QStringLiteral("Warnings: The flow of inlet \"Well A\" \\(([0-9.]+) (Sm3/d|bbl/d) total "
                       "liquid flow rate\\) drove the line's pressure to [^,]*, above the [^:]* "
                       "any pipeline carries: .*Check the inlet rates\\. %1 1000 BAR, MORE THAN "
                       "ANY PIPELINE CARRIES: ([0-9.]+) BAR IN SECTION ([0-9]+) OF BRANCH 1, "
                       "([0-9.]+) S (BEFORE|AFTER) THE LEAK OPENED[^.]*\\.")
            .arg(RELEASE_PRESSURE_ROSE_TEXT));
    const QRegularExpressionMatch m = warning.match(o.out);
    ASSERT_TRUE(m.hasMatch()) << o.out.toStdString();
    // The inlet as entered, 1e5 Sm3/d, or 628,981 bbl/d (1 bbl = 0.158987294928 m3).
    if (m.captured(2) == "Sm3/d")
        EXPECT_EQ(m.captured(1).toDouble(), 1.0e5);
    else
        EXPECT_NEAR(m.captured(1).toDouble(), 628981.0, 1.0);
    const double bar = m.captured(3).toDouble();
    // Worked by hand: the steady friction drop of 1,110 kg/s of liquid at
    // 850 kg/m3 (25.8 m/s in the 0.254 m bore) over the 8 km, with Darcy's
    // factor 0.01365 (Colebrook, e/D 1.8e-4, Re 5.6e6 at 1 mPa s), is
    // 1,213 bar above the outlet's 20: the line carries well above 1,000
    // bar, and it ran below the tables' top (1,500 bar).
    EXPECT_GT(bar, 1000.0);
    EXPECT_LT(bar, 1500.0);
    // The README gives this run's highest pressure and when it was reached.
    const double after = (m.captured(6) == "AFTER" ? 1.0 : -1.0) * m.captured(5).toDouble();
    readme::Record("high_pressure.bar", bar);
    readme::Record("high_pressure.after_opening_s", after);
    const readme::Figure said = readme::Find(ORVANE_SOURCE_DIR, "high_pressure.bar");
    EXPECT_NEAR(bar, said.value, said.half_unit);
    const readme::Figure when = readme::Find(ORVANE_SOURCE_DIR, "high_pressure.after_opening_s");
    EXPECT_NEAR(after, when.value, when.half_unit);
    // The line, 20 times over its rate, settles in its warm-up: its highest
    // pressure is the start-up's, and the warning is the only one, whole in
    // the report with nothing sent to the log. (While the volume error went
    // back at a tenth per largest step, the warm-up's outlet kept running
    // 1,110-1,113 kg/s against 1,110 in and its warning went to the log; the
    // report's pointer to the log is held by the library's tests.)
    const QString report = o.out.mid(o.out.indexOf("Warnings: "));
    EXPECT_FALSE(report.contains(RELEASE_NOT_SETTLED_TEXT)) << report.toStdString();
    EXPECT_FALSE(report.contains(RELEASE_MORE_WARNINGS_TEXT)) << report.toStdString();
    const QByteArray log = readFile(dir.filePath("black_oil_line.log"));
    EXPECT_FALSE(QString::fromUtf8(log).contains(RELEASE_NOT_SETTLED_TEXT))
        << log.left(2000).toStdString();
    EXPECT_TRUE(log.contains((RELEASE_PRESSURE_ROSE_TEXT " 1000 BAR, MORE THAN ANY PIPELINE "
                                                         "CARRIES: " +
                              m.captured(3) + " BAR IN SECTION " + m.captured(4))
                                 .toUtf8()))
        << log.right(2000).toStdString();
}

// Two inlets meet at a junction; the South one, with the smaller rate, feeds
// a 5 in flowline that the library names as where the pressure rose
// (branch 2, the South inlet's; the North inlet's, 3000 m, is branch 1). The
// warning names the South inlet, gives the pressure in the display's units
// and the section by its place among the 22 of its branch (a 2500 m pipeline
// of 20 sections, with the inlet and end sections); it named the North inlet,
// of the largest rate, and the network's section 24.
TEST(ZefRunBlackOil, the_pressure_warning_names_the_inlet_that_feeds_the_branch_it_rose_in) {
    QTemporaryDir dir;
    const QString zef = dir.filePath("two_inlets_narrow_south.zef");
    corpus::WriteScenario(ORVANE_SOURCE_DIR, "two_inlets_narrow_south.zef", zef.toStdString());
    const Output o = zefRun({zef});
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    const QRegularExpression warning(
        QStringLiteral(
            "Warnings: The flow of inlet \"South\" \\([0-9.]+ (Sm3/d|bbl/d) total "
            "liquid flow rate\\) drove the line's pressure to ([0-9.]+) (bar|psi), "
            "above the ([0-9.]+) (bar|psi) any pipeline carries: the results are not "
            "those of a real line\\. Check the inlet rates\\. %1 1000 BAR, MORE THAN ANY "
            "PIPELINE CARRIES: ([0-9.]+) BAR IN SECTION ([0-9]+) OF BRANCH 2, ")
            .arg(RELEASE_PRESSURE_ROSE_TEXT));
    const QRegularExpressionMatch m = warning.match(o.out);
    ASSERT_TRUE(m.hasMatch()) << o.out.toStdString();
    const int section = m.captured(7).toInt();
    EXPECT_GE(section, 1);
    EXPECT_LE(section, 22);
    // The pressure as the library gives it, in bar, or at 6894.757 Pa/psi.
    const double bar = m.captured(6).toDouble();
    if (m.captured(3) == "psi") {
        EXPECT_NEAR(m.captured(2).toDouble(), bar * 1.0e5 / 6894.757, 0.1);
        EXPECT_EQ(m.captured(4), "14503.8");
    } else {
        EXPECT_EQ(m.captured(2).toDouble(), bar);
        EXPECT_EQ(m.captured(4), "1000");
    }
}

}  // namespace
