#include "snapdecodeslots.h"

#include "h26xparser.h"

SnapDecodeSlots &SnapDecodeSlots::instance()
{
    // One picture of the largest size taken, whatever the number of cores: the peak must
    // not grow with them.
    static SnapDecodeSlots shared(kMaxSnapPixels);
    return shared;
}

SnapDecodeSlots::SnapDecodeSlots(qint64 budget)
    : m_budget(budget)
{
}

bool SnapDecodeSlots::acquire(qint64 pixels, const std::atomic<bool> &cancelled)
{
    pixels = qMax<qint64>(pixels, 1);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_freed.wait(lock, [&] { return cancelled.load() || m_inUse == 0 || m_inUse + pixels <= m_budget; });
    if (cancelled.load())
        return false;
    m_inUse += pixels;
    return true;
}

void SnapDecodeSlots::release(qint64 pixels)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inUse -= qMax<qint64>(pixels, 1);
    }
    m_freed.notify_all();
}

void SnapDecodeSlots::wakeAll()
{
    // Taken and dropped so that a waiter between its check and its wait sees the flag.
    { std::lock_guard<std::mutex> lock(m_mutex); }
    m_freed.notify_all();
}
