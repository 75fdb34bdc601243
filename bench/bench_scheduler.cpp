// Capture scheduler throughput and window-thread responsiveness against a local site whose every
// chapter page answers after 50 ms, a flaky one, and sites that allow only a few requests at once
// (answering 429 beyond them). Prints wall time against the ideal, the largest gap of a 10 ms
// timer on the window thread during the run, and peak memory; for the sites that limit their
// visitors also the share of requests refused, the most in flight at once and the pages that
// were refused more than twice.

#include "base/constants.h"
#include "base/programfolder.h"
#include "run/scheduler.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "web/fetch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <random>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace {

constexpr int kPageDelayMs = 50;

qint64 storeTask(int chapters, int port, const QString &save)
{
    using namespace tess;
    schema::createSetupTable();
    schema::createLogTable();
    schema::createTaskTablesAtStartup();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    setDatabFromSQL(QStringLiteral("INSERT INTO CaptureTask (chapter, name, url, code, save, saveModel) VALUES (?, ?, ?, ?, ?, 0)"),
                    {chapters, QStringLiteral("基准"), base + QStringLiteral("/index.html"), QStringLiteral("UTF-8"), save},
                    STR_TASK_DB);
    const qint64 id = getDataTableLastId(QStringLiteral("CaptureTask"), STR_TASK_DB);
    QList<DbStatement> rows;
    for (int i = 1; i <= chapters; ++i)
        rows.append({QStringLiteral("INSERT INTO ChaptersList (task_id, serial, name, url, complete, filename) VALUES (?, ?, ?, ?, 0, '')"),
                     {id, i, QStringLiteral("第%1章").arg(i), base + QStringLiteral("/c%1.html").arg(i)}});
    const QString rule = QStringLiteral(
        "INSERT INTO CaptureSetup (task_id, type, model, name, arrt, code, value, regular) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    rows.append({rule, {id, 0, 0, "ul", "", "UTF-8", "", 0}});
    rows.append({rule, {id, 1, 2, "", "id", "UTF-8", "content", 0}});
    rows.append({rule, {id, 2, 0, "h1", "", "", "", 0}});
    rows.append({rule, {id, 3, 1, "0", "", "", "", 0}});
    rows.append({rule, {id, 4, 0, "0", "0", "", "", 0}});
    setDatabInTransaction(rows, STR_TASK_DB);
    setDatabFromSQL(QStringLiteral("INSERT INTO log (task_id, url, name, time, savepath, chapter, capture) VALUES (?, ?, ?, ?, ?, ?, 0)"),
                    {id, base, QStringLiteral("基准"), QStringLiteral("2026-01-01"), save, chapters});
    return id;
}

// `pageMs`: the mean time a page takes, for the ideal wall time; `autoTry`: retry passes;
// `idealWorkers`: how many pages the site serves at once at best (0: `threads`).
struct CaseResult {
    double seconds = 0;
    double ideal = 0;
    int captured = 0;
};

CaseResult runCase(int chapters, int threads, int port, double pageMs = kPageDelayMs, int autoTry = 3, int idealWorkers = 0)
{
    QTemporaryDir home;
    tess::setSelfPath(home.path());
    const QString save = QDir(home.path()).filePath(QStringLiteral("book"));
    const qint64 id = storeTask(chapters, port, save);

    tess::CaptureScheduler scheduler;
    scheduler.setEngine(tess::defaultRunEngine());
    tess::RunTimings timings;
    timings.autoStart = 0;
    scheduler.setTimings(timings);
    scheduler.load(id, false, tess::StartMulti);
    scheduler.setThread(threads);
    scheduler.setAutoTry(autoTry);

    QElapsedTimer tick;
    qint64 lastTick = 0;
    qint64 largestGap = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = tick.elapsed();
        largestGap = std::max(largestGap, now - lastTick);
        lastTick = now;
    });

    QEventLoop loop;
    bool ok = false;
    QObject::connect(&scheduler, &tess::CaptureScheduler::finished, &loop, [&](bool finished) {
        ok = finished;
        loop.quit();
    });
    QElapsedTimer wall;
    wall.start();
    tick.start();
    timer.start();
    scheduler.begin();
    loop.exec();
    timer.stop();
    const double seconds = double(wall.elapsed()) / 1000.0;
    const double ideal = double(chapters) * pageMs / 1000.0 / (idealWorkers > 0 ? idealWorkers : threads);
    const tess::DbRows done = tess::getDatabFromSQL(QStringLiteral("SELECT COUNT(*) FROM ChaptersList WHERE task_id = ? AND complete = 1"),
                                              {id}, tess::STR_TASK_DB);
    std::printf("chapters %5d  Thread %2d  %s  captured %5d  wall %7.2f s  ideal %6.2f s  ratio %.2fx  "
                "largest 10 ms timer gap %4lld ms  passes %d\n",
                chapters, threads, ok ? "finished" : "NOT finished", done.value(0).value(0).toInt(), seconds, ideal,
                seconds / ideal, static_cast<long long>(largestGap), scheduler.passes());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("    peak memory so far (max RSS) %.1f MiB\n", double(usage.ru_maxrss) / 1024.0);
    std::fflush(stdout);
    return {seconds, ideal, done.value(0).value(0).toInt()};
}

