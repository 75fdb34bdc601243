// The fault table: a capture run against a site, a disk and databases that go wrong in every way
// a user's machine and real sites do. Whatever happens, nothing crashes, the user is told, no
// captured chapter is lost, no chapter counts as captured without its whole file, and "task.db"
// stays consistent.

#include "runfixture.h"
#include "storage/filewrite.h"
#include "support/smalldisk.h"
#include "support/testserver.h"
#include "web/fetch.h"

#include <QDirIterator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <thread>


using namespace tess;
using namespace tess::test;

namespace {

constexpr int kChapters = 6;
constexpr int kFaulty = 3; // the chapter the page faults hit

QByteArray page(int n)
{
    return "<html><head><meta charset=\"utf-8\"></head><body><div id=\"content\">" +
           QStringLiteral("第%1章的正文，完整无缺。").arg(n).toUtf8() + "</div></body></html>";
}

int chapterOf(const QByteArray &path) { return path.mid(2).chopped(5).toInt(); } // "/c3.html"

struct Fault {
    const char *name;
    // Shapes what the faulty chapter's address answers (the others answer normally).
    std::function<TestRoute(const TestRequest &)> faulty;
    int captured; // chapters expected captured at the end
    bool tls = false;
    // Runs before the capture starts (databases); false fails the case.
    std::function<bool(const QString &save)> prepare = {};
    bool lockTaskDb = false; // another connection holds "task.db" for two seconds from the start
    enum class Disk { Normal, ReadOnly, Full } disk = Disk::Normal; // where the save folder lies
};

QString integrity()
{
    SQLite::Database db(databasePath(STR_TASK_DB).toStdString(), SQLite::OPEN_READONLY);
    return QString::fromStdString(db.execAndGet("PRAGMA integrity_check").getString());
}

TestRoute plain(int status, const QByteArray &body = {})
{
    TestRoute r;
    r.status = status;
    r.body = body;
    return r;
}

class FaultTable : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultTable, NothingCapturedIsLostAndTheUserIsTold)
{
    const Fault &fault = GetParam();
    TestProgramFolder folder;
    TestServer server(fault.tls ? TestServer::Tls::SelfSigned : TestServer::Tls::Off);
    ASSERT_TRUE(server.start());
    server.setFallback([&](const TestRequest &request) {
        const int n = chapterOf(request.path);
        if (n == kFaulty && fault.faulty)
            return fault.faulty(request);
        return plain(200, page(n));
    });
    QString save = folder.file(QStringLiteral("books/测试书"));
    std::unique_ptr<SmallDisk> disk; // root cannot bypass a read-only or a full file system
    if (fault.disk != Fault::Disk::Normal) {
        disk = std::make_unique<SmallDisk>(64);
        if (!disk->mounted())
            GTEST_SKIP() << "this machine cannot make the fault (no right to mount)";
        save = disk->file(QStringLiteral("测试书"));
    }
    QDir().mkpath(save);
    if (fault.disk == Fault::Disk::Full)
        disk->fill();
    if (fault.disk == Fault::Disk::ReadOnly) {
        ASSERT_TRUE(disk->makeReadOnly());
    }
    if (fault.prepare) {
        ASSERT_TRUE(fault.prepare(save));
    }
    const StoredTask task = storeTask(kChapters, save, server.url(QString()).chopped(1));

    initHttpClient();
    CaptureScheduler s;
    s.setEngine(defaultRunEngine());
    RunTimings t;
    t.autoStart = 1;
    s.setTimings(t);
    ASSERT_TRUE(s.load(task.id, false, StartMulti)) << s.lastError().toStdString();
    s.setThread(3);
    s.setAutoTry(1);
    s.setFetchLimits(1, 0); // one second without bytes, no retries inside a fetch
    QStringList lines;
    QObject::connect(&s, &CaptureScheduler::message, [&](const QString &line) { lines.append(line); });
    QObject::connect(&s, &CaptureScheduler::progress, [&](int, const QString &line) { lines.append(line); });
    QSignalSpy done(&s, &CaptureScheduler::finished);
    std::thread holder;
    if (fault.lockTaskDb) {
        QSemaphore locked;
        holder = std::thread([&locked, path = databasePath(STR_TASK_DB).toStdString()] {
            SQLite::Database db(path, SQLite::OPEN_READWRITE);
            db.exec("BEGIN EXCLUSIVE");
            locked.release();
            std::this_thread::sleep_for(std::chrono::milliseconds(2000));
            db.exec("COMMIT");
        });
        locked.acquire();
    }
    s.begin();
    const bool ended = QTest::qWaitFor([&] { return !done.isEmpty(); }, 60000);
    if (holder.joinable())
        holder.join();
    ASSERT_TRUE(ended) << "the run never ended";
    EXPECT_EQ(done.at(0).value(0).toBool(), fault.captured == kChapters);

