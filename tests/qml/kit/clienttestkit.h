#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include "configfilereader.h"
#include "openedurlrecorder.h"
#include "privatemounts.h"
#include "qmltestserver.h"
#include "straylistener.h"

class QQmlEngine;

// What QML tests of the client's windows get besides the client's own root-context
// objects: the in-process test server, with the configuration's host and port pointed
// at it ("testServer"), the recorder of opened addresses ("openedUrls"), the reader of
// ./config/config.ini ("configFile") and a few helpers ("testKit").
class ClientTestKit : public QObject
{
    Q_OBJECT

public:
    explicit ClientTestKit(QObject *parent = nullptr);
    ~ClientTestKit() override;

    // Starts the server and points settingManager.settings at it.
    bool start();
    QString errorString() const;

    void install(QQmlEngine &engine);

    // The application's top-level Qt Quick windows, in creation order: windows that
    // the client makes for itself (the main window after login) are found here.
    Q_INVOKABLE QVariantList topLevelWindows() const;
    // Types text into the window that has the keyboard focus, one key event with its
    // text per character, including characters the test library's keyClick cannot
    // send (Chinese, "·").
    Q_INVOKABLE bool typeText(const QString &text) const;
    // Every message the process wrote (debug output included, from any thread) since
    // the last clearMessages(), for checks of what must never be logged. The first
    // clearMessages() starts the recording (ClientTestCase calls it before each test).
    Q_INVOKABLE QStringList messages() const;
    Q_INVOKABLE void clearMessages();
    // How long the client's transport waits for an unanswered API call; 0 or less
    // restores its usual limit.
    Q_INVOKABLE void setRequestTimeout(int milliseconds);
    // QtTest's findChild, searched the same way (a parent's "children" first, each
    // child's own after, then its QObject children) but in C++: QtTest walks the tree in
    // JavaScript, making a list object at every step: a quarter of the main window's tests'
    // time went into it.
    Q_INVOKABLE QObject *findChild(QObject *parent, const QString &objectName) const;
    // Whether a QML type of that name is registered under the module URI, version 1.0,
    // without importing the module.
    Q_INVOKABLE bool isTypeRegistered(const QString &uri, const QString &name) const;
    // SHA-1 in hex of a file's bytes (empty when it cannot be read), and of bytes that a
    // test fetched itself (an ArrayBuffer): a download compared with what was served.
    Q_INVOKABLE QString fileChecksum(const QString &path) const;
    Q_INVOKABLE QString checksum(const QByteArray &bytes) const;
    // Pictures a playback item (VideoItem) took from the player library so far: what it
    // decoded, whether shown or not; -1 for anything else.
    Q_INVOKABLE double decodedPictures(QObject *videoItem) const;
    // File systems of the test's own, in the private mount namespace that
    // tests/common/with-private-mounts.sh gives it: whether it may mount, a small empty
    // tmpfs over a folder (a disk that fills up), a folder made read-only (root is refused
    // too), all of them undone (last first), and the last failure's text.
    Q_INVOKABLE bool canMount() const;
    Q_INVOKABLE bool mountSmallDisk(const QString &folder, int kilobytes);
    Q_INVOKABLE bool makeReadOnly(const QString &folder);
    Q_INVOKABLE void unmountAll();
    Q_INVOKABLE QString mountError() const;
    // Ends the in-process test server's RTSP server program (SIGKILL), which the server
    // starts again at once: every live stream drops and its tiles reconnect. The number
    // of programs ended.
    Q_INVOKABLE int endRtspServers();
    // A variable of the process's environment; empty when it is not set.
    Q_INVOKABLE QString environment(const QString &name) const;
    // Another host than the server's, "127.0.0.2:port" (listening from the first call), for
    // server answers that name it, and how many connections it has had: the client must
    // never come there.
    Q_INVOKABLE QString strayAddress();
    Q_INVOKABLE int strayConnections() const;

private:
    // The test library installs its message handler, which passes nothing on, when the
    // first test case starts: recording begins with the first call from a test.
    void startRecording();
    static void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

    mutable QMutex m_messagesLock;
    QStringList m_messages;
    QmlTestServer m_server;
    OpenedUrlRecorder m_openedUrls;
    ConfigFileReader m_configFile;
    PrivateMounts m_mounts;
    StrayListener m_stray;
};
