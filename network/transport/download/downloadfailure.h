#pragma once

#include <QDir>
#include <QString>

#include "savefailure.h"

// What the operator is told when a download fails, in the client's own words. The
// transport and the API client both end downloads, so the texts live in one place.
namespace DownloadFailure {

inline QString incomplete() { return QStringLiteral("下载不完整."); }
inline QString notTheFile() { return QStringLiteral("服务器返回的不是文件."); }
inline QString noFile() { return QStringLiteral("服务器未返回文件."); }
inline QString connectionLost() { return QStringLiteral("下载失败：与服务器的连接已中断."); }
inline QString stalled() { return QStringLiteral("下载失败：服务器60秒未发来数据."); }
inline QString addressRefused() { return QStringLiteral("下载失败：服务器给出的下载地址无效."); }
inline QString diskFull() { return QStringLiteral("下载失败：磁盘空间不足."); }
inline QString folderNotWritable(const QString &folder)
{
    return QStringLiteral("下载失败：下载文件夹无法写入\n") + folder;
}
inline QString nameTooLong() { return QStringLiteral("下载失败：文件名过长."); }
inline QString notWritten() { return QStringLiteral("下载失败：文件无法写入."); }

// A file in folder that could not be made or written, by the system's error number of the
// call that failed (0: not known): never the file layer's own (English) text.
inline QString fileNotWritten(int errorNumber, const QString &folder)
{
    switch (SaveFailure::causeOf(errorNumber, folder)) {
    case SaveFailure::DiskFull:
        return diskFull();
    case SaveFailure::NameTooLong:
        return nameTooLong();
    case SaveFailure::FolderNotWritable:
        return folderNotWritable(QDir::toNativeSeparators(QDir::cleanPath(folder)));
    case SaveFailure::WriteFailed:
        break;
    }
    return notWritten();
}

} // namespace DownloadFailure
