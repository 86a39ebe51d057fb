#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <QtGlobal>

// How much snapshot decoding runs at once in the whole process, counted in pixels. A
// picture the server sends may really be 8192 x 4352 (the largest taken): the decoder holds
// it at full size until it is scaled to a preview (over 100 MB at that size), and a page
// shows twenty snapshots, each with a decode queue of its own; all at once they took
// gigabytes for a moment. Ordinary pictures share the budget many at a time; a vast one
// decodes alone.
class SnapDecodeSlots
{
public:
    static SnapDecodeSlots &instance();

    // Waits until `pixels` fit in the budget beside the decodes running (or none runs);
    // false, and nothing taken, once `cancelled` is set and wakeAll() was called.
    bool acquire(qint64 pixels, const std::atomic<bool> &cancelled);
    void release(qint64 pixels);
    // Lets waiters check their cancel flags.
    void wakeAll();

    // Holds its share of the budget for its lifetime.
    class Turn
    {
    public:
        Turn(qint64 pixels, const std::atomic<bool> &cancelled)
            : m_pixels(pixels)
            , m_taken(SnapDecodeSlots::instance().acquire(pixels, cancelled))
        {
        }
        ~Turn()
        {
            if (m_taken)
                SnapDecodeSlots::instance().release(m_pixels);
        }
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        bool taken() const { return m_taken; }

    private:
        qint64 m_pixels;
        bool m_taken;
    };

private:
    explicit SnapDecodeSlots(qint64 budget);

    const qint64 m_budget;
    std::mutex m_mutex;
    std::condition_variable m_freed;
    qint64 m_inUse = 0;
};
