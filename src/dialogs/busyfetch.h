#pragma once
// Fetching a page for a window without freezing it: the fetch runs on a helper thread while the
// window thread waits in a local event loop, repainting, with a busy cursor and user input
// swallowed (so no click queues up behind the wait).

#include "web/fetch.h"

class QWidget;

namespace tess {

// getHtmlRequests(url, timeout, _try) on a helper thread. The wait ends with the fetch, whose
// attempts are bounded by `timeout`. While it lasts, input to any window is dropped and a close
// request to `window` is refused.
OptionalResponse fetchWhileBusy(QWidget *window, const QString &url, int timeout, int _try);

// True while some window waits in fetchWhileBusy.
bool isWaitingForPage();

} // namespace tess
