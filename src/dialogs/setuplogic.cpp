#include "dialogs/setuplogic.h"

#include "base/constants.h"
#include "base/programfolder.h"
#include "storage/database.h"
#include "storage/settings.h"

#include <QDebug>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>

namespace tess {

const QString STR_DIALOG_WINDOW_TITLE = QStringLiteral("系统设置窗口");

int checkValue(int value, int min, int max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

SetupValues isCorrectSetup(SetupValues v)
{
    v.tipTime = checkValue(v.tipTime, INT_SPINBOX_MIN_TIPTIME, INT_SPINBOX_MAX_TIPTIME);
    v.timeout = checkValue(v.timeout, INT_SPINBOX_MIN_TIMEOUT, INT_SPINBOX_MAX_TIMEOUT);
    v.tryTime = checkValue(v.tryTime, INT_SPINBOX_MIN_TRY, INT_SPINBOX_MAX_TRY);
    v.autoTry = checkValue(v.autoTry, INT_SPINBOX_MIN_AUTOTRY, INT_SPINBOX_MAX_AUTOTRY);
    v.thread = checkValue(v.thread, INT_SPINBOX_MIN_THREAD, INT_SPINBOX_MAX_THREAD);
    v.saveModel = checkValue(v.saveModel, 0, int(STRS_RADIOBUTTON_TEXT_LIST.size()) - 1);
    return v;
}

int outputCodeIndex(const QString &code)
{
    const QStringList codes = outputCodes();
    for (int i = 0; i < codes.size(); ++i) {
        if (codes[i].compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

SetupValues readDialogSetups(int tipTime, const QVariantList &mainValues)
{
    using settings::Key;
    using settings::Reader;
    // Opening the dialog waits no longer for a database held elsewhere than saving does: its
    // three reads share the wait.
    const BusyTimeoutScope quick(INT_SETUP_DB_WAIT_MS / 3);
    SetupValues v;
    v.tipTime = tipTime;
    // The main window's values may be missing or odd; its own defaults stand in for them.
    const auto number = [&](int index, Key key) {
        const std::optional<int> n = wholeNumber(mainValues.value(index).toString());
        return n ? *n : settings::defaultText(key, Reader::MainWindow).toInt();
    };
    v.timeout = number(0, Key::Timeout);
    v.tryTime = number(1, Key::TryTime);
    v.thread = number(2, Key::Thread);
    v.code = outputCodes().at(outputCodeIndex(mainValues.value(3).toString()));
    v.savePath = settings::readText(Key::SavePath, Reader::SettingsDialog);
    v.saveModel = settings::readInt(Key::SaveModel, Reader::SettingsDialog);
    v.autoTry = settings::readInt(Key::AutoTry, Reader::SettingsDialog);
    return v;
}

bool isSaveFolder(const QString &typed) { return QFileInfo(absoluteInProgramFolder(typed)).isDir(); }

QStringList missingTemplateMessages()
{
    QStringList messages;
    const auto check = [&](const QString &relative, const QString &what) {
        if (!QFileInfo(dataPath(relative)).isFile())
            messages.append(QStringLiteral("%1\n%2\n建议重新下本软件，关于中有下载地址！").arg(what, relative));
    };
    check(STR_HTML_TEMPLATE_PATH, QStringLiteral("生成电子书的模板文件丢失，无法生成 epub 电子书！"));
    check(STR_CSS_TEMPLATE_PATH, QStringLiteral("生成电子书的风格样式文件丢失，无法生成 epub 电子书！"));
    return messages;
}

QStringList writeSetups(const SetupValues &v, QString *error)
{
    using settings::Key;
    const auto valueOf = [&](Key key) -> QVariant {
        switch (key) {
        case Key::Timeout: return v.timeout;
        case Key::TryTime: return v.tryTime;
        case Key::Thread: return v.thread;
        case Key::Code: return v.code;
        case Key::TipTime: return v.tipTime;
        case Key::SavePath: return v.savePath;
        case Key::SaveModel: return v.saveModel;
        case Key::AutoTry: return v.autoTry;
        }
        return {};
    };
    QStringList failed;
    QString reason;
    {
        // The dialog waits on the window thread: a database held by another program is said
        // soon, not after the usual wait for every key.
        const BusyTimeoutScope quick(INT_SETUP_DB_WAIT_MS);
        try {
            SQLite::Database db = openDatabase(STR_SETUP_DB);
            for (Key key : settings::kDialogWriteOrder) {
                // Once one key failed the others would wait and fail the same way.
                if (!failed.isEmpty()) {
                    failed.append(settings::keyName(key));
                } else if (!updateDbSetup(settings::keyName(key), valueOf(key), &db)) {
                    failed.append(settings::keyName(key));
                    reason = lastDbFailureText();
                }
            }
        } catch (const DatabaseError &e) {
            warnDatabase(QStringLiteral("保存设置失败"), e);
            reason = databaseErrorReason(e);
            failed.clear();
            for (Key key : settings::kDialogWriteOrder)
                failed.append(settings::keyName(key));
        }
    }
    for (Key key : settings::kDialogWriteOrder) {
        if (failed.contains(settings::keyName(key)))
            settings::keepUnsaved(key, valueOf(key).toString());
        else
            settings::forgetUnsaved(key);
    }
    if (error)
        *error = reason;
    return failed;
}

QVariantList receiveList(const SetupValues &v) { return {v.timeout, v.tryTime, v.thread, v.code, v.tipTime}; }

} // namespace tess
