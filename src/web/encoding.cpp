// Guessing and applying text encodings, plain text of HTML, and text files.

#include "base/console.h"
#include "web/fetch.h"

#include "storage/filewrite.h"
#include "web/htmltree.h"

#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <cstdio>
#include <memory>

namespace tess {

const QStringList STRS_HTML_TAGS_ENTER = {
    QStringLiteral("/h\\d"), QStringLiteral("/p"),  QStringLiteral("/?br"), QStringLiteral("/tr"),
    QStringLiteral("/li"),   QStringLiteral("/ul"), QStringLiteral("/div"), QStringLiteral("/span")};

namespace {

struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// An ICU converter for a name, or none for an empty or unknown name (an empty name would give
// ICU's default converter).
Converter openConverter(const QString &code)
{
    const QByteArray name = code.trimmed().toLatin1();
    if (name.isEmpty() || code.trimmed().size() != name.size())
        return nullptr;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return nullptr;
    }
    UErrorCode err = U_ZERO_ERROR;
    Converter conv(ucnv_open(name.constData(), &err));
    if (U_FAILURE(err))
        return nullptr;
    return conv;
}

// A decoder for bytes in `code`. "UTF-16" text without a byte-order mark is read little-endian,
// the order the program writes it in (the decoder's own default would be big-endian).
Converter openDecoder(const QString &code, const QByteArray &bytes)
{
    if (code.trimmed().compare(QLatin1String("UTF-16"), Qt::CaseInsensitive) == 0 &&
        !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF"))
        return openConverter(QStringLiteral("UTF-16LE"));
    return openConverter(code);
}

bool isUtf8Name(const QString &code)
{
    const QString c = code.trimmed();
    return c.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 ||
           c.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
}

// Every undecodable sequence becomes one U+FFFD (ICU's own substitution would give U+001A for
// unassigned bytes in some code pages).
void U_CALLCONV toReplacement(const void *, UConverterToUnicodeArgs *args, const char *, int32_t,
                              UConverterCallbackReason reason, UErrorCode *err)
{
    if (reason > UCNV_IRREGULAR)
        return;
    const UChar replacement = 0xFFFD;
    *err = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, err);
}

// Decodes with `conv`; false (and `ok` false) when the converter stopped on bad bytes.
QString convertToText(UConverter *conv, const QByteArray &bytes, bool *ok = nullptr)
{
    if (ok)
        *ok = true;
    if (bytes.isEmpty())
        return QString();
    QString out;
    // One input byte gives at most one UTF-16 unit, except for lone bytes turned into U+FFFD.
    int32_t capacity = int32_t(qMin<qsizetype>(bytes.size() * 2 + 16, qsizetype(INT32_MAX / 2)));
    for (int round = 0; round < 2; ++round) {
        out.resize(capacity);
        UErrorCode err = U_ZERO_ERROR;
        const int32_t length = ucnv_toUChars(conv, reinterpret_cast<UChar *>(out.data()), capacity,
                                             bytes.constData(), int32_t(bytes.size()), &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            capacity = length + 1;
            continue;
        }
        if (U_FAILURE(err)) {
            if (ok)
                *ok = false;
            return QString();
        }
        out.resize(length);
        return out;
    }
    if (ok)
        *ok = false;
    return QString();
}

QString guessCode(const QByteArray &bytes)
{
    uchardet_t detector = uchardet_new();
    if (!detector)
        return QString();
    QString name;
    if (uchardet_handle_data(detector, bytes.constData(), size_t(bytes.size())) == 0) {
        uchardet_data_end(detector);
        const char *charset = uchardet_get_charset(detector);
        if (charset)
            name = QString::fromLatin1(charset);
    }
    uchardet_delete(detector);
    return name;
}

QString squeezeBlankBetweenTags(const QString &text)
{
    // ">" followed by white space only and then "<": the white space goes. Written as a loop
    // because it runs on every page.
    QString out;
    out.reserve(text.size());
    const QChar *s = text.constData();
    const qsizetype n = text.size();
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] != u'>')
            continue;
        qsizetype j = i + 1;
        while (j < n && s[j].isSpace())
            ++j;
        if (j > i + 1 && j < n && s[j] == u'<') {
            out.append(s + copied, i + 1 - copied);
            copied = j;
        }
        i = j - 1;
    }
    if (copied == 0)
        return text;
    out.append(s + copied, n - copied);
    return out;
}

} // namespace

