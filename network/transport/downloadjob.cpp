#include "downloadjob.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

#include "downloadbodycheck.h"
#include "downloadfailure.h"
#include "httprequest.h"
#include "replylimits.h"
#include "replyoutcome.h"
#include "threadhandover.h"

namespace {

const QString kFileExists = QStringLiteral("文件已经存在且无法写入!");
const QString kDownloadStopped = QStringLiteral("取消下载.");

void takeHead(DownloadBodyCheck &check, const QNetworkReply *reply)
{
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    check.takeHead(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->rawHeader("Content-Encoding"),
                   length.isValid() ? length.toLongLong() : -1, reply->rawHeader("Transfer-Encoding"));
}

struct DownloadOutcome
{
    int error = 0;
    QString text;
};

// The connection itself failed (refused, reset, closed under the answer), as opposed to
// an HTTP error status or the operator's stop.
bool isTransportError(int error)
{
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied
        && error != QNetworkReply::OperationCanceledError;
}

// What the check's verdict says of the download.
DownloadOutcome outcomeOf(DownloadBodyCheck::Verdict verdict)
{
    switch (verdict) {
    case DownloadBodyCheck::Verdict::Complete:
        return {};
    case DownloadBodyCheck::Verdict::Incomplete:
        return {HttpRequest::IncompleteDownload, DownloadBodyCheck::textOf(verdict)};
    case DownloadBodyCheck::Verdict::ConnectionLost:
        return {QNetworkReply::RemoteHostClosedError, DownloadBodyCheck::textOf(verdict)};
    case DownloadBodyCheck::Verdict::NoRoom:
        return {HttpRequest::LocalFileError, DownloadBodyCheck::textOf(verdict)};
    case DownloadBodyCheck::Verdict::ErrorDocument:
    case DownloadBodyCheck::Verdict::Undecodable:
    case DownloadBodyCheck::Verdict::UnexpectedStatus:
    case DownloadBodyCheck::Verdict::Empty:
        break;
    }
    return {HttpRequest::NotTheFile, DownloadBodyCheck::textOf(verdict)};
}

// A download succeeds only with the whole file. A connection lost mid-body is told as
// such, whether the network layer saw it end or not; a body cut short on an end of its own
// (a length not met, an MP4 not whole) is incomplete.
DownloadOutcome outcomeOf(const QNetworkReply *reply, const DownloadBodyCheck &check, const QString &writeFailed)
{
    if (!writeFailed.isEmpty())
        return {HttpRequest::LocalFileError, writeFailed};
    // A body judged before its end was aborted by the transport for it.
    if (check.decidedEarly())
        return outcomeOf(check.verdict());
    const int error = ReplyOutcome::errorCodeOf(reply);
    if (error == HttpRequest::DownloadStalled)
        return {error, ReplyOutcome::errorTextOf(reply)};
    if (error == QNetworkReply::OperationCanceledError)
        return {error, kDownloadStopped};
    if (isTransportError(error))
        return {error, DownloadFailure::connectionLost()};
    // An error status is the server's no, said in the client's words (the network layer's
    // text is English and names the address); what it sent stays in the request's data.
    const DownloadBodyCheck::Verdict verdict = check.verdict();
    if (error != QNetworkReply::NoError)
        return {error, verdict == DownloadBodyCheck::Verdict::UnexpectedStatus ? DownloadBodyCheck::textOf(verdict)
                                                                                : ReplyOutcome::errorTextOf(reply)};
    return outcomeOf(verdict);
}

// Why a write into the download folder failed: a full disk by the write's own error or
// by the free space left, else what its error number says. `errorNumber` is errno right after
// the failed call.
QString writeFailureText(const QSaveFile &file, qint64 pieceBytes, int errorNumber)
{
    const QStorageInfo storage(QFileInfo(file.fileName()).absolutePath());
    const bool full = errorNumber == ENOSPC || file.errorString().contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))
        || (pieceBytes > 0 && storage.isValid() && storage.bytesAvailable() < pieceBytes);
    return full ? DownloadFailure::diskFull()
                : DownloadFailure::fileNotWritten(errorNumber, QFileInfo(file.fileName()).absolutePath());
}

// The temporary file could not be made: a folder that cannot be written says which.
QString openFailureText(const QSaveFile &file, int errorNumber)
{
    const QFileInfo folder(QFileInfo(file.fileName()).absolutePath());
    if (!folder.isDir() || !folder.isWritable() || errorNumber == EACCES || errorNumber == EROFS || errorNumber == ENOENT)
        return DownloadFailure::folderNotWritable(QDir::toNativeSeparators(folder.absoluteFilePath()));
    return writeFailureText(file, 0, errorNumber);
}

} // namespace

DownloadJob::DownloadJob(const DownloadOrder &order, QNetworkAccessManager *network, quint64 id)
    : m_order(order)
    , m_network(network)
    , m_id(id)
    , m_check(std::make_unique<DownloadBodyCheck>())
{
}

DownloadJob::~DownloadJob()
{
    // Ended with the download thread: the temporary file goes, nothing is committed.
    if (m_file && !m_ended)
        m_file->cancelWriting();
}

