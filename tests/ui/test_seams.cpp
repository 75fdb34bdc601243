#include "base/programfolder.h"
#include "support/testfolder.h"
#include "support/textfit.h"
#include "ui/desktop.h"
#include "ui/images.h"
#include "ui/look.h"
#include "ui/prompter.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tess;

namespace {

TEST(Prompter, ScriptAnswersInOrderAndRecords)
{
    ScriptedPrompter script{Answer::No, QStringLiteral("书名"), std::nullopt, QStringLiteral("/tmp/x")};
    ScopedPrompter use(script);
    EXPECT_EQ(prompter().askYesNoCancel(nullptr, QStringLiteral("删除任务"), QStringLiteral("问题")), Answer::No);
    EXPECT_EQ(prompter().getText(nullptr, QStringLiteral("改名"), QStringLiteral("新名称"), QStringLiteral("旧")),
              std::optional<QString>(QStringLiteral("书名")));
    EXPECT_EQ(prompter().getText(nullptr, QStringLiteral("改名"), QStringLiteral("新名称")), std::nullopt);
    EXPECT_EQ(prompter().getExistingDirectory(nullptr, QStringLiteral("选择"), QStringLiteral("/")), QStringLiteral("/tmp/x"));
    prompter().showError(nullptr, QStringLiteral("错误"), QStringLiteral("缺少地址"));
    // Out of script: questions answer the safe way and are counted.
    EXPECT_EQ(prompter().askYesNoCancel(nullptr, {}, {}), Answer::Cancel);
    EXPECT_EQ(prompter().askYesNo(nullptr, {}, {}), Answer::No);
    EXPECT_EQ(script.unanswered(), 2);
    ASSERT_EQ(script.calls().size(), 7);
    EXPECT_EQ(script.calls()[0].kind, ScriptedPrompter::Kind::YesNoCancel);
    EXPECT_EQ(script.calls()[0].title, QStringLiteral("删除任务"));
    EXPECT_EQ(script.calls()[1].detail, QStringLiteral("旧"));
    EXPECT_EQ(script.calls()[4].kind, ScriptedPrompter::Kind::Error);
    EXPECT_EQ(script.calls()[4].text, QStringLiteral("缺少地址"));
}

TEST(Desktop, OnlyWebAddressesOpen)
{
    RecordingDesktop recorder;
    ScopedDesktop use(recorder);
    EXPECT_TRUE(openWebFromUrl(QStringLiteral("https://example.org/book/1.html")));
    EXPECT_TRUE(openWebFromUrl(QStringLiteral("HTTP://example.org/")));
    EXPECT_FALSE(openWebFromUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(openWebFromUrl(QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(openWebFromUrl(QStringLiteral("/usr/bin/xterm")));
    EXPECT_FALSE(openWebFromUrl(QString()));
    EXPECT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[0], QStringLiteral("https://example.org/book/1.html"));

    EXPECT_TRUE(openFileRelationApp(QDir::tempPath()));
    EXPECT_FALSE(openFileRelationApp(QStringLiteral("/no/such/folder/at/all")));
    EXPECT_EQ(recorder.paths, QList<QString>{QDir::tempPath()});

    setClipboard(QStringLiteral("复制的文字"));
    EXPECT_EQ(recorder.clipboard, QList<QString>{QStringLiteral("复制的文字")});
}

TEST(Desktop, WebAddressesWithUnencodedCharactersStillOpen)
{
    // Chapter links are copied from pages as written; the browser gets them encoded.
    const struct {
        const char *address;
        const char *opened;
    } cases[] = {
        {"http://127.0.0.1/a b.html", "http://127.0.0.1/a%20b.html"},
        {"http://127.0.0.1/read.php?id=1|2", "http://127.0.0.1/read.php?id=1%7C2"},
        {"http://127.0.0.1/{x}.html", "http://127.0.0.1/%7Bx%7D.html"},
        {"http://127.0.0.1/书/第1章.html", "http://127.0.0.1/%E4%B9%A6/%E7%AC%AC1%E7%AB%A0.html"},
    };
    for (const auto &c : cases) {
        RecordingDesktop recorder;
        ScopedDesktop use(recorder);
        EXPECT_TRUE(openWebFromUrl(QString::fromUtf8(c.address))) << c.address;
        EXPECT_EQ(recorder.urls, QList<QString>{QString::fromUtf8(c.opened)}) << c.address;
    }
}

TEST(Images, MissingPictureGivesNoneAndKeepsTheText)
{
    test::TestProgramFolder folder;
    QToolButton button;
    button.setText(QStringLiteral("新建"));
    button.setToolButtonStyle(Qt::ToolButtonTextOnly);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(loadImage(QStringLiteral("new.ico"), &button).isNull());
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find(QDir(folder.path()).filePath("images/new.ico").toStdString()), std::string::npos);
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 2);
    EXPECT_TRUE(button.icon().isNull());
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonTextOnly);
}

TEST(Images, PictureFromTheImagesFolder)
{
    test::TestProgramFolder folder;
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QDir().mkpath(folder.file(QStringLiteral("images")));
    ASSERT_TRUE(image.save(folder.file(QStringLiteral("images/part.png"))));
    QToolButton button;
    button.setText(QStringLiteral("部分"));
    const QPixmap p = loadImage(QStringLiteral("part.png"), &button);
    EXPECT_EQ(p.size(), QSize(16, 16));
    EXPECT_FALSE(button.icon().isNull());
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_FALSE(loadIcon(QStringLiteral("part.png")).isNull());
}

} // namespace

