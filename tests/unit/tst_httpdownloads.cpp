#include <QElapsedTimer>
#include <QStorageInfo>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <QtEndian>

#include <algorithm>
#include <array>
#include <csignal>
#include <sys/resource.h>

#include "downloadbodycheck.h"
#include "downloadfailure.h"
#include "faultbody.h"
#include "flvtagwalk.h"
#include "httptransportkit.h"
#include "mp4boxwalk.h"
#include "privatemounts.h"
#include "threadedtestserver.h"
#include "tspacketwalk.h"

// Downloads through the transport: only the whole record replaces a file, every failure
// says why and leaves the folder as it was.
class TestHttpDownloads : public QObject, protected HttpTransportKit
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(startServer(), qPrintable(m_server.errorString())); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void downloadNewAndExistingFile()
    {
        const QByteArray body = everyRecord().first().body;
        QVERIFY(body.size() > 1000);
        fault(QStringLiteral("/d/file.mp4"), bodyFault(200, body));
        const QString target = m_dir->filePath(QStringLiteral("r.mp4"));
        for (int round = 0; round < 2; ++round) {
            if (round == 1) {
                QFile old(target);
                QVERIFY(old.open(QIODevice::WriteOnly));
                old.write("old content that must not survive");
            }
            HttpRequest *request = makeRequest(QStringLiteral("d/file.mp4"), HttpRequest::Download);
            request->filePath = target;
            const Outcome outcome = run(request);
            QCOMPARE(outcome.finishedCount, 1);
            QCOMPARE(outcome.error, 0);
            QVERIFY(outcome.data.isEmpty());
            QVERIFY(outcome.progressCount >= 1);
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), body);
            QCOMPARE(filesIn(m_dir->path()), QStringList{QStringLiteral("r.mp4")});
        }
    }

    // A repeat onto a complete file keeps that file until its own body is complete:
    // stopped by the operator or blocked by a folder of that name, the old copy stays as
    // it was and no temporary file is left beside it.
    void repeatThatStopsKeepsTheOldFile()
    {
        const QByteArray old = patternBytes(5000);
        const QString target = m_dir->filePath(QStringLiteral("r.mp4"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
        file.close();
        const auto oldFileIntact = [&]() {
            QFile check(target);
            return check.open(QIODevice::ReadOnly) && check.readAll() == old
                && filesIn(m_dir->path()) == QStringList{QStringLiteral("r.mp4")};
        };

        TestServerFault slow = bodyFault(200, patternBytes(64 * 1024));
        slow.slowChunkDelayMs = 50;
        fault(QStringLiteral("/d/slow"), slow);
        HttpRequest *request = makeRequest(QStringLiteral("d/slow"), HttpRequest::Download);
        request->filePath = target;
        Outcome outcome = run(request, [](HttpRequest *r) { emit r->stopDownload(); });
        QCOMPARE(outcome.finishedCount, 1);
        QCOMPARE(outcome.error, int(QNetworkReply::OperationCanceledError));
        QVERIFY(outcome.progressCount >= 1); // stopped with part of the body received
        QVERIFY(oldFileIntact());

        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("taken.mp4")));
        m_server.clearRequestLog();
        const QString taken = m_dir->filePath(QStringLiteral("taken.mp4"));
        request = makeRequest(QStringLiteral("d/any"), HttpRequest::Download);
        request->filePath = taken;
        outcome = run(request);
        QCOMPARE(outcome.error, HttpRequest::LocalFileError);
        QCOMPARE(outcome.errorString, QStringLiteral("文件已经存在且无法写入!"));
        QVERIFY(QFileInfo(taken).isDir());
        QVERIFY(m_server.requestLog().isEmpty());
    }

    // Only the whole record replaces the copy downloaded before, whatever stands in its
    // place: a body broken off short of its announced length, broken off in chunks before
    // the last one, or cut short with neither (an MP4, FLV or MPEG-TS shows it by its own
    // framing); no body, a 204, a 206 with a piece; an error document with any type or
    // none. Each comes after an API call, on the kept-alive connection it leaves, from a
    // server answering on its own thread as one in another process does: the network layer
    // then at times sends the request again and ends the short reply without an error (1 in
    // about 40 for the chunked body), and only the framing tells. The copy stays byte for
    // byte, alone in its folder, and a document is kept as the outcome's data.
    void repeatThatIsNotTheRecordKeepsTheCopy()
    {
        ThreadedTestServer server;
        QVERIFY(server.start());
        quint16 port = 0;
        const QString path = QStringLiteral("/media/record.mp4");
        server.call([&](TestServer *s) {
            port = s->httpPort();
            s->setFault(QStringLiteral("/api/ping"), bodyFault(200, "{}"));
        });
        const QString target = m_dir->filePath(QStringLiteral("rec.mp4"));
        const auto download = [&]() {
            auto *request = new HttpRequest(QStringLiteral("127.0.0.1"), port, path.mid(1), {}, HttpRequest::Download);
            request->filePath = target;
            return run(request);
        };
        const auto gets = [&]() {
            QList<TestServerRequest> log;
            server.call([&](TestServer *s) { log = s->requestLog(); });
            return log;
        };
        QCOMPARE(download().error, 0);
        QCOMPARE(gets().last().header("accept-encoding"), QByteArray("identity"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray record = file.readAll();
        file.close();
        QCOMPARE(record.mid(4, 4), QByteArray("ftyp"));
        const QByteArray flv = fetched(QStringLiteral("media/record.flv"));
        const QByteArray ts = fetched(QStringLiteral("hls/r/seg000.ts"));
        QCOMPARE(flv.left(3), QByteArray("FLV"));
        QCOMPARE(ts.at(0), '\x47');
        // The server cuts a close-delimited body at its half. A TS or FLV cut where a packet or
        // a tag ends is whole as far as anyone can tell: the TS cut is given an odd number of
        // packets (the encoder's output, and with it the count, differs between machines), and
        // the FLV's half must fall inside a tag.
        const QByteArray tsToCut = (ts.size() / 188) % 2 ? ts : ts.chopped(188);
        for (qsizetype at = 13; at + 11 <= flv.size();) {
            at += 11 + (quint8(flv[at + 1]) << 16 | quint8(flv[at + 2]) << 8 | quint8(flv[at + 3])) + 4;
            QVERIFY2(at != flv.size() / 2, "the FLV record's half is where a tag ends");
        }
        const auto copyIntact = [&]() {
            QFile check(target);
            return check.open(QIODevice::ReadOnly) && check.readAll() == record
                && filesIn(m_dir->path()) == QStringList{QStringLiteral("rec.mp4")};
        };
        const auto restoreCopy = [&]() {
            for (const QString &name : filesIn(m_dir->path()))
                QFile::remove(m_dir->filePath(name));
            QFile copy(target);
            return copy.open(QIODevice::WriteOnly) && copy.write(record) == record.size();
        };

        const QByteArray json = R"( {"ZelkaVSS":{"Header":{"ErrorNum":"404","ErrorString":"no record"}}})";
        const QByteArray xml = "\xEF\xBB\xBF\n<?xml version=\"1.0\"?><Error><Code>404</Code></Error>";
        const QByteArray html = "<!DOCTYPE HTML><html><body>Not Found</body></html>";
        const QByteArray commented = "<!-- upstream -->\n<html><body>busy</body></html>";
        const QByteArray head = "<head><title>502 Bad Gateway</title></head>";
        const QByteArray text = "record not found";
        // Text past the opening's 4 KB, a character broken off where it ends.
        const QByteArray longText = QString(2000, QChar(0x9519)).toUtf8();
        const auto answer = [](int status, const QByteArray &body, const QByteArray &type) {
            TestServerFault f;
            f.status = status;
            f.body = body;
            f.contentType = type;
            f.noContentType = type.isEmpty();
            return f;
        };
        struct Case
        {
            const char *name;
            TestServerFault fault;
            int rounds;
            QByteArray data; // kept as the outcome's data
            QStringList says; // what the failure may say; empty: any words
        };
        // The record as the fault's own body: written at once, with no file to read first.
        const auto cut = [&answer](const QByteArray &body, const QByteArray &type, bool chunked) {
            TestServerFault f = answer(200, body, type);
            f.chunkedCut = chunked;
            f.closeDelimitedCut = !chunked;
            return f;
        };
        const auto encoded = [](TestServerFault f, const QByteArray &encoding) {
            f.contentEncoding = encoding;
            return f;
        };
        const auto cutAt = [&cut](const QByteArray &body, qint64 at) {
            TestServerFault f = cut(body, "video/mp4", false);
            f.cutAt = at;
            return f;
        };
        QCOMPARE(everyRecord().size(), 16);
        TestServerFault atMedia = cut(record, "video/mp4", false);
        atMedia.cutBeforeBox = "mdat";
        QVERIFY(FaultBody::boxStart(record, "mdat") > FaultBody::boxStart(record, "moov"));
        const QByteArray movieLast = recordNamed("last.mp4"); // its movie box last, of size 0
        const QByteArray avLast = recordNamed("avlast.mp4");  // with sound, its movie box last, of size 0
        QCOMPARE(movieLast.mid(FaultBody::boxStart(movieLast, "moov"), 4), QByteArray(4, '\0'));
        TestServerFault bomb = answer(200, {}, "video/mp4");
        bomb.gzipZeros = qint64(1) << 30;
        const QByteArray png = FaultBody::errorPicture("png"), jpeg = FaultBody::errorPicture("jpeg");
        const QByteArray gbk = "\xB4\xED\xCE\xF3\xA3\xBA\xC2\xBC\xCF\xF1\xCE\xC4\xBC\xFE\xB2\xBB\xB4\xE6\xD4\xDA";
        const QByteArray utf16("\xFF\xFE\x19\x95\xEF\x8B\x1A\xFF\x55\x5F\xCF\x50\x0D\x4E\x58\x5B\x28\x57", 18);
        const QByteArray escaped = "record \x1bnot found", nulEnded("record not found\0", 17), startCode("\0\0\1", 3);
        // Cut short, then sent whole as what was cut: with its length, in chunks with the last one, or to the close.
        const auto truncated = [&answer](const QByteArray &body, qint64 at, const char *framing) {
            TestServerFault f = answer(200, body.left(at), "video/mp4");
            f.chunked = qstrcmp(framing, "chunks") == 0;
            f.closeDelimited = qstrcmp(framing, "close") == 0;
            return f;
        };
        const qint64 mediaStart = FaultBody::boxStart(record, "mdat"), tagsEnd = FaultBody::flvTagEnd(flv, 3);
        const qint64 videoTrackEnd = FaultBody::trackStart(avLast, 2);
        QVERIFY(videoTrackEnd > FaultBody::boxStart(avLast, "moov"));
        const QByteArray nulls = FaultBody::nullPackets(50);
        const auto typed = [](TestServerFault f, const char *framing) {
            f.chunked = qstrcmp(framing, "chunks") == 0;
            f.closeDelimited = qstrcmp(framing, "close") == 0;
            return f;
        };
        // A TS's program tables, then null packets: a record's start that never shows a picture.
        const QByteArray tables = tsRecord(3).left(2 * 188);
        TestServerFault paddingBomb = answer(200, tables, "video/mp2t");
        paddingBomb.gzipNullPackets = qint64(1) << 30;
        TestServerFault closeMidBody = answer(200, record, "video/mp4");
        closeMidBody.closeMidBody = true;
        const QByteArray keyframes = realRecord("keyframes.flv").body, keyframesNoSize = realRecord("kfnosize.flv").body;
        const QByteArray fragmented = realRecord("fragk.mp4").body, indexed = realRecord("sidx.mp4").body;
        const QByteArray stuffed = FaultBody::tsRecord(5, FaultBody::TsVideo::Stuffing), halved = withHalfItsChunkOffsets(realRecord("faststart.mp4").body);
        QVERIFY(FaultBody::boxStart(fragmented, "moof", 6) > 0 && FaultBody::boxStart(indexed, "moof", 5) > 0 && !halved.isEmpty());
        const QStringList cutShort = {DownloadFailure::incomplete()};
        const QStringList notWhole = {DownloadFailure::incomplete(), DownloadFailure::notTheFile()};
        const QStringList notTheFile = {DownloadFailure::notTheFile()};
        const QStringList brokenOff = {DownloadFailure::connectionLost(), DownloadFailure::incomplete()};
        const QList<Case> cases = {
            {"broken off", closeMidBody, 24, {}, brokenOff},
            {"chunks broken off", cut(record, "video/mp4", true), 100, {}, brokenOff},
            {"close-delimited, cut", cut(record, "video/mp4", false), 5, {}, cutShort},
            {"size-0 mdat, close-delimited, cut", cut(FaultBody::withMediaToTheEnd(record), "video/mp4", false), 5, {},
             cutShort},
            {"gzip, close-delimited, cut", encoded(cut(record, "video/mp4", false), "gzip"), 5, {}, cutShort},
            {"unknown encoding", encoded(answer(200, record, "video/mp4"), "br"), 3, {}, {DownloadFailure::notTheFile()}},
            {"FLV, chunks broken off", cut(flv, "video/x-flv", true), 100, {}, brokenOff},
            {"FLV, close-delimited, cut", cut(flv, "video/x-flv", false), 5, {}, cutShort},
            {"TS, chunks broken off", cut(ts, "video/mp2t", true), 100, {}, brokenOff},
            {"TS, close-delimited, cut", cut(tsToCut, {}, false), 5, {}, cutShort},
            {"empty 200", answer(200, {}, "video/mp4"), 3, {}},
            {"204", answer(204, {}, "video/mp4"), 3, {}},
            {"206 with 1 KB", answer(206, record.left(1024), "video/mp4"), 3, {}},
            {"untyped HTML", answer(200, html, {}), 3, html},
            {"untyped XML", answer(200, xml, {}), 3, xml},
            {"JSON typed video/mp4", answer(200, json, "video/mp4"), 3, json},
            {"gzip JSON typed video/mp4", encoded(answer(200, json, "video/mp4"), "gzip"), 3, json},
            {"text typed video/mp4", answer(200, text, "video/mp4"), 3, text},
            {"long text typed octet-stream", answer(200, longText, "application/octet-stream"), 3, longText},
            {"untyped HTML opening with a comment", answer(200, commented, {}), 3, commented},
            {"untyped HTML opening with its head", answer(200, head, {}), 3, head},
            {"JSON typed octet-stream", answer(200, json, "application/octet-stream"), 3, json},
            {"JSON", answer(200, json, "application/json"), 3, json},
            {"untyped JSON", answer(200, json, {}), 3, json},
            {"PNG typed video/mp4", answer(200, png, "video/mp4"), 3, png, notTheFile},
            {"JPEG typed video/mp4", answer(200, jpeg, "video/mp4"), 3, jpeg, notTheFile},
            {"a start code typed video/mp4", answer(200, startCode, "video/mp4"), 3, startCode, notTheFile},
            {"GBK text typed video/mp4", answer(200, gbk, "video/mp4"), 3, gbk, notTheFile},
            {"UTF-16 text typed video/mp4", answer(200, utf16, "video/mp4"), 3, utf16, notTheFile},
            {"text with an ESC typed video/mp4", answer(200, escaped, "video/mp4"), 3, escaped, notTheFile},
            {"text ending in a NUL typed video/mp4", answer(200, nulEnded, "video/mp4"), 3, nulEnded, notTheFile},
            {"close-delimited, cut where mdat starts", atMedia, 3, {}, cutShort},
            {"size-0 moov, close-delimited, cut inside it", cutAt(movieLast, movieLast.size() - 37), 3, {}, cutShort},
            {"FLV, close-delimited, cut in its header", cutAt(flv, 7), 3, flv.left(7), notWhole},
            {"FLV, close-delimited, cut where a tag ends", cutAt(flv, FaultBody::flvTagEnd(flv, 3)), 3, {}, cutShort},
            {"TS, close-delimited, cut where a packet ends", cutAt(ts, 20 * 188), 3, {}, cutShort},
            {"TS, close-delimited, its first packet", cutAt(ts, 188), 3, ts.left(188), notWhole},
            {"MP4 cut where its media starts, its length announced", truncated(record, mediaStart, "length"), 3, {}, cutShort},
            {"MP4 cut where its media starts, in chunks to the last", truncated(record, mediaStart, "chunks"), 3, {}, cutShort},
            {"MP4 cut at its first chunk, its length announced", truncated(record, mediaStart + 8, "length"), 3, {}, cutShort},
            {"FLV cut where a tag ends, its length announced", truncated(flv, tagsEnd, "length"), 3, {}, cutShort},
            {"FLV cut where a tag ends, in chunks to the last", truncated(flv, tagsEnd, "chunks"), 3, {}, cutShort},
            {"size-0 moov cut after its video track by the close", truncated(avLast, videoTrackEnd, "close"), 3, {}, cutShort},
            {"null packets, their length announced", answer(200, nulls, "video/mp2t"), 3, nulls, notTheFile},
            {"null packets in chunks", typed(answer(200, nulls, "video/mp2t"), "chunks"), 3, nulls, notTheFile},
            {"null packets to the close", typed(answer(200, nulls, "video/mp2t"), "close"), 3, nulls, notTheFile},
            {"an FLV with a keyframe index past 64 KB cut where a tag ends, its length announced",
             truncated(keyframes, FaultBody::flvTagEnd(keyframes, 1000), "length"), 3, {}, cutShort},
            {"a fragmented MP4 cut after 5 fragments by the close", truncated(fragmented, FaultBody::boxStart(fragmented, "moof", 6), "close"),
             3, {}, cutShort},
            {"a TS whose video packet carries 0xFF", answer(200, stuffed, "video/mp2t"), 3, stuffed, notTheFile},
            {"an MP4 cut before its 5th fragment of those its segment index lists, its length announced",
             truncated(indexed, FaultBody::boxStart(indexed, "moof", 5), "length"), 3, {}, cutShort},
            {"an FLV without a size cut before its last key frame, its length announced",
             truncated(keyframesNoSize, FaultBody::flvTagEnd(keyframesNoSize, 10), "length"), 3, {}, cutShort},
            {"an MP4 whose chunk offsets list half its chunks, its length announced", answer(200, halved, "video/mp4"), 3, {},
             cutShort},
            {"gzip bomb of zeros", bomb, 3, QByteArray(64 * 1024, '\0'), notTheFile},
            {"gzip bomb of a TS's tables and null packets", paddingBomb, 3, (tables + FaultBody::nullPackets(400)).left(64 * 1024),
             notTheFile},
        };
        QStringList passed;
        for (const Case &c : cases) {
            server.call([&](TestServer *s) { s->setFault(path, c.fault); });
            int sentTwice = 0, failed = 0;
            for (int round = 0; round < c.rounds; ++round) {
                // An API call first leaves a kept-alive connection for the download to reuse.
                QCOMPARE(run(new HttpRequest(QStringLiteral("127.0.0.1"), port, QStringLiteral("api/ping"))).error, 0);
                server.call([](TestServer *s) { s->clearRequestLog(); });
                const Outcome outcome = download();
                const int sent = int(gets().size());
                sentTwice += sent > 1 ? 1 : 0;
                if (outcome.finishedCount == 1 && outcome.error != 0 && !outcome.errorString.isEmpty()
                    && (c.says.isEmpty() || c.says.contains(outcome.errorString)) && outcome.data == c.data
                    && copyIntact())
                    continue;
                if (failed++ == 0)
                    passed << QStringLiteral("%1 from round %2 (error %3 \"%4\", %5 GETs)").arg(QLatin1String(c.name))
                                  .arg(round).arg(outcome.error).arg(outcome.errorString).arg(sent);
                restoreCopy(); // each case and round on the copy as it was
            }
            if (failed > 0)
                passed.last() += QStringLiteral(" in %1 of %2 rounds").arg(failed).arg(c.rounds);
            qInfo("%s: the request was sent twice in %d of %d rounds", c.name, sentTwice, c.rounds);
        }
        QVERIFY2(passed.isEmpty(), qPrintable(passed.join(QStringLiteral(", "))));
    }

    void downloadIntoMissingFolderSendsNothing()
    {
        HttpRequest *request = makeRequest(QStringLiteral("d/any"), HttpRequest::Download);
        request->filePath = m_dir->filePath(QStringLiteral("missing/sub/r.mp4"));
        const Outcome outcome = run(request);
        QCOMPARE(outcome.finishedCount, 1);
        QCOMPARE(outcome.error, HttpRequest::LocalFileError);
        QCOMPARE(outcome.errorString, DownloadFailure::folderNotWritable(m_dir->filePath(QStringLiteral("missing/sub"))));
        QVERIFY(m_server.requestLog().isEmpty());
    }

    // What the caller does while its download runs on the download thread. A stop ends
    // it as stopped, once, with no file; a stop raced with the end gives that or the whole
    // file, never a file said to have failed; a request deleted mid-body is told nothing
    // and its download runs on to the whole file, alone in the folder; a transport
    // destroyed mid-body tells nothing and leaves no temporary file.
    void whatTheCallerDoesMidDownload_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("stop mid-body") << QStringLiteral("stop");
        QTest::newRow("stop raced with the end") << QStringLiteral("stop at the end");
        QTest::newRow("request deleted mid-body") << QStringLiteral("delete request");
        QTest::newRow("transport destroyed mid-body") << QStringLiteral("delete transport");
    }

    void whatTheCallerDoesMidDownload()
    {
        QFETCH(QString, action);
        const QString target = m_dir->filePath(QStringLiteral("t.mp4"));
        const auto startWith = [&](const TestServerFault &body, const std::function<void(HttpRequest *)> &duringRun) {
            fault(QStringLiteral("/d/t"), body);
            HttpRequest *request = makeRequest(QStringLiteral("d/t"), HttpRequest::Download);
            request->filePath = target;
            return std::make_pair(QPointer<HttpRequest>(request), start(request, duringRun));
        };
        TestServerFault slow = bodyFault(200, tsRecord(349));
        slow.slowChunkDelayMs = 50;
        if (action == QLatin1String("stop")) {
            const auto [request, outcome] = startWith(slow, [](HttpRequest *r) { emit r->stopDownload(); });
            QVERIFY(waitForEvents([&outcome = outcome]() { return outcome->finishedCount > 0; }));
            QTest::qWait(50);
            QCOMPARE(outcome->finishedCount, 1);
            QCOMPARE(outcome->error, int(QNetworkReply::OperationCanceledError));
            QCOMPARE(outcome->errorString, QStringLiteral("取消下载."));
            QVERIFY(filesIn(m_dir->path()).isEmpty());
        } else if (action == QLatin1String("stop at the end")) {
            // A small body is told only as it ends, a larger one before.
            for (int round = 0; round < 10; ++round) {
                const QByteArray body = tsRecord(round % 2 ? 349 : 2);
                QFile::remove(target);
                const auto [request, outcome] = startWith(bodyFault(200, body), [](HttpRequest *r) { emit r->stopDownload(); });
                QVERIFY(waitForEvents([&outcome = outcome]() { return outcome->finishedCount > 0; }));
                QTest::qWait(20);
                QCOMPARE(outcome->finishedCount, 1);
                if (outcome->error == 0) {
                    QFile file(target);
                    QVERIFY(file.open(QIODevice::ReadOnly));
                    QVERIFY(file.readAll() == body);
                    QCOMPARE(filesIn(m_dir->path()), QStringList{QStringLiteral("t.mp4")});
                } else {
                    QCOMPARE(outcome->error, int(QNetworkReply::OperationCanceledError));
                    QVERIFY(filesIn(m_dir->path()).isEmpty());
                }
            }
        } else if (action == QLatin1String("delete request")) {
            TestServerFault quicker = bodyFault(200, tsRecord(11));
            quicker.slowChunkDelayMs = 5;
            const auto [request, outcome] = startWith(quicker, [](HttpRequest *r) { r->deleteLater(); });
            QVERIFY(waitForEvents([&request = request]() { return request.isNull(); }));
            QVERIFY(waitForEvents([&]() {
                QFile file(target);
                return filesIn(m_dir->path()) == QStringList{QStringLiteral("t.mp4")} && file.open(QIODevice::ReadOnly)
                    && file.readAll() == tsRecord(11);
            }));
            QCOMPARE(outcome->finishedCount, 0);
        } else {
            QStringList leftAtOnce{QStringLiteral("not yet")};
            const auto [request, outcome] = startWith(slow, [&](HttpRequest *) {
                // From the event loop, not from inside the transport's own report.
                QTimer::singleShot(0, &m_receiver, [&]() {
                    delete m_http;
                    m_http = nullptr;
                    leftAtOnce = filesIn(m_dir->path());
                });
            });
            QVERIFY(waitForEvents([&]() { return !m_http; }));
            QCOMPARE(leftAtOnce, QStringList());
            QTest::qWait(200);
            QCOMPARE(outcome->finishedCount, 0);
            QVERIFY(filesIn(m_dir->path()).isEmpty());
            delete request.data(); // never told, so never released by its handler
        }
    }

    void stopAfterCompletionKeepsTheFile()
    {
        fault(QStringLiteral("/d/done"), bodyFault(200, everyRecord().first().body));
        auto *request = makeRequest(QStringLiteral("d/done"), HttpRequest::Download);
        request->filePath = m_dir->filePath(QStringLiteral("done.mp4"));
        bool stopped = false;
        connect(request, &HttpRequest::finished, this, [request, &stopped]() {
            emit request->stopDownload(); // a late stop from a caller that raced the end
            stopped = true;
        });
        QCOMPARE(run(request).error, 0);
        QVERIFY(stopped);
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("done.mp4"))));
    }

    void failedDownloadsLeaveNoFile_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("closeMidBody");
        QTest::addColumn<QString>("text"); // empty: the network layer's
        QTest::newRow("404 with a body") << 404 << false << QString();
        QTest::newRow("500 with a body") << 500 << false << QString();
        QTest::newRow("connection closed mid-body") << 200 << true << DownloadFailure::connectionLost();
        QTest::newRow("connection refused") << 0 << false << DownloadFailure::connectionLost();
    }

    void failedDownloadsLeaveNoFile()
    {
        QFETCH(int, status);
        QFETCH(bool, closeMidBody);
        QFETCH(QString, text);
        // Broken off, a record: anything else is not the file before it is cut short.
        TestServerFault f = bodyFault(status, status == 200 ? everyRecord().first().body : patternBytes(200000));
        f.closeMidBody = closeMidBody;
        fault(QStringLiteral("/d/bad"), f);
        HttpRequest *request = makeRequest(QStringLiteral("d/bad"), HttpRequest::Download);
        if (status == 0) { // a port where nothing listens any more
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            request->port = closed.serverPort();
        }
        request->filePath = m_dir->filePath(QStringLiteral("bad.mp4"));
        const Outcome outcome = run(request);
        QCOMPARE(outcome.finishedCount, 1);
        QVERIFY(outcome.error != 0);
        QVERIFY(!outcome.errorString.isEmpty());
        if (!text.isEmpty())
            QCOMPARE(outcome.errorString, text);
        QVERIFY(filesIn(m_dir->path()).isEmpty());
    }

    void writeFailureIsAFailure()
    {
        // A file-size limit stands in for a full disk: the write fails part-way.
        everyRecord();
        const QByteArray record = m_paddedTs;
        QVERIFY(record.size() > 1024 * 1024);
        fault(QStringLiteral("/d/big"), bodyFault(200, record));
        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        limited.rlim_cur = 128 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);

        HttpRequest *request = makeRequest(QStringLiteral("d/big"), HttpRequest::Download);
        request->filePath = m_dir->filePath(QStringLiteral("big.mp4"));
        const Outcome outcome = run(request);

        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        QCOMPARE(outcome.finishedCount, 1);
        QCOMPARE(outcome.error, HttpRequest::LocalFileError);
        QVERIFY(!outcome.errorString.isEmpty());
        QVERIFY(outcome.errorString != DownloadFailure::diskFull()); // the file layer's own words
        QVERIFY(filesIn(m_dir->path()).isEmpty());
    }

    // A full disk and a folder that cannot be written say so (the folder by its name); the
    // second before anything is asked of the server. An encoded body may not take the
    // folder's reserve.
    void fullDiskAndReadOnlyFolderSaySo()
    {
        PrivateMounts mounts;
        if (!PrivateMounts::available())
            QSKIP("no private mount namespace (tests/common/with-private-mounts.sh)");
        const QString full = m_dir->filePath(QStringLiteral("full"));
        QVERIFY2(mounts.mountSmallTmpfs(full, 256), qPrintable(mounts.errorString()));
        everyRecord();
        const QByteArray record = m_paddedTs;
        QVERIFY(record.size() > 1024 * 1024);
        fault(QStringLiteral("/d/big"), bodyFault(200, record));
        for (int round = 0; round < 3; ++round) {
            HttpRequest *request = makeRequest(QStringLiteral("d/big"), HttpRequest::Download);
            request->filePath = full + QStringLiteral("/big.mp4");
            const Outcome outcome = run(request);
            QCOMPARE(outcome.finishedCount, 1);
            QCOMPARE(outcome.error, HttpRequest::LocalFileError);
            QCOMPARE(outcome.errorString, DownloadFailure::diskFull());
            QVERIFY(filesIn(full).isEmpty());
        }

        // An encoded body leaves the folder its reserve: sent gzip-encoded into a folder with
        // a megabyte more than that free, the record fails as a full disk; sent plain, it fits.
        const QString reserved = m_dir->filePath(QStringLiteral("reserved"));
        const qint64 reserve = DownloadBodyCheck::kFreeSpaceReserveBytes;
        QVERIFY2(mounts.mountSmallTmpfs(reserved, int((reserve + 1024 * 1024) / 1024)), qPrintable(mounts.errorString()));
        QVERIFY(QStorageInfo(reserved).bytesAvailable() - reserve < record.size());
        TestServerFault encoded = bodyFault(200, record);
        encoded.contentEncoding = "gzip";
        for (const bool gzip : {true, false}) {
            fault(QStringLiteral("/d/padded"), gzip ? encoded : bodyFault(200, record));
            HttpRequest *request = makeRequest(QStringLiteral("d/padded"), HttpRequest::Download);
            request->filePath = reserved + QStringLiteral("/padded.ts");
            const Outcome outcome = run(request);
            QCOMPARE(outcome.finishedCount, 1);
            QCOMPARE(outcome.errorString, gzip ? DownloadFailure::diskFull() : QString());
            QCOMPARE(filesIn(reserved), gzip ? QStringList() : QStringList{QStringLiteral("padded.ts")});
        }

        const QString readOnly = m_dir->filePath(QStringLiteral("ro"));
        QVERIFY(QDir().mkpath(readOnly));
        QVERIFY2(mounts.makeReadOnly(readOnly), qPrintable(mounts.errorString()));
        m_server.clearRequestLog();
        HttpRequest *request = makeRequest(QStringLiteral("d/big"), HttpRequest::Download);
        request->filePath = readOnly + QStringLiteral("/new.mp4");
        const Outcome outcome = run(request);
        QCOMPARE(outcome.error, HttpRequest::LocalFileError);
        QCOMPARE(outcome.errorString, DownloadFailure::folderNotWritable(readOnly));
        QVERIFY(m_server.requestLog().isEmpty());
    }

    // A download that receives nothing for the stall limit fails and keeps the copy; one
    // that still moves, however slowly, is never cut.
    void stalledDownloadFailsSlowOneGoesOn()
    {
        QCOMPARE(m_http->downloadStallTimeout(), 60000);
        m_http->setDownloadStallTimeout(600);
        const QString target = m_dir->filePath(QStringLiteral("rec.mp4"));
        HttpRequest *request = makeRequest(QStringLiteral("media/record.mp4"), HttpRequest::Download);
        request->filePath = target;
        QCOMPARE(run(request).error, 0);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray record = file.readAll();
        file.close();
        TestServerFault stall;
        stall.stallAfterBytes = 64 * 1024;
        fault(QStringLiteral("/media/record.mp4"), stall);
        for (int round = 0; round < 3; ++round) {
            request = makeRequest(QStringLiteral("media/record.mp4"), HttpRequest::Download);
            request->filePath = target;
            const Outcome outcome = run(request);
            QCOMPARE(outcome.finishedCount, 1);
            QCOMPARE(outcome.error, HttpRequest::DownloadStalled);
            QCOMPARE(outcome.errorString, DownloadFailure::stalled());
            QVERIFY(outcome.progressCount >= 1); // part of the body came first
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == record);
            file.close();
            QCOMPARE(filesIn(m_dir->path()), QStringList{QStringLiteral("rec.mp4")});
        }

        // Many small pieces, each well inside the limit (even on a loaded machine), the
        // whole body well past it.
        m_http->setDownloadStallTimeout(1500);
        const QByteArray packets = tsRecord(3); // a TS that small
        TestServerFault slow = bodyFault(200, packets);
        slow.slowChunkDelayMs = 150;
        fault(QStringLiteral("/d/slow"), slow);
        request = makeRequest(QStringLiteral("d/slow"), HttpRequest::Download);
        request->filePath = m_dir->filePath(QStringLiteral("slow.bin"));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(run(request).error, 0);
        QVERIFY(timer.elapsed() > 1500);
        QFile slowFile(m_dir->filePath(QStringLiteral("slow.bin")));
        QVERIFY(slowFile.open(QIODevice::ReadOnly));
        QCOMPARE(slowFile.readAll(), packets);
    }

    // What servers send as records is taken whole: MP4 (also fragmented, with sound, or with
    // its last box running to the end), FLV, MPEG-TS and -PS, raw H.264 and H.265, typed as
    // video, as bytes, as text or not at all, plain or gzip- or deflate-encoded (decoded into
    // the file; a padded TS that inflates a hundred times too), with a length or in chunks;
    // ended by the close alone, only where the record proves its own end (an MP4's chunk
    // table with every box of its own size, an FLV's size), else it is incomplete.
    void recordsOfEveryContainerAreTaken()
    {
        const QList<Record> records = everyRecord();
        QCOMPARE(records.size(), 16);
        QStringList refused;
        for (const Record &record : records) {
            QVERIFY2(record.body.size() > 1000, record.name);
            for (int way = 0; way < 8; ++way) {
                TestServerFault served = bodyFault(200, record.body);
                served.contentType = way == 0 ? "video/mp4" : way == 7 ? "text/vnd.trolltech.linguist" : "application/octet-stream";
                served.noContentType = way == 2;
                served.contentEncoding = way == 3 ? "gzip" : way == 4 ? "deflate" : "";
                served.chunked = way == 5;
                served.closeDelimited = way == 6;
                fault(QStringLiteral("/r"), served);
                HttpRequest *request = makeRequest(QStringLiteral("r"), HttpRequest::Download);
                request->filePath = m_dir->filePath(QStringLiteral("taken-") + QLatin1String(record.name));
                QFile file(request->filePath);
                const Outcome outcome = run(request);
                const bool taken = outcome.error == 0 && file.open(QIODevice::ReadOnly) && file.readAll() == record.body;
                const bool due = way != 6 || record.provesEnd;
                if (taken != due || (!due && outcome.errorString != DownloadFailure::incomplete()))
                    refused << QStringLiteral("%1 (way %2): %3").arg(QLatin1String(record.name)).arg(way).arg(outcome.errorString);
                file.close();
                file.remove();
            }
        }
        // A padded constant-rate TS, gzip-encoded: it inflates a hundred times, and is the record.
        TestServerFault padded = bodyFault(200, m_paddedTs);
        padded.contentEncoding = "gzip";
        fault(QStringLiteral("/r"), padded);
        HttpRequest *request = makeRequest(QStringLiteral("r"), HttpRequest::Download);
        request->filePath = m_dir->filePath(QStringLiteral("padded.ts"));
        QFile file(request->filePath); // the request is gone once it has ended
        const Outcome outcome = run(request);
        if (outcome.error != 0 || !file.open(QIODevice::ReadOnly) || file.readAll() != m_paddedTs)
            refused << QStringLiteral("the padded TS, gzip-encoded: %1 (%2), %3 of %4 bytes").arg(outcome.errorString)
                           .arg(outcome.error).arg(file.size()).arg(m_paddedTs.size());
        // A fragment past 32 MB, under every framing; an FLV whose metadata passes 64 KB, by
        // the close (its size proves its end).
        for (const auto &[name, framing] : {std::pair{"bigfragment.mp4", 0}, {"bigfragment.mp4", 1}, {"bigfragment.mp4", 2},
                                            {"keyframes.flv", 2}}) {
            const QByteArray body = realRecord(name).body;
            TestServerFault served = bodyFault(200, body);
            served.chunked = framing == 1;
            served.closeDelimited = framing == 2;
            fault(QStringLiteral("/r"), served);
            HttpRequest *request = makeRequest(QStringLiteral("r"), HttpRequest::Download);
            request->filePath = m_dir->filePath(QLatin1String(name));
            QFile file(request->filePath);
            const Outcome outcome = run(request);
            if (outcome.error != 0 || !file.open(QIODevice::ReadOnly) || file.readAll() != body)
                refused << QStringLiteral("%1 by %2: %3").arg(QLatin1String(name), QLatin1String(kFramings[framing]), outcome.errorString);
            file.close();
            file.remove();
        }
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QStringLiteral(", "))));
    }

    // Every body through the verdict, fed in pieces of every size up to 13 bytes and at
    // once: each record format whole and cut (in its header, inside a unit, where a unit
    // ends, where its own index or size says it goes on, where only a close leaves it
    // unproven), under an announced length, in chunks and ended by the close; bodies that
    // are no record (error texts in every encoding, pictures, zeros, a few bytes, noise) or
    // hold no picture (null packets, padding, records of sound alone) under each; encoded
    // bodies whole, cut, padded and bombs, and the room they may take. Only a whole record
    // holding a picture is complete, ended by the close only where it proves its end; a cut
    // one is incomplete (or, cut in its header, not the file), whatever its transport said;
    // what no walk knows or holds no picture is not the file and keeps its start as the
    // error body.
    void verdictOnEveryBody()
    {
        using V = DownloadBodyCheck::Verdict;
        struct Body
        {
            QString name;
            QByteArray body;
            V byLength, byChunks, byClose; // Complete for a record only where the chunks end it
            bool chunksJudged = true;      // false: a cut only the transport sees (the last chunk missing)
            bool lengthJudged = true;      // false: a cut only the close leaves unproven
            bool ownLength = false;        // a cut announced as the whole body (else the whole record's)
        };
        QList<Body> bodies;
        const auto whole = [&](const Record &r) {
            bodies.append({QLatin1String(r.name) + QStringLiteral(" whole"), r.body, V::Complete, V::Complete,
                           r.provesEnd ? V::Complete : V::Incomplete});
        };
        const auto cut = [&](const Record &r, const char *where, qsizetype at, bool framingTells, V byClose = V::Incomplete) {
            QVERIFY2(at > 0 && at < r.body.size(), where);
            bodies.append({QStringLiteral("%1 cut %2 (%3 of %4)").arg(QLatin1String(r.name), QLatin1String(where)).arg(at)
                               .arg(r.body.size()),
                           r.body.left(at), V::Incomplete, V::Incomplete, byClose, framingTells});
        };
        for (const Record &r : everyRecord()) {
            whole(r);
            cut(r, "in its header", 7, false, V::ErrorDocument);
            for (const qsizetype at : r.unitEnds)
                cut(r, "where a unit ends", at, false);
            for (const qsizetype at : r.insideUnits)
                cut(r, "inside a unit", at, r.framed);
            for (const qsizetype at : r.indexedCuts) {
                cut(r, "where its index says it goes on", at, true);
                bodies.last().ownLength = true;
            }
            for (const qsizetype at : r.closeCuts) {
                cut(r, "where only the close tells", at, false);
                bodies.last().lengthJudged = false;
            }
        }
        const QByteArray gbk = "\xB4\xED\xCE\xF3\xA3\xBA\xC2\xBC\xCF\xF1\xCE\xC4\xBC\xFE\xB2\xBB\xB4\xE6\xD4\xDA";
        const QString utf16Text = QStringLiteral("错误：录像文件不存在 (404)");
        QByteArray utf16("\xFF\xFE", 2);
        utf16 += QByteArray(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2);
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        QRandomGenerator random(20240611);
        for (char &byte : noise)
            byte = char(random.bounded(256));
        const QByteArray ps = everyRecord().at(6).body;
        const qsizetype packEnd = 14 + (quint8(ps[13]) & 0x07);
        QList<QPair<const char *, QByteArray>> notRecords = {
            {"UTF-8 text", "record not found"},
            {"GBK text", gbk},
            {"UTF-16 text", utf16},
            {"text with an ESC", "record \x1bnot found"},
            {"text ending in a NUL", QByteArray("record not found\0", 17)},
            {"PNG", FaultBody::errorPicture("png")},
            {"JPEG", FaultBody::errorPicture("jpeg")},
            {"zeros", QByteArray(10000, '\0')},
            {"a start code alone", QByteArray("\0\0\1", 3)},
            {"noise", noise},
            {"a TS packet alone", everyRecord().at(3).body.left(188)},
            {"TS null packets", FaultBody::nullPackets(50)},
            {"a TS of its tables alone", tsRecord(3).left(2 * 188) + FaultBody::nullPackets(3)},
            {"a PS pack of padding", ps.left(packEnd) + QByteArray("\0\0\1\xBE\0\x10", 6) + QByteArray(16, '\xFF')},
            {"a PS of padding and a video PES of its header alone",
             ps.left(packEnd) + QByteArray("\0\0\1\xBE\0\x10", 6) + QByteArray(16, '\xFF') + QByteArray("\0\0\1\xE0\0\x03\x80\0\0", 9)},
            {"a TS whose video packet carries 0xFF", FaultBody::tsRecord(5, FaultBody::TsVideo::Stuffing)},
            {"a TS whose video PES is its header alone", FaultBody::tsRecord(5, FaultBody::TsVideo::HeaderAlone)},
            {"a TS whose video PES holds zeros", FaultBody::tsRecord(5, FaultBody::TsVideo::Zeros)},
        };
        notRecords += m_pictureless;
        QVERIFY(gbk.size() == 20 && utf16.size() == 2 + 2 * utf16Text.size() && ps.startsWith(QByteArray("\0\0\1\xBA", 4)));
        for (const auto &[name, body] : std::as_const(notRecords)) {
            QVERIFY2(!body.isEmpty(), name);
            bodies.append({QLatin1String(name), body, V::ErrorDocument, V::ErrorDocument, V::ErrorDocument});
        }
        QStringList wrong;
        for (const Body &b : bodies) {
            for (int framing = 0; framing < 3; ++framing) {
                const V expected = framing == 0 ? b.byLength : framing == 1 ? b.byChunks : b.byClose;
                if ((framing == 1 && !b.chunksJudged) || (framing == 0 && !b.lengthJudged))
                    continue;
                // A cut body under a length announces the whole record's, unless it is sent as a whole.
                const qint64 announced = framing != 0             ? -1
                    : b.byLength == V::Incomplete && !b.ownLength ? b.body.size() + 1000
                                                                  : b.body.size();
                for (const qsizetype piece : {qsizetype(1), b.body.size()}) {
                    const Judged j = judged(b.body, announced, framing == 1 ? "chunked" : "", {}, piece);
                    const QByteArray start = expected == V::ErrorDocument ? b.body.left(64 * 1024) : QByteArray();
                    if (j.verdict != expected || j.errorBody != start)
                        wrong << QStringLiteral("%1 by %2 in pieces from %3: verdict %4, %5 error bytes")
                                     .arg(b.name, QLatin1String(framing == 0 ? "length" : framing == 1 ? "chunks" : "close"))
                                     .arg(piece).arg(int(j.verdict)).arg(j.errorBody.size());
                }
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
    }

    // Encoded bodies are decoded as they come and judged as what they decode to. Whole,
    // cut and padded records (a constant-rate TS compresses a hundred times); bombs stop as
    // soon as what they decode to is known to be no record (zeros, a record's start followed
    // by null packets), not at a ratio; the room a body may take leaves an encoded one the
    // reserve, a plain one the whole free space.
    void verdictOnEncodedBodies()
    {
        using V = DownloadBodyCheck::Verdict;
        const QByteArray mp4 = everyRecord().first().body;
        const QByteArray gzipped = FaultBody::encoded(mp4, "gzip");
        QCOMPARE(judged(gzipped, gzipped.size(), {}, "gzip", 4096).verdict, V::Complete);
        QCOMPARE(judged(gzipped, -1, {}, "gzip", 4096).verdict, V::Complete);
        QCOMPARE(judged(gzipped.chopped(100), -1, {}, "gzip", 4096).verdict, V::Incomplete);
        QCOMPARE(judged(gzipped.left(gzipped.size() / 2), gzipped.size(), {}, "gzip", 4096).verdict, V::Incomplete);
        QCOMPARE(judged(mp4, mp4.size(), "gzip, chunked", {}, 4096).verdict, V::Undecodable);

        const QByteArray padded = FaultBody::encoded(m_paddedTs, "gzip");
        QVERIFY2(m_paddedTs.size() > 50 * padded.size(), qPrintable(QStringLiteral("%1 to %2").arg(m_paddedTs.size()).arg(padded.size())));
        QCOMPARE(judged(padded, padded.size(), {}, "gzip", 64 * 1024).verdict, V::Complete);

        // Bombs, each fed at once: the decoding stops inside the piece. A record whose
        // picture came is read on through padding of any length, within its room.
        const QByteArray ts = everyRecord().at(3).body, tables = tsRecord(3).left(2 * 188);
        const QByteArray nulls = FaultBody::nullPackets(FaultBody::kNullMemberPackets);
        QByteArray padding = FaultBody::encoded(tables, "gzip"), paddedRecord = FaultBody::encoded(ts, "gzip");
        const QByteArray nullMember = FaultBody::encoded(nulls, "gzip");
        for (int i = 0; i < 40; ++i) {
            padding += nullMember;
            paddedRecord += nullMember;
        }
        const QByteArray zeros = FaultBody::encoded(QByteArray(64 * 1024 * 1024, '\0'), "gzip");
        struct Bomb
        {
            const char *name;
            QByteArray body;
            qint64 stopsWithin; // decoded bytes
        };
        const QList<Bomb> bombs = {
            {"zeros", zeros, 1024 * 1024},
            {"a TS's tables, then null packets", padding, RecordWalk::kMaxBytesWithoutPicture + 2 * nulls.size()},
        };
        for (const Bomb &bomb : bombs) {
            const Judged j = judged(bomb.body, bomb.body.size(), {}, "gzip", bomb.body.size());
            QVERIFY2(j.verdict == V::ErrorDocument && j.decidedEarly, bomb.name);
            QVERIFY2(j.decoded <= bomb.stopsWithin, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(bomb.name)).arg(j.decoded)));
        }
        QCOMPARE(judged(padding, padding.size(), {}, "gzip", 64 * 1024).verdict, V::ErrorDocument);
        const Judged read = judged(paddedRecord, paddedRecord.size(), {}, "gzip", 64 * 1024);
        QCOMPARE(read.verdict, V::Complete);
        QCOMPARE(read.decoded, ts.size() + 40 * nulls.size());
        const qint64 room = DownloadBodyCheck::kFreeSpaceReserveBytes + 20 * nulls.size();
        QCOMPARE(judged(paddedRecord, paddedRecord.size(), {}, "gzip", 64 * 1024, room).verdict, V::NoRoom);

        // The room: what the folder has free, less the reserve for an encoded body.
        const qint64 reserve = DownloadBodyCheck::kFreeSpaceReserveBytes;
        const Judged noRoom = judged(gzipped, gzipped.size(), {}, "gzip", 4096, reserve + mp4.size() - 1);
        QCOMPARE(noRoom.verdict, V::NoRoom);
        QVERIFY(noRoom.decidedEarly && noRoom.decoded < mp4.size());
        QCOMPARE(DownloadBodyCheck::textOf(noRoom.verdict), QStringLiteral("下载失败：磁盘空间不足."));
        QCOMPARE(judged(gzipped, gzipped.size(), {}, "gzip", 4096, reserve + mp4.size()).verdict, V::Complete);
        QCOMPARE(judged(gzipped, gzipped.size(), {}, "gzip", 4096, mp4.size()).verdict, V::NoRoom);
        QCOMPARE(judged(mp4, mp4.size(), {}, {}, 4096, mp4.size() - 1).verdict, V::NoRoom);
        QCOMPARE(judged(mp4, mp4.size(), {}, {}, 4096, mp4.size()).verdict, V::Complete);
    }

    // Real records as ffmpeg writes them, in every layout the platform's recorders use, each
    // fed to the verdict in small pieces: whole under a length, chunks and the close; cut at
    // every boundary of its own framing and at every packet ffprobe places, under each
    // framing (the cut sent as a whole); and with zeros, 0xFF or padding in place of its
    // pictures. Whole, a record is complete, ended by the close where its own index or size
    // proves its end; cut inside a unit, or where an index or size it carries says it goes
    // on, it is never complete; cut where nothing it carries tells, the transport's word
    // stands once it holds a picture (none before ffprobe's first video packet); with no
    // picture in it, it is not the file.
    void verdictOnRealRecords()
    {
        using V = DownloadBodyCheck::Verdict;
        const QList<RealRecord> &records = realRecords();
        QVERIFY(records.size() >= 28);
        QStringList wrong;
        int judgedCuts = 0;
        for (const RealRecord &r : records) {
            QVERIFY2(r.pictureFrom >= 0 && r.pictureFrom < r.body.size(), qPrintable(r.name));
            const QList<qint64> cuts = r.cuts();
            const QList<std::array<V, 3>> verdicts = verdictsAtCuts(r.body, cuts, r.body.size() > 1024 * 1024 ? 65521 : 1);
            for (qsizetype i = 0; i < cuts.size(); ++i) {
                for (int framing = 0; framing < 3; ++framing) {
                    const QList<V> expected = r.expected(cuts.at(i), framing);
                    if (!expected.contains(verdicts.at(i).at(framing)))
                        wrong << QStringLiteral("%1 cut at %2 of %3 by %4: verdict %5")
                                     .arg(r.name).arg(cuts.at(i)).arg(r.body.size())
                                     .arg(QLatin1String(kFramings[framing])).arg(int(verdicts.at(i).at(framing)));
                }
            }
            judgedCuts += int(cuts.size());
            for (const auto &[how, body] : withoutPictures(r)) {
                for (int framing = 0; framing < 3; ++framing) {
                    const V verdict = verdictsAtCuts(body, {body.size()}, 1).first().at(framing);
                    if (verdict != V::ErrorDocument)
                        wrong << QStringLiteral("%1 with %2 in place of its pictures, by %3: verdict %4")
                                     .arg(r.name, how, QLatin1String(kFramings[framing])).arg(int(verdict));
                }
            }
        }
        // A movie box whose chunk offsets list half the chunks its other tables place samples
        // in, cut where the listed ones end and sent as whole: its sizes list samples the body lacks.
        const QByteArray halved = withHalfItsChunkOffsets(realRecord("faststart.mp4").body);
        for (int framing = 0; framing < 3; ++framing) {
            const V verdict = verdictsAtCuts(halved, {halved.size()}, 1).first().at(framing);
            if (verdict != V::Incomplete)
                wrong << QStringLiteral("an MP4 whose chunk offsets list half its chunks, by %1: verdict %2")
                             .arg(QLatin1String(kFramings[framing])).arg(int(verdict));
        }
        qInfo("%d records, %d cuts", int(records.size()), judgedCuts);
        for (const QString &line : std::as_const(wrong))
            qWarning("%s", qPrintable(line));
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 wrong, the first: %2").arg(wrong.size()).arg(wrong.value(0))));
    }

    // The FLV, MPEG-TS and MP4 walks on real records cut where their framing tells, fed in pieces
    // of every size up to 13 bytes (headers split across them): an FLV cut inside a tag
    // header, tag data or a PreviousTagSize is not whole, one cut exactly where a tag ends
    // is where it gives no size of its own, the header alone is not; a TS is whole at a packet's end only and broken by a
    // wrong sync byte, and a body with none at byte 188 is no TS. Each walk leaves the
    // others' containers alone.
    void framingWalksOnCutRecords()
    {
        const QByteArray flv = fetched(QStringLiteral("media/record.flv"));
        const QByteArray ts = fetched(QStringLiteral("hls/r/seg000.ts"));
        const QByteArray mp4 = fetched(QStringLiteral("media/record.mp4"));
        QVERIFY(flv.startsWith("FLV") && ts.size() > 20 * 188 && mp4.size() > 1000);
        // Where the tag at `at` ends, its PreviousTagSize included, read independently here.
        const auto tagEnd = [&flv](qsizetype at) {
            return at + 11 + (quint8(flv[at + 1]) << 16 | quint8(flv[at + 2]) << 8 | quint8(flv[at + 3])) + 4;
        };
        const qsizetype second = tagEnd(13), third = tagEnd(second);
        QVERIFY(third - second > 11 + 4 + 2 && third < flv.size());
        const QByteArray withoutSize = recordNamed("nosize.flv");
        struct Cut
        {
            const char *name;
            QByteArray body;
            bool recognised;
            bool whole;
        };
        QByteArray badSync = ts, notTs = ts;
        badSync[7 * 188] = 0x46;
        notTs[188] = 0x46;
        const QList<Cut> flvCuts = {
            {"FLV whole", flv, true, true},
            {"FLV header only", flv.left(13), true, false},
            {"FLV in a tag header", flv.left(second + 5), true, false},
            {"FLV in tag data", flv.left(second + 11 + 1), true, false},
            {"FLV in a PreviousTagSize", flv.left(third - 2), true, false},
            {"FLV at a tag end, its metadata's size not met", flv.left(third), true, false},
            {"FLV a byte past a tag end", flv.left(third + 1), true, false},
            {"FLV without a size at a tag end", withoutSize.left(FaultBody::flvTagEnd(withoutSize, 3)), true, true},
            {"MP4 to the FLV walk", mp4, false, false},
            {"TS to the FLV walk", ts, false, false},
        };
        const QList<Cut> tsCuts = {
            {"TS whole", ts, true, true},
            {"TS at a packet end", ts.left(20 * 188), true, true},
            {"TS in a packet", ts.left(20 * 188 + 100), true, false},
            {"TS in its first packet", ts.left(100), false, false},
            {"TS with a wrong sync byte", badSync, true, false},
            {"no sync byte at 188", notTs, false, false},
            {"MP4 to the TS walk", mp4, false, false},
            {"FLV to the TS walk", flv, false, false},
        };
        QStringList wrong;
        const auto check = [&wrong](const Cut &cut, const FramingWalk &walk, const char *fed) {
            if (walk.recognised() != cut.recognised || walk.endsWhole() != cut.whole)
                wrong << QStringLiteral("%1 %2: recognised %3, whole %4").arg(QLatin1String(cut.name), QLatin1String(fed))
                             .arg(walk.recognised()).arg(walk.endsWhole());
        };
        for (const Cut &cut : flvCuts) {
            check(cut, walked<FlvTagWalk>(cut.body, 1), "in small pieces");
            check(cut, walked<FlvTagWalk>(cut.body, cut.body.size()), "at once");
        }
        for (const Cut &cut : tsCuts) {
            check(cut, walked<TsPacketWalk>(cut.body, 1), "in small pieces");
            check(cut, walked<TsPacketWalk>(cut.body, cut.body.size()), "at once");
        }
        // An MP4 whose mdat runs to the end is whole where its last chunk ends, not a byte before.
        const QByteArray open = FaultBody::withMediaToTheEnd(mp4);
        QVERIFY(open != mp4);
        const QList<Cut> mp4Cuts = {
            {"MP4 whole", mp4, true, true},
            {"MP4 with a size-0 mdat, whole", open, true, true},
            {"MP4 with a size-0 mdat, a byte short", open.chopped(1), true, false},
            {"MP4 with a size-0 mdat, at 60 %", open.left(open.size() * 6 / 10), true, false},
        };
        for (const Cut &cut : mp4Cuts) {
            check(cut, walked<Mp4BoxWalk>(cut.body, 1), "in small pieces");
            check(cut, walked<Mp4BoxWalk>(cut.body, cut.body.size()), "at once");
        }
        QVERIFY(!walked<Mp4BoxWalk>(flv, 1).recognised() && !walked<Mp4BoxWalk>(ts, 1).recognised());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
    }

