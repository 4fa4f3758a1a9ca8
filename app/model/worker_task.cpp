/*
 * Runs a CWorkerTask's Run on a worker thread that CTaskRunner starts, and carries its progress
 * back to the runner's thread. ReportProgress thins out the library's per-step reports and hands
 * each one to the runner with a blocking queued call, so the worker waits until TaskProgress has
 * emitted progress and simulated. When the work ends, ThreadProc records any failure and posts
 * TaskDone, which joins the thread and emits done. A process-wide current-task pointer lets the
 * library's C callback report progress and poll the cancel flag. RunTaskAndWait wraps this whole
 * cycle into a single call that runs its own event loop.
 */
#include "worker_task.h"

#include "model_errors.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

// The task that the C progress callback reports to. It is atomic so that it can be set and read
// from different threads.
std::atomic<CWorkerTask*> g_currentTask{nullptr};

CTaskRunner::ThreadStarter& threadStarter() {
    static CTaskRunner::ThreadStarter starter;
    return starter;
}

// A thread that failed to start is neither running nor finished.
bool startThread(QThread* thread) {
    thread->start();
    return thread->isRunning() || thread->isFinished();
}

}  // namespace

CWorkerTask::~CWorkerTask() {
    CWorkerTask* self = this;
    // Clears the pointer only while it still names this task, so destroying some other task leaves
    // the current one registered.
    g_currentTask.compare_exchange_strong(self, nullptr);
}

void CWorkerTask::Execute(CTaskRunner* window, std::atomic<bool>* cancelFlag) {
    // -1 matches no clamped percent, so the first ReportProgress(0) always reaches the window. The
    // zeroed m_crossed lets the first timed report through as well.
    m_shown = -1;
    m_shownSeconds = -1.0;
    m_crossed = {};
    m_window = window;
    m_cancel = cancelFlag;
    try {
        ReportProgress(0);
        Run();
        if (IsCancelled()) {
            OnCancelled();
        } else {
            ReportProgress(100);
            OnSucceeded();
        }
    } catch (...) {
        OnFailed();
        m_window = nullptr;
        m_cancel = nullptr;
        throw;
    }
    m_window = nullptr;
    m_cancel = nullptr;
}

void CWorkerTask::ReportProgress(int percent, double simulatedSeconds) {
    CTaskRunner* window = m_window;
    if (!window) return;
    // The library reports every time step; only a change of the shown
    // percentage, or now and then of the simulated time, is worth waiting
    // for the window.
    percent = std::clamp(percent, 0, 100);
    const auto now = std::chrono::steady_clock::now();
    // A change of time alone forwards a report only when three things hold: seconds were given
    // (negative means none), they changed, and SIMULATED_INTERVAL_MS has passed since the last
    // forwarded report. At a steady 40 %, for example, new seconds reach the window at most once
    // per interval.
    const bool timeMoved = simulatedSeconds >= 0.0 && simulatedSeconds != m_shownSeconds &&
                           now - m_crossed >= std::chrono::milliseconds(SIMULATED_INTERVAL_MS);
    if (percent == m_shown && !timeMoved) return;
    m_shown = percent;
    if (simulatedSeconds >= 0.0) m_shownSeconds = simulatedSeconds;
    m_crossed = now;
    // On the window's own thread, a blocking queued call would wait on itself forever, so the call
    // is made directly instead.
    if (QThread::currentThread() == window->thread()) {
        window->TaskProgress(percent, simulatedSeconds);
        return;
    }
    QMetaObject::invokeMethod(
        window,
        [window, percent, simulatedSeconds] { window->TaskProgress(percent, simulatedSeconds); },
        Qt::BlockingQueuedConnection);
}

bool CWorkerTask::IsCancelled() const {
    std::atomic<bool>* flag = m_cancel;
    return flag && *flag;
}

void SetCurrentTask(CWorkerTask* task) { g_currentTask = task; }
CWorkerTask* GetCurrentTask() { return g_currentTask; }
void ClearCurrentTask() { g_currentTask = nullptr; }

// Returns 1 to ask the library to stop, and 0 when no task is current.
int32_t ReportToCurrentTask(int32_t percent, double simulatedSeconds) {
    CWorkerTask* task = g_currentTask;
    if (!task) return 0;
    task->ReportProgress(percent, simulatedSeconds);
    return task->IsCancelled() ? 1 : 0;
}