QString getSiteCode(const OptionalResponse &res, const QString &code)
{
    if (!res || !res->usable())
        return code;
    const QString guess = guessCode(res->body);
    if (guess.isEmpty())
        return code;
    if (guess.compare(QLatin1String("GB2312"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("GB18030");
    return guess;
}

QString decodeBytes(const QByteArray &bytes, const QString &code)
{
    if (!isUtf8Name(code)) {
        if (Converter conv = openDecoder(code, bytes)) {
            UErrorCode err = U_ZERO_ERROR;
            ucnv_setToUCallBack(conv.get(), toReplacement, nullptr, nullptr, nullptr, &err);
            bool ok = false;
            QString text = convertToText(conv.get(), bytes, &ok);
            if (ok)
                return text;
        }
    }
    // UTF-8, and every name the decoder does not know; invalid sequences become U+FFFD.
    return QString::fromUtf8(bytes);
}

QString getHtmlContent(const HttpResponse &res, int delBlank, const QString &code)
{
    const QString text = decodeBytes(res.body, code);
    return delBlank ? squeezeBlankBetweenTags(text) : text;
}

QString deleteHtmlTag(const QString &html)
{
    thread_local const std::vector<QRegularExpression> breaks = [] {
        std::vector<QRegularExpression> list;
        for (const QString &p : STRS_HTML_TAGS_ENTER)
            list.emplace_back(QStringLiteral("<%1[^>]*>").arg(p),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::UseUnicodePropertiesOption);
        return list;
    }();
    QString text = html;
    for (const QRegularExpression &re : breaks)
        text.replace(re, QStringLiteral("\n"));
    return parseHtmlFragment(text, FragmentContext::Body)->root()->textContent();
}

QString detectFileCode(const QString &file)
{
    QFile f(file);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    const QString guess = guessCode(bytes);
    return (guess.isEmpty() ? QStringLiteral("utf-8") : guess).toUpper();
}

QString getTextfileContent(const QString &file, const QString &code)
{
    const QString name = code.isEmpty() ? detectFileCode(file) : code;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        consoleLine(QStringLiteral("无法读取 %1：%2").arg(file, readErrorText(f)));
        return QString();
    }
    const QByteArray bytes = f.readAll();
    f.close();

    QString text;
    bool ok = false;
    if (Converter conv = openDecoder(name, bytes)) {
        UErrorCode err = U_ZERO_ERROR;
        ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        text = convertToText(conv.get(), bytes, &ok);
    }
    if (ok) {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(u'\r', u'\n');
    } else {
        // Bytes that are not valid in that encoding (or an encoding the decoder does not know):
        // read as UTF-8 and leave the bad bytes out, line breaks as they are.
        UErrorCode err = U_ZERO_ERROR;
        Converter utf8(ucnv_open("UTF-8", &err));
        if (!utf8)
            return QString();
        ucnv_setToUCallBack(utf8.get(), UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &err);
        text = convertToText(utf8.get(), bytes);
    }
    // A byte-order mark is not part of the text.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

bool isKnownEncoding(const QString &code) { return openConverter(code) != nullptr; }

std::optional<QByteArray> encodeText(const QString &text, const QString &code, QString *reason)
{
    // "UTF-16" is written little-endian behind the mark FF FE.
    const bool utf16 = code.trimmed().compare(QLatin1String("UTF-16"), Qt::CaseInsensitive) == 0;
    Converter conv = openConverter(utf16 ? QStringLiteral("UTF-16LE") : code);
    if (!conv) {
        if (reason)
            *reason = QStringLiteral("未知的编码“%1”").arg(code);
        return std::nullopt;
    }
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    QByteArray bytes;
    if (!text.isEmpty()) {
        int32_t capacity = int32_t(qMin<qsizetype>(text.size() * 4 + 16, qsizetype(INT32_MAX / 2)));
        for (int round = 0; round < 2; ++round) {
            bytes.resize(capacity);
            err = U_ZERO_ERROR;
            const int32_t length = ucnv_fromUChars(conv.get(), bytes.data(), capacity,
                                                   reinterpret_cast<const UChar *>(text.constData()),
                                                   int32_t(text.size()), &err);
            if (err == U_BUFFER_OVERFLOW_ERROR) {
                capacity = length + 1;
                continue;
            }
            if (U_FAILURE(err)) {
                if (reason)
                    *reason = QStringLiteral("有字符无法用 %1 编码写出").arg(code);
                return std::nullopt;
            }
            bytes.resize(length);
            break;
        }
    }
    if (utf16)
        bytes.prepend("\xFF\xFE", 2);
    return bytes;
}

namespace {
// Near forms tried in order for characters that the Chinese legacy encodings often lack.
QString nearForms(char32_t c)
{
    switch (c) {
    case 0x00A0: // no-break space, the usual indent of web pages
    case 0x2002:
    case 0x2003:
    case 0x2009:
        return QStringLiteral(" ");
    case 0x2022: // bullet
    case 0x2027:
    case 0x30FB:
    case 0x00B7:
        return QStringLiteral("\u00B7\u30FB\u2027\u2022*");
    case 0x2713: // check marks
    case 0x2714:
    case 0x2705:
        return QStringLiteral("\u221A");
    case 0x2715: // crosses
    case 0x2716:
    case 0x2717:
    case 0x2718:
        return QStringLiteral("\u00D7x");
    case 0x2665: // hearts
    case 0x2764:
    case 0x2661:
        return QStringLiteral("\u2661\u2665");
    case 0x2605: // stars
    case 0x2606:
        return QStringLiteral("\u2605\u2606*");
    case 0xFF5E:
    case 0x301C:
        return QStringLiteral("\uFF5E\u301C~");
    case 0x2014:
    case 0x2015:
        return QStringLiteral("\u2014\u2015-");
    default:
        return QString();
    }
}
} // namespace

QString replaceUnencodable(const QString &text, const QString &code, int *replaced)
{
    if (replaced)
        *replaced = 0;
    if (encodeText(text, code).has_value())
        return text;
    Converter conv = openConverter(code);
    if (!conv)
        return text;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    QHash<char32_t, bool> known;
    auto encodable = [&](const QString &piece) {
        char buffer[32];
        UErrorCode e = U_ZERO_ERROR;
        ucnv_resetFromUnicode(conv.get());
        ucnv_fromUChars(conv.get(), buffer, sizeof buffer, reinterpret_cast<const UChar *>(piece.constData()),
                        int32_t(piece.size()), &e);
        return U_SUCCESS(e);
    };
    QString out;
    out.reserve(text.size());
    int count = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate();
        const qsizetype len = pair ? 2 : 1;
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const QStringView piece = QStringView(text).mid(i, len);
        i += len;
        if (c < 0x80) {
            out += piece;
            continue;
        }
        auto it = known.constFind(c);
        if (it == known.constEnd())
            it = known.insert(c, encodable(piece.toString()));
        if (*it) {
            out += piece;
            continue;
        }
        QString near;
        for (const QChar form : nearForms(c)) {
            if (form.unicode() < 0x80 || encodable(QString(form))) {
                near = form;
                break;
            }
        }
        if (near.isEmpty()) {
            // Compatibility forms (full-width letters, circled digits) often have a plain one.
            const QString plain = piece.toString().normalized(QString::NormalizationForm_KC);
            if (plain != piece && encodable(plain))
                near = plain;
        }
        // A blank for a wide or no-break space loses nothing worth telling (pages indent with
        // &nbsp; everywhere); everything else is counted.
        if (!(near == QLatin1String(" ") && QChar::isSpace(c)))
            ++count;
        out += near.isEmpty() ? QStringLiteral("?") : near;
    }
    if (replaced)
        *replaced = count;
    return out;
}

bool canEncodeText(const QString &text, const QString &code) { return encodeText(text, code).has_value(); }

bool saveTextFile(const QString &file, const QString &text, const QString &code)
{
    return saveTextFile(file, text, code, nullptr);
}

bool saveTextFile(const QString &file, const QString &text, const QString &code, QString *reason)
{
    QString crlf = text;
    crlf.replace(u'\n', QLatin1String("\r\n"));

    QString why;
    const std::optional<QByteArray> encoded = encodeText(crlf, code, &why);
    if (!encoded || !writeFileAtomically(file, *encoded, &why)) {
        consoleLine(QStringLiteral("无法写入 %1：%2").arg(file, why));
        if (reason)
            *reason = why;
        return false;
    }
    return true;
}

} // namespace tess
