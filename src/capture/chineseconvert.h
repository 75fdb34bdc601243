#pragma once
// Simplified and Traditional Chinese characters converted with OpenCC.

#include <QString>
#include <optional>

namespace tess {

// `text` converted by the OpenCC configuration `mode` ("s2t", "t2s", "s2tw", "tw2s"); "" leaves
// it as it is. Nothing when the conversion cannot be made (an unknown mode, OpenCC's data files
// missing). Safe to call from several threads.
std::optional<QString> convertChinese(const QString &text, const QString &mode);

// Whether `mode` can be used (its OpenCC configuration loads); "" always can. `reason` says why not.
bool chineseConversionAvailable(const QString &mode, QString *reason = nullptr);

} // namespace tess
