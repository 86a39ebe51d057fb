// How fast a large record downloads through the client's transport, and how late the
// window's thread gets meanwhile. A record file of SIZE MB is served from disk by a small
// HTTP server on 127.0.0.1 (its own thread, sendfile: nothing of it is held in memory),
// downloaded through the real HttpManager as the API client asks for records (type
// Download) into FOLDER while a 16 ms timer runs on the main thread, then fetched again
// with curl into the same folder. Prints one JSON object: seconds and MB/s of each, the
// client's over curl's time, and the timer's lateness (max, p99) during the client's run.
// With --format ts the record is an MPEG-TS instead, each of its packets walked by the
// client's judge (a picture every 4 MB), where an MP4's boxes are few.
//   zelka_download_bench --folder FOLDER [--size-mb SIZE] [--format mp4|ts] [--curl PATH]   (default 1024 MB, mp4)
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "faultbody.h"
#include "httpmanager.h"
#include "httprequest.h"

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;
constexpr int kTickMs = 16;

// An MP4 the client takes as whole: ftyp, a movie box of one video track whose index
// lists one sample in one chunk, and the media box with the rest, that sample. Made once
// per size and kept in the folder between runs.
QByteArray box(const char *type, const QByteArray &content)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(quint32(8 + content.size()), bytes.data());
    return bytes + type + content;
}

QByteArray u32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray movie(quint32 mediaAt, quint32 mediaBytes)
{
    const QByteArray full(4, '\0'); // version and flags
    const QByteArray header = full + u32(0) + u32(0) + u32(1) + QByteArray(72, '\0'); // track 1
    const QByteArray handler = full + u32(0) + "vide" + QByteArray(13, '\0');
    const QByteArray table = box("stsc", full + u32(1) + u32(1) + u32(1) + u32(1)) + box("stsz", full + u32(mediaBytes) + u32(1))
        + box("stco", full + u32(1) + u32(mediaAt));
    const QByteArray media = box("hdlr", handler) + box("minf", box("stbl", table));
    return box("moov", box("trak", box("tkhd", header) + box("mdia", media)));
}

// An MPEG-TS of whole packets, `size` or a little less: blocks of 4 MB, each opening with
// the program tables and a picture.
bool makeTsRecord(const QString &path, qint64 size)
{
    const QByteArray block = FaultBody::tsRecord(int(4 * kMegabyte / 188));
    const qint64 whole = size / 188 * 188;
    if (QFileInfo(path).size() == whole)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (qint64 left = whole; left > 0; left -= block.size()) {
        if (file.write(block.constData(), qMin<qint64>(left, block.size())) < 0)
            return false;
    }
    return file.flush();
}

bool makeRecord(const QString &path, qint64 size)
{
    if (QFileInfo(path).size() == size)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray type = box("ftyp", QByteArray("isom\0\0\2\0isommp41", 16));
    const qint64 headBytes = type.size() + movie(0, 0).size() + 8;
    const QByteArray head = type + movie(quint32(headBytes), quint32(size - headBytes)) + u32(quint32(size - headBytes + 8)) + "mdat";
    file.write(head);
    QByteArray block(4 * kMegabyte, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 131 + 17) & 0xff);
    for (qint64 left = size - head.size(); left > 0; left -= block.size()) {
        if (file.write(block.constData(), qMin<qint64>(left, block.size())) < 0)
            return false;
    }
    return file.flush();
}

// Serves the one file to every GET, one connection at a time, each closed after its answer.
class FileServer
{
public:
    explicit FileServer(const QString &path)
        : m_path(QFile::encodeName(path))
    {
    }
    ~FileServer() { stop(); }

    bool start()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 8) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this]() { serve(); });
        return true;
    }

    // Wakes the accept and joins.
    void stop()
    {
        if (m_listener < 0)
            return;
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
        m_listener = -1;
    }

    quint16 port() const { return m_port; }

private:
    void serve()
    {
        for (;;) {
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                return;
            answer(connection);
            ::close(connection);
        }
    }

    void answer(int connection)
    {
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, int(got));
        }
        const int file = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
        struct stat status{};
        if (file < 0 || ::fstat(file, &status) != 0)
            return;
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: "
            + QByteArray::number(qint64(status.st_size)) + "\r\nConnection: close\r\n\r\n";
        if (::send(connection, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size()) {
            off_t offset = 0;
            while (offset < status.st_size && ::sendfile(connection, file, &offset, size_t(status.st_size - offset)) > 0) {
            }
        }
        ::close(file);
    }

    QByteArray m_path;
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

