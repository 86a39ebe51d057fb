/*
 * Maps the errno of a failed save to a Cause: known numbers decide it directly, and with no number
 * (0) the folder's free space decides between DiskFull and WriteFailed.
 */
#include "savefailure.h"

#include <QStorageInfo>

#include <cerrno>

namespace SaveFailure {

Cause causeOf(int errorNumber, const QString &folder, qint64 pendingBytes)
{
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
        return DiskFull;
    case ENAMETOOLONG:
        return NameTooLong;
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
        return FolderNotWritable;
    case 0:
        break;
    default:
        return WriteFailed;
    }
    // Space below pendingBytes, or below one block when less is pending, counts as full; a block
    // size of 0 is taken as 1.
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.isReady()
        && storage.bytesAvailable() < qMax<qint64>(pendingBytes, qMax(storage.blockSize(), 1)))
        return DiskFull;
    return WriteFailed;
}

} // namespace SaveFailure
