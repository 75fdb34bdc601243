// The update check of a stored task against the contents test of the same page: a task of 5,000
// chapters whose contents page (served on 127.0.0.1) now lists 5,010. Prints both medians and
// their ratio.

#include "base/constants.h"
#include "base/programfolder.h"
#include "capture/contentspage.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "tasks/taskupdate.h"
#include "web/fetch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kStored = 5000;
constexpr int kOnPage = 5010;

std::string contentsPage(int chapters)
{
    std::string html = "<html><head><meta charset=\"utf-8\"></head><body><h1>基准书</h1><ul>";
    for (int i = 1; i <= chapters; ++i)
        html += "<li><a href=\"c" + std::to_string(i) + ".html\">第" + std::to_string(i) + "章 标题</a></li>\n";
    return html + "</ul></body></html>";
}

// A task of kStored chapters stored as the editor stores it; its contents rule takes every link.
qint64 storeTask(const QString &base)
{
    using namespace tess;
    schema::createSetupTable();
    schema::createLogTable();
    schema::createTaskTablesAtStartup();
    setDatabFromSQL(QStringLiteral("INSERT INTO CaptureTask (chapter, name, url, code, save, saveModel) VALUES (?, ?, ?, ?, ?, 0)"),
                    {kStored, QStringLiteral("基准书"), base + QStringLiteral("/index.html"), QStringLiteral("UTF-8"),
                     QStringLiteral("book")},
                    STR_TASK_DB);
    const qint64 id = getDataTableLastId(QStringLiteral("CaptureTask"), STR_TASK_DB);
    QList<DbStatement> rows;
    for (int i = 1; i <= kStored; ++i)
        rows.append({QStringLiteral("INSERT INTO ChaptersList (task_id, serial, name, url, complete, filename) VALUES (?, ?, ?, ?, 0, ?)"),
                     {id, i, QStringLiteral("第%1章 标题").arg(i), base + QStringLiteral("/c%1.html").arg(i),
                      QStringLiteral("%1 第%1章 标题.txt").arg(i)}});
    const QString rule = QStringLiteral(
        "INSERT INTO CaptureSetup (task_id, type, model, name, arrt, code, value, regular) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    rows.append({rule, {id, 0, 0, "a", "", "UTF-8", "", 0}});
    rows.append({rule, {id, 2, 0, "h1", "", "", "", 0}});
    setDatabInTransaction(rows, STR_TASK_DB);
    return id;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tess::initHttpClient();
    const std::string page = contentsPage(kOnPage);
    httplib::Server server;
    server.Get("/index.html", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(page, "text/html; charset=utf-8");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    QTemporaryDir home;
    tess::setSelfPath(home.path());
    const qint64 id = storeTask(base);
    tess::ContentsRule rule;
    rule.name = QStringLiteral("a");
    rule.bookTag = QStringLiteral("h1");

    std::vector<double> contents, update;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer t;
        t.start();
        const tess::ContentsPage p = tess::readContentsPage(base + QStringLiteral("/index.html"), QStringLiteral("UTF-8"), rule);
        contents.push_back(double(t.nsecsElapsed()) / 1e6);
        if (p.chapters.links.size() != kOnPage)
            std::printf("contents test found %lld links\n", static_cast<long long>(p.chapters.links.size()));
        // Each round checks a task that lacks the last 10 chapters again.
        tess::setDatabFromSQL(QStringLiteral("DELETE FROM ChaptersList WHERE task_id = ? AND serial > ?"), {id, kStored},
                              tess::STR_TASK_DB);
        t.restart();
        const tess::TaskUpdateResult r = tess::updateTaskChapters(id);
        update.push_back(double(t.nsecsElapsed()) / 1e6);
        if (r.added != kOnPage - kStored)
            std::printf("update added %d chapters: %s\n", r.added, qPrintable(r.message));
    }
    const double c = median(contents), u = median(update);
    std::printf("contents page of %d chapters: contents test %.1f ms, update check of a %d-chapter task %.1f ms "
                "(median of 7), ratio %.2fx\n",
                kOnPage, c, kStored, u, u / c);
    server.stop();
    serving.join();
    return 0;
}