namespace {

// Makes a FIFO; reading it blocks until a writer comes.
bool makeFifo(const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

} // namespace

// A file chooser's entries get their icons and type names without being read: reading a FIFO or
// /proc/kmsg would block for ever.
TEST(FileChooser, SpecialFilesAreListedWithoutReadingThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_TRUE(makeFifo(fifo));
    QFile text(dir.filePath(QStringLiteral("book.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();

    const StatOnlyIconProvider icons;
    struct Entry {
        QString path;
        QString type;
    };
    const Entry entries[] = {
        {fifo, QStringLiteral("特殊文件")},
        {QStringLiteral("/proc/kmsg"), QStringLiteral("文件")}, // a plain file to stat, endless to read
        {dir.path(), QStringLiteral("文件夹")},
        {text.fileName(), QStringLiteral("TXT 文件")},
    };
    for (const Entry &e : entries) {
        if (!QFileInfo::exists(e.path))
            continue;
        // On a helper thread, so that a provider that reads the file fails the test instead of hanging it.
        std::atomic<bool> done{false};
        QString type;
        std::thread probe([&] {
            type = icons.type(QFileInfo(e.path));
            (void)icons.icon(QFileInfo(e.path));
            done = true;
        });
        const bool returned = QTest::qWaitFor([&done] { return done.load(); }, 5000);
        EXPECT_TRUE(returned) << e.path.toStdString();
        if (!returned && e.path == fifo) {
            // A writer that comes and goes lets a blocked reader of the FIFO return.
            const int w = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (w >= 0)
                ::close(w);
        }
        if (returned || e.path == fifo) {
            probe.join();
        } else {
            probe.detach(); // /proc/kmsg: nothing can wake it
            continue;
        }
        EXPECT_EQ(type, e.type) << e.path.toStdString();
    }

    // The chooser itself lists the folder with the FIFO and takes "/proc/" typed into its file
    // name field without stopping (a read would stop this thread for good).
    const std::unique_ptr<QFileDialog> chooser = makeFileDialog(nullptr, QStringLiteral("文本"), dir.path(), QString());
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->show();
    auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    QTest::keyClicks(name, QStringLiteral("/proc/"));
    QTest::qWait(200);
    name->clear();
    QTest::keyClicks(name, fifo);
    QTest::qWait(200);
    EXPECT_EQ(name->text(), fifo);
    chooser->reject();
}

// The check finds a cut label and list entries that read alike; fitted lists show them whole.
TEST(TextFit, CutTextsAreFoundAndFittedListsShowTheirEntries)
{
    QWidget window;
    window.resize(400, 200);
    auto *label = new QLabel(QStringLiteral("标签名+属性+值"), &window);
    label->setGeometry(10, 10, 40, 20);
    auto *box = new QComboBox(&window);
    box->addItems({QStringLiteral("链接表达式(http://xx/xx格式)"), QStringLiteral("链接表达式(xx.xx/xx格式)")});
    box->setGeometry(10, 40, 90, 24);
    box->setCurrentIndex(-1); // nothing chosen: only the open list is in question
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QStringList cut;
    for (const test::CutText &c : test::cutTexts(&window))
        cut << c.text;
    EXPECT_TRUE(cut.contains(QStringLiteral("标签名+属性+值")));
    EXPECT_TRUE(cut.contains(box->itemText(0)));
    EXPECT_TRUE(cut.contains(box->itemText(1)));

    fitPopupToEntries(box);
    box->addItem(QStringLiteral("广告2链转正则(最后数字)后来加入的更长的一项"));
    label->resize(label->sizeHint());
    const QList<test::CutText> left = test::cutTexts(&window);
    EXPECT_TRUE(left.isEmpty()) << test::describeAll(left).toStdString();
}

namespace {

// Pixels of a widget's picture that are plainly of `hue` (red or blue), as text in that colour draws.
int pixelsOf(QWidget *widget, Qt::GlobalColor hue)
{
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool strong = hue == Qt::blue ? c.blue() - qMax(c.red(), c.green()) > 80
                                                : c.red() - qMax(c.blue(), c.green()) > 80;
            count += strong ? 1 : 0;
        }
    }
    return count;
}

} // namespace

// A coloured button text holds only while the button is enabled: a disabled one is drawn grey,
// like every other disabled control.
TEST(Look, ColouredTextsTurnGreyWhenDisabled)
{
    QWidget window;
    auto *button = new QPushButton(QStringLiteral("保存规则"), &window);
    auto *flat = new QPushButton(QStringLiteral("打开目录"), &window);
    flat->move(0, 40);
    setEnabledTextColour(button, QStringLiteral("blue"));
    setEnabledTextColour(flat, QStringLiteral("red"), QStringLiteral("border: none; padding: 0 2px;"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (auto [b, hue] : {std::pair{button, Qt::blue}, std::pair{flat, Qt::red}}) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_GT(pixelsOf(b, hue), 10);
        b->setEnabled(false);
        EXPECT_EQ(pixelsOf(b, hue), 0);
        b->setEnabled(true);
        EXPECT_GT(pixelsOf(b, hue), 10);
    }
}
