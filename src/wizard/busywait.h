#pragma once
// Runs a page fetch on a helper thread while the window waits in a local event loop: it keeps
// repainting, shows a busy cursor and takes no input, so it never looks hung, and the caller
// goes on in the same order as with a direct call. The wait ends when the work ends, and the
// work is bounded by the fetch's own time-outs and retries.

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <optional>
#include <utility>

namespace tess::wizard {

template <typename F>
auto runBusy(F work) -> decltype(work())
{
    using Result = decltype(work());
    std::optional<Result> result;
    QEventLoop loop;
    QThread *thread = QThread::create([&result, &work] { result.emplace(work()); });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    delete thread;
    QApplication::restoreOverrideCursor();
    return std::move(*result);
}

} // namespace tess::wizard