    // Every chapter counted as captured has its whole file; the count is what the case expects.
    const DbRows rows = getDatabFromSQL(
        QStringLiteral("SELECT serial, complete, filename FROM ChaptersList WHERE task_id = ? ORDER BY id"), {task.id},
        STR_TASK_DB);
    int captured = 0;
    for (const DbRow &r : rows) {
        if (r.value(1).toInt() != 1)
            continue;
        ++captured;
        const QByteArray text = readFile(QDir(save).filePath(r.value(2).toString()));
        EXPECT_TRUE(text.contains(QStringLiteral("第%1章的正文，完整无缺。").arg(r.value(0).toInt()).toUtf8()))
            << "chapter " << r.value(0).toInt() << " is marked but its file is not whole";
    }
    EXPECT_EQ(captured, fault.captured);
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    // A disk that takes no write is found before the book is fetched, not after every chapter.
    if (fault.disk != Fault::Disk::Normal) {
        EXPECT_LE(server.totalRequests(), 1);
    }
    if (fault.captured < kChapters) {
        EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(),
                                [](const QString &l) { return l.contains(QStringLiteral("未下载成功")) ||
                                                              l.contains(QStringLiteral("无法写入")) ||
                                                              l.contains(QStringLiteral("磁盘")); }))
            << lines.join(u'\n').toStdString();
    }
}


// A chapter page whose content holds `inside` around the chapter's own text.
TestRoute hostile(const QByteArray &inside)
{
    const QByteArray text = QStringLiteral("第%1章的正文，完整无缺。").arg(kFaulty).toUtf8();
    return plain(200, "<html><head><meta charset=\"utf-8\"></head><body><div id=\"content\">" + text + inside +
                          "</div></body></html>");
}

