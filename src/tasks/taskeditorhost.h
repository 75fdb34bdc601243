#pragma once
// What the chapter list editor needs of the window that opened it (the task creation wizard).

#include <QStringList>
#include <QtGlobal>

namespace tess {

// The wizard rule list handed to the editor: 23 values, entries 0 to 20 in the order of the rule
// keys, 21 the contents page encoding, 22 the chapter page encoding (the texts of the wizard's
// encoding boxes).
inline constexpr int INT_WIZARD_RULE_COUNT = 23;
// Entries after those 23, which a list made before them lacks (then: no next link): the
// next-page link texts of the contents pages and of the chapter pages ("|" between words).
inline constexpr int INT_WIZARD_RULE_DIR_NEXT = 23;
inline constexpr int INT_WIZARD_RULE_PAGE_NEXT = 24;
// And after those: "1" when the chapters' illustrations are saved.
inline constexpr int INT_WIZARD_RULE_IMAGES = 25;
// And after that: the book name rule's model ("6": entry 7 is a CSS selector; "" or "0": the tag lookup).
inline constexpr int INT_WIZARD_RULE_BOOK_MODEL = 26;
using WizardRuleList = QStringList;

class TaskEditorHost {
public:
    virtual ~TaskEditorHost() = default;
    // The task is stored: hand it to the main window (with `start`, its run window opens in the
    // manual mode and this returns when it has closed), then close the wizard without asking.
    virtual void addTaskToMainWindow(qint64 taskId, bool start) = 0;
    // The user gave the new task up in the editor: close the wizard without asking.
    virtual void giveUpTask() = 0;
};

} // namespace tess
