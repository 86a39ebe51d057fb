#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>


#include "apiclientfixture.h"
#include "downloadfailure.h"
#include "faultbody.h"
#include "filesizelimit.h"
#include "httpmanager.h"
#include "logcapture.h"
#include "logexcerpt.h"
#include "straylistener.h"

// Record, device-record and alarm-record downloads into the download folder.
class TestRecordDownloads : public QObject
{
    Q_OBJECT

private:
    ApiClientFixture f;
    QScopedPointer<QTemporaryDir> m_base;
    const QString m_period = QStringLiteral("20240201080000");

    QString folder() const { return m_base->path() + QStringLiteral("/record/download/"); }

    QStringList filesUnderBase() const
    {
        QStringList files;
        QDirIterator it(m_base->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(m_base->path()).relativeFilePath(it.next());
        return files;
    }

    // A finished callback that records its arguments and a progress callback that counts.
    QJSValue progressCounter()
    {
        f.engine->globalObject().setProperty(QStringLiteral("progressCount"), 0);
        return f.engine->evaluate(QStringLiteral("(function(r, t) { progressCount += 1; lastTotal = t; })"));
    }

    int progressCount() const { return f.engine->globalObject().property(QStringLiteral("progressCount")).toInt(); }

    void slowDownloads()
    {
        TestServerFault slow;
        slow.status = 200;
        slow.body = QByteArray(8192, '\0');
        slow.contentType = "video/mp4";
        slow.slowChunkDelayMs = 30;
        f.server.setFault(QStringLiteral("/api/v1/record/download/101/") + m_period, slow);
        f.server.setFault(QStringLiteral("/download/alarm/1.mp4"), slow);
        f.server.setFault(QStringLiteral("/download/device/101/x.mp4"), slow);
    }

private slots:
    void initTestCase() { QVERIFY2(f.startServer(), qPrintable(f.server.errorString())); }

    void init()
    {
        f.setUp();
        m_base.reset(new QTemporaryDir);
        f.settings->setRecordPath(m_base->path());
        QVERIFY(f.logIn());
    }

    void cleanup() { f.tearDown(); }

    void folderFollowsTheSetting()
    {
        QCOMPARE(f.client->getRecordPath(), folder());
        QVERIFY(QDir(folder()).exists());
        f.settings->setRecordPath(QString());
        QCOMPARE(f.client->getRecordPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/record/download/"));
    }

    void recordDownloadCompletes()
    {
        f.client->downloadRecord(QStringLiteral("东门 入口"), 101, m_period, progressCounter(), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.recorder->argument(0, 0).toBool(), true);
        QCOMPARE(f.recorder->argument(0, 1).toString(), QString());
        QVERIFY(progressCount() > 0);
        QCOMPARE(f.lastPathAndQuery(), QStringLiteral("/api/v1/record/download/101/") + m_period);
        QVERIFY(f.server.requestLog().last().header("token").isEmpty());
        const QString file = folder() + QStringLiteral("东门-入口-101-") + m_period + QStringLiteral(".mp4");
        QVERIFY2(QFile(file).size() > 1000, qPrintable(filesUnderBase().join(QLatin1Char(','))));
    }

    // Blanks and colons become dashes. A channel name of 100 CJK characters (300 bytes)
    // still makes a file: its name is cut between characters, the alarm's id and time
    // kept, to 248 bytes, so that the temporary file a repeat writes beside it (7 bytes
    // more) fits the file system's 255 too: the record downloads again over itself.
    void namesFromTheServerMakeFiles()
    {
        f.client->downAlarmRecord(QStringLiteral("/download/alarm/1.mp4"), QStringLiteral("Gate A"), 5,
                                  QStringLiteral("2024-02-01 08:00:00"), QJSValue(), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.recorder->argument(0, 0).toBool(), true);
        QCOMPARE(filesUnderBase(), QStringList{QStringLiteral("record/download/Gate-A-5-2024-02-01-08-00-00.mp4")});

        const QString channel(100, QChar(0x901A));
        const QString name = QString(74, QChar(0x901A)) + QStringLiteral("-5-2024-02-01-08-00-00.mp4");
        QCOMPARE(QFile::encodeName(name).size(), 248);
        for (int download = 2; download <= 4; ++download) {
            f.client->downAlarmRecord(QStringLiteral("/download/alarm/1.mp4"), channel, 5,
                                      QStringLiteral("2024-02-01 08:00:00"), QJSValue(), f.recorder->callback());
            QVERIFY(f.recorder->waitFor(download));
            QVERIFY2(f.recorder->argument(download - 1, 0).toBool(),
                     qPrintable(QStringLiteral("download %1: ").arg(download) + f.recorder->argument(download - 1, 1).toString()));
            QCOMPARE(filesUnderBase().size(), 2);
        }
        QVERIFY2(QFileInfo(folder() + name).size() > 1000, qPrintable(filesUnderBase().join(QLatin1Char(','))));
        // The stop finds it by the same name: nothing runs, nothing goes.
        f.client->stopDownloadAlarmRecord(channel, 5, QStringLiteral("2024-02-01 08:00:00"), QJSValue());
        QVERIFY(QFileInfo::exists(folder() + name));
    }

    // A file the system refuses to grow (a size limit of the process, not a full disk) is
    // told in the client's words, not the file layer's English, and not as a full disk.
    void writeRefusedByTheSystemSaysSo()
    {
        FileSizeLimit limit(4096);
        QVERIFY(limit.isSet());
        f.client->downAlarmRecord(QStringLiteral("/download/alarm/1.mp4"), QStringLiteral("cam"), 7, m_period, QJSValue(),
                                  f.recorder->callback());
        const bool answered = f.recorder->waitFor(1);
        limit.release();
        QVERIFY(answered);
        QCOMPARE(f.recorder->argument(0, 0).toBool(), false);
        QCOMPARE(f.recorder->argument(0, 1).toString(), DownloadFailure::notWritten());
        QTest::qWait(50);
        QVERIFY(filesUnderBase().isEmpty());
    }

    void hostileTitleStaysInTheFolder()
    {
        f.client->downloadRecord(QStringLiteral("../../escape\\x\ty"), 101, m_period, QJSValue(), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.recorder->argument(0, 0).toBool(), true);
        const QStringList files = filesUnderBase();
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first().startsWith(QStringLiteral("record/download/-")), qPrintable(files.first()));
        QVERIFY(!files.first().mid(16).contains(QLatin1Char('/')));
    }

    void secondStartIsRefusedAndStopLeavesNoFile()
    {
        slowDownloads();
        f.client->downloadRecord(QStringLiteral("cam"), 101, m_period, QJSValue(), f.recorder->callback());
        f.client->downloadRecord(QStringLiteral("cam"), 101, m_period, QJSValue(), f.recorder->callback());
        QCOMPARE(f.recorder->count(), 1);
        QCOMPARE(f.recorder->argument(0, 0).toBool(), false);
        QCOMPARE(f.recorder->argument(0, 1).toString(), QStringLiteral("录像正在下载"));
        // Same key, other kind: the same target file, so refused as well.
        f.client->downAlarmRecord(QStringLiteral("/download/alarm/1.mp4"), QStringLiteral("cam"), 101, m_period,
                                  QJSValue(), f.recorder->callback());
        QCOMPARE(f.recorder->count(), 2);
        QCOMPARE(f.recorder->argument(1, 1).toString(), QStringLiteral("录像正在下载"));

        f.waitForLog(1);
        QTest::qWait(100);
        f.client->stopDownloadAlarmRecord(QStringLiteral("cam"), 101, m_period); // other table: nothing
        QTest::qWait(50);
        QCOMPARE(f.recorder->count(), 2);
        f.client->stopDownloadRecord(QStringLiteral("cam"), 101, m_period);
        QVERIFY(f.recorder->waitFor(3)); // the download thread's answer
        QCOMPARE(f.recorder->count(), 3);
        QCOMPARE(f.recorder->argument(2, 0).toBool(), false);
        QCOMPARE(f.recorder->argument(2, 1).toString(), QStringLiteral("取消下载."));
        QTest::qWait(50);
        QVERIFY(filesUnderBase().isEmpty());

        // Once ended, the same key may start again.
        f.server.clearFaults();
        f.client->downloadRecord(QStringLiteral("cam"), 101, m_period, QJSValue(), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(4));
        QCOMPARE(f.recorder->argument(3, 0).toBool(), true);
    }

    // Downloading a record again and stopping half-way leaves the copy from before.
    void stoppedRepeatKeepsTheCompleteFile()
    {
        const QString target = folder() + QStringLiteral("cam-101-") + m_period + QStringLiteral(".mp4");
        f.client->downloadRecord(QStringLiteral("cam"), 101, m_period, QJSValue(), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.recorder->argument(0, 0).toBool(), true);
        QFile first(target);
        QVERIFY(first.open(QIODevice::ReadOnly));
        const QByteArray complete = first.readAll();
        first.close();
        QVERIFY(complete.size() > 1000);

        slowDownloads();
        f.server.clearRequestLog();
        f.client->downloadRecord(QStringLiteral("cam"), 101, m_period, QJSValue(), f.recorder->callback());
        f.waitForLog(1);
        QTest::qWait(100);
        f.client->stopDownloadRecord(QStringLiteral("cam"), 101, m_period);
        QVERIFY(f.recorder->waitFor(2));
        QCOMPARE(f.recorder->count(), 2);
        QCOMPARE(f.recorder->argument(1, 0).toBool(), false);
        QTest::qWait(50);
        QCOMPARE(filesUnderBase(), QStringList{QStringLiteral("record/download/cam-101-") + m_period + ".mp4"});
        QVERIFY(first.open(QIODevice::ReadOnly));
        QVERIFY(first.readAll() == complete);
    }

    void stoppedDeviceDownloadSaysSo()
    {
        slowDownloads();
        f.client->downloadDeviceRecord(QStringLiteral("download/device/101/x.mp4"), QStringLiteral("dev"), 101, m_period,
                                       QJSValue(), f.recorder->callback());
        f.waitForLog(1);
        QTest::qWait(100);
        f.client->stopDownloadDeviceRecord(QStringLiteral("dev"), 101, m_period);
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.recorder->count(), 1);
        QCOMPARE(f.recorder->argument(0, 0).toBool(), false);
        QCOMPARE(f.recorder->argument(0, 1).toString(), QStringLiteral("取消下载."));
        QTest::qWait(50);
        QVERIFY(filesUnderBase().isEmpty());
    }

