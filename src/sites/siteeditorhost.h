#pragma once
// What the task creation wizard in edit mode needs of the preset website manager that opened it.

#include <QString>

namespace tess {

class SiteEditorHost {
public:
    virtual ~SiteEditorHost() = default;
    // Sets the name column of the manager's first selected row (after the wizard saved the site).
    virtual void setCurrentItemName(const QString &name) = 0;
    // Writes a message with emphasis markers into the manager's note panel, its status line.
    virtual void setNoteStatus(const QString &text) = 0;
};

} // namespace tess
