#pragma once
// Calls into the desktop: the default browser, the application associated with a file or
// folder, and the clipboard. They go through the current Desktop so tests can record them.

#include <QList>
#include <QString>

namespace tess {

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual bool openUrl(const QString &address) = 0;   // in the default browser
    virtual bool openPath(const QString &path) = 0;     // file or folder, associated application
    virtual void setClipboardText(const QString &text) = 0;
};

// The Desktop in use (the system's unless a test installed another).
Desktop &desktop();
// Installs a Desktop (not owned); nullptr restores the system's.
void setDesktop(Desktop *d);

class SystemDesktop final : public Desktop {
public:
    bool openUrl(const QString &address) override;
    bool openPath(const QString &path) override;
    void setClipboardText(const QString &text) override;
};

// Test double: records every call and opens nothing; with `opens` false it reports that no
// browser or file manager could be started.
class RecordingDesktop final : public Desktop {
public:
    QList<QString> urls, paths, clipboard;
    bool opens = true;
    bool openUrl(const QString &address) override { urls.append(address); return opens; }
    bool openPath(const QString &path) override { paths.append(path); return opens; }
    void setClipboardText(const QString &text) override { clipboard.append(text); }
};

class ScopedDesktop {
public:
    explicit ScopedDesktop(Desktop &d) { setDesktop(&d); }
    ~ScopedDesktop() { setDesktop(nullptr); }
    ScopedDesktop(const ScopedDesktop &) = delete;
    ScopedDesktop &operator=(const ScopedDesktop &) = delete;
};

// Opens an address in the default browser; only http and https addresses are opened (they come
// from web pages). Returns whether it was handed on.
bool openWebFromUrl(const QString &address);
// True for the addresses openWebFromUrl hands on: http or https with a host.
bool isWebAddress(const QString &address);
// Opens a file or folder with its associated application; false when it does not exist.
bool openFileRelationApp(const QString &path);
// What a window says when an address or a folder could not be opened: that no browser (file
// manager) could be started, with the address (folder) to copy.
QString browserFailedMessage(const QString &address);
QString folderFailedMessage(const QString &path);

// Replaces the clipboard's content with the text.
void setClipboard(const QString &text);

} // namespace tess
