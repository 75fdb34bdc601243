#pragma once
// Runs a page fetch on a helper thread while the window waits in a local event loop: it keeps
// repainting, shows a busy cursor and takes no input (clicks and keys made meanwhile are dropped,
// not replayed afterwards, and the window cannot be closed), so it never looks hung and the
// caller goes on in the same order as with a direct call. The wait ends when the work ends; the
// work is bounded by the fetch's own time-outs and retries.

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <optional>
#include <utility>

namespace tess::wizard {

// Drops user input and close requests while it lives.
class InputBlocker final : public QObject {
public:
    InputBlocker();
    ~InputBlocker() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

template <typename F>
auto runBusy(F work) -> decltype(work())
{
    using Result = decltype(work());
    std::optional<Result> result;
    QEventLoop loop;
    QThread *thread = QThread::create([&result, &work] { result.emplace(work()); });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    {
        InputBlocker blocker;
        thread->start();
        loop.exec(); // the finished signal is queued, so it cannot be missed
    }
    thread->wait();
    delete thread;
    return std::move(*result);
}

} // namespace tess::wizard