// How late each tick of a 16 ms timer on this thread came, while it runs.
class TickLateness
{
public:
    TickLateness()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kTickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            const double now = m_clock.nsecsElapsed() / 1e6;
            m_late.append(qMax(0.0, now - m_last - kTickMs));
            m_last = now;
        });
    }
    void start()
    {
        m_late.clear();
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    int ticks() const { return int(m_late.size()); }
    double percentile(double share) const
    {
        if (m_late.isEmpty())
            return -1;
        QList<double> sorted = m_late;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(qMin(qsizetype(share * sorted.size()), sorted.size() - 1));
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    QList<double> m_late;
};

double rounded(double value, int digits = 3)
{
    const double scale = std::pow(10.0, digits);
    return std::round(value * scale) / scale;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("folder"), QStringLiteral("where the record and the downloads go"), QStringLiteral("folder")});
    parser.addOption({QStringLiteral("size-mb"), QStringLiteral("the record's size"), QStringLiteral("MB"), QStringLiteral("1024")});
    parser.addOption({QStringLiteral("curl"), QStringLiteral("curl to compare with"), QStringLiteral("path"), QStringLiteral("curl")});
    parser.addOption({QStringLiteral("format"), QStringLiteral("the record's format"), QStringLiteral("mp4|ts"), QStringLiteral("mp4")});
    parser.process(app);
    const QDir folder(parser.value(QStringLiteral("folder")));
    qint64 size = parser.value(QStringLiteral("size-mb")).toLongLong() * kMegabyte;
    const bool ts = parser.value(QStringLiteral("format")) == QLatin1String("ts");
    if (!parser.isSet(QStringLiteral("folder")) || !folder.exists() || size <= 64
        || (!ts && parser.value(QStringLiteral("format")) != QLatin1String("mp4"))) {
        std::fprintf(stderr, "usage: zelka_download_bench --folder FOLDER [--size-mb SIZE] [--format mp4|ts] [--curl PATH]\n");
        return 2;
    }
    const QString source = folder.filePath(ts ? QStringLiteral("source.ts") : QStringLiteral("source.mp4"));
    if (!(ts ? makeTsRecord(source, size) : makeRecord(source, size))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
        return 1;
    }
    size = QFileInfo(source).size();
    // Each download starts with nothing of the others waiting to be written back.
    ::sync();
    FileServer server(source);
    if (!server.start()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/record.mp4").arg(server.port());

    // The client: the real transport, handed a download as the API client hands it one.
    const QString clientFile = folder.filePath(QStringLiteral("client.mp4"));
    QFile::remove(clientFile);
    HttpManager transport;
    transport.initialize();
    auto *request = new HttpRequest(url, QByteArray(), HttpRequest::Download);
    request->filePath = clientFile;
    int error = -1;
    QString errorText;
    QEventLoop loop;
    QObject::connect(request, &HttpRequest::finished, &loop, [&]() {
        error = request->error;
        errorText = request->errorString;
        loop.quit();
    });
    TickLateness lateness;
    QElapsedTimer clock;
    lateness.start();
    clock.start();
    transport.request(request);
    loop.exec();
    const double clientSeconds = clock.nsecsElapsed() / 1e9;
    lateness.stop();
    delete request;
    const bool clientWhole = error == 0 && QFileInfo(clientFile).size() == size;
    QFile::remove(clientFile);

    const QString curlFile = folder.filePath(QStringLiteral("curl.mp4"));
    ::sync();
    QProcess curl;
    clock.start();
    curl.start(parser.value(QStringLiteral("curl")), {QStringLiteral("-sf"), QStringLiteral("-o"), curlFile, url});
    const bool curlRan = curl.waitForFinished(600000) && curl.exitCode() == 0;
    const double curlSeconds = clock.nsecsElapsed() / 1e9;
    const bool curlWhole = curlRan && QFileInfo(curlFile).size() == size;
    QFile::remove(curlFile);
    server.stop();

    const double megabytes = double(size) / kMegabyte;
    QJsonObject result{
        {QStringLiteral("size_mb"), megabytes},
        {QStringLiteral("client_s"), rounded(clientSeconds)},
        {QStringLiteral("client_mb_s"), rounded(megabytes / clientSeconds, 1)},
        {QStringLiteral("client_whole"), clientWhole},
        {QStringLiteral("curl_s"), rounded(curlSeconds)},
        {QStringLiteral("curl_mb_s"), rounded(megabytes / curlSeconds, 1)},
        {QStringLiteral("curl_whole"), curlWhole},
        {QStringLiteral("client_over_curl"), rounded(clientSeconds / curlSeconds, 2)},
        {QStringLiteral("timer_ticks"), lateness.ticks()},
        {QStringLiteral("timer_late_max_ms"), rounded(lateness.percentile(1.0), 1)},
        {QStringLiteral("timer_late_p99_ms"), rounded(lateness.percentile(0.99), 1)},
    };
    if (!clientWhole)
        result.insert(QStringLiteral("client_error"), QStringLiteral("%1 %2").arg(error).arg(errorText));
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return clientWhole && curlWhole ? 0 : 1;
}
