#include "ziptesting.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <unicode/ucnv.h>

namespace tess::test {

namespace {
const char *const kReader = R"PY(
import base64, json, struct, sys, zipfile
out = []
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad is not None:
        sys.exit(3)
    raw = open(sys.argv[1], 'rb').read()
    for info in z.infolist():
        off = info.header_offset
        name_len, extra_len = struct.unpack('<HH', raw[off + 26:off + 30])
        out.append({'name': info.filename, 'compress': info.compress_type, 'flags': info.flag_bits,
                    'localExtra': extra_len, 'data': base64.b64encode(z.read(info)).decode('ascii')})
print(json.dumps(out))
)PY";
} // namespace

bool havePython()
{
    return !QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty();
}

int runProgram(const QString &program, const QStringList &arguments, QString *output, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return -1;
    p.waitForFinished(timeoutMs);
    if (output)
        *output = QString::fromUtf8(p.readAll());
    if (p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

QList<ZipMember> readZip(const QString &path, bool *ok)
{
    QList<ZipMember> members;
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    p.waitForFinished(60000);
    const QByteArray json = p.readAllStandardOutput();
    const bool good = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = good;
    if (!good)
        return members;
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    for (const QJsonValue &v : array) {
        const QJsonObject o = v.toObject();
        ZipMember m;
        m.name = o.value(QStringLiteral("name")).toString();
        m.compressType = o.value(QStringLiteral("compress")).toInt();
        m.flagBits = o.value(QStringLiteral("flags")).toInt();
        m.localExtraLength = o.value(QStringLiteral("localExtra")).toInt();
        m.data = QByteArray::fromBase64(o.value(QStringLiteral("data")).toString().toLatin1());
        members.append(m);
    }
    return members;
}

QByteArray encodeAs(const QString &text, const char *code)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter *conv = ucnv_open(code, &status);
    if (U_FAILURE(status))
        return {};
    QByteArray out(text.size() * 4 + 16, '\0');
    const int32_t n =
        ucnv_fromUChars(conv, out.data(), int32_t(out.size()), reinterpret_cast<const UChar *>(text.utf16()),
                        int32_t(text.size()), &status);
    ucnv_close(conv);
    if (U_FAILURE(status))
        return {};
    out.resize(n);
    return out;
}

bool installTemplates(const QString &folder)
{
    QDir().mkpath(folder + QStringLiteral("/template"));
    bool ok = true;
    for (const char *name : {"chapter.html", "stylesheet.css"}) {
        const QString target = folder + QStringLiteral("/template/") + QLatin1String(name);
        QFile::remove(target);
        ok = QFile::copy(QStringLiteral(TESS_SOURCE_DIR "/data/template/") + QLatin1String(name), target) &&
             ok;
    }
    return ok;
}

} // namespace tess::test
