#include "storage/settings.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "storage/database.h"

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
    {Key::TryTime, "TryTime", 1, 5, "3"},    {Key::Thread, "Thread", 1, 64, "10"},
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
} // namespace

QString keyName(Key key) { return QString::fromLatin1(def(key).name); }
int minimum(Key key) { return def(key).min; }
int maximum(Key key) { return def(key).max; }

QString defaultText(Key key, Reader reader)
{
    // The run window bounds its workers with 5 when nothing was saved; everybody else shows 10.
    if (key == Key::Thread && reader == Reader::RunWindow)
        return QStringLiteral("5");
    if (key == Key::SavePath)
        return programPath(STR_DOWNLOAD_DIR);
    return QString::fromLatin1(def(key).defaultValue);
}

int readInt(Key key, Reader reader)
{
    const int fallback = defaultText(key, reader).toInt();
    const QString stored = getDatabSetup(keyName(key), QVariant()).toString();
    bool ok = false;
    const int value = stored.trimmed().toInt(&ok);
    if (!ok || value < minimum(key) || value > maximum(key))
        return fallback;
    return value;
}

QString readText(Key key, Reader reader)
{
    const QString fallback = defaultText(key, reader);
    const QVariant stored = getDatabSetup(keyName(key), QVariant());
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

} // namespace tess::settings
