/*
 * Startup tests covering four things: the table that maps a configured graphics back-end name to a
 * scene-graph API and an optional application attribute, the sample-count override of a surface
 * format, QML type registration, and whole-process runs of the client. The process tests start the
 * client in a fresh temporary working directory, point it at a small QML root through an
 * environment variable, and then read the config.ini it leaves there. The closing root opens a
 * window and closes it after 100 ms, so the client exits in an orderly way without any input; a
 * broken root exercises the failure exit instead.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

#include "eventwait.h"
#include "clientstartup.h"
#include "filechecks.h"
#include "graphicsbackend.h"

namespace {

QString binary(const char *name)
{
    // The binaries' directory comes from an environment variable; when it is unset the result
    // stays a path relative to the current directory.
    return QDir(qEnvironmentVariable("ZELKA_BIN_DIR")).filePath(QLatin1String(name));
}

QString writeText(const QString &path, const QByteArray &content)
{
    // Parent folders are made first so a path such as config/config.ini can be written into an
    // empty directory; if the open fails nothing is written, but the path is still returned.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

QByteArray readText(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, so the contains checks that follow fail instead
    // of crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The timer closes the only window after 100 ms, which ends the event loop with an ordinary exit.
const QByteArray kClosingRoot = "import QtQuick\nimport QtQuick.Window\n"
                                "Window { id: w; visible: true\n"
                                "  Timer { interval: 100; running: true; onTriggered: w.close() } }\n";

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void graphicsBackendTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("api");
        QTest::addColumn<bool>("setsAttribute");
        QTest::addColumn<int>("attribute");
        // Among the known names only 'opengles' sets an attribute; the others select their API
        // without one.
        QTest::newRow("vulkan") << "vulkan" << int(QSGRendererInterface::Vulkan) << false << 0;
        QTest::newRow("opengles") << "opengles" << int(QSGRendererInterface::OpenGL) << true << int(Qt::AA_UseOpenGLES);
        QTest::newRow("d3d11") << "d3d11" << int(QSGRendererInterface::Direct3D11) << false << 0;
        QTest::newRow("metal") << "metal" << int(QSGRendererInterface::Metal) << false << 0;
        QTest::newRow("software") << "software" << int(QSGRendererInterface::Software) << false << 0;
        // Matching is case-sensitive: 'Vulkan' is unknown and falls back to desktop OpenGL, as do
        // the empty and misspelt names.
        QTest::newRow("capital Vulkan") << "Vulkan" << int(QSGRendererInterface::OpenGL) << true
                                        << int(Qt::AA_UseDesktopOpenGL);
        QTest::newRow("empty") << "" << int(QSGRendererInterface::OpenGL) << true << int(Qt::AA_UseDesktopOpenGL);
        QTest::newRow("typo") << "opengl es" << int(QSGRendererInterface::OpenGL) << true
                              << int(Qt::AA_UseDesktopOpenGL);
    }

    void graphicsBackendTable()
    {
        QFETCH(QString, name);
        QFETCH(int, api);
        QFETCH(bool, setsAttribute);
        QFETCH(int, attribute);
        const GraphicsBackendChoice choice = GraphicsBackendChoice::fromName(name);
        QCOMPARE(int(choice.api), api);
        QCOMPARE(choice.setsAttribute, setsAttribute);
        if (setsAttribute)
            QCOMPARE(int(choice.attribute), attribute);
    }

    void sampleCountOnlyWhenPositive()
    {
        QSurfaceFormat base;
        base.setSamples(2);
        // Zero and negative counts keep the base format's 2 samples; only a positive count
        // replaces it.
        QCOMPARE(surfaceFormatWithSamples(base, 0).samples(), 2);
        QCOMPARE(surfaceFormatWithSamples(base, -4).samples(), 2);
        QCOMPARE(surfaceFormatWithSamples(base, 4).samples(), 4);
    }

    void registeredTypesCreateAndRefuse()
    {
        // Types are registered before the engine is built, and the context properties are
        // installed on this engine so that settingManager resolves inside the components.
        ClientStartup::registerQmlTypes();
        QQmlEngine engine;
        ClientStartup::installContextProperties(engine);

        QQmlComponent login(&engine);
        login.setData("import QtQuick\nimport an.login 1.0\nLoginSetting { username: \"a\" }\n", QUrl());
        QScopedPointer<QObject> record(login.create());
        QVERIFY2(record, qPrintable(login.errorString()));
        QCOMPARE(record->property("username").toString(), QStringLiteral("a"));

        QQmlComponent screen(&engine);
        screen.setData("import QtQuick\nimport an.window 1.0\nQScreen {}\n", QUrl());
        // QScreen is registered as a type that cannot be created, so create returns null with the
        // registered message.
        QVERIFY(!screen.create());
        QVERIFY2(screen.errorString().contains(QStringLiteral("Can't created: QScreen")), qPrintable(screen.errorString()));

        QQmlComponent store(&engine);
        // The component only needs the settingManager context property to resolve; its value is
        // not checked.
        store.setData("import QtQml\nQtObject { property string protocol: settingManager.settings.playerProtocol }\n",
                      QUrl());
        QScopedPointer<QObject> reader(store.create());
        QVERIFY2(reader, qPrintable(store.errorString()));
    }

    void orderlyExitRewritesConfigOwnerOnly()
    {
        QTemporaryDir work;
        writeText(work.filePath("config/config.ini"), "[Global]\nUsername=op\n[Layout]\nlayout1=2x2\n");
        const QString root = writeText(work.filePath("closing.qml"), kClosingRoot);

        QProcess client;
        // Each run gets its own working directory, so the client's relative config/config.ini
        // lands in the temporary folder.
        client.setWorkingDirectory(work.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELKA_TEST_ROOT_URL"), root);
        client.setProcessEnvironment(env);
        client.start(binary("ZelkaVSS_Client_testroot"), {});
        // A timeout makes waitForFinished return false, which fails the test instead of hanging
        // it.
        QVERIFY(client.waitForFinished(kEventWaitMs));
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.exitCode(), 0);

        const QString iniPath = work.filePath("config/config.ini");
        const QByteArray ini = readText(iniPath);
        // The file starts with only two keys; after an orderly exit it holds every setting key,
        // including values the client filled in such as PlayerProtocol=RTSP and the operator's
        // kept Username=op and layout1=2x2.
        for (const char *key : {"MultiSampleSize=", "GraphicsBackend=", "Remeber=", "AutoLogin=", "Host=", "Username=op",
                                "Password=", "EnableDebug=", "PtzSpeed=", "Layout=", "SnapshotPath=", "RecordPath=",
                                "PlayerProtocol=RTSP", "PlayerProDecodeType=", "PlayerConnectionType=",
                                "CarouselOnStart=", "CarouselList=", "CarouselInterval=30", "layout1=2x2"})
            QVERIFY2(ini.contains(key), key);
        // Checks the access rights of the rewritten file, not only its contents.
        QVERIFY(isOwnerOnly(iniPath));
    }

    // A configured API this machine cannot start (CI has no Vulkan driver, Direct3D and Metal
    // exist elsewhere) gives way to OpenGL, or here offscreen to the software renderer: the
    // client runs, the log says so, and config.ini keeps what the operator wrote.
    // A value that names no API runs on OpenGL (here: software), and the log names the value.
    void unavailableGraphicsApiFallsBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("logged");
        // These names are known to the table, but their API cannot start on the test machine, so
        // the log names the API itself.
        for (const char *name : {"vulkan", "metal", "d3d11"})
            QTest::newRow(name) << QString::fromLatin1(name) << QStringLiteral("%1 cannot start here").arg(name);
        // These names match nothing in the table, so the log quotes the value as it was written.
        for (const char *name : {"Vulkan", "opengl es", "foo"})
            QTest::newRow(name) << QString::fromLatin1(name)
                                << QStringLiteral("\"%1\" names none this client knows: using OpenGL").arg(name);
    }

    void unavailableGraphicsApiFallsBack()
    {
        QFETCH(QString, name);
        QFETCH(QString, logged);
        QTemporaryDir work;
        const QString iniPath =
            writeText(work.filePath("config/config.ini"), "[Global]\nGraphicsBackend=" + name.toLatin1() + "\n");
        const QString root = writeText(work.filePath("closing.qml"), kClosingRoot);
        QProcess client;
        client.setWorkingDirectory(work.path());
        // Merging the channels lets a single read catch the log lines whichever stream they go to.
        client.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELKA_TEST_ROOT_URL"), root);
        client.setProcessEnvironment(env);
        client.start(binary("ZelkaVSS_Client_testroot"), {});
        QVERIFY(client.waitForFinished(kEventWaitMs));
        const QByteArray output = client.readAll();
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.exitCode(), 0);
        // Both phrasings follow the common prefix 'Graphics back end ', so one check covers both
        // kinds of rows.
        QVERIFY2(output.contains("Graphics back end " + logged.toLatin1()), output.constData());
        QVERIFY2(output.contains("falling back to"), output.constData());
        // The config keeps the name exactly as written, case and spaces included; the chosen
        // fallback is not saved over it.
        QVERIFY(readText(iniPath).contains("GraphicsBackend=" + name.toLatin1() + "\n"));
    }

    void brokenRootExitsWithMinusOneAndStillWrites()
    {
        QTemporaryDir work;
        // The root stops in the middle of a property, so loading the QML fails.
        const QString root = writeText(work.filePath("broken.qml"), "import QtQuick\nItem { width: \n");
        QProcess client;
        client.setWorkingDirectory(work.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELKA_TEST_ROOT_URL"), root);
        client.setProcessEnvironment(env);
        client.start(binary("ZelkaVSS_Client_testroot"), {});
        QVERIFY(client.waitForFinished(kEventWaitMs));
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        // The test expects exit code 255: only the low eight bits of the exit status reach the
        // parent, and -1 becomes 255.
        QCOMPARE(client.exitCode(), 255);
        // The config is still written on the failure path.
        QVERIFY(readText(work.filePath("config/config.ini")).contains("PlayerProtocol=RTSP"));
    }

    void realClientLoadsItsRoot()
    {
        // The shipped root creates its window and stays up until closed.
        QTemporaryDir work;
        QProcess client;
        client.setWorkingDirectory(work.path());
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(binary("ZelkaVSS_Client"), {});
        QVERIFY(client.waitForStarted(kEventWaitMs));
        // If the process is still running after 2.5 s, the shipped root opened and did not exit on
        // its own; it stays up until closed, so it is killed here.
        QVERIFY(!client.waitForFinished(2500));
        client.kill();
        client.waitForFinished(5000);
        QVERIFY2(!client.readAll().contains("failed to load"), "root file did not load");
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestStartup test;
    // argc and argv are passed on so that the test-selection arguments still work with this
    // hand-written main.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
