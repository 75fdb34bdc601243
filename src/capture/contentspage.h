#pragma once
// One contents page read by a contents rule and a book name rule: fetched, decoded in the given
// or the detected encoding, and its chapters and book name taken. The wizard's contents test and
// `tessarine-cli toc` both go through here, so a rule behaves the same in both.

#include "capture/contents.h"

#include <QString>
#include <optional>

namespace tess {

struct ContentsRule {
    int model = 0;
    QString name;
    QString attribute;
    QString value;
    int regular = 0;
    QString bookTag;
    QString bookAttr;
    QString bookValue;
};

struct ContentsPage {
    bool fetched = false; // a usable response came
    bool refused = false; // it came, but holds more elements than a page may (no chapters then)
    QString code;         // the encoding the page was decoded with
    QString book;         // "" when the book name rule found none
    ChapterHyperlinks chapters;
};

// True for the encodings that mean "detect it": "自动检测", "auto" or nothing.
bool isAutoCode(const QString &code);

// Fetches `url` (`timeout` seconds, `_try` retries), decodes it in `code` (detected when
// isAutoCode), white space between tags removed, and applies both rules. Not fetched when no
// usable response came; the other fields are empty then.
ContentsPage readContentsPage(const QString &url, const QString &code, const ContentsRule &rule, int timeout = 15,
                              int _try = 3);

// The encoding guessed from a fresh fetch of `url`, or nothing when no usable response came.
std::optional<QString> detectPageCode(const QString &url, int timeout = 15, int _try = 3);

} // namespace tess
