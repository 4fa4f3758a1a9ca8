// Worker tasks on a real worker thread: progress crosses by a blocking call
// when the percentage changes, the end by a queued one; failures come back as ids or texts; cancel only
// asks the task to stop.
#include "model_errors.h"
#include "run_progress.h"
#include "worker_task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A task whose body is given by the test; it records the order of the
// operations the base calls.
class ScriptTask : public CWorkerTask {
public:
    std::function<void(ScriptTask&)> body;
    std::vector<std::string> calls;

    void Run() override {
        calls.push_back("Run");
        if (body) body(*this);
    }
    void OnSucceeded() override { calls.push_back("OnSucceeded"); }
    void OnCancelled() override { calls.push_back("OnCancelled"); }
    void OnFailed() override { calls.push_back("OnFailed"); }
};

TEST(WorkerTask, progress_is_clamped_and_framed_by_0_and_100) {
    ScriptTask task;
    task.body = [](ScriptTask& t) {
        t.ReportProgress(-5);
        t.ReportProgress(42);
        t.ReportProgress(150);
    };
    std::vector<int> seen;
    const TaskResult r = RunTaskAndWait(task, [&](int p) { seen.push_back(p); });
    EXPECT_EQ(r.outcome, TaskOutcome::Succeeded);
    // -5 shows as the 0 already shown, the closing 100 as the 150 before it.
    EXPECT_EQ(seen, (std::vector<int>{0, 42, 100}));
    EXPECT_EQ(task.calls, (std::vector<std::string>{"Run", "OnSucceeded"}));
}

TEST(WorkerTask, progress_report_waits_until_the_gui_thread_took_it) {
    ScriptTask task;
    QThread* gui = QThread::currentThread();
    std::atomic<int> taken{-1};
    bool orderKept = true;
    bool ranOnWorker = false;
    task.body = [&](ScriptTask& t) {
        ranOnWorker = QThread::currentThread() != gui;
        for (int p = 1; p <= 20; ++p) {
            t.ReportProgress(p);
            if (taken != p) orderKept = false;  // the report returned before it was handled
        }
    };
    RunTaskAndWait(task, [&](int p) {
        EXPECT_EQ(QThread::currentThread(), gui);
        taken = p;
    });
    EXPECT_TRUE(ranOnWorker);
    EXPECT_TRUE(orderKept);
}

// Only the model's failure type carries a message; anything else thrown is
// an unknown error.
TEST(WorkerTask, failures_become_ids_or_texts) {
    struct Case {
        const char* what;
        std::function<void()> fail;
        unsigned id;
        QString text;
    };
    const Case cases[] = {
        {"message id",
         [] {
             throw ValidationError{16154, 0};
         },
         16154,
         {}},
        {"text", [] { throw TextError(QStringLiteral("ROUGHNESS SHOULD BE GREATER THAN 0")); }, 0,
         "ROUGHNESS SHOULD BE GREATER THAN 0"},
        {"bare signed id", [] { throw 16154; }, 16110, {}},
        {"bare unsigned id", [] { throw 16109u; }, 16110, {}},
        {"bare long id", [] { throw 16111L; }, 16110, {}},
        {"bare QString", [] { throw QStringLiteral("not shown"); }, 16110, {}},
        {"std::string", [] { throw std::string("not shown"); }, 16110, {}},
        {"char pointer", [] { throw "not shown"; }, 16110, {}},
        {"other exception", [] { throw std::runtime_error("not shown"); }, 16110, {}},
        {"double", [] { throw 3.5; }, 16110, {}},
        {"out of memory", [] { throw std::bad_alloc(); }, 0,
         QString::fromLocal8Bit(std::strerror(ENOMEM))},
    };
    for (const Case& c : cases) {
        ScriptTask task;
        task.body = [&](ScriptTask&) { c.fail(); };
        const TaskResult r = RunTaskAndWait(task);
        EXPECT_EQ(r.outcome, TaskOutcome::Failed) << c.what;
        EXPECT_EQ(r.errorId, c.id) << c.what;
        EXPECT_EQ(r.errorText, c.text) << c.what;
        EXPECT_EQ(task.calls, (std::vector<std::string>{"Run", "OnFailed"})) << c.what;
    }
}

