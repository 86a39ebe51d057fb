#pragma once

#include <QByteArrayView>
#include <QList>

#include <memory>

#include "framepicturescan.h"

// Tries the video samples a record's index places (an MP4's movie box, its fragments), as the
// body passes them, until one carries a coded picture. A record's first video sample is a
// key frame; one that is zeros, 0xFF or padding is none, and a record whose first few
// samples all are none holds no picture (exhausted()). Samples the body passed before its
// index came are tried against what was kept of the body (tryKept()).
class SamplePictureProbe
{
public:
    struct Sample
    {
        qint64 offset = 0;
        qint64 size = 0;
        VideoCodec codec = VideoCodec::Opaque;
        int lengthBytes = 4;
    };

    // A record shows a picture in its first key frame; so many samples that are none are
    // no record.
    static constexpr int kMaxTries = 8;

    // Samples an index places, in any order; `passed` bytes of the body came already.
    void add(const QList<Sample> &samples, qint64 passed);
    // Bytes of the body from `at` on, in order.
    void take(QByteArrayView part, qint64 at);
    // Tries the samples that lie in what was kept of the body's start, `kept` from `keptFrom`;
    // those the body passed outside it cannot be tried.
    void tryKept(QByteArrayView kept, qint64 keptFrom);

    bool found() const { return m_found; }
    // kMaxTries samples tried and none a picture.
    bool exhausted() const { return !m_found && m_tried >= kMaxTries; }
    // Samples were placed, but every one the body passed before its index came lay outside
    // what was kept: nothing could be tried.
    bool untried() const { return !m_found && m_tried == 0 && m_pending.isEmpty() && m_unreachable > 0; }

private:
    bool tryWhole(const Sample &sample, QByteArrayView bytes);
    void finishCurrent();

    QList<Sample> m_pending; // by offset, none before the body's position
    QList<Sample> m_behind;  // passed before they were placed
    std::unique_ptr<FramePictureScan> m_scan; // on m_pending's first, once its first byte came
    bool m_found = false;
    int m_tried = 0;
    int m_unreachable = 0;
};
