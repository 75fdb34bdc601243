#pragma once
// Treatment of captured text: trimming, cutting lines at both ends, advert cleaning, and three
// small text helpers.

#include <QString>
#include <QStringList>

namespace tess {

// Display labels of the seven TrimModels.
extern const QStringList STRS_COMBOBOX_TRIM_TEXT;

QString getHandleText(const QString &text, int op, int ahead, int behind, const QString &expression1,
                      const QString &expression2 = QString(), int regular = 1);
QString textTrimTool(const QString &text, int op);
QString deleteBothEndsLine(const QString &text, int ahead, int behind = 0);
QString cleanTextAdvertisement(const QString &text, const QString &expression1, const QString &expression2 = QString(),
                               int regular = 1);
QString interceptText(const QString &text, int count, int model = 0, double ratio = 1,
                      const QString &spacer = QStringLiteral("……\n\n……\n\n……"));
QString convertB2Q(const QString &ustring);
QString getTextIndex(qint64 index, qint64 count, const QString &fill = QStringLiteral("0"));

} // namespace tess
