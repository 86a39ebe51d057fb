#pragma once

#include <QString>

// Why a local file (a recording, a snapshot, a download) could not be made or written,
// told from the system's error number of the call that failed: the operator is told a
// full disk only when the disk is full. The words follow from the cause where the file
// was asked for.
namespace SaveFailure {

enum Cause {
    DiskFull,          // no room left (ENOSPC, EDQUOT)
    NameTooLong,       // the file's name or path is past the file system's limit
    FolderNotWritable, // the folder is gone, read-only or not ours to write
    WriteFailed        // any other failure
};

// errorNumber: errno of the failed call, 0 when not known; then the disk counts as full
// when the file system holding folder has no room for pendingBytes (or one block) left.
Cause causeOf(int errorNumber, const QString &folder, qint64 pendingBytes = 0);

} // namespace SaveFailure
