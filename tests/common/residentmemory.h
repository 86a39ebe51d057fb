#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <functional>

#include "eventwait.h"

// A figure of this process's /proc status in bytes ("VmRSS", "VmHWM"; -1 where unknown).
inline qint64 statusBytes(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// This process's resident memory in bytes (-1 where it cannot be read).
inline qint64 residentBytes()
{
    return statusBytes("VmRSS");
}

// This process's peak resident memory in bytes since the last reset (-1 where unknown).
inline qint64 peakResidentBytes()
{
    return statusBytes("VmHWM");
}

// Starts the peak over from the present resident memory (Linux: clear_refs 5); returns
// it, or -1 where the kernel does not allow it.
inline qint64 resetPeakResidentBytes()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (!refs.open(QIODevice::WriteOnly) || refs.write("5") != 1)
        return -1;
    refs.close();
    return peakResidentBytes();
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocators hold freed memory back (AddressSanitizer's quarantine alone
// is 256 MB): growth bounds leave them that much room.
constexpr qint64 kAllocatorHeldBytes = 512LL * 1024 * 1024;
#else
constexpr qint64 kAllocatorHeldBytes = 0;
#endif

struct BoundedWait
{
    bool done = false;
    qint64 grownBy = 0; // the most the process grew by meanwhile
};

// Waits up to kEventWaitMs for `done` with the event loop running, and gives up at once
// when the process grows by more than `growthLimit` meanwhile: a body that never ends
// must fail a check within moments, not after taking gigabytes of a shared machine.
inline BoundedWait waitWithinMemory(const std::function<bool()> &done, qint64 growthLimit)
{
    const qint64 before = residentBytes();
    QElapsedTimer waited;
    waited.start();
    BoundedWait result;
    for (;;) {
        result.grownBy = std::max(result.grownBy, residentBytes() - before);
        if (result.grownBy > growthLimit + kAllocatorHeldBytes)
            return result;
        if (done()) {
            result.done = true;
            return result;
        }
        if (waited.elapsed() > kEventWaitMs)
            return result;
        QTest::qWait(10);
    }
}