void DownloadJob::start()
{
    ZELKA_TAKE_OVER(m_network); // made on the thread that made the DownloadThread
    setParent(m_network);
    if (m_ended) // stopped before it began
        return;
    // A file already there stays until the new body is complete: a repeat that fails or
    // is stopped must not cost the copy the operator already has.
    const QFileInfo existing(m_order.filePath);
    if (existing.exists() && (existing.isDir() || !existing.isWritable())) {
        endWith(HttpRequest::LocalFileError, kFileExists);
        return;
    }
    // The body goes to a temporary file beside the target, renamed over it only when
    // the body is the whole file: a failed or stopped download leaves the folder as it was.
    m_file = new QSaveFile(m_order.filePath, this);
    if (!m_file->open(QIODevice::WriteOnly)) {
        const QString text = openFailureText(*m_file, errno);
        delete m_file;
        m_file = nullptr;
        endWith(HttpRequest::LocalFileError, text);
        return;
    }
    m_storage.setPath(existing.absolutePath());
    m_check->takeFreeSpace(m_storage.bytesAvailable());

    QNetworkRequest networkRequest(m_order.url);
    // Unencoded is asked for; a server that encodes anyway is decoded by the check, not by
    // the network layer, which would decode whole bodies in memory and hide the encoding.
    networkRequest.setRawHeader("Accept-Encoding", "identity");
    if (!m_order.cookies.isEmpty())
        networkRequest.setRawHeader("Cookie", m_order.cookies);
    m_reply = m_network->get(networkRequest);
    ReplyLimits::armInactivity(m_reply, m_order.stallTimeoutMs, ReplyLimits::Reason::Stalled);

    // The head is read once it comes (after each redirect), not again with each piece of the body.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this]() { takeHead(*m_check, m_reply); });
    // The network layer connects or sends again after the head only when the connection
    // closed under this answer (see DownloadBodyCheck::verdict).
    connect(m_reply, &QNetworkReply::socketStartedConnecting, this, [this]() { m_check->takeResend(); });
    connect(m_reply, &QNetworkReply::requestSent, this, [this]() { m_check->takeResend(); });
    // Read as it comes, so that the reply holds little and the body moves as fast as the
    // link and the disk allow.
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadJob::drain);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &DownloadJob::tellProgress);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadJob::finish);
}

void DownloadJob::stop()
{
    if (m_ended)
        return;
    if (!m_reply) { // not started yet
        endWith(QNetworkReply::OperationCanceledError, kDownloadStopped);
        return;
    }
    disconnect(m_reply, &QNetworkReply::downloadProgress, this, nullptr);
    m_file->cancelWriting();
    m_reply->abort();
}

void DownloadJob::stopIf(quint64 id)
{
    if (id == m_id)
        stop();
}

bool DownloadJob::event(QEvent *event)
{
    // Qt reads the job to deliver each call posted to it, before the call's own code runs.
    ZELKA_TAKE_OVER(this);
    return QObject::event(event);
}

void DownloadJob::drain()
{
    if (!m_reply->isOpen()) // aborted (stop, stall, write failure): nothing more to read
        return;
    const QByteArray bytes = m_reply->readAll();
    if (bytes.isEmpty() || !m_writeFailed.isEmpty())
        return;
    m_check->takeArrived(bytes, [this](const QByteArray &decoded) { writeDecoded(decoded); });
    if (m_check->decidedEarly())
        m_reply->abort();
}

void DownloadJob::writeDecoded(const QByteArray &decoded)
{
    if (!m_writeFailed.isEmpty())
        return;
    if (!m_check->bodyGoesToFile()) {
        m_check->takeBody(decoded, 0);
        return;
    }
    errno = 0;
    const qint64 written = m_file->write(decoded);
    const int writeErrno = errno;
    m_check->takeBody(decoded, qMax<qint64>(written, 0));
    if (written != decoded.size()) {
        m_writeFailed = writeFailureText(*m_file, decoded.size(), writeErrno);
        m_reply->abort();
        return;
    }
    // Others write to the disk too: the room left is looked at again as the file grows.
    m_writtenSinceLook += written;
    if (m_writtenSinceLook >= kFreeSpaceLookBytes) {
        m_writtenSinceLook = 0;
        m_storage.refresh();
        m_check->takeFreeSpace(m_storage.bytesAvailable());
    }
}

void DownloadJob::tellProgress(qint64 received, qint64 total)
{
    m_received = received;
    m_total = total;
    if (m_progressClock.isValid() && m_progressClock.elapsed() < kProgressIntervalMs)
        return;
    m_progressClock.start();
    m_toldReceived = received;
    emit progressed(m_id, received, total);
}

void DownloadJob::finish()
{
    m_reply->deleteLater();
    takeHead(*m_check, m_reply); // as it stands at the end, also where no head came
    drain();
    const DownloadOutcome outcome = outcomeOf(m_reply, *m_check, m_writeFailed);
    int error = outcome.error;
    QString text = outcome.text;
    errno = 0;
    if (error == QNetworkReply::NoError && !m_file->commit()) {
        error = HttpRequest::LocalFileError;
        text = writeFailureText(*m_file, 0, errno);
    }
    if (error != QNetworkReply::NoError) {
        m_file->cancelWriting();
        m_file->commit(); // discards the temporary file now, not when the job dies
    }
    // The last figures, where the interval held them back (a stopped download tells none).
    if (error != QNetworkReply::OperationCanceledError && m_received >= 0 && m_received != m_toldReceived)
        emit progressed(m_id, m_received, m_total);
    // What the server answered in place of the file names its error to the caller.
    endWith(error, text, error == QNetworkReply::NoError ? QByteArray() : m_check->errorBody());
}

void DownloadJob::endWith(int error, const QString &text, const QByteArray &data)
{
    m_ended = true;
    emit ended(m_id, error, text, data);
    deleteLater();
}
