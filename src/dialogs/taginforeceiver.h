#pragma once
// What the HTML source viewer needs of the wizard that opened it.

#include <QString>

namespace tess {

class TagInfoReceiver {
public:
    virtual ~TagInfoReceiver() = default;
    // A picked tag: `type` 0 fills the contents rule, 1 the chapter text rule; `model` is the tag
    // model (0 to 3, or 6 with a CSS selector in `value`) and the fields the model does not use are empty.
    virtual void receiveTagInfo(int type, int model, const QString &name, const QString &attribute,
                                const QString &value) = 0;
    // The viewer is closing: forget it (the wizard keeps at most one viewer).
    virtual void sourceViewerClosed() = 0;
};

} // namespace tess
