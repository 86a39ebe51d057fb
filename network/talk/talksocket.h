#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QScopedPointer>
#include <QUrl>

class TalkSocketPrivate;

// The talk-back WebSocket of a tile, for QML: open on `url` while `active`, each
// microphone chunk sent as one binary message. The client only sends; the peer's
// messages are read and dropped, and one past the frame or message limit closes the
// socket (close code 1009), so that a peer that never stops sending cannot fill the
// memory. Status and names as QtWebSockets' own QML type, which sets no limits.
class TalkSocket : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged FINAL)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged FINAL)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged FINAL)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged FINAL)

public:
    enum Status { Connecting = 0, Open = 1, Closing = 2, Closed = 3, Error = 4 };
    Q_ENUM(Status)

    // A talk-back peer has no business sending more than a short note.
    static constexpr quint64 kMaxIncomingFrameBytes = 64 * 1024;
    static constexpr quint64 kMaxIncomingMessageBytes = 1024 * 1024;
    // What the socket reads ahead of the frames it has taken: room for a few whole frames
    // (a frame is taken only once all of it is in), and no more while a peer floods.
    static constexpr qint64 kReadAheadBytes = 4 * kMaxIncomingFrameBytes;

    explicit TalkSocket(QObject *parent = nullptr);
    ~TalkSocket() override;

    QUrl url() const;
    // A new address while active closes the old connection and opens the new one.
    void setUrl(const QUrl &url);
    bool isActive() const;
    void setActive(bool active);
    Status status() const;
    QString errorString() const;

    // The bytes handed to the socket; 0 unless it is open.
    Q_INVOKABLE qint64 sendBinaryMessage(const QByteArray &message);

    void classBegin() override;
    void componentComplete() override;

signals:
    void urlChanged();
    void activeChanged();
    void statusChanged(TalkSocket::Status status);
    void errorStringChanged();

private:
    QScopedPointer<TalkSocketPrivate> d;
    friend class TalkSocketPrivate;
};
