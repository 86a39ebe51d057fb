/*
 * Gives QML tests one helper object that starts the in-process test server, points the client's
 * settings at it, and exposes checks on windows, keystrokes, child lookup, checksums, mounts and a
 * stray listener. Message capture relies on a process-wide pointer to the recording kit and on the
 * handler that was installed before it. startRecording puts recordMessage in front of that earlier
 * handler. recordMessage appends each message under a mutex and passes it on. The recording kit's
 * destructor puts the earlier handler back.
 */
#include "clienttestkit.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QtQml/qqml.h>
#include <QQuickWindow>
#include <QTest>

#include <atomic>

#include <signal.h>

#include "httpmanager.h"
#include "networkmanager.h"
#include "rtspserverchildren.h"
#include "settingmanager.h"
#include "videoitem.h"

// Generated with the interface module "zelka".
void qml_register_types_zelka();

namespace {

// Atomic because recordMessage may run on any thread. At most one kit records at a time:
// startRecording sets this pointer and only that kit's destructor clears it.
std::atomic<ClientTestKit *> g_recordingKit{nullptr};

// QtTest's visual search: the parent's "children" list (an item's child items), then each
// child's subtree in turn.
QObject *findVisualChild(QObject *parent, const QString &objectName)
{
    if (!parent)
        return nullptr;
    // Only objects with a "children" list property are searched this way; for any other object the
    // reference is invalid and this search returns null.
    const QQmlListReference children(parent, "children");
    if (!children.isValid())
        return nullptr;
    const qsizetype count = children.count();
    for (qsizetype i = 0; i < count; ++i) {
        QObject *child = children.at(i);
        if (child && child->objectName() == objectName)
            return child;
    }
    // Every direct child is checked by name before any subtree is entered, so a direct child wins
    // over a deeper object with the same name.
    for (qsizetype i = 0; i < count; ++i) {
        if (QObject *found = findVisualChild(children.at(i), objectName))
            return found;
    }
    return nullptr;
}

// The handler that was active before recording began; recordMessage forwards to it and the
// destructor reinstalls it.
QtMessageHandler g_previousHandler = nullptr;

} // namespace

ClientTestKit::ClientTestKit(QObject *parent)
    : QObject(parent)
{
}

ClientTestKit::~ClientTestKit()
{
    // Only the kit that installed recordMessage restores the earlier handler; a kit that never
    // recorded leaves the current handler in place.
    if (g_recordingKit == this) {
        qInstallMessageHandler(g_previousHandler);
        g_recordingKit = nullptr;
    }
}

// Keeps a copy, then hands the message on to the test library's handler, which
// applies ignoreWarning and failOnWarning. The offscreen platform's note on window
// opacity is dropped.
void ClientTestKit::recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The offscreen platform says so at every step of a fade.
    if (message == QLatin1String("This plugin does not support setting window opacity"))
        return;
    // Read again for each message: once the recording kit is destroyed, the pointer is null and
    // messages are only forwarded. The lock is needed because messages can come from any thread.
    if (ClientTestKit *kit = g_recordingKit.load()) {
        QMutexLocker locker(&kit->m_messagesLock);
        kit->m_messages.append(message);
    }
    // When no earlier handler was returned, the message is only recorded.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

void ClientTestKit::startRecording()
{
    // A second call, or a call from another kit, returns here. Without this check,
    // g_previousHandler would become recordMessage itself and every message would recurse without
    // end.
    if (g_recordingKit.load())
        return;
    // Set before the handler is installed, so a message logged right after installation already
    // finds the kit.
    g_recordingKit = this;
    g_previousHandler = qInstallMessageHandler(&ClientTestKit::recordMessage);
}

QStringList ClientTestKit::messages() const
{
    QMutexLocker locker(&m_messagesLock);
    // Returns a copy taken under the lock, so callers never share the list with the logging
    // threads.
    return m_messages;
}

void ClientTestKit::clearMessages()
{
    // The first call arms recording; later calls only empty the list.
    startRecording();
    QMutexLocker locker(&m_messagesLock);
    m_messages.clear();
}

bool ClientTestKit::start()
{
    // On failure the settings are left as they were, and errorString says why.
    if (!m_server.start())
        return false;
    Settings *settings = SettingManager::instance()->settings();
    settings->setHost(m_server.host());
    // The settings keep the port as text, for example 8080 becomes "8080".
    settings->setPort(QString::number(m_server.port()));
    return true;
}

QString ClientTestKit::errorString() const
{
    return m_server.errorString();
}

