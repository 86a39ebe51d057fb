/*
 * Tries a record's indexed video samples for a picture. add() splits samples into those still
 * ahead of the body, which go to pending, and those already passed, which go to behind. take()
 * streams body bytes into one FramePictureScan on the first pending sample, and tryKept() scans
 * behind samples against kept bytes. Each finished sample raises m_tried, up to kMaxTries.
 */
#include "samplepictureprobe.h"

#include <algorithm>

void SamplePictureProbe::add(const QList<Sample> &samples, qint64 passed)
{
    if (m_found || exhausted())
        return;
    for (const Sample &sample : samples) {
        if (sample.size <= 0)
            continue;
        if (sample.offset < passed)
            m_behind.append(sample);
        else
            m_pending.append(sample);
    }
    std::sort(m_pending.begin(), m_pending.end(), [](const Sample &a, const Sample &b) { return a.offset < b.offset; });
    // Only as many as may still be tried: an index of hours lists hundreds of thousands.
    if (m_pending.size() > kMaxTries - m_tried)
        m_pending.resize(qMax(0, kMaxTries - m_tried));
}

void SamplePictureProbe::take(QByteArrayView part, qint64 at)
{
    const qint64 end = at + part.size();
    while (!m_found && !exhausted() && !m_pending.isEmpty() && m_pending.first().offset < end) {
        const Sample &sample = m_pending.first();
        const qint64 from = qMax(at, sample.offset);
        if (!m_scan) {
            if (from != sample.offset) { // it began before the probe was following (overlapping samples)
                m_pending.removeFirst();
                continue;
            }
            m_scan = FramePictureScan::make(sample.codec, sample.lengthBytes);
            m_scan->startFrame(sample.size);
        }
        // Take a sample at offset 100, size 50, and a part at 120 of size 20. Then from is 120 and
        // to is 140, so bytes 0..20 of the part go to the scan. The sample is not ended, so take()
        // returns and waits for the next part.
        const qint64 to = qMin(end, sample.offset + sample.size);
        m_scan->take(part.sliced(from - at, to - from));
        if (m_scan->found() || to == sample.offset + sample.size)
            finishCurrent();
        else
            return;
    }
}

void SamplePictureProbe::finishCurrent()
{
    m_found = m_scan->found();
    m_scan.reset();
    m_pending.removeFirst();
    ++m_tried;
}

void SamplePictureProbe::tryKept(QByteArrayView kept, qint64 keptFrom)
{
    std::sort(m_behind.begin(), m_behind.end(), [](const Sample &a, const Sample &b) { return a.offset < b.offset; });
    for (const Sample &sample : std::as_const(m_behind)) {
        if (m_found || exhausted())
            break;
        // A behind sample is tried only when its whole span lies inside the kept bytes; one partly
        // outside counts toward untried().
        const bool inside = sample.offset >= keptFrom && sample.offset + sample.size <= keptFrom + kept.size();
        if (!inside) {
            ++m_unreachable;
            continue;
        }
        m_found = tryWhole(sample, kept.sliced(sample.offset - keptFrom, sample.size));
        ++m_tried;
    }
    m_behind.clear();
}

bool SamplePictureProbe::tryWhole(const Sample &sample, QByteArrayView bytes)
{
    const std::unique_ptr<FramePictureScan> scan = FramePictureScan::make(sample.codec, sample.lengthBytes);
    scan->startFrame(sample.size);
    scan->take(bytes);
    return scan->found();
}
