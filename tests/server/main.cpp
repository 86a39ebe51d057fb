// The local test server as a process of its own: for the README's first run and for
// tests that need the server outside their own process.
#include "rtspserver.h"
#include "testserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends of a socket pair, stay -1 until socketpair succeeds: the signal handler writes to
// index 1 and the event loop watches index 0.
int g_signalPipe[2] = {-1, -1};

// Does nothing but write one byte, a call allowed inside a signal handler; the quit itself happens
// later in the event loop, when the notifier sees the byte.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so the server shuts down in order.
void quitOnSignals(QCoreApplication &app)
{
    // If the pair cannot be made, no handlers are installed and SIGINT and SIGTERM keep their
    // default action of ending the process at once, without server.stop().
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

// Returns 0, meaning "a free port", when the option is absent, leaving *ok as the caller set it;
// "70000" parses, but 70000 > 65535 sets *ok to false, and the truncated value is never used
// because main exits.
quint16 portOption(const QCommandLineParser &parser, const QString &name, bool *ok)
{
    if (!parser.isSet(name))
        return 0;
    const uint value = parser.value(name).toUInt(ok);
    *ok = *ok && value <= 65535;
    return quint16(value);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelka_test_server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the video-surveillance platform server (127.0.0.1 only)."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("HTTP and WebSocket port (default: a free one)."), QStringLiteral("port")});
    parser.addOption({QStringLiteral("rtsp-port"), QStringLiteral("RTSP port (default: a free one)."), QStringLiteral("port")});
    parser.addOption({QStringLiteral("data"), QStringLiteral("Seed data JSON file (default: the built-in one)."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("no-rtsp"), QStringLiteral("Do not serve RTSP.")});
    parser.addOption({QStringLiteral("live-rate"),
                      QStringLiteral("Frames a second of the RTSP cameras whose mount names no rate (default: 25)."),
                      QStringLiteral("fps")});
    parser.addOption({QStringLiteral("still-load"),
                      QStringLiteral("State answers carry no load samples and the disks their seeded use: the home page's charts stay still.")});
    parser.addOption({QStringLiteral("hostile"), QStringLiteral("Start in the hostile mode (POST /__control/hostile switches it).")});
    parser.addOption({QStringLiteral("hostile-canary"), QStringLiteral("The local file the hostile texts' pictures name."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("hostile-port"), QStringLiteral("The port on 127.0.0.2 the hostile answers name."),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("make-media"),
                      QStringLiteral("Make the media fixtures in their cache ($ZELKA_MEDIA_CACHE) and exit.")});
    parser.process(app);

    // The flags start true because portOption only touches them when the option is given.
    bool httpOk = true;
    bool rtspOk = true;
    const quint16 httpPort = portOption(parser, QStringLiteral("port"), &httpOk);
    const quint16 rtspPort = portOption(parser, QStringLiteral("rtsp-port"), &rtspOk);
    bool hostileOk = true;
    TestServerHostility hostility;
    hostility.on = parser.isSet(QStringLiteral("hostile"));
    // The hostile port is checked even without --hostile, so a bad value is refused either way.
    hostility.otherPort = portOption(parser, QStringLiteral("hostile-port"), &hostileOk);
    if (!httpOk || !rtspOk || !hostileOk) {
        std::fprintf(stderr, "zelka_test_server: a port must be a number from 0 to 65535\n");
        return 2;
    }
    bool rateOk = true;
    const int liveRate = parser.isSet(QStringLiteral("live-rate")) ? parser.value(QStringLiteral("live-rate")).toInt(&rateOk)
                                                                     : RtspServer::kDefaultLiveFrameRate;
    // Usage errors exit with 2, failures to start with 1.
    if (!rateOk || liveRate < 1 || liveRate > 60) {
        std::fprintf(stderr, "zelka_test_server: a live rate must be a number from 1 to 60\n");
        return 2;
    }
    TestServer server;
    server.setFixedPorts(httpPort, rtspPort);
    server.setLiveFrameRate(liveRate);
    server.setStillLoad(parser.isSet(QStringLiteral("still-load")));
    const bool mediaOnly = parser.isSet(QStringLiteral("make-media"));
    // With --make-media the server starts without RTSP and is stopped as soon as start() returns.
    server.setRtspEnabled(!mediaOnly && !parser.isSet(QStringLiteral("no-rtsp")));
    if (!server.start(parser.value(QStringLiteral("data")))) {
        std::fprintf(stderr, "zelka_test_server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    if (mediaOnly) {
        server.stop();
        std::printf("media ready\n");
        return 0;
    }
    // Without --hostile-canary the path the server already holds after start() is kept, so
    // setHostility() always gets one.
    if (parser.isSet(QStringLiteral("hostile-canary")))
        hostility.canaryPath = parser.value(QStringLiteral("hostile-canary"));
    else
        hostility.canaryPath = server.hostility().canaryPath;
    if (!server.setHostility(hostility)) {
        std::fprintf(stderr, "zelka_test_server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    // Signals are routed to quit only once the server is up; a signal during startup still ends
    // the process at once.
    quitOnSignals(app);
    // stdout is fully buffered when it is a pipe, so the flush after these lines lets a parent
    // process read the ports and credentials before the event loop starts.
    std::printf("http %s:%u\n", qPrintable(server.host()), unsigned(server.httpPort()));
    if (server.rtspPort() != 0)
        std::printf("rtsp %s:%u\n", qPrintable(server.host()), unsigned(server.rtspPort()));
    if (hostility.on)
        std::printf("hostile canary %s other 127.0.0.2:%u\n", qPrintable(hostility.canaryPath), unsigned(hostility.otherPort));
    std::printf("user %s\npassword %s\n", qPrintable(server.userName()), qPrintable(server.password()));
    std::fflush(stdout);
    // exec() returns after a signal's quit, and the server is then stopped before exit.
    const int code = app.exec();
    server.stop();
    return code;
}
