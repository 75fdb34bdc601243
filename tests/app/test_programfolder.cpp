// The real program, started as a user would start it: through a link, from another working folder.
#include "support/testfolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Number of the task tables in a database file, read without creating or changing the file.
int taskTables(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return 0;
    try {
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                "('ChaptersList', 'CaptureTask', 'CaptureSetup')");
        return q.executeStep() ? q.getColumn(0).getInt() : 0;
    } catch (const std::exception &) {
        return 0;
    }
}

// A program folder of its own: a copy of the built executable (a hard link when possible).
class ProgramCopy {
public:
    ProgramCopy()
    {
        m_real = QDir(m_root.path()).filePath(QStringLiteral("real"));
        m_links = QDir(m_root.path()).filePath(QStringLiteral("links"));
        m_work = QDir(m_root.path()).filePath(QStringLiteral("work"));
        for (const QString &d : {m_real, m_links, m_work})
            QDir().mkpath(d);
        m_exe = QDir(m_real).filePath(QStringLiteral("tessarine"));
        const QString built = QStringLiteral(TESS_EXECUTABLE);
        if (::link(QFile::encodeName(built).constData(), QFile::encodeName(m_exe).constData()) != 0)
            QFile::copy(built, m_exe);
        m_link = QDir(m_links).filePath(QStringLiteral("tess"));
        QFile::link(QStringLiteral("../real/tessarine"), m_link);
    }
    ~ProgramCopy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool ready() const { return QFileInfo(m_exe).isExecutable() && QFileInfo(m_link).isSymLink(); }

    void startThroughLink()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setWorkingDirectory(m_work);
        m_process.start(m_link, {});
        m_process.waitForStarted(10000);
    }

    // Waits (by polling, the child runs on its own) until `done` holds or the process ended.
    template <typename F> bool waitFor(F done, int ms = 30000)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (done())
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return done();
            if (m_process.waitForReadyRead(50))
                m_output += m_process.readAll();
        }
        return done();
    }

    QString real(const QString &name = QString()) const
    {
        return name.isEmpty() ? m_real : QDir(m_real).filePath(name);
    }
    QString links() const { return m_links; }
    QString work() const { return m_work; }
    QProcess &process() { return m_process; }
    // What the program wrote to the console so far.
    QByteArray output() { return m_output += m_process.readAll(); }

private:
    QTemporaryDir m_root;
    QString m_real, m_links, m_work, m_exe, m_link;
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

TEST(ProgramFolder, StartedThroughALinkUsesTheFolderOfTheRealExecutable)
{
    ProgramCopy program;
    ASSERT_TRUE(program.ready());
    program.startThroughLink();
    ASSERT_EQ(program.process().state(), QProcess::Running) << program.process().errorString().toStdString();

    EXPECT_TRUE(program.waitFor([&] { return taskTables(program.real(QStringLiteral("task.db"))) == 3; }))
        << program.output().toStdString();
    // The main window is up and waiting: the process goes on running.
    EXPECT_EQ(program.process().state(), QProcess::Running);
    EXPECT_TRUE(QFileInfo(program.real(QStringLiteral("system.db"))).isFile());
    EXPECT_EQ(filesIn(program.links()), QStringList{QStringLiteral("tess")});
    EXPECT_TRUE(filesIn(program.work()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(program.real(QStringLiteral("tmp.ico"))));
}

TEST(ProgramFolder, DamagedDatabaseStopsTheStartWithoutWriting)
{
    ProgramCopy program;
    ASSERT_TRUE(program.ready());
    const QByteArray junk(2048, 'j');
    ASSERT_TRUE(tess::test::writeFile(program.real(QStringLiteral("task.db")), junk));
    program.startThroughLink();

    // The message names the file; it is also written to the console.
    program.waitFor([&] { return program.output().contains("task.db"); });
    const QByteArray console = program.output();
    EXPECT_TRUE(console.contains(QFile::encodeName(program.real(QStringLiteral("task.db")))))
        << console.toStdString();
    EXPECT_EQ(tess::test::readFile(program.real(QStringLiteral("task.db"))), junk);
    EXPECT_FALSE(QFileInfo::exists(program.real(QStringLiteral("system.db"))));
    EXPECT_TRUE(filesIn(program.work()).isEmpty());
}

TEST(ProgramFolder, ImagesFolderHoldsEveryPicture)
{
    // Read only: the build's own program folder is never written by a test.
    const QDir images(QStringLiteral(TESS_PROGRAM_DIR "/images"));
    const char *const names[] = {
        "about.png",   "all_sel.png",  "all_start.png", "all_start2.png", "all_start3.png", "analysis.png",
        "audir.png",   "book.png",     "bottom.png",    "cancel.png",     "clean.png",      "complete.png",
        "copy.png",    "del_rep1.png", "del_rep2.png",  "delete.png",     "down.png",       "edit_web.ico",
        "empty.png",   "excel.png",    "find.png",      "help.png",       "in.png",         "indent.png",
        "index1.png",  "index2.png",   "leave.png",     "log.ico",        "new.ico",        "notepad.png",
        "out.png",     "part.png",     "path.png",      "pause.png",      "redown.png",     "reduce.png",
        "refresh.png", "rev_sel.png",  "save.png",      "scode.ico",      "setup.ico",      "site.png",
        "sort.png",    "split.png",    "sreach.png",    "start.png",      "start2.png",     "start3.png",
        "step01.png",  "step02.png",   "step03.png",    "step04.png",     "success.png",    "tag01.png",
        "tag02.png",   "tag03.png",    "tag04.png",     "task.ico",       "text.png",       "title.png",
        "top.png",     "trim.png",     "up.png",        "web.ico",
    };
    QList<QByteArray> pictures;
    for (const char *name : names) {
        SCOPED_TRACE(name);
        const QString file = QString::fromLatin1(name);
        QImageReader reader(images.filePath(file));
        // The content is of the kind the name says, not only the name.
        EXPECT_EQ(reader.format(),
                  file.endsWith(QLatin1String(".ico")) ? QByteArray("ico") : QByteArray("png"));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_TRUE(image.width() == 16 || image.width() == 24 || image.width() == 32) << image.width();
        EXPECT_EQ(image.width(), image.height());
        EXPECT_TRUE(image.hasAlphaChannel());
        pictures.append(tess::test::readFile(images.filePath(file)));
    }
    // The three start modes look different.
    const auto picture = [&](const char *name) {
        return tess::test::readFile(images.filePath(QString::fromLatin1(name)));
    };
    EXPECT_NE(picture("start.png"), picture("start2.png"));
    EXPECT_NE(picture("start2.png"), picture("start3.png"));
    EXPECT_NE(picture("all_start.png"), picture("start.png"));
}
