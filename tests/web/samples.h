#pragma once
// Chinese sample text for encoding tests: long enough for the encoding detector to be sure.

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

namespace tess::test {

inline QString chineseParagraph()
{
    return QString::fromUtf8(
        "第一章 山村少年\n　　清晨的雾气还没有散去，村口的老槐树下已经聚了不少人。少年背着竹篓，"
        "沿着小路往山上走，心里想着昨夜听到的那些传说。他并不知道，这一天将会改变他的一生。");
}

// The same in traditional characters, for Big5.
inline QString traditionalParagraph()
{
    return QString::fromUtf8(
        "第一章 山村少年\n　　清晨的霧氣還沒有散去，村口的老槐樹下已經聚了不少人。少年背著竹簍，"
        "沿著小路往山上走，心裡想著昨夜聽到的那些傳說。他並不知道，這一天將會改變他的一生。");
}

inline QString chinesePage(const QString &paragraph = chineseParagraph())
{
    return QStringLiteral("<html><head><title>山村少年</title></head><body><div id=\"content\">") +
           paragraph + QStringLiteral("</div></body></html>");
}

// Bytes of a text in an encoding, made independently of the code under test.
inline QByteArray encoded(const QString &text, const char *encoding)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

} // namespace tess::test
