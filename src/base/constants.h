#pragma once
// Names, texts and tables shared by several parts of the program.

#include <QString>
#include <QStringList>
#include <array>

namespace tess {

// Folders and files beside the program.
inline const QString STR_IMAGES_DIR = QStringLiteral("images");
inline const QString STR_HELP_DIR = QStringLiteral("help");
inline const QString STR_README_FILENAME = QStringLiteral("readme.txt");
inline const QString STR_EMREAD_FILENAME = QStringLiteral("meread.txt");
inline const QString STR_HELP_FILENAME = QStringLiteral("help.txt");
inline const QString STR_HTML_TEMPLATE_PATH = QStringLiteral("template/chapter.html");
inline const QString STR_CSS_TEMPLATE_PATH = QStringLiteral("template/stylesheet.css");
inline const QString STR_DOWNLOAD_DIR = QStringLiteral("download");
inline const QString STR_SETUP_DB = QStringLiteral("system.db");
inline const QString STR_TASK_DB = QStringLiteral("task.db");

// Product.
inline const QString STR_SOFTWARE_NAME = QStringLiteral("Tessarine");
inline const QString STR_VERSION_NUMBER = QStringLiteral("V3.0.2");
inline const QString STR_PUBLICATION_DATE = QStringLiteral("2022年9月21日");
inline const QString SRE_CONVER_CODE = QStringLiteral("UTF-8");
inline const QString STR_COLOR_BACKGROUP_TABLE = QStringLiteral("#EEEEEE");

inline constexpr int INT_MAIN_WINDOW_WIDTH = 785;
inline constexpr int INT_MAIN_WINDOW_HEIGHT = 500;

// Encodings: the first entry only where web pages are decoded.
extern const QStringList STRS_COMBOBOX_CODE;
// The six output encodings (STRS_COMBOBOX_CODE without "自动检测").
QStringList outputCodes();
// Index of a stored encoding name in STRS_COMBOBOX_CODE (compared in upper case), or -1.
int codeIndex(const QString &name);

// Labels of the eight save models, indexed by SaveModel.
extern const QStringList STRS_RADIOBUTTON_TEXT_LIST;

// Chapter headings such as "第十二章".
extern const QString STR_REGULAR_CHAPTER_TITLE;

// The rule keys with their display labels, in their fixed order: the 21 of every preset site,
// then the two next-page link texts (of the contents pages and of the chapter pages), whether the
// chapters' illustrations are saved, and the book name rule's model, which sites stored before
// them lack: a missing next-page text means no next link, a missing illustration key ("" too)
// no illustrations, a missing book name model the tag lookup (6 makes BookNameValue a CSS selector).
struct RuleName {
    const char *key;
    const char *label;
};
inline constexpr int INT_RULE_KEYS_BEFORE_NEXT_LINKS = 21;
extern const std::array<RuleName, 25> STRS_RULES_DEFINE_NAMES;
// Index of a rule key in STRS_RULES_DEFINE_NAMES, or -1.
int ruleIndex(const QString &key);

// "Tessarine    ——V3.0.2"
QString mainWindowTitle();

} // namespace tess
