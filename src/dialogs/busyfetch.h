#pragma once
// Fetching a page for a window without freezing it: the fetch runs on a helper thread while the
// window thread waits in a local event loop, repainting, with a busy cursor and user input
// swallowed (so no click queues up behind the wait).

#include "web/fetch.h"

namespace tess {

// getHtmlRequests(url, timeout, _try) on a helper thread. The wait ends with the fetch, whose
// attempts are bounded by `timeout`. While it lasts, input to every window is dropped and no
// window closes; a window deleted outright during the wait is gone afterwards, so callers that
// can be deleted check themselves with a QPointer.
OptionalResponse fetchWhileBusy(const QString &url, int timeout, int _try);

// True while some window waits in fetchWhileBusy.
bool isWaitingForPage();

} // namespace tess