// A failure with an id and a text (a file that could not be written) shows
// both: the message, then what went wrong underneath.
TEST(WorkerTask, error_message_looks_ids_up_in_the_string_table) {
    const struct {
        ValidationError failure;
        const char* shown;
    } cases[] = {
        {ValidationError{16154, 0}, "text of 16154"},
        {ValidationError{16135, 0, {}, "/data/net.dbs: write failed: No space left on device"},
         "text of 16135\n\n/data/net.dbs: write failed: No space left on device"},
        {TextError("PRESSURE TOO HIGH."), "PRESSURE TOO HIGH."},
        // A message with values: every argument in its place, none left as "%1".
        {ValidationError{16205, 0, {"202", "199", "1558.4 ft", "20"}},
         "202 sections, more than 199; 1558.4 ft takes 20"},
    };
    const auto strings = [](unsigned id) {
        return id == 16205 ? QStringLiteral("%1 sections, more than %2; %3 takes %4")
                           : QStringLiteral("text of %1").arg(id);
    };
    for (const auto& c : cases) {
        ScriptTask task;
        task.body = [&](ScriptTask&) { throw c.failure; };
        CTaskRunner runner;
        bool done = false;
        QObject::connect(&runner, &CTaskRunner::done, [&] { done = true; });
        runner.Start(&task);
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_EQ(runner.ErrorMessage(strings).toStdString(), c.shown);
        // What zef_run prints from the waited-for result reads the same.
        const TaskResult result = RunTaskAndWait(task);
        EXPECT_EQ(ValidationMessage(result.Error(), strings).toStdString(), c.shown);
    }
}

TEST(WorkerTask, only_a_changed_percentage_crosses_to_the_gui_thread) {
    // The library's time loop: many steps per percent, as in a real run.
    ScriptTask task;
    int steps = 0;
    task.body = [&](ScriptTask& t) {
        CurrentTaskGuard current(&t);
        for (int step = 0; step < 200000; ++step, ++steps)
            if (worker_progress_callback(step / 2000) != 0) return;
    };
    std::vector<int> seen;
    ASSERT_EQ(RunTaskAndWait(task, [&](int p) { seen.push_back(p); }).outcome,
              TaskOutcome::Succeeded);
    EXPECT_EQ(steps, 200000);
    std::vector<int> each(100);
    for (int p = 0; p < 100; ++p) each[p] = p;
    each.push_back(100);
    EXPECT_EQ(seen, each);
}

