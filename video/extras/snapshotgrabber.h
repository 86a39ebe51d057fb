#pragma once

#include <QImage>
#include <QScopedPointer>
#include <QSize>
#include <QString>

#include "savefailure.h"

class SnapshotGrabberPrivate;

// The next decoded picture of a playback item, as a file in the snapshot folder and
// as the item's picture in the preview store. Requests come from the GUI thread,
// pictures from the player library's thread; one lock keeps a grab from seeing a
// half-written request.
class SnapshotGrabber
{
public:
    // The first picture of an item goes to the preview store without a request.
    SnapshotGrabber(const QString &videoId, const QString &snapshotFolder);
    ~SnapshotGrabber();

    // The folder of local snapshots: the configured path plus "/snapshot/video", or, with
    // none configured, "snapshot/video" where the client keeps its files (LocalSaveFolder:
    // beside the executable, or the user's data folder where that cannot be written); of
    // recordings: "record/video" there.
    static QString snapshotFolderFor(const QString &configuredPath);
    static QString recordFolder();

    QString folder() const;

    // An empty name is ignored; a later request replaces a pending one.
    void request(const QString &fileName, bool save);
    // A new stream: a pending file snapshot would show another stream under its name.
    void dropFileRequest();
    bool isPending() const;

    // What became of the file a grab was asked for: none asked (a preview only), saved,
    // or not saved (the folder or the file could not be written, a full disk, a picture
    // the item cannot read back), and why. path: the file asked for.
    struct FileResult
    {
        bool asked = false;
        bool saved = false;
        QString path;
        SaveFailure::Cause failure = SaveFailure::WriteFailed; // when asked and not saved
    };

    // Called with each decoded picture (tight I420, even width x height) while pending.
    // Pictures the item cannot read back (GPU-held) give an empty image.
    FileResult takePicture(const uchar *i420, QSize size, bool readable);

    // The file written by the last grab, empty when none was asked or it failed.
    QString lastSavedFile() const;

    // An RGB32 image of a tight I420 picture, in the colours the item shows it.
    static QImage imageFromI420(const uchar *i420, QSize size);

    // Writes image to path (format from its suffix) without a partial file at any time.
    // errorNumber: errno of the call that failed, 0 when not known.
    static bool writeImage(const QImage &image, const QString &path, int *errorNumber = nullptr);

private:
    FileResult saveFile(const QString &fileName, const QImage &image) const;

    QScopedPointer<SnapshotGrabberPrivate> d;
};
