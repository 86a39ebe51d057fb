/*
 * Drives one QWebSocket for a QML talk-back tile. TalkSocket holds the QML properties and passes
 * the work to TalkSocketPrivate, which owns the socket. A connection opens only when the component
 * is complete, active is true and the url is valid; componentComplete, setActive and setUrl each
 * try that open again. The socket's state, error and disconnect signals come back through
 * followState, takeError and reportOverflow into status and errorString, whose change signals QML
 * watches.
 */
#include "talksocket.h"

#include <QDebug>
#include <QWebSocket>

#include "propertyhelpers.h"

class TalkSocketPrivate
{
public:
    explicit TalkSocketPrivate(TalkSocket *owner);

    void open();
    void close();
    void followState(QAbstractSocket::SocketState state);
    void takeError();
    void reportOverflow();
    void setStatus(TalkSocket::Status status);

    TalkSocket *q;
    QWebSocket socket;
    QUrl url;
    bool active = false;
    bool completed = true; // false between classBegin() and componentComplete()
    TalkSocket::Status status = TalkSocket::Closed;
    QString errorString;
};

TalkSocketPrivate::TalkSocketPrivate(TalkSocket *owner)
    : q(owner)
{
    // The limits are set before any connection, so the first frame is already bounded.
    socket.setMaxAllowedIncomingFrameSize(TalkSocket::kMaxIncomingFrameBytes);
    socket.setMaxAllowedIncomingMessageSize(TalkSocket::kMaxIncomingMessageBytes);
    socket.setReadBufferSize(TalkSocket::kReadAheadBytes);
    QObject::connect(&socket, &QWebSocket::stateChanged, q, [this](QAbstractSocket::SocketState state) { followState(state); });
    QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), q, [this] { takeError(); });
    QObject::connect(&socket, &QWebSocket::disconnected, q, [this] { reportOverflow(); });
}

void TalkSocketPrivate::open()
{
    // While QML is still setting properties, opening waits until componentComplete.
    if (!completed || !active || !url.isValid())
        return;
    socket.open(url);
}

void TalkSocketPrivate::close()
{
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.close();
}

void TalkSocketPrivate::followState(QAbstractSocket::SocketState state)
{
    switch (state) {
    case QAbstractSocket::ConnectedState:
        setStatus(TalkSocket::Open);
        break;
    case QAbstractSocket::ClosingState:
        setStatus(TalkSocket::Closing);
        break;
    case QAbstractSocket::UnconnectedState:
        setStatus(TalkSocket::Closed);
        break;
    // HostLookup, Connecting and any other state between connect and close all show as Connecting.
    default:
        setStatus(TalkSocket::Connecting);
        break;
    }
}

void TalkSocketPrivate::takeError()
{
    // The text is stored before the status changes, so a statusChanged(Error) handler can already
    // read it.
    Zelka::assignIfChanged(q, errorString, socket.errorString(), &TalkSocket::errorStringChanged);
    setStatus(TalkSocket::Error);
}

// The socket closes itself on a frame or message past its limits; the log says why.
void TalkSocketPrivate::reportOverflow()
{
    if (socket.closeCode() != QWebSocketProtocol::CloseCodeTooMuchData)
        return;
    qWarning().noquote() << QStringLiteral("talk-back: the peer sent more than %1 KB in one frame or %2 KB in one "
                                           "message (%3); the socket is closed")
                                .arg(TalkSocket::kMaxIncomingFrameBytes / 1024)
                                .arg(TalkSocket::kMaxIncomingMessageBytes / 1024)
                                .arg(socket.closeReason());
}

void TalkSocketPrivate::setStatus(TalkSocket::Status value)
{
    if (status == value)
        return;
    status = value;
    // Leaving Error for any other status clears the old error text.
    if (value != TalkSocket::Error)
        Zelka::assignIfChanged(q, errorString, QString(), &TalkSocket::errorStringChanged);
    emit q->statusChanged(value);
}

TalkSocket::TalkSocket(QObject *parent)
    : QObject(parent)
    , d(new TalkSocketPrivate(this))
{
}

TalkSocket::~TalkSocket()
{
    // Its signals would reach a half-destroyed object.
    d->socket.disconnect(this);
}

QUrl TalkSocket::url() const
{
    return d->url;
}

void TalkSocket::setUrl(const QUrl &url)
{
    if (d->url == url)
        return;
    d->url = url;
    emit urlChanged();
    if (!d->active)
        return;
    // The old connection is closed before the new url is opened.
    d->close();
    d->open();
}

bool TalkSocket::isActive() const
{
    return d->active;
}

void TalkSocket::setActive(bool active)
{
    // Setting the same value again does nothing, so it does not reconnect.
    if (!Zelka::assignIfChanged(this, d->active, active, &TalkSocket::activeChanged))
        return;
    if (active)
        d->open();
    else
        d->close();
}

TalkSocket::Status TalkSocket::status() const
{
    return d->status;
}

QString TalkSocket::errorString() const
{
    return d->errorString;
}

qint64 TalkSocket::sendBinaryMessage(const QByteArray &message)
{
    // Connecting, Closing, Closed and Error all send nothing.
    if (d->status != Open)
        return 0;
    return d->socket.sendBinaryMessage(message);
}

void TalkSocket::classBegin()
{
    d->completed = false;
}

void TalkSocket::componentComplete()
{
    d->completed = true;
    // Runs the open that was held back while properties were still being set.
    d->open();
}
