#include "storage/settings.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "storage/database.h"

#include <QHash>
#include <QMutex>

namespace tess::settings {

namespace {
struct Def {
    Key key;
    const char *name;
    int min;
    int max;
    const char *defaultValue; // nullptr: computed (SavePath)
};

constexpr Def kDefs[] = {
    {Key::TipTime, "TipTime", 0, 100, "8"},  {Key::Timeout, "Timeout", 1, 30, "15"},
    {Key::TryTime, "TryTime", 1, 5, "3"},    {Key::Thread, "Thread", 1, 64, "5"},
    {Key::Code, "Code", 0, 0, "UTF-8"},      {Key::SavePath, "SavePath", 0, 0, nullptr},
    {Key::SaveModel, "SaveModel", 0, 7, "0"}, {Key::AutoTry, "AutoTry", 1, 99, "3"},
};

const Def &def(Key key)
{
    for (const Def &d : kDefs) {
        if (d.key == key)
            return d;
    }
    return kDefs[0];
}

QMutex &unsavedLock()
{
    static QMutex lock;
    return lock;
}

QHash<int, QString> &unsaved()
{
    static QHash<int, QString> values;
    return values;
}

// The value a reader converts: one kept unsaved in this process, else the stored row.
QVariant storedValue(Key key)
{
    {
        QMutexLocker locker(&unsavedLock());
        const auto kept = unsaved().constFind(int(key));
        if (kept != unsaved().cend())
            return *kept;
    }
    return getDatabSetup(keyName(key), QVariant());
}
} // namespace

QString keyName(Key key) { return QString::fromLatin1(def(key).name); }
int minimum(Key key) { return def(key).min; }
int maximum(Key key) { return def(key).max; }

QString defaultText(Key key, Reader reader)
{
    // One default for every reader (the settings dialog shows what a run uses).
    Q_UNUSED(reader);
    if (key == Key::SavePath)
        return programPath(STR_DOWNLOAD_DIR);
    return QString::fromLatin1(def(key).defaultValue);
}

int readInt(Key key, Reader reader)
{
    const int fallback = defaultText(key, reader).toInt();
    const QString stored = storedValue(key).toString();
    bool ok = false;
    const int value = stored.trimmed().toInt(&ok);
    if (!ok || value < minimum(key) || value > maximum(key))
        return fallback;
    return value;
}

QString readText(Key key, Reader reader)
{
    const QString fallback = defaultText(key, reader);
    const QVariant stored = storedValue(key);
    if (!stored.isValid() || stored.isNull())
        return fallback;
    const QString text = stored.toString();
    if (key == Key::Code) {
        const int index = codeIndex(text);
        return index >= 1 ? STRS_COMBOBOX_CODE.at(index) : fallback;
    }
    if (key == Key::SavePath && text.trimmed().isEmpty())
        return fallback;
    return text;
}

void keepUnsaved(Key key, const QString &value)
{
    QMutexLocker locker(&unsavedLock());
    unsaved().insert(int(key), value);
}

void forgetUnsaved(Key key)
{
    QMutexLocker locker(&unsavedLock());
    unsaved().remove(int(key));
}

} // namespace tess::settings
