#include "ui/bookform.h"

#include "capture/chineseconvert.h"
#include "capture/cover.h"
#include "ui/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tess {

BookForm::BookForm(QWidget *parent, bool withInfo) : QWidget(parent), m_withInfo(withInfo)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (withInfo) {
        auto *group = new QGroupBox(QStringLiteral("书籍信息"), this);
        auto *form = new QFormLayout(group);
        ctrl_entryAuthor = new QLineEdit(group);
        form->addRow(QStringLiteral("作者"), ctrl_entryAuthor);
        auto *row = new QHBoxLayout;
        ctrl_entryCategory = new QLineEdit(group);
        ctrl_entryStatus = new QLineEdit(group);
        row->addWidget(ctrl_entryCategory, 2);
        row->addWidget(new QLabel(QStringLiteral("状态"), group));
        row->addWidget(ctrl_entryStatus, 1);
        form->addRow(QStringLiteral("分类"), row);
        ctrl_textDescription = new QPlainTextEdit(group);
        ctrl_textDescription->setFixedHeight(ctrl_textDescription->fontMetrics().lineSpacing() * 4 + 12);
        form->addRow(QStringLiteral("简介"), ctrl_textDescription);
        auto *cover = new QHBoxLayout;
        ctrl_comboCover = new QComboBox(group);
        ctrl_comboCover->addItems({QStringLiteral("目录页的封面（没有则生成）"), QStringLiteral("指定图片文件"),
                                   QStringLiteral("不要封面")});
        ctrl_entryCover = new QLineEdit(group);
        ctrl_entryCover->setReadOnly(true);
        ctrl_btnCover = new QPushButton(QStringLiteral("选择图片"), group);
        ctrl_btnCover->setAutoDefault(false);
        cover->addWidget(ctrl_comboCover);
        cover->addWidget(ctrl_entryCover, 1);
        cover->addWidget(ctrl_btnCover);
        form->addRow(QStringLiteral("封面"), cover);
        layout->addWidget(group);
        connect(ctrl_btnCover, &QPushButton::clicked, this, &BookForm::onPickCover);
        connect(ctrl_comboCover, &QComboBox::activated, this, [this](int choice) {
            if (choice == CoverFile && m_info.cover.isEmpty())
                onPickCover();
            showCoverChoice();
        });
    }
    auto *group = new QGroupBox(QStringLiteral("电子书与输出"), this);
    auto *form = new QFormLayout(group);
    ctrl_comboEpub = new QComboBox(group);
    ctrl_comboEpub->addItems({QStringLiteral("EPUB 2（兼容旧阅读器）"), QStringLiteral("EPUB 3（含 EPUB 2 目录）")});
    form->addRow(QStringLiteral("EPUB 版本"), ctrl_comboEpub);
    ctrl_checkHeadings = new QCheckBox(QStringLiteral("每章开头加章节名（正文已以章节名开头时不重复）"), group);
    form->addRow(QStringLiteral("章节标题"), ctrl_checkHeadings);
    ctrl_comboConvert = new QComboBox(group);
    ctrl_comboConvert->addItems(STRS_BOOK_CONVERSION_LABELS);
    form->addRow(QStringLiteral("简繁转换"), ctrl_comboConvert);
    ctrl_spinVolume = new QSpinBox(group);
    ctrl_spinVolume->setRange(0, 100000);
    ctrl_spinVolume->setSpecialValueText(QStringLiteral("不分卷"));
    ctrl_spinVolume->setSuffix(QStringLiteral(" 章一卷"));
    form->addRow(QStringLiteral("分卷"), ctrl_spinVolume);
    ctrl_checkImages = new QCheckBox(QStringLiteral("保存章节中的插图（每张至多 5 MiB，每章至多 50 张）"), group);
    form->addRow(QStringLiteral("插图"), ctrl_checkImages);
    layout->addWidget(group);
    BookInfo empty;
    empty.stored = true;
    setInfo(empty);
}

void BookForm::setInfo(const BookInfo &info)
{
    m_info = info;
    if (m_withInfo) {
        ctrl_entryAuthor->setText(info.author);
        ctrl_entryCategory->setText(info.category);
        ctrl_entryStatus->setText(info.status);
        ctrl_textDescription->setPlainText(info.description);
        showCoverChoice();
    }
    ctrl_comboEpub->setCurrentIndex(info.epubVersion == 3 ? 1 : 0);
    ctrl_checkHeadings->setChecked(info.headings);
    ctrl_comboConvert->setCurrentIndex(qMax(0, int(STRS_BOOK_CONVERSIONS.indexOf(info.convert))));
    ctrl_spinVolume->setValue(info.volumeSize);
    ctrl_checkImages->setChecked(info.images);
}