void ClientTestKit::install(QQmlEngine &engine)
{
    // The module's own types are registered when it is imported, which Qt refuses for
    // this module (its module file names DeviceListView twice): register them here.
    static const bool moduleTypesRegistered = (qml_register_types_zelka(), true);
    // The static's initializer runs the registration once per process, however many engines or
    // kits call install.
    Q_UNUSED(moduleTypesRegistered);
    QQmlContext *root = engine.rootContext();
    // Context properties do not take ownership, so these members must outlive the engine's use of
    // them.
    root->setContextProperty(QStringLiteral("testServer"), &m_server);
    root->setContextProperty(QStringLiteral("openedUrls"), &m_openedUrls);
    root->setContextProperty(QStringLiteral("configFile"), &m_configFile);
    root->setContextProperty(QStringLiteral("testKit"), this);
}

QVariantList ClientTestKit::topLevelWindows() const
{
    QVariantList windows;
    const QWindowList all = QGuiApplication::topLevelWindows();
    for (QWindow *window : all) {
        // Only Qt Quick windows are returned; any other top-level window is skipped.
        if (auto *quickWindow = qobject_cast<QQuickWindow *>(window))
            windows.append(QVariant::fromValue<QObject *>(quickWindow));
    }
    return windows;
}

bool ClientTestKit::typeText(const QString &text) const
{
    QWindow *window = QGuiApplication::focusWindow();
    // With no focused window nothing is sent and the result is false.
    if (!window)
        return false;
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(character), Qt::NoModifier);
    return true;
}

void ClientTestKit::setRequestTimeout(int milliseconds)
{
    HttpManager *http = NetworkManager::instance()->httpManager();
    // For example, 5000 sets 5000 ms, while 0 or -1 restores HttpManager::DefaultRequestTimeoutMs.
    http->setRequestTimeout(milliseconds > 0 ? milliseconds : HttpManager::DefaultRequestTimeoutMs);
}

QObject *ClientTestKit::findChild(QObject *parent, const QString &objectName) const
{
    // The visual tree is tried first; if that fails, QObject's recursive findChild also reaches
    // non-visual children.
    if (QObject *found = findVisualChild(parent, objectName))
        return found;
    return parent ? parent->findChild<QObject *>(objectName) : nullptr;
}

bool ClientTestKit::isTypeRegistered(const QString &uri, const QString &name) const
{
    // qmlTypeId gives -1 for an unknown type, so any non-negative id counts as registered.
    return qmlTypeId(uri.toUtf8().constData(), 1, 0, name.toUtf8().constData()) >= 0;
}

QString ClientTestKit::fileChecksum(const QString &path) const
{
    QFile file(path);
    // An unreadable file gives an empty string. An empty but readable file still gets a full hex
    // digest.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return checksum(file.readAll());
}

double ClientTestKit::decodedPictures(QObject *videoItem) const
{
    const auto *item = qobject_cast<VideoItem *>(videoItem);
    return item ? double(item->receivedFrameCount()) : -1;
}

QString ClientTestKit::checksum(const QByteArray &bytes) const
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

int ClientTestKit::endRtspServers()
{
    // The count is the number of pids found, whatever kill returns for each.
    const QList<pid_t> servers = rtspServersOf(QCoreApplication::applicationPid());
    for (pid_t server : servers)
        ::kill(server, SIGKILL);
    return int(servers.size());
}

bool ClientTestKit::canMount() const
{
    return PrivateMounts::available();
}

bool ClientTestKit::mountSmallDisk(const QString &folder, int kilobytes)
{
    // Without a private namespace, m_mounts is not touched and the call gives false; mountError
    // then explains why.
    return PrivateMounts::available() && m_mounts.mountSmallTmpfs(folder, kilobytes);
}

bool ClientTestKit::makeReadOnly(const QString &folder)
{
    return PrivateMounts::available() && m_mounts.makeReadOnly(folder);
}

void ClientTestKit::unmountAll()
{
    m_mounts.unmountAll();
}

QString ClientTestKit::mountError() const
{
    return PrivateMounts::available() ? m_mounts.errorString() : QStringLiteral("no private mount namespace");
}

QString ClientTestKit::environment(const QString &name) const
{
    // The name is converted with the local 8-bit encoding before the lookup.
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QString ClientTestKit::strayAddress()
{
    // A port of 0 means the listener is not listening yet, so only the first call starts it. If
    // listening fails, a warning is logged and the authority is still returned.
    if (m_stray.port() == 0 && !m_stray.listen())
        qWarning() << "ClientTestKit: cannot listen on" << m_stray.host();
    return m_stray.authority();
}

int ClientTestKit::strayConnections() const
{
    return m_stray.connections();
}