    void httpErrorLeavesNoFile()
    {
        f.fault(QStringLiteral("/download/alarm/2.mp4"), 404, "no such record");
        f.client->downAlarmRecord(QStringLiteral("download/alarm/2.mp4"), QStringLiteral("a"), 2, m_period, QJSValue(),
                                  f.recorder->callback());
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.recorder->argument(0, 0).toBool(), false);
        QCOMPARE(f.recorder->argument(0, 1).toString(), DownloadFailure::noFile());
        f.fault(QStringLiteral("/download/device/101/y.mp4"), 500, "device offline");
        f.client->downloadDeviceRecord(QStringLiteral("download/device/101/y.mp4"), QStringLiteral("d"), 3, m_period,
                                       QJSValue(), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(2));
        // Every kind says why in the client's own words, not in the server's document.
        QCOMPARE(f.recorder->argument(1, 1).toString(), DownloadFailure::noFile());

        // An address that names another host fails at once, and nothing goes there.
        StrayListener stray;
        QVERIFY(stray.listen());
        f.client->downAlarmRecord(QLatin1Char('@') + stray.authority() + QStringLiteral("/a.mp4"), QStringLiteral("s"),
                                  4, m_period, QJSValue(), f.recorder->callback());
        f.client->downloadDeviceRecord(QStringLiteral("http://") + stray.authority() + QStringLiteral("/d.mp4"),
                                       QStringLiteral("s"), 5, m_period, QJSValue(), f.recorder->callback());
        QVERIFY(f.recorder->waitFor(4));
        for (int call : {2, 3}) {
            QCOMPARE(f.recorder->argument(call, 0).toBool(), false);
            QCOMPARE(f.recorder->argument(call, 1).toString(), DownloadFailure::addressRefused());
        }
        QTest::qWait(50);
        QCOMPARE(stray.connections(), 0);
        QVERIFY(filesUnderBase().isEmpty());
    }

    // A repeat that is not the whole record fails and leaves the complete copy, each fault
    // a few times: broken off short of its announced length, in chunks before the last one,
    // or with neither (the MP4's boxes, its chunks where its mdat runs to the end, or the
    // FLV's tags show it), also gzip-encoded; cut where its index or size says it goes on
    // and sent as if whole; a stall; no body, a 204; an error document, text or a picture
    // under any type or none, of any opening, also gzip-encoded; null packets. Every kind
    // says what went wrong, and the log holds no more than an excerpt of what came. Device
    // records come as MP4 or as FLV.
    void repeatThatIsNotTheRecordFails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fault");
        for (const char *kind : {"record", "device", "device FLV", "alarm"}) {
            for (const char *fault : {"broken off", "chunks broken off", "close-delimited cut", "stall", "empty 200",
                                      "204", "untyped HTML", "JSON as video", "200 JSON", "text as video",
                                      "HTML with a comment", "HTML with its head", "gzip JSON as video",
                                      "gzip, close-delimited cut", "size-0 mdat, close-delimited cut",
                                      "cut short, its length announced", "null packets", "PNG as video"})
                QTest::addRow("%s, %s", kind, fault) << QString::fromLatin1(kind) << QString::fromLatin1(fault);
        }
    }

    void repeatThatIsNotTheRecordFails()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fault);
        const QString path = kind == QLatin1String("record") ? QStringLiteral("/api/v1/record/download/101/") + m_period
            : kind == QLatin1String("device")                ? QStringLiteral("/download/device/101/x.mp4")
            : kind == QLatin1String("device FLV")            ? QStringLiteral("/download/device/101/x.flv")
                                                             : QStringLiteral("/download/alarm/1.mp4");
        const auto download = [&]() {
            if (kind == QLatin1String("record"))
                f.client->downloadRecord(QStringLiteral("cam"), 101, m_period, QJSValue(), f.recorder->callback());
            else if (kind.startsWith(QLatin1String("device")))
                f.client->downloadDeviceRecord(path, QStringLiteral("cam"), 101, m_period, QJSValue(), f.recorder->callback());
            else
                f.client->downAlarmRecord(path, QStringLiteral("cam"), 101, m_period, QJSValue(), f.recorder->callback());
        };
        download();
        QVERIFY(f.recorder->waitFor(1));
        QCOMPARE(f.recorder->argument(0, 0).toBool(), true);
        const QString target = folder() + QStringLiteral("cam-101-") + m_period + QStringLiteral(".mp4");
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray complete = file.readAll();
        file.close();
        QVERIFY(complete.size() > 1000);
        QCOMPARE(complete.startsWith("FLV"), kind == QLatin1String("device FLV"));

        const QByteArray document = R"({"ZelkaVSS":{"Header":{"ErrorNum":"404","ErrorString":"no record"}}})";
        const QByteArray html = "\r\n<html><body>404 Not Found</body></html>";
        TestServerFault answer; // status 0: the route's own answer, delivered as the fault says
        answer.chunkedCut = fault == QLatin1String("chunks broken off");
        answer.closeDelimitedCut = fault.endsWith(QLatin1String("close-delimited cut"));
        answer.contentEncoding = fault.startsWith(QLatin1String("gzip")) ? "gzip" : "";
        answer.mdatToTheEnd = fault.startsWith(QLatin1String("size-0 mdat"));
        answer.closeMidBody = fault == QLatin1String("broken off");
        answer.stallAfterBytes = fault == QLatin1String("stall") ? 32 * 1024 : 0;
        // Cut where its index or size says it goes on, then sent as if whole.
        answer.truncated = fault == QLatin1String("cut short, its length announced");
        answer.cutBeforeBox = answer.truncated && !complete.startsWith("FLV") ? "mdat" : "";
        answer.cutAfterTags = answer.truncated && complete.startsWith("FLV") ? 3 : -1;
        answer.nullPackets = fault == QLatin1String("null packets") ? 50 : 0;
        QString text = DownloadFailure::connectionLost();
        if (answer.closeDelimitedCut || answer.truncated)
            text = DownloadFailure::incomplete();
        if (answer.nullPackets > 0)
            text = DownloadFailure::notTheFile();
        if (answer.stallAfterBytes > 0) {
            text = DownloadFailure::stalled();
            f.client->httpManager()->setDownloadStallTimeout(500);
        }
        const auto give = [&answer, &text](int status, const QByteArray &body, const QByteArray &type, const QString &says) {
            answer.status = status;
            answer.body = body;
            answer.contentType = type;
            answer.noContentType = type.isEmpty();
            text = says;
        };
        if (fault == QLatin1String("empty 200"))
            give(200, {}, "video/mp4", DownloadFailure::noFile());
        else if (fault == QLatin1String("204"))
            give(204, {}, "video/mp4", DownloadFailure::noFile());
        else if (fault == QLatin1String("untyped HTML"))
            give(200, html, {}, DownloadFailure::notTheFile());
        else if (fault == QLatin1String("JSON as video") || fault == QLatin1String("gzip JSON as video"))
            give(200, document, "video/mp4", DownloadFailure::notTheFile());
        else if (fault == QLatin1String("text as video"))
            give(200, "record not found", "video/mp4", DownloadFailure::notTheFile());
        else if (fault == QLatin1String("HTML with a comment"))
            give(200, "<!-- upstream -->\n<html><body>busy</body></html>", {}, DownloadFailure::notTheFile());
        else if (fault == QLatin1String("HTML with its head"))
            give(200, "<head><title>502 Bad Gateway</title></head>", {}, DownloadFailure::notTheFile());
        else if (fault == QLatin1String("200 JSON"))
            give(200, document, "application/json", DownloadFailure::notTheFile());
        else if (fault == QLatin1String("PNG as video"))
            give(200, FaultBody::errorPicture("png"), "video/mp4", DownloadFailure::notTheFile());
        f.server.setFault(path, answer);
        LogCapture log;
        for (int round = 0; round < 3; ++round) {
            download();
            QVERIFY(f.recorder->waitFor(2 + round));
            QCOMPARE(f.recorder->argument(1 + round, 0).toBool(), false);
            const QString said = f.recorder->argument(1 + round, 1).toString();
            // A body cut under its framing is a lost connection, or, where the network layer
            // sent the request again and took the close for the end, an incomplete record.
            const bool cut = answer.chunkedCut || answer.closeMidBody;
            QVERIFY2(said == text || (cut && said == DownloadFailure::incomplete()), qPrintable(said));
            QTest::qWait(50);
            QCOMPARE(filesUnderBase(), QStringList{QStringLiteral("record/download/cam-101-") + m_period + ".mp4"});
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == complete);
            file.close();
        }
        // What the server sent in place of the record is logged as a short excerpt at the most.
        for (const QString &line : log.lines()) {
            if (line.contains(QLatin1String(" error ")))
                QVERIFY2(line.size() < 2 * LogExcerpt::kMaxCharacters + 200, qPrintable(line.left(300)));
        }
    }

    void stopFromTheCompletionCallbackKeepsTheFile()
    {
        // The page closes its pop-up from the callback, which asks to stop the same key.
        QQmlEngine::setObjectOwnership(f.client.data(), QQmlEngine::CppOwnership);
        f.engine->globalObject().setProperty(QStringLiteral("client"), f.engine->newQObject(f.client.data()));
        f.engine->globalObject().setProperty(QStringLiteral("finishedWith"), QJSValue());
        const QJSValue finished = f.engine->evaluate(QStringLiteral(
            "(function(ok, text) { finishedWith = ok; client.stopDownloadRecord('cam', 101, '%1'); })").arg(m_period));
        f.client->downloadRecord(QStringLiteral("cam"), 101, m_period, QJSValue(), finished);
        QTRY_VERIFY_WITH_TIMEOUT(f.engine->globalObject().property(QStringLiteral("finishedWith")).isBool(), kEventWaitMs);
        QCOMPARE(f.engine->globalObject().property(QStringLiteral("finishedWith")).toBool(), true);
        QTest::qWait(50);
        QVERIFY(QFile(folder() + QStringLiteral("cam-101-") + m_period + QStringLiteral(".mp4")).size() > 1000);
    }
};

QTEST_GUILESS_MAIN(TestRecordDownloads)
#include "tst_recorddownloads.moc"