void BookForm::showCoverChoice()
{
    const QString &cover = m_info.cover;
    const int choice = cover == STR_BOOK_NO_COVER ? CoverNone : cover.isEmpty() ? CoverAuto : CoverFile;
    ctrl_comboCover->setCurrentIndex(choice);
    ctrl_entryCover->setText(choice == CoverFile   ? cover
                             : choice == CoverAuto ? (m_info.coverUrl.isEmpty() ? QStringLiteral("（生成书名与作者的封面）")
                                                                                : m_info.coverUrl)
                                                   : QString());
    ctrl_btnCover->setEnabled(choice != CoverNone);
}

void BookForm::onPickCover()
{
    const QString start = m_info.cover.isEmpty() || m_info.cover == STR_BOOK_NO_COVER ? QString()
                                                                                      : QFileInfo(m_info.cover).absolutePath();
    const QString file = prompter().getOpenFileName(this, QStringLiteral("选择封面图片"), start,
                                                    QStringLiteral("图片 (*.jpg *.jpeg *.png *.gif *.webp)"));
    if (file.isEmpty()) {
        showCoverChoice();
        return;
    }
    QFile f(file);
    if (f.size() > INT_MAX_IMAGE_BYTES || !f.open(QIODevice::ReadOnly) || imageTypeOfBytes(f.read(16)).mediaType.isEmpty()) {
        prompter().showError(this, QStringLiteral("封面"),
                             QStringLiteral("“%1”不是可读的 JPEG、PNG、GIF 或 WebP 图片（至多 %2 MiB）。")
                                 .arg(file)
                                 .arg(INT_MAX_IMAGE_BYTES >> 20));
        showCoverChoice();
        return;
    }
    m_info.cover = QFileInfo(file).absoluteFilePath();
    showCoverChoice();
}

BookInfo BookForm::info() const
{
    BookInfo info = m_info;
    info.stored = true;
    if (m_withInfo) {
        info.author = ctrl_entryAuthor->text().trimmed();
        info.category = ctrl_entryCategory->text().trimmed();
        info.status = ctrl_entryStatus->text().trimmed();
        info.description = ctrl_textDescription->toPlainText().trimmed();
        const int choice = ctrl_comboCover->currentIndex();
        if (choice == CoverNone)
            info.cover = STR_BOOK_NO_COVER;
        else if (choice == CoverAuto)
            info.cover.clear();
    }
    info.epubVersion = ctrl_comboEpub->currentIndex() == 1 ? 3 : 2;
    info.headings = ctrl_checkHeadings->isChecked();
    info.convert = STRS_BOOK_CONVERSIONS.value(ctrl_comboConvert->currentIndex());
    info.volumeSize = ctrl_spinVolume->value();
    info.images = ctrl_checkImages->isChecked();
    return info;
}

QString BookForm::problem() const
{
    const BookInfo i = info();
    if (const QString bad = checkBookOptions(i); !bad.isEmpty())
        return bad;
    QString reason;
    if (!chineseConversionAvailable(i.convert, &reason))
        return reason;
    if (m_withInfo && ctrl_comboCover->currentIndex() == CoverFile && i.cover.isEmpty())
        return QStringLiteral("请选择封面图片，或改选其他封面方式。");
    return QString();
}

BookDialog::BookDialog(QWidget *parent, const QString &title, const BookInfo &info, bool withInfo)
    : QDialog(parent), m_form(new BookForm(this, withInfo))
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    m_form->setInfo(info);
    layout->addWidget(m_form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &BookDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &BookDialog::reject);
    setMinimumWidth(520);
}

void BookDialog::accept()
{
    if (const QString bad = m_form->problem(); !bad.isEmpty()) {
        prompter().showError(this, windowTitle(), bad);
        return;
    }
    QDialog::accept();
}

void ElidedLabel::setFullText(const QString &text)
{
    m_text = text;
    setToolTip(text);
    setText(fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, width())));
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    setText(fontMetrics().elidedText(m_text, Qt::ElideRight, qMax(0, width())));
}

QString bookSummary(const BookInfo &info)
{
    if (!info.stored)
        return QStringLiteral("书籍信息：无（本任务创建于书籍信息功能之前，输出保持原样）");
    QStringList parts;
    parts << QStringLiteral("作者：%1").arg(info.author.isEmpty() ? QStringLiteral("未知") : info.author);
    if (!info.category.isEmpty())
        parts << info.category;
    if (!info.status.isEmpty())
        parts << info.status;
    parts << QStringLiteral("EPUB %1").arg(info.epubVersion);
    if (info.headings)
        parts << QStringLiteral("章节标题");
    if (!info.convert.isEmpty())
        parts << STRS_BOOK_CONVERSION_LABELS.value(int(STRS_BOOK_CONVERSIONS.indexOf(info.convert)));
    if (info.volumeSize > 0)
        parts << QStringLiteral("每卷 %1 章").arg(info.volumeSize);
    if (info.images)
        parts << QStringLiteral("保存插图");
    if (info.cover == STR_BOOK_NO_COVER)
        parts << QStringLiteral("无封面");
    return parts.join(QStringLiteral(" · "));
}

} // namespace tess
