#include "snapshotgrabber.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "colormatrix.h"
#include "localsavefolder.h"
#include "previewpicture.h"
#include "safefilename.h"
#include "videopreviewer.h"

class SnapshotGrabberPrivate
{
public:
    QString videoId;
    QString folder;
    std::atomic<bool> pending{true};
    mutable std::mutex mutex;
    QString fileName;      // guarded by mutex
    bool save = false;     // guarded by mutex
    QString lastSavedFile; // guarded by mutex
};

SnapshotGrabber::SnapshotGrabber(const QString &videoId, const QString &snapshotFolder)
    : d(new SnapshotGrabberPrivate)
{
    d->videoId = videoId;
    d->folder = snapshotFolder;
}

SnapshotGrabber::~SnapshotGrabber() = default;

// A configured path is the operator's choice and stays as it is, writable or not.
QString SnapshotGrabber::snapshotFolderFor(const QString &configuredPath)
{
    if (!configuredPath.isEmpty())
        return configuredPath + QStringLiteral("/snapshot/video");
    return LocalSaveFolder::folder(QStringLiteral("snapshot/video"));
}

QString SnapshotGrabber::recordFolder()
{
    return LocalSaveFolder::folder(QStringLiteral("record/video"));
}

QString SnapshotGrabber::folder() const
{
    return d->folder;
}

void SnapshotGrabber::request(const QString &fileName, bool save)
{
    if (fileName.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(d->mutex);
    d->fileName = fileName;
    d->save = save;
    d->pending.store(true);
}

void SnapshotGrabber::dropFileRequest()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->save = false;
}

bool SnapshotGrabber::isPending() const
{
    return d->pending.load();
}

QImage SnapshotGrabber::imageFromI420(const uchar *i420, QSize size)
{
    // The same colours as the item draws on screen.
    return ColorMatrix::imageFromTightI420(i420, size);
}

// Written beside the final name and renamed when complete: whoever watches the folder
// never sees a half-written picture, and a failed write leaves nothing behind.
// Encoded in memory first: Qt's PNG writer leaks a row when the device fails under it.
// Unbuffered, so that a write that fails says so with its own error number.
bool SnapshotGrabber::writeImage(const QImage &image, const QString &path, int *errorNumber)
{
    if (errorNumber)
        *errorNumber = 0;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    const QByteArray format = QFileInfo(path).suffix().toLatin1();
    if (format.isEmpty() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format.constData()))
        return false;
    QSaveFile file(path);
    errno = 0;
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        && file.write(encoded) == encoded.size() && file.commit();
    const int failedWith = errno; // of the call that failed
    if (!written) {
        file.cancelWriting();
        if (errorNumber)
            *errorNumber = failedWith;
    }
    return written;
}

// A folder that cannot be made is one that cannot be written; a picture the item cannot
// read back is a file that cannot be written.
SnapshotGrabber::FileResult SnapshotGrabber::saveFile(const QString &fileName, const QImage &image) const
{
    FileResult result;
    result.asked = true;
    result.path = d->folder + QLatin1Char('/') + SafeFileName::fromText(fileName);
    if (image.isNull())
        return result;
    if (!QDir().mkpath(d->folder)) {
        result.failure = SaveFailure::FolderNotWritable;
        return result;
    }
    int errorNumber = 0;
    result.saved = writeImage(image, result.path, &errorNumber);
    if (!result.saved)
        result.failure = SaveFailure::causeOf(errorNumber, d->folder);
    return result;
}

SnapshotGrabber::FileResult SnapshotGrabber::takePicture(const uchar *i420, QSize size, bool readable)
{
    FileResult result;
    if (!d->pending.load())
        return result;
    QString fileName;
    bool save = false;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        fileName = d->fileName;
        save = d->save;
        d->save = false;
        d->pending.store(false);
    }
    QString saved;
    if (save) {
        result = saveFile(fileName, readable ? imageFromI420(i420, size) : QImage());
        if (result.saved)
            saved = result.path;
    }
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->lastSavedFile = saved;
    }
    // The store keeps the picture as it came and converts it when it is asked for.
    VideoPreviewer::instance()->update(d->videoId,
                                       readable ? PreviewPicture::fromI420(i420, size) : PreviewPicture());
    return result;
}

QString SnapshotGrabber::lastSavedFile() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->lastSavedFile;
}
