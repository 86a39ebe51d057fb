#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStorageInfo>
#include <QUrl>

#include <memory>

class DownloadBodyCheck;
class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

// What a download needs of its request, copied on the request's thread as it starts: the
// job never touches the request, which its owner may delete at any time.
struct DownloadOrder
{
    QUrl url;
    QString filePath;
    QByteArray cookies; // the Cookie header's value the shared cookie jar gives for the url
    int stallTimeoutMs = 0;
};

// One record download, read and written on the download thread: the body goes into a
// temporary file beside the target, which replaces the target only when the body is the
// whole file (DownloadBodyCheck). Made on the request's thread and moved to the download
// thread before start(); it reports through queued signals and never reads back.
class DownloadJob : public QObject
{
    Q_OBJECT

public:
    // `network` lives on the download thread, where the job runs from start() on; `id`
    // names the job in its signals.
    DownloadJob(const DownloadOrder &order, QNetworkAccessManager *network, quint64 id);
    ~DownloadJob() override;

    // How often progress is told at most while the body comes (once more at the end).
    static constexpr int kProgressIntervalMs = 100;
    // How much is written between two looks at the free space where the file is saved.
    static constexpr qint64 kFreeSpaceLookBytes = 16 * 1024 * 1024;

public slots:
    // Opens the temporary file and sends the request on the network access manager, whose
    // thread this is; the job becomes its child. A target that cannot be replaced or a file
    // that cannot be made ends the job at once, without a request.
    void start();

    // Ends a running download as stopped, its temporary file removed. A job that has
    // ended (its file committed or removed) ignores it.
    void stop();
    // stop() for the job named `id`; others ignore it.
    void stopIf(quint64 id);

signals:
    void progressed(quint64 id, qint64 received, qint64 total);
    // Once: the outcome (0 or an error code), the text said of it, and what the server
    // answered in place of the file.
    void ended(quint64 id, int error, const QString &text, const QByteArray &data);

protected:
    bool event(QEvent *event) override;

private:
    void drain();
    void writeDecoded(const QByteArray &decoded);
    void tellProgress(qint64 received, qint64 total);
    void finish();
    void endWith(int error, const QString &text, const QByteArray &data = QByteArray());

    DownloadOrder m_order;
    QNetworkAccessManager *m_network;
    quint64 m_id;
    QNetworkReply *m_reply = nullptr;
    QSaveFile *m_file = nullptr;
    std::unique_ptr<DownloadBodyCheck> m_check;
    QString m_writeFailed;
    QStorageInfo m_storage; // of the folder the file is saved in
    qint64 m_writtenSinceLook = 0;
    bool m_ended = false;
    QElapsedTimer m_progressClock;
    qint64 m_received = -1; // the last progress the reply reported, and told
    qint64 m_total = -1;
    qint64 m_toldReceived = -1;
};