const Fault kFaults[] = {
    // Hostile pages: taken within their bounds, or refused with a message, never a crash.
    {"hostile_100000_nested_spans", [](const TestRequest &) { return hostile(QByteArray("<span>").repeated(100000) + "深"); },
     kChapters},
    {"hostile_100000_unclosed_tags", [](const TestRequest &) { return hostile(QByteArray("<b><i><font>").repeated(33000)); },
     kChapters},
    {"hostile_huge_numeric_references",
     [](const TestRequest &) { return hostile("&#3000000000;&#x110000;&#0;&#99999999999999999999999999999999999999;"); },
     kChapters},
    {"hostile_nul_bytes", [](const TestRequest &) { return hostile(QByteArray("a\0b\0\0c", 6) + QByteArray(1000, '\0')); },
     kChapters},
    {"hostile_50_mb_page", [](const TestRequest &) { return hostile(QByteArray(50 << 20, 'x')); }, kChapters - 1},
    {"hostile_200000_elements", [](const TestRequest &) { return hostile(QByteArray("<br>").repeated(200000)); },
     kChapters - 1},

    {"reset_mid_body",
     [](const TestRequest &) {
         TestRoute r = plain(200, page(kFaulty) + QByteArray(4000, ' '));
         r.closeAfterBytes = 40;
         return r;
     },
     kChapters - 1},
    {"stall_longer_than_the_time_out",
     [](const TestRequest &) {
         TestRoute r = plain(200, page(kFaulty));
         r.stallAfterBytes = 20;
         r.stallMs = 3000;
         return r;
     },
     kChapters - 1},
    {"endless_trickle_cut_by_the_deadline",
     [](const TestRequest &) {
         TestRoute r = plain(200, QByteArray(100000, ' ') + page(kFaulty));
         r.trickleMs = 20;
         return r;
     },
     kChapters - 1},
    {"body_past_the_cap", [](const TestRequest &) { return plain(200, QByteArray(9 << 20, ' ') + page(kFaulty)); },
     kChapters - 1},
    {"small_gzip_body_expanding_past_the_cap",
     [](const TestRequest &) {
         TestRoute r = plain(200, QByteArray(20 << 20, ' ') + page(kFaulty));
         r.gzip = true;
         return r;
     },
     kChapters - 1},
    {"redirect_loop",
     [](const TestRequest &request) {
         TestRoute r = plain(302);
         r.addHeader("Location", request.path);
         return r;
     },
     kChapters - 1},
    {"server_error_500", [](const TestRequest &) { return plain(500, "<h1>500</h1>"); }, kChapters - 1},
    {"chapter_404", [](const TestRequest &) { return plain(404, "<h1>404</h1>"); }, kChapters - 1},
    {"invalid_certificate", {}, 0, true},
    {"read_only_save_folder", {}, 0, false, {}, false, Fault::Disk::ReadOnly},
    {"full_disk", {}, 0, false, {}, false, Fault::Disk::Full},
    {"corrupt_system_db", {}, kChapters, false,
     [](const QString &) {
         return writeFile(databasePath(STR_SETUP_DB), QByteArray("this is not a database").repeated(100));
     }},
    {"task_db_locked_by_another_connection",
     [](const TestRequest &) {
         TestRoute r = plain(200, page(kFaulty));
         r.delayMs = 300; // still running while the lock is held
         return r;
     },
     kChapters, false, {}, true},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, ::testing::ValuesIn(kFaults),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// Book and chapter names come from web pages: whatever they hold, every file lands inside the save
// folder.
TEST(HostileNames, EveryWrittenPathStaysInsideTheSaveFolder)
{
    TestProgramFolder folder;
    TestServer server;
    ASSERT_TRUE(server.start());
    server.setFallback([](const TestRequest &request) { return plain(200, page(chapterOf(request.path))); });
    const QString save = folder.file(QStringLiteral("books/书"));
    QDir().mkpath(save);
    const QStringList names = {QStringLiteral("../../逃出"), QStringLiteral("a/b\\\\c"), QStringLiteral("c:d*e?"),
                               QStringLiteral("行\n\t\x01尾"), QStringLiteral(".."), QStringLiteral("/")};
    for (const int model : {2, 3, 6}) {
        SCOPED_TRACE(model);
        const StoredTask task = storeTask(int(names.size()), save, server.url(QString()).chopped(1), {}, model,
                                          QStringLiteral("UTF-8"), QStringLiteral("../../书:名\x02"));
        for (int i = 0; i < names.size(); ++i)
            ASSERT_TRUE(setDatabFromSQL(QStringLiteral("UPDATE ChaptersList SET name = ?, filename = '' WHERE id = ?"),
                                        {names[i], task.chapters[i]}, STR_TASK_DB));
        initHttpClient();
        CaptureScheduler s;
        s.setEngine(defaultRunEngine());
        RunTimings t;
        t.autoStart = 1;
        s.setTimings(t);
        ASSERT_TRUE(s.load(task.id, false, StartMulti));
        QSignalSpy done(&s, &CaptureScheduler::finished);
        QStringList lines;
        QObject::connect(&s, &CaptureScheduler::message, [&](const QString &line) { lines.append(line); });
        QObject::connect(&s, &CaptureScheduler::outputWritten,
                         [&](const QString &line, const QString &) { lines.append(line); });
        s.begin();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty(); }, 30000));
        EXPECT_TRUE(done.at(0).value(0).toBool()) << lines.join(u'\n').toStdString();
    }
    const QString inside = QDir(save).canonicalPath() + u'/';
    QDirIterator it(folder.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    int written = 0;
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        if (file.absoluteDir() == QDir(folder.path()) || file.absoluteDir() == QDir(folder.file(QStringLiteral("locks"))))
            continue; // the databases and the task locks of the program folder
        EXPECT_TRUE(file.canonicalFilePath().startsWith(inside)) << file.filePath().toStdString();
        ++written;
    }
    EXPECT_GE(written, int(names.size()) + 3); // the chapter files and the three outputs
}

} // namespace