TEST(WorkerTask, cancel_is_read_at_every_step_between_crossings) {
    // The percentage stays at 50: nothing crosses after the first report, yet
    // the step after the cancel stops the loop.
    ScriptTask task;
    std::atomic<int> steps{0}, stepsAtCancel{-1};
    task.body = [&](ScriptTask& t) {
        CurrentTaskGuard current(&t);
        for (int step = 0; step < 1000000000; ++step) {
            ++steps;
            if (worker_progress_callback(50) != 0) return;
        }
    };
    CTaskRunner runner;
    std::vector<int> seen;
    bool done = false;
    QObject::connect(&runner, &CTaskRunner::progress, [&](int p) { seen.push_back(p); });
    QObject::connect(&runner, &CTaskRunner::done, [&] { done = true; });
    runner.Start(&task);
    while (steps < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    runner.RequestCancel();
    stepsAtCancel = steps.load();
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_FALSE(runner.Failed());
    EXPECT_EQ(task.calls, (std::vector<std::string>{"Run", "OnCancelled"}));
    EXPECT_EQ(seen, (std::vector<int>{0, 50}));  // no closing 100 after a cancel
    EXPECT_LE(steps - stepsAtCancel, 1);         // at most the step that had already read the flag
    EXPECT_EQ(GetCurrentTask(), nullptr);
}

TEST(WorkerTask, callback_without_a_current_task_returns_0_and_sends_nothing) {
    ScriptTask task;
    int callbackResult = -1;
    task.body = [&](ScriptTask&) { callbackResult = worker_progress_callback(50); };
    std::vector<int> seen;
    RunTaskAndWait(
        task, [&](int p) { seen.push_back(p); }, [](int) { return true; });
    EXPECT_EQ(callbackResult, 0);
    EXPECT_EQ(seen, (std::vector<int>{0}));  // only the frame's own 0
}

TEST(WorkerTask, reports_outside_a_run_go_nowhere) {
    ScriptTask task;
    task.ReportProgress(50);  // no window: nothing to wait for
    EXPECT_FALSE(task.IsCancelled());
    SetCurrentTask(&task);
    EXPECT_EQ(worker_progress_callback(10), 0);
    ClearCurrentTask();
}

TEST(WorkerTask, a_thread_that_cannot_start_fails_with_16111) {
    CTaskRunner::SetThreadStarter([](QThread*) { return false; });
    ScriptTask task;
    const TaskResult r = RunTaskAndWait(task);
    CTaskRunner::SetThreadStarter(nullptr);
    EXPECT_EQ(r.outcome, TaskOutcome::Failed);
    EXPECT_EQ(r.errorId, IDS_UNABLE_TO_START_JOB);
    EXPECT_TRUE(task.calls.empty());

    // The next run starts normally.
    EXPECT_EQ(RunTaskAndWait(task).outcome, TaskOutcome::Succeeded);
}

TEST(WorkerTask, a_failure_after_cancel_is_still_a_failure) {
    ScriptTask task;
    task.body = [](ScriptTask& t) {
        t.ReportProgress(10);  // the runner cancels here
        if (t.IsCancelled()) throw ValidationError{16154, 0};
    };
    const TaskResult r = RunTaskAndWait(task, {}, [](int p) { return p >= 10; });
    EXPECT_EQ(r.outcome, TaskOutcome::Failed);
    EXPECT_EQ(r.errorId, 16154u);
}

}  // namespace

namespace {

TEST(WorkerTask, runner_destroyed_during_a_run_cancels_and_waits) {
    ScriptTask task;
    std::atomic<bool> stopped{false};
    // Bounded, so a cancel that never arrives fails here instead of hanging
    // (the dying runner takes a report about every 10 ms: at most seconds).
    task.body = [&](ScriptTask& t) {
        CurrentTaskGuard current(&t);
        for (int step = 0; step < 500; ++step)
            if (worker_progress_callback(1) != 0) {
                stopped = true;  // told to stop
                return;
            }
    };
    bool doneSeen = false;
    {
        CTaskRunner runner;
        QObject::connect(&runner, &CTaskRunner::done, [&] { doneSeen = true; });
        runner.Start(&task);
        QCoreApplication::processEvents();  // a few reports cross
    }
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(doneSeen);
    EXPECT_EQ(GetCurrentTask(), nullptr);
}

}  // namespace

// The bar's share of the library's percentage while it rises, worked by
// hand: 90 x^4.3 of the share x, at least 90 x 0.17 x (0.5^4.3 = 0.0508, below
// 0.085; 0.57^4.3 = 0.0892, below 0.0969; 0.9^4.3 = e^(4.3 ln 0.9) = 0.6357;
// 0.92^4.3 = 0.6987), whole points.
TEST(DischargeBar, takes_a_share_of_the_estimate_that_grows_with_it) {
    const struct {
        int percent;
        int share;
    } cases[] = {{0, 0},   {10, 1},   {50, 7},   {57, 8}, {90, 57},
                 {92, 62}, {100, 90}, {150, 90}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DischargeBar::EstimateShare(c.percent), c.share) << c.percent;
}

