// A small novel site on 127.0.0.1 for trying Tessarine without a real site: it serves one
// generated book (see demobook.h) until it is stopped with Ctrl+C.

#include "demobook.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <httplib.h>

namespace {
httplib::Server *runningServer = nullptr;

void stopServer(int)
{
    if (runningServer)
        runningServer->stop();
}

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessarine-demo-site"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("演示书站：在 127.0.0.1 上提供一本生成的小说，供试用 Tessarine"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("端口（默认 8088；0 表示任选一个空闲端口）"),
                                        QStringLiteral("PORT"), QStringLiteral("8088"));
    const QCommandLineOption chaptersOption(QStringLiteral("chapters"), QStringLiteral("章节数（1 到 2000，默认 60）"),
                                            QStringLiteral("N"), QStringLiteral("60"));
    parser.addOption(portOption);
    parser.addOption(chaptersOption);
    parser.process(app);

    bool portOk = false, chaptersOk = false;
    const int port = parser.value(portOption).toInt(&portOk);
    tess::demo::DemoBook book;
    book.chapters = parser.value(chaptersOption).toInt(&chaptersOk);
    if (!portOk || port < 0 || port > 65535) {
        print(stderr, QStringLiteral("tessarine-demo-site: 端口必须是 0 到 65535 之间的整数\n"));
        return 2;
    }
    if (!chaptersOk || book.chapters < 1 || book.chapters > 2000) {
        print(stderr, QStringLiteral("tessarine-demo-site: 章节数必须是 1 到 2000 之间的整数\n"));
        return 2;
    }

    httplib::Server server;
    server.Get(R"(/.*)", [&book](const httplib::Request &request, httplib::Response &response) {
        const tess::demo::DemoPage page = tess::demo::demoPage(book, QString::fromStdString(request.path));
        response.status = page.status;
        response.set_content(page.body.toStdString(), page.contentType.toStdString());
    });
    // cpp-httplib's default is SO_REUSEPORT, with which a second demo site shares the port of a
    // running one (and requests alternate between the two books): a port in use is refused.
    server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    int bound = port;
    if (port == 0) {
        bound = server.bind_to_any_port("127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        bound = -1;
    }
    if (bound <= 0) {
        print(stderr, QStringLiteral("tessarine-demo-site: 无法在 127.0.0.1:%1 上监听（端口已被占用？可用 --port 0 任选一个）\n").arg(port));
        return 1;
    }
    runningServer = &server;
    std::signal(SIGINT, stopServer);
    std::signal(SIGTERM, stopServer);
    print(stdout, QStringLiteral("演示书站已启动：《%1》，共 %2 章\n目录页：http://127.0.0.1:%3%4\n按 Ctrl+C 停止。\n")
                      .arg(book.name)
                      .arg(book.chapters)
                      .arg(bound)
                      .arg(tess::demo::demoContentsPath()));
    server.listen_after_bind();
    return 0;
}