private:
    // A record body and where to cut it: at the ends of units and inside them, where its
    // own index or size shows the cut whatever ended the body, and where only a close shows it.
    struct Record
    {
        const char *name;
        QByteArray body;
        bool provesEnd;  // its own index or size says where it ends
        bool framed;     // its framing shows a cut inside a unit
        QList<qsizetype> unitEnds;
        QList<qsizetype> insideUnits;
        QList<qsizetype> indexedCuts = {}; // cut where its index or size says it goes on
        QList<qsizetype> closeCuts = {};   // cut where only the close leaves it unproven
    };

    // Bodies of known formats that hold no picture, and a padded constant-rate record that
    // compresses a hundred times, made with the records.
    QList<QPair<const char *, QByteArray>> m_pictureless;
    QByteArray m_paddedTs;

    // The records of every format the client takes: the test server's, and ffmpeg's made once.
    QByteArray recordNamed(const char *name)
    {
        for (const Record &record : everyRecord()) {
            if (qstrcmp(record.name, name) == 0)
                return record.body;
        }
        return {};
    }

    const QList<Record> &everyRecord()
    {
        if (!m_records.isEmpty())
            return m_records;
        const QByteArray mp4 = fetched(QStringLiteral("media/record.mp4"));
        const QByteArray flv = fetched(QStringLiteral("media/record.flv"));
        const QByteArray ts = fetched(QStringLiteral("hls/r/seg000.ts"));
        const QStringList video = {"-c:v", "libx264", "-g", "5"};
        const QStringList withAudio = QStringList{"-map", "0:v", "-map", "1:a"} + video + QStringList{"-c:a", "aac"};
        const QStringList audio = {"-map", "1:a", "-c:a", "aac"};
        if (!madeByFfmpeg({"-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=10",
                           "-c:v", "libx264", "-g", "5", "-movflags", "frag_keyframe+empty_moov", "-f", "mp4", "frag.mp4",
                           "-c:v", "libx264", "-f", "mpegts", "rec.ts", "-c:v", "mpeg2video", "-f", "vob", "rec.mpg",
                           "-c:v", "mpeg1video", "-r", "25", "-f", "mpeg", "rec1.mpg",
                           "-c:v", "libx264", "-f", "h264", "rec.h264", "-c:v", "libx265", "-x265-params", "log-level=error",
                           "-f", "hevc", "rec.h265", "-c:v", "libx264", "-f", "mp4", "last.mp4",
                           "-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hvc1", "-f", "mp4", "hevc.mp4",
                           "-c:v", "libx264", "-flvflags", "no_duration_filesize", "-f", "flv", "nosize.flv"})
            || !madeByFfmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=10", "-f", "lavfi", "-i",
                                         "sine=duration=2"}
                             + withAudio + QStringList{"-movflags", "+faststart", "-f", "mp4", "av.mp4"} + withAudio
                             + QStringList{"-f", "mp4", "avlast.mp4"} + audio + QStringList{"-f", "mp4", "audio.mp4"} + audio
                             + QStringList{"-f", "flv", "audio.flv"} + audio + QStringList{"-f", "mpegts", "audio.ts"}
                             + QStringList{"-map", "0:v", "-c:v", "libx264", "-muxrate", "8M", "-t", "4", "-f", "mpegts", "cbr.ts"}))
            return m_records;
        const QByteArray frag = made("frag.mp4"), psTwo = made("rec.mpg"), psOne = made("rec1.mpg");
        const QByteArray h264 = made("rec.h264"), h265 = made("rec.h265"), open = FaultBody::withMediaToTheEnd(mp4);
        const QByteArray sizedMovieLast = made("last.mp4"), hevc = made("hevc.mp4");
        const QByteArray movieLast = FaultBody::withLastBoxToTheEnd(sizedMovieLast, "moov");
        const QByteArray av = made("av.mp4"), avLast = FaultBody::withLastBoxToTheEnd(made("avlast.mp4"), "moov");
        const QByteArray pack("\0\0\1\xBA", 4);
        const auto packs = [&pack](const QByteArray &ps) { return QList<qsizetype>{ps.indexOf(pack, 1)}; };
        const auto inPacks = [&pack](const QByteArray &ps) { return QList<qsizetype>{ps.indexOf(pack, 1) + 8}; };
        const auto at60 = [](const QByteArray &body) { return QList<qsizetype>{body.size() * 6 / 10}; };
        // Where the media starts, and its first chunk (after the media box's header).
        const auto media = [](const QByteArray &body) {
            return QList<qsizetype>{FaultBody::boxStart(body, "mdat"), FaultBody::boxStart(body, "mdat") + 8};
        };
        const qsizetype secondFragment = frag.indexOf("moof", FaultBody::boxStart(frag, "moof") + 8) - 4;
        m_records = {
            {"record.mp4", mp4, true, true, {}, at60(mp4), media(mp4)},
            {"record.flv", flv, true, true, {}, {FaultBody::flvTagEnd(flv, 1) + 12}, {FaultBody::flvTagEnd(flv, 3)}},
            {"open.mp4", open, true, true, {FaultBody::boxStart(open, "mdat")}, at60(open),
             {FaultBody::boxStart(open, "mdat") + 8}},
            {"seg000.ts", ts, false, true, {20 * 188}, {20 * 188 + 100}},
            {"frag.mp4", frag, true, true, {secondFragment}, at60(frag), {}, {FaultBody::boxStart(frag, "mfra")}},
            {"rec.ts", made("rec.ts"), false, true, {10 * 188}, {10 * 188 + 50}},
            {"rec.mpg", psTwo, false, true, packs(psTwo), inPacks(psTwo)},
            {"rec1.mpg", psOne, false, true, packs(psOne), inPacks(psOne)},
            {"rec.h264", h264, false, false, {}, at60(h264)},
            {"rec.h265", h265, false, false, {}, at60(h265)},
            {"nosize.flv", made("nosize.flv"), false, true, {}, {}},
            {"last.mp4", movieLast, false, true, {}, {movieLast.size() - 37}},
            {"av.mp4", av, true, true, {}, at60(av), media(av)},
            {"avlast.mp4", avLast, false, true, {FaultBody::boxStart(avLast, "moov")}, {avLast.size() - 37}, {},
             {FaultBody::trackStart(avLast, 2)}},
            {"moovlast.mp4", sizedMovieLast, true, true, {FaultBody::boxStart(sizedMovieLast, "moov")}, at60(sizedMovieLast)},
            {"hevc.mp4", hevc, true, true, {}, at60(hevc), media(hevc)},
        };
        m_pictureless = {{"audio.mp4", made("audio.mp4")}, {"audio.flv", made("audio.flv")}, {"audio.ts", made("audio.ts")}};
        m_paddedTs = made("cbr.ts");
        return m_records;
    }

    // A record as ffmpeg wrote it, and what the verdict of each cut of it may be.
    struct RealRecord
    {
        QString name;
        QByteArray body;
        QList<qint64> unitEnds;    // its own framing's boundaries, its end the last
        QList<qint64> packets;     // where ffprobe places its packets' starts and ends
        qint64 indexedUntil = 0;   // a cut at a boundary before this is one an index or size says goes on
        QList<qint64> provableAt;  // where, ended by the close, it proves its end
        QList<qint64> afterIndex;  // boundaries just after a fragment's own index (its data missing)
        qint64 pictureFrom = -1;   // no picture before ffprobe's first video packet
        qint64 pictureBy = -1;     // surely one after it
        QList<QPair<qint64, qint64>> videoPackets; // where ffprobe places each video packet's data

        QList<qint64> cuts() const
        {
            QList<qint64> all = unitEnds + packets;
            all.append(body.size());
            std::sort(all.begin(), all.end());
            all.erase(std::unique(all.begin(), all.end()), all.end());
            all.removeIf([this](qint64 at) { return at <= 0 || at > body.size(); });
            return all;
        }

        // Framing 0: the cut sent with its own length, 1: in chunks to the last, 2: to the close.
        QList<DownloadBodyCheck::Verdict> expected(qint64 at, int framing) const
        {
            using V = DownloadBodyCheck::Verdict;
            const QList<V> never = {V::Incomplete, V::ErrorDocument};
            const bool byClose = framing == 2;
            const V ended = byClose && !provableAt.contains(at) ? V::Incomplete : V::Complete;
            if (at == body.size())
                return {ended};
            if (!unitEnds.contains(at) || at < indexedUntil || afterIndex.contains(at) || at <= pictureFrom)
                return never;
            return at >= pictureBy ? QList<V>{ended} : QList<V>{ended, V::ErrorDocument};
        }
    };

    static constexpr const char *kFramings[] = {"length", "chunks", "close"};

    // The body fed to one check in pieces (of every size up to 13 bytes in turn where
    // `piece` is 1), split at each cut, which must be ascending; at each, the verdict under
    // each framing as if the body had ended there: sent with that length, in chunks to the
    // last, to the close. Feeding stops where the check has decided, as a download's does.
    static QList<std::array<DownloadBodyCheck::Verdict, 3>> verdictsAtCuts(const QByteArray &body, const QList<qint64> &cuts,
                                                                           qsizetype piece)
    {
        DownloadBodyCheck check;
        check.takeHead(200, {}, body.size(), {});
        QList<std::array<DownloadBodyCheck::Verdict, 3>> verdicts;
        qint64 at = 0;
        qsizetype small = 1;
        for (const qint64 cut : cuts) {
            while (at < cut && !check.decidedEarly()) {
                const qint64 step = qMin<qint64>(piece == 1 ? small : piece, cut - at);
                check.takeArrived(body.mid(at, step), [&check](const QByteArray &decoded) { check.takeBody(decoded, decoded.size()); });
                at += step;
                small = small % 13 + 1;
            }
            std::array<DownloadBodyCheck::Verdict, 3> v;
            check.takeHead(200, {}, cut, {});
            v[0] = check.verdict();
            check.takeHead(200, {}, -1, "chunked");
            v[1] = check.verdict();
            check.takeHead(200, {}, -1, {});
            v[2] = check.verdict();
            verdicts.append(v);
        }
        return verdicts;
    }

    // ffmpeg's records of every layout, made once: MP4 with its movie box first or last (of
    // its own size or of size 0), its media box of size 0, fragmented (the first fragment
    // in the movie box, or an empty one; a segment index of them all; one fragment past 32
    // MB), H.265 as hvc1 and hev1, two video tracks, video after sound; FLV with its size,
    // with a keyframe index past 64 KB, with one and no size, with no size, with no metadata;
    // MPEG-TS of H.264, H.265, sound first; MPEG-PS of MPEG-2 and MPEG-1 as ffmpeg writes it
    // and of H.264 and H.265 with a stream map; raw H.264 and H.265.
    const QList<RealRecord> &realRecords()
    {
        if (!m_realRecords.isEmpty())
            return m_realRecords;
        everyRecord(); // the first few, the test server's among them
        const QStringList source = {"-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=10", "-f", "lavfi", "-i", "sine=duration=2"};
        const QStringList h264 = {"-c:v", "libx264", "-g", "5"};
        const QStringList tenFragments = {"-c:v", "libx264", "-g", "2"}; // a fragment at each key frame
        const QStringList h265 = {"-c:v", "libx265", "-x265-params", "log-level=error", "-g", "5"};
        const QStringList sound = {"-c:a", "aac"};
        const auto out = [](const QStringList &options, const char *format, const char *file) {
            return options + QStringList{"-f", QLatin1String(format), QLatin1String(file)};
        };
        const QStringList video = {"-map", "0:v"}, av = {"-map", "0:v", "-map", "1:a"}, soundFirst = {"-map", "1:a", "-map", "0:v"};
        if (!madeByFfmpeg(source + out(video + tenFragments + QStringList{"-movflags", "frag_keyframe"}, "mp4", "fragk.mp4")
                          + out(video + h264 + QStringList{"-movflags", "+faststart"}, "mp4", "faststart.mp4")
                          + out(av + tenFragments + sound + QStringList{"-movflags", "frag_keyframe+empty_moov+global_sidx+default_base_moof"},
                                "mp4", "sidx.mp4")
                          + out(video + h265 + QStringList{"-tag:v", "hev1"}, "mp4", "hev1.mp4")
                          + out(QStringList{"-map", "0:v", "-map", "0:v"} + h264, "mp4", "twovideo.mp4")
                          + out(soundFirst + h264 + sound, "mp4", "soundfirst.mp4")
                          + out(video + h264 + QStringList{"-flvflags", "add_keyframe_index+no_duration_filesize"}, "flv", "kfnosize.flv")
                          + out(video + h265, "mpegts", "h265.ts") + out(soundFirst + h264 + sound, "mpegts", "soundfirst.ts"))
            || !madeByFfmpeg({"-f", "lavfi", "-i", "testsrc=duration=40:size=64x48:rate=100", "-c:v", "libx264", "-preset",
                              "ultrafast", "-g", "1", "-flvflags", "add_keyframe_index", "-f", "flv", "keyframes.flv"})
            || !madeByFfmpeg({"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "640x480", "-r", "25", "-i", "/dev/urandom",
                              "-frames:v", "50", "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-g", "1000",
                              "-movflags", "frag_keyframe+empty_moov", "-f", "mp4", "bigfragment.mp4"}))
            return m_realRecords;
        const QByteArray noSize = recordNamed("nosize.flv");
        const QList<QPair<QString, QByteArray>> bodies = {
            {"record.mp4", recordNamed("record.mp4")}, {"faststart.mp4", made("faststart.mp4")}, {"av.mp4", recordNamed("av.mp4")},
            {"moovlast.mp4", recordNamed("moovlast.mp4")}, {"last.mp4", recordNamed("last.mp4")},
            {"avlast.mp4", recordNamed("avlast.mp4")}, {"open.mp4", recordNamed("open.mp4")},
            {"hevc.mp4", recordNamed("hevc.mp4")}, {"frag.mp4", recordNamed("frag.mp4")},
            {"fragk.mp4", made("fragk.mp4")}, {"sidx.mp4", made("sidx.mp4")}, {"hev1.mp4", made("hev1.mp4")},
            {"twovideo.mp4", made("twovideo.mp4")}, {"soundfirst.mp4", made("soundfirst.mp4")},
            {"bigfragment.mp4", made("bigfragment.mp4")},
            {"record.flv", recordNamed("record.flv")}, {"keyframes.flv", made("keyframes.flv")},
            {"kfnosize.flv", made("kfnosize.flv")}, {"nosize.flv", noSize},
            {"nometa.flv", noSize.left(13) + noSize.mid(FaultBody::flvTagEnd(noSize, 1))},
            {"seg000.ts", recordNamed("seg000.ts")}, {"rec.ts", recordNamed("rec.ts")}, {"h265.ts", made("h265.ts")},
            {"soundfirst.ts", made("soundfirst.ts")},
            {"rec.mpg", recordNamed("rec.mpg")}, {"rec1.mpg", recordNamed("rec1.mpg")},
            {"h264.ps", FaultBody::psWithStreamMap(recordNamed("rec.h264"), 0x1B)},
            {"h265.ps", FaultBody::psWithStreamMap(recordNamed("rec.h265"), 0x24)},
            {"rec.h264", recordNamed("rec.h264")}, {"rec.h265", recordNamed("rec.h265")},
        };
        for (const auto &[name, body] : bodies) {
            if (body.size() > 1000) // a record that could not be made fails the table's count
                m_realRecords.append(described(name, body));
        }
        return m_realRecords;
    }

    const RealRecord &realRecord(const char *name)
    {
        static const RealRecord none;
        for (const RealRecord &record : realRecords()) {
            if (record.name == QLatin1String(name))
                return record;
        }
        return none;
    }

    // A record of one track with its movie box first, whose chunk offsets ("stco") list half
    // its chunks, its media box ending, and the body cut, where the first one left out began.
    static QByteArray withHalfItsChunkOffsets(const QByteArray &mp4)
    {
        const qint64 table = mp4.indexOf("stco") + 4, media = FaultBody::boxStart(mp4, "mdat");
        if (table < 4 || media < table)
            return {};
        QByteArray edited = mp4;
        const quint32 chunks = qFromBigEndian<quint32>(mp4.constData() + table + 4);
        const quint32 end = qFromBigEndian<quint32>(mp4.constData() + table + 8 + chunks / 2 * 4);
        qToBigEndian<quint32>(chunks / 2, edited.data() + table + 4);
        qToBigEndian<quint32>(quint32(end - media), edited.data() + media);
        return edited.left(end);
    }

    // What the record's framing, ffprobe and its layout say of it.
    RealRecord described(const QString &name, const QByteArray &body)
    {
        RealRecord r{name, body};
        const QString kind = name.section(QLatin1Char('.'), -1);
        if (kind == QLatin1String("mp4")) {
            r.unitEnds = FaultBody::boxEnds(body);
        } else if (kind == QLatin1String("flv")) {
            r.unitEnds = FaultBody::flvTagEnds(body);
        } else if (kind == QLatin1String("ts")) {
            for (qint64 at = 188; at <= body.size(); at += 188)
                r.unitEnds.append(at);
        } else if (kind == QLatin1String("mpg") || kind == QLatin1String("ps")) {
            r.unitEnds = FaultBody::psUnitEnds(body);
        } else {
            r.unitEnds = FaultBody::nalUnitEnds(body);
        }
        const qint64 lastKeyframe = probed(&r);
        if (kind == QLatin1String("mp4"))
            describeMp4(&r);
        const bool sized = kind == QLatin1String("flv") && !name.contains(QLatin1String("nosize"))
            && name != QLatin1String("nometa.flv");
        if (sized) {
            r.indexedUntil = body.size();
            r.provableAt.append(body.size());
        } else if (name == QLatin1String("kfnosize.flv")) {
            r.indexedUntil = lastKeyframe + 1; // its index places that key frame's tag
        }
        return r;
    }

    // A record with a movie box of its own size proves its end by it, whatever the box its
    // media runs in; a fragmented one by the random access box at its end, and one with a
    // segment index before its fragments also where that index's range ends, before that
    // box. Cut before what the movie box lists, or after a fragment's own index without the
    // data it places, it is short of what its index says.
    static void describeMp4(RealRecord *r)
    {
        const QByteArray &body = r->body;
        const qint64 movie = FaultBody::boxStart(body, "moov"), firstFragment = FaultBody::boxStart(body, "moof");
        const qint64 randomAccess = FaultBody::boxStart(body, "mfra");
        const bool indexedWhole = FaultBody::boxStart(body, "sidx") >= 0;
        r->indexedUntil = firstFragment < 0 ? body.size() : indexedWhole ? randomAccess : firstFragment;
        if (movie >= 0 && qFromBigEndian<quint32>(body.constData() + movie) != 0)
            r->provableAt.append(body.size());
        if (indexedWhole)
            r->provableAt.append(randomAccess);
        for (qsizetype i = 0; i + 1 < r->unitEnds.size(); ++i) {
            if (body.mid(r->unitEnds.at(i) + 4, 4) == "moof")
                r->afterIndex.append(r->unitEnds.at(i + 1));
        }
    }

    // Where ffprobe places the record's packets (their starts and ends as cuts) and its
    // first video packet; the place of its last key frame, where it gives places.
    qint64 probed(RealRecord *r)
    {
        QFile file(m_dir->filePath(QStringLiteral("probed")));
        if (!file.open(QIODevice::WriteOnly) || file.write(r->body) != r->body.size())
            return -1;
        file.close();
        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"), {"-v", "quiet", "-show_entries", "packet=codec_type,pos,size,flags",
                                                  "-of", "csv=p=0:nk=0", file.fileName()});
        const bool probedIt = ffprobe.waitForFinished(kEventWaitMs * 2);
        file.remove();
        if (!probedIt)
            return -1;
        qint64 lastKeyframe = -1;
        for (const QByteArray &line : ffprobe.readAllStandardOutput().split('\n')) {
            QHash<QByteArray, QByteArray> fields;
            for (const QByteArray &field : line.split(',')) {
                const qsizetype equals = field.indexOf('=');
                fields.insert(field.left(equals), field.mid(equals + 1));
            }
            bool placed = false;
            const qint64 pos = fields.value("pos").toLongLong(&placed), size = fields.value("size").toLongLong();
            if (!placed)
                continue;
            r->packets << pos << pos + size;
            if (fields.value("codec_type") != "video")
                continue;
            r->videoPackets.append({pos, size});
            if (r->pictureFrom < 0) {
                r->pictureFrom = pos;
                r->pictureBy = pos + 2 * size + 4096; // past its container's headers, packets and tables
            }
            if (fields.value("flags").startsWith('K'))
                lastKeyframe = pos;
        }
        return lastKeyframe;
    }

    // The record with its pictures replaced, each way a container allows: zeros and 0xFF
    // in place of every video packet's data (MP4, FLV: where ffprobe places it; MPEG-TS and
    // MPEG-PS: the video PES payloads; raw video: every slice), and the container's own
    // padding in place of its video packets (MPEG-TS null packets, MPEG-PS padding streams).
    // For the record too large to copy thrice, none.
    static QList<QPair<QString, QByteArray>> withoutPictures(const RealRecord &r)
    {
        QList<QPair<QString, QByteArray>> variants;
        const QString kind = r.name.section(QLatin1Char('.'), -1);
        if (r.body.size() > 16 * 1024 * 1024)
            return variants;
        const bool ts = kind == QLatin1String("ts"), ps = kind == QLatin1String("mpg") || kind == QLatin1String("ps");
        const bool raw = kind == QLatin1String("h264") || kind == QLatin1String("h265");
        for (const char fill : {'\0', '\xFF'}) {
            const QByteArray body = ts ? tsVideoFilled(r.body, fill, false)
                : ps                   ? psVideoFilled(r.body, fill, false)
                : raw                  ? slicesFilled(r.body, fill, kind == QLatin1String("h265"))
                                       : packetsFilled(r, fill, kind == QLatin1String("flv"));
            variants.append({fill ? QStringLiteral("0xFF") : QStringLiteral("zeros"), body});
        }
        if (ts)
            variants.append({QStringLiteral("null packets"), tsVideoFilled(r.body, 0, true)});
        if (ps)
            variants.append({QStringLiteral("padding streams"), psVideoFilled(r.body, 0, true)});
        return variants;
    }

    // An MP4's or FLV's video packets' data filled (an FLV's is the end of its tag's data).
    static QByteArray packetsFilled(const RealRecord &r, char fill, bool flv)
    {
        QByteArray body = r.body;
        for (const auto &[pos, size] : r.videoPackets) {
            const qint64 end = flv ? pos + 11 + (quint8(body[pos + 1]) << 16 | quint8(body[pos + 2]) << 8 | quint8(body[pos + 3]))
                                   : pos + size;
            body.replace(end - size, size, QByteArray(size, fill));
        }
        return body;
    }

    // Every packet of a video PID (the streams the map names H.264 or H.265): its PES payload
    // filled, or the packet made a null packet.
    static QByteArray tsVideoFilled(QByteArray ts, char fill, bool nulls)
    {
        QList<int> videoPids;
        for (qint64 at = 0; at + 188 <= ts.size(); at += 188) {
            const int pid = (quint8(ts[at + 1]) & 0x1F) << 8 | quint8(ts[at + 2]);
            const bool unitStart = ts[at + 1] & 0x40;
            const qint64 payload = at + ((quint8(ts[at + 3]) & 0x20) ? 5 + quint8(ts[at + 4]) : 4);
            if (unitStart && ts[payload] == 0 && quint8(ts[payload + 1]) == 0x02) { // a map: its streams, by type
                const qint64 end = payload + 1 + 3 + ((quint8(ts[payload + 2]) & 0x0F) << 8 | quint8(ts[payload + 3])) - 4;
                for (qint64 e = payload + 1 + 12 + ((quint8(ts[payload + 11]) & 0x0F) << 8 | quint8(ts[payload + 12]));
                     e + 5 <= end; e += 5 + ((quint8(ts[e + 3]) & 0x0F) << 8 | quint8(ts[e + 4]))) {
                    if (ts[e] == 0x1B || ts[e] == 0x24)
                        videoPids.append((quint8(ts[e + 1]) & 0x1F) << 8 | quint8(ts[e + 2]));
                }
            }
            if (!videoPids.contains(pid))
                continue;
            if (nulls) {
                ts[at + 1] = char(0x1F);
                ts[at + 2] = char(0xFF);
                continue;
            }
            const qint64 from = unitStart ? payload + 9 + quint8(ts[payload + 8]) : payload;
            ts.replace(from, at + 188 - from, QByteArray(at + 188 - from, fill));
        }
        return ts;
    }

    // Every video PES packet (E0 to EF) of an MPEG-PS: its payload after its header filled,
    // or its stream made the padding stream.
    static QByteArray psVideoFilled(QByteArray ps, char fill, bool padding)
    {
        qint64 at = 0;
        for (const qint64 end : FaultBody::psUnitEnds(ps)) {
            const auto code = quint8(ps[at + 3]);
            if (code >= 0xE0 && code <= 0xEF && padding) {
                ps[at + 3] = char(0xBE);
            } else if (code >= 0xE0 && code <= 0xEF) {
                const qint64 from = pesPayloadAt(ps, at);
                ps.replace(from, end - from, QByteArray(end - from, fill));
            }
            at = end;
        }
        return ps;
    }

    // Where a PES packet's payload starts: after MPEG-2's header and its length, or MPEG-1's
    // stuffing, buffer size and time stamps.
    static qint64 pesPayloadAt(const QByteArray &ps, qint64 packet)
    {
        qint64 at = packet + 6;
        if ((quint8(ps[at]) & 0xC0) == 0x80)
            return at + 3 + quint8(ps[at + 2]);
        while (quint8(ps[at]) == 0xFF)
            ++at;
        if ((quint8(ps[at]) & 0xC0) == 0x40)
            at += 2;
        const int marker = quint8(ps[at]) >> 4;
        return at + (marker == 2 ? 5 : marker == 3 ? 10 : 1);
    }

    // Every slice of raw H.264 (NAL types 1 to 5) or H.265 (0 to 21), from its header on.
    static QByteArray slicesFilled(QByteArray es, char fill, bool h265)
    {
        qint64 at = es.indexOf(QByteArray("\0\0\1", 3));
        for (const qint64 end : FaultBody::nalUnitEnds(es)) {
            const qint64 header = at + 3;
            const int type = h265 ? (quint8(es[header]) >> 1) & 0x3F : quint8(es[header]) & 0x1F;
            if (h265 ? type <= 21 : type >= 1 && type <= 5)
                es.replace(header, end - header, QByteArray(end - header, fill));
            at = es.indexOf(QByteArray("\0\0\1", 3), end);
            if (at < 0)
                break;
        }
        return es;
    }

    // What ffmpeg made in the test's folder, taken out of it.
    QByteArray made(const char *name)
    {
        QFile file(m_dir->filePath(QLatin1String(name)));
        const QByteArray body = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.remove();
        return body;
    }

    // Runs ffmpeg in the test's folder; its outputs are read (and removed) from there.
    bool madeByFfmpeg(const QStringList &arguments)
    {
        QProcess ffmpeg;
        ffmpeg.setWorkingDirectory(m_dir->path());
        ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error"} + arguments);
        if (ffmpeg.waitForFinished(kEventWaitMs * 2) && ffmpeg.exitCode() == 0)
            return true;
        qWarning("ffmpeg: %s", ffmpeg.readAllStandardError().constData());
        return false;
    }

    struct Judged
    {
        DownloadBodyCheck::Verdict verdict;
        QByteArray errorBody;
        qint64 decoded = 0;
        bool decidedEarly = false;
    };

    // A body of status 200 through the check, in pieces of `piece` bytes (1: every size up
    // to 13 in turn), each decoded byte written, until the check has decided.
    static Judged judged(const QByteArray &body, qint64 announced, const QByteArray &transferEncoding,
                         const QByteArray &contentEncoding, qsizetype piece, qint64 freeSpace = -1)
    {
        DownloadBodyCheck check;
        check.takeFreeSpace(freeSpace);
        check.takeHead(200, contentEncoding, announced, transferEncoding);
        Judged j;
        for (qsizetype at = 0, n = piece; at < body.size() && !check.decidedEarly(); at += n, n = piece == 1 ? n % 13 + 1 : n) {
            check.takeArrived(body.mid(at, n), [&](const QByteArray &decoded) {
                j.decoded += decoded.size();
                check.takeBody(decoded, decoded.size());
            });
        }
        j.verdict = check.verdict();
        j.errorBody = check.errorBody();
        j.decidedEarly = check.decidedEarly();
        return j;
    }

    QList<Record> m_records;
    QList<RealRecord> m_realRecords;

    // A record as the local test server serves it, fetched whole; its file is removed.
    QByteArray fetched(const QString &path)
    {
        const QString target = m_dir->filePath(QStringLiteral("fetched"));
        HttpRequest *request = makeRequest(path, HttpRequest::Download);
        request->filePath = target;
        if (run(request).error != 0)
            return {};
        QFile file(target);
        const QByteArray body = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.remove();
        return body;
    }

    // The body fed to a walk in pieces from `firstPiece` bytes on, each a byte longer than
    // the last up to 13, then from 1 again.
    template<typename Walk>
    static Walk walked(const QByteArray &body, qsizetype firstPiece)
    {
        Walk walk;
        for (qsizetype at = 0, n = firstPiece; at < body.size(); at += n, n = n % 13 + 1)
            walk.take(body.mid(at, n));
        return walk;
    }
};

QTEST_GUILESS_MAIN(TestHttpDownloads)
#include "tst_httpdownloads.moc"