namespace {

// A run told step by step: the warm-up's steps (the percentage rising to 48
// while the seconds since the leak stay 0), then steps of a steady `pace`
// simulated seconds; the percentage rises on to `heldAt` by `heldSeconds`,
// holds still there while the run goes on, and from `risesAgainAt` seconds
// (0: never) rises again to 99 by the end. The bar as each step shows it.
struct RunShape {
    const char* what;
    double userEnd;
    double pace;
    int heldAt;
    double heldSeconds;
    double endSeconds;
    double risesAgainAt;
};
constexpr int WARM_UP_STEPS = 7250;

std::vector<int> barOf(const RunShape& r) {
    DischargeBar bar(r.userEnd);
    std::vector<int> shown;
    for (int k = 1; k <= WARM_UP_STEPS; ++k)
        shown.push_back(bar.Step(48 * k / WARM_UP_STEPS, 0.0, false));
    const long long steps = static_cast<long long>(r.endSeconds / r.pace);
    for (long long k = 1; k <= steps; ++k) {
        const double t = r.pace * double(k);
        int percent = r.heldAt;
        bool held = t >= r.heldSeconds;
        if (!held) percent = 48 + int((r.heldAt - 48) * t / r.heldSeconds);
        if (r.risesAgainAt > 0.0 && t >= r.risesAgainAt) {
            percent = r.heldAt +
                      int((99 - r.heldAt) * (t - r.risesAgainAt) / (r.endSeconds - r.risesAgainAt));
            held = false;
        }
        shown.push_back(bar.Step(percent, t, held));
    }
    return shown;
}

}  // namespace

// Runs of every length told step by step at the steady pace of the gas
// example's release (2 s a step): the bar never goes back, stays below 100,
// and never stands for more than a tenth of the run's steps; a run of weeks
// is not past half before a third of its steps. The 10 mm hole in the gas
// example (held at 57 an hour after the leak opened, on to 24.7 days) stood
// at 56-66 % after 2 % of its run; the 5 mm hole runs to the 30 days.
TEST(DischargeBar, moves_with_the_steps_on_runs_of_every_length) {
    constexpr double DAY = 86400.0;
    const RunShape shapes[] = {
        {"10 mm hole: held at 57, on to 24.7 days", 0.0, 2.0, 57, 12300.0, 24.7 * DAY, 0.0},
        {"5 mm hole: held at 56, on to 30 days", 0.0, 2.0, 56, 12000.0, 30.0 * DAY, 0.0},
        {"held at 69, on to 2.7 days", 0.0, 2.0, 69, 17800.0, 2.7 * DAY, 0.0},
        {"held at 92 for its last 13 %", 0.0, 2.0, 92, 17400.0, 20000.0, 0.0},
        {"held at 56, rising again after a day", 0.0, 2.0, 56, 12000.0, 2.7 * DAY, DAY},
        // The library's first estimate is twice the warm-up; with the user's
        // end its percentage holds at 56 until the run is 56 % of the way
        // there (from 11,400 s before the leak opened).
        {"a user end time of 5 days", 5.0 * DAY, 2.0, 56, 12000.0, 5.0 * DAY,
         0.56 * (5.0 * DAY + 11400.0) - 11400.0},
        {"ends at its estimate", 0.0, 2.0, 99, 20000.0, 20000.0, 0.0},
    };
    for (const RunShape& r : shapes) {
        SCOPED_TRACE(r.what);
        const std::vector<int> shown = barOf(r);
        const size_t steps = shown.size();
        size_t since = 0, longest = 0;
        for (size_t k = 1; k < steps; ++k) {
            ASSERT_GE(shown[k], shown[k - 1]) << "back at step " << k;
            if (shown[k] != shown[k - 1]) {
                longest = std::max(longest, k - since);
                since = k;
            }
        }
        longest = std::max(longest, steps - since);  // 100 comes with the end
        EXPECT_LT(shown.back(), 100);
        EXPECT_LE(longest, steps / 10) << "stood " << longest << " of " << steps << " steps";
        if (r.endSeconds >= DAY) {
            EXPECT_LE(shown[steps / 3], 50) << "at a third of " << steps << " steps";
        }
    }
}
