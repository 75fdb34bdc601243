#pragma once
// Work that waits for web pages, run for a window without freezing it and with a way out.
//
// The work runs on a helper thread while the window thread waits in a local event loop: the
// windows keep repainting, the cursor shows that the program is busy, and a small panel over the
// waiting window says what is awaited, with a "取消" button. Other input to every window is
// dropped (not replayed afterwards) and no window closes, so the caller goes on in the same order
// as with a direct call. The user ends the wait at once with that button, with Escape or with
// the close box of the waiting window (which then stays open).

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tess {

// Runs `work` as above; true when it ended, false when the user cancelled. A cancelled work's
// fetches are told to stop (see FetchCancelScope) and it goes on to its end on its own, after the
// wait has returned: it must own everything it uses (capture by value, never a reference to the
// caller's locals or window). `window` carries the panel (none when it is null or hidden);
// `what` is the panel's text, e.g. "正在读取目录页…".
bool runBusyWork(QWidget *window, const QString &what, std::function<void()> work);

// The same for work with a result: nothing when cancelled.
template <typename F>
auto runBusy(QWidget *window, const QString &what, F work) -> std::optional<decltype(work())>
{
    using Result = decltype(work());
    auto result = std::make_shared<std::optional<Result>>();
    if (!runBusyWork(window, what, [result, work = std::move(work)]() mutable { result->emplace(work()); }))
        return std::nullopt;
    return std::move(*result);
}

// True while some window waits in runBusyWork.
bool isBusyWaiting();

// Object names of the panel and its button (for tests).
inline constexpr const char *STR_BUSY_PANEL_NAME = "busyPanel";
inline constexpr const char *STR_BUSY_CANCEL_NAME = "busyCancel";

} // namespace tess