// A site that answers 429 to a request arriving while `limit` are in flight (with Retry-After: 1
// when `retryAfter`), pages after `minMs` to `maxMs`. Counts what a site's operator would see.
struct LimitingSite {
    std::atomic<int> limit{2};
    std::atomic<bool> retryAfter{true};
    std::atomic<int> minMs{30}, maxMs{50};

    std::atomic<int> inFlight{0};
    std::atomic<int> requests{0};
    std::atomic<int> refusals{0};
    std::atomic<int> mostInFlight{0};
    std::atomic<int> mostAfterRefusal{0};
    std::mutex lock;
    std::map<std::string, int> refusedPerPage;

    static void raise(std::atomic<int> &most, int now)
    {
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }

    void reset()
    {
        requests = 0;
        refusals = 0;
        mostInFlight = 0;
        mostAfterRefusal = 0;
        const std::lock_guard l(lock);
        refusedPerPage.clear();
    }

    void answer(const httplib::Request &req, httplib::Response &res, const std::string &page)
    {
        ++requests;
        const int now = ++inFlight;
        raise(mostInFlight, now);
        if (refusals.load() > 0)
            raise(mostAfterRefusal, now);
        if (now > limit.load()) {
            --inFlight;
            ++refusals;
            {
                const std::lock_guard l(lock);
                ++refusedPerPage[req.path];
            }
            res.status = 429;
            if (retryAfter.load())
                res.set_header("Retry-After", "1");
            return;
        }
        thread_local std::mt19937 random(std::random_device{}());
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(minMs.load(), maxMs.load())(random)));
        res.set_content(page, "text/html; charset=utf-8");
        --inFlight;
    }

    int pagesRefusedMoreThanTwice()
    {
        const std::lock_guard l(lock);
        int n = 0;
        for (const auto &entry : refusedPerPage)
            n += entry.second > 2 ? 1 : 0;
        return n;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tess::initHttpClient();

    const std::string page = "<html><body><h1>章</h1><div id=\"content\">这是本章的正文，足够长的一段文字，用来测量调度。"
                             "</div></body></html>";
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(96); };
    server.Get(R"(/.*)", [&](const httplib::Request &, httplib::Response &res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPageDelayMs));
        res.set_content(page, "text/html; charset=utf-8");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });

    // Names on the command line choose cases ("plain", "load", "polite"); none runs them all.
    const QStringList chosen = app.arguments().mid(1);
    const auto want = [&](const char *name) { return chosen.isEmpty() || chosen.contains(QLatin1String(name)); };

    if (want("plain")) {
        runCase(1000, 10, port);
        runCase(5000, 64, port);
    }

    // The load run: a site that delays every page by 10 to 100 ms and fails 1 % of requests at
    // random; every chapter must be captured after the retry passes.
    std::atomic<int> failures{0};
    httplib::Server flaky;
    flaky.new_task_queue = [] { return new httplib::ThreadPool(96); };
    flaky.Get(R"(/.*)", [&](const httplib::Request &, httplib::Response &res) {
        thread_local std::mt19937 random(std::random_device{}());
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(10, 100)(random)));
        if (std::uniform_int_distribution<int>(0, 99)(random) == 0) {
            ++failures;
            res.status = 500;
            return;
        }
        res.set_content(page, "text/html; charset=utf-8");
    });
    const int flakyPort = flaky.bind_to_any_port("127.0.0.1");
    std::thread flakyServing([&] { flaky.listen_after_bind(); });
    if (want("load")) {
        std::printf("load run: pages delayed 10-100 ms, 1 %% answered 500\n");
        runCase(10000, 64, flakyPort, 55.0, 5);
        std::printf("    requests answered 500: %d\n", failures.load());
    }

    // Sites that answer 429 to any request beyond their limit in flight: the run must keep to
    // what each allows, be refused seldom, and still capture everything near the limit's speed.
    LimitingSite limiting;
    httplib::Server strict;
    strict.new_task_queue = [] { return new httplib::ThreadPool(96); };
    strict.Get(R"(/.*)", [&](const httplib::Request &req, httplib::Response &res) { limiting.answer(req, res, page); });
    const int strictPort = strict.bind_to_any_port("127.0.0.1");
    std::thread strictServing([&] { strict.listen_after_bind(); });
    if (want("polite") || chosen.contains(QLatin1String("polite-short"))) {
        struct Polite {
            const char *what;
            int limit;
            bool retryAfter;
        };
        const Polite sites[] = {
            {"limit 2, Retry-After: 1", 2, true},
            {"limit 2, no Retry-After", 2, false},
            {"limit 4, Retry-After: 1", 4, true},
            {"limit 1, Retry-After: 1", 1, true},
        };
        struct Size {
            int chapters;
            int minMs, maxMs;
        };
        const Size sizes[] = {{222, 30, 30}, {500, 50, 50}, {222, 30, 50}};
        // "polite-short": the 222-chapter cases only.
        const bool shortOnly = chosen.contains(QLatin1String("polite-short"));
        for (const Polite &site : sites) {
            for (const Size &size : sizes) {
                if (shortOnly && size.chapters != 222)
                    continue;
                limiting.limit = site.limit;
                limiting.retryAfter = site.retryAfter;
                limiting.minMs = size.minMs;
                limiting.maxMs = size.maxMs;
                limiting.reset();
                std::printf("polite run: %s, pages after %d-%d ms, Thread 10; ideal = chapters x latency / limit\n", site.what,
                            size.minMs, size.maxMs);
                const CaseResult r =
                    runCase(size.chapters, 10, strictPort, (size.minMs + size.maxMs) / 2.0, 3, site.limit);
                const int requests = limiting.requests.load();
                std::printf("    wall/ideal %.2f  refused %d of %d requests (%.1f %%)  most in flight %d (after the first "
                            "refusal %d)  pages refused more than twice %d  captured %d of %d\n",
                            r.seconds / r.ideal, limiting.refusals.load(), requests,
                            requests > 0 ? 100.0 * limiting.refusals.load() / requests : 0.0, limiting.mostInFlight.load(),
                            limiting.mostAfterRefusal.load(), limiting.pagesRefusedMoreThanTwice(), r.captured,
                            size.chapters);
                std::fflush(stdout);
            }
        }
    }

    // A stop before the server thread listens would be lost, and the join would wait forever.
    for (const httplib::Server *s : {&strict, &flaky, &server})
        while (!s->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    strict.stop();
    strictServing.join();
    flaky.stop();
    flakyServing.join();
    server.stop();
    serving.join();
    return 0;
}