extern "C" int32_t worker_progress_callback(int32_t percent) {
    return ReportToCurrentTask(percent);
}

CTaskRunner::CTaskRunner(QObject* parent) : QObject(parent) {}

CTaskRunner::~CTaskRunner() {
    if (!m_thread) return;
    // The worker may be waiting for this thread to take a progress report:
    // keep handling events until it has returned.
    // Nobody listens any more: the run only has to end.
    m_cancel = true;
    disconnect(this, nullptr, nullptr, nullptr);
    while (m_thread && !m_thread->wait(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    delete m_thread;
    m_thread = nullptr;
}

void CTaskRunner::SetThreadStarter(ThreadStarter starter) { threadStarter() = std::move(starter); }

void CTaskRunner::Start(CWorkerTask* task) {
    if (m_running) return;
    m_task = task;
    m_failed = false;
    m_error = {IDS_UNKNOWN_ERROR, 0};
    m_cancel = false;
    m_running = true;
    delete m_thread;
    m_thread = QThread::create([this] { ThreadProc(); });
    const ThreadStarter& starter = threadStarter();
    const bool started = starter ? starter(m_thread) : startThread(m_thread);
    // m_running stays true until the queued TaskDone runs. A failed start therefore still ends
    // with done, just like a finished run, and RunTaskAndWait still enters its loop.
    if (!started) {
        Fail({IDS_UNABLE_TO_START_JOB, 0});
        delete m_thread;
        m_thread = nullptr;
        QMetaObject::invokeMethod(this, &CTaskRunner::TaskDone, Qt::QueuedConnection);
    }
}

void CTaskRunner::Fail(ValidationError error) {
    m_error = std::move(error);
    m_failed = true;
}

// Worker thread. The failed flag and the failure are written before the
// end is posted and read by the GUI thread only after it arrived.
void CTaskRunner::ThreadProc() {
    if (m_task) {
        try {
            m_task->Execute(this, &m_cancel);
        } catch (const ValidationError& e) {
            Fail(e);
        } catch (const std::bad_alloc&) {
            // The system's reason; other exceptions' texts are not for the user.
            Fail(TextError(QString::fromLocal8Bit(std::strerror(ENOMEM))));
        } catch (...) {
            Fail({IDS_UNKNOWN_ERROR, 0});
        }
    }
    QMetaObject::invokeMethod(this, &CTaskRunner::TaskDone, Qt::QueuedConnection);
}

void CTaskRunner::TaskProgress(int percent, double simulatedSeconds) {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    emit progress(percent);
    if (simulatedSeconds >= 0.0) emit simulated(simulatedSeconds);
}

void CTaskRunner::TaskDone() {
    if (m_thread) {
        // ThreadProc posts TaskDone as its very last step, so this wait only joins a thread that
        // is already finishing.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_running = false;
    m_task = nullptr;
    emit done();
}

QString CTaskRunner::ErrorMessage(const std::function<QString(unsigned)>& strings) const {
    return ValidationMessage(m_error, strings);
}

TaskResult RunTaskAndWait(CWorkerTask& task, const std::function<void(int)>& onProgress,
                          const std::function<bool(int)>& cancelWhen,
                          QEventLoop::ProcessEventsFlags flags) {
    CTaskRunner runner;
    QEventLoop loop;
    QObject::connect(&runner, &CTaskRunner::progress, &runner, [&](int percent) {
        if (onProgress) onProgress(percent);
        // Runs on the runner's thread for each forwarded percent. For example, a cancelWhen that
        // returns true from 50 on requests the cancel at the first report of 50 or more.
        if (cancelWhen && cancelWhen(percent)) runner.RequestCancel();
    });
    // The connection is queued so that quit arrives while loop.exec is running.
    QObject::connect(&runner, &CTaskRunner::done, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    runner.Start(&task);
    if (runner.IsRunning()) loop.exec(flags);

    TaskResult result;
    if (runner.Failed()) {
        result.outcome = TaskOutcome::Failed;
        result.errorId = runner.ErrorId();
        result.errorText = runner.ErrorText();
        result.errorArgs = runner.Error().args;
    } else {
        result.outcome =
            runner.IsCancelRequested() ? TaskOutcome::Cancelled : TaskOutcome::Succeeded;
        result.errorId = 0;
    }
    return result;
}
