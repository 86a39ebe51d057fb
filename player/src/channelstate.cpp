/*
 * Holds what a channel's reader thread, its decoding thread and its control calls share: the
 * packet queue and the play, speed, seek, stop and recording-failure state. One mutex guards it
 * all, and one condition variable serves every wait. Each change is made under the lock and then
 * announced with notify_all, so every waiter checks its own condition again. A seek generation,
 * raised by each requestSeek and handed out with each item, tells the decoding thread that what it
 * holds predates a seek.
 */
#include "channelstate.h"

namespace zelkaplayer {

void ChannelState::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // The atomic copy serves reads made without the lock.
        m_stopFlag.store(true, std::memory_order_release);
    }
    m_changed.notify_all();
}

void ChannelState::setPlaying(bool playing)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_playing = playing;
        m_playingFlag.store(playing, std::memory_order_release);
    }
    m_changed.notify_all();
}

void ChannelState::setSpeedCode(int code)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_speedCode = code;
    }
    m_changed.notify_all();
}

void ChannelState::requestSeek(int64_t seconds)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seekPending = true;
        ++m_seekGeneration;
        // A negative target becomes 0.
        m_seekSeconds = seconds < 0 ? 0 : seconds;
        // What was read before the seek is void now, not once the reader gets to it:
        // a decoding thread that starts or resumes meanwhile would otherwise show a
        // picture from before the target (and report its time). The reader refuses
        // the packet it holds (pushPacket) and queues its flush before reading on.
        if (!m_queue.empty()) {
            m_queue.dropPackets();
            QueueItem gap;
            gap.kind = QueueItem::Kind::Discontinuity;
            m_queue.push(std::move(gap));
        }
    }
    m_changed.notify_all();
}

void ChannelState::setDecodeEnabled(bool enabled)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        decodeEnabled.store(enabled);
    }
    m_changed.notify_all();
}

void ChannelState::setQueueLimits(size_t maxBytes, size_t maxVideoPackets)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.setLimits(maxBytes, maxVideoPackets);
}

bool ChannelState::pushPacket(QueueItem item, bool live)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A live push never blocks. When there is no room, the backlog is dropped and a Discontinuity
    // marks the gap before the new packet.
    if (live) {
        if (!m_queue.hasRoom()) {
            m_queue.dropPackets();
            QueueItem gap;
            gap.kind = QueueItem::Kind::Discontinuity;
            m_queue.push(std::move(gap));
        }
    } else {
        // A pending seek makes the queued packets worthless: stop waiting for room.
        m_changed.wait(lock, [this] { return m_stopping || m_seekPending || m_queue.hasRoom(); });
        if (m_stopping)
            return false;
        // During a pending seek, the packet is discarded but true is returned, so the reader goes
        // on to take the seek.
        if (m_seekPending)
            return true;
    }
    // This also covers a live push, which waited for nothing.
    if (m_stopping)
        return false;
    m_queue.push(std::move(item));
    lock.unlock();
    m_changed.notify_all();
    return true;
}

void ChannelState::pushMarker(QueueItem item)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A flush voids what is queued before it.
        if (item.kind == QueueItem::Kind::Flush)
            m_queue.dropPackets();
        m_queue.push(std::move(item));
    }
    m_changed.notify_all();
}

bool ChannelState::takeSeek(int64_t &seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_seekPending)
        return false;
    m_seekPending = false;
    seconds = m_seekSeconds;
    return true;
}

bool ChannelState::hasPendingSeek()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seekPending;
}

bool ChannelState::waitBeforeRetry(std::chrono::milliseconds delay)
{
    return waitOut(delay, false);
}

bool ChannelState::pauseUnseenReading(std::chrono::milliseconds pause)
{
    return waitOut(pause, true);
}

// Returns false only on stop. A timeout returns true, and so does decoding being enabled when
// endOnDecodeEnabled is set, which ends the wait early.
bool ChannelState::waitOut(std::chrono::milliseconds delay, bool endOnDecodeEnabled)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, delay, [this, endOnDecodeEnabled] {
        return m_stopping || (endOnDecodeEnabled && decodeEnabled.load());
    });
    return !m_stopping;
}

bool ChannelState::waitForSeek()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stopping || m_seekPending; });
    return !m_stopping;
}

void ChannelState::markReaderFinished()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_readerFinished = true;
    }
    m_changed.notify_all();
}

bool ChannelState::waitForReaderFinished(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_readerFinished; });
}

void ChannelState::reportRecordingFailure(RecordingFailure failure)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_recordingFailed = true;
        m_recordingFailure = failure;
    }
    m_changed.notify_all();
}

void ChannelState::clearRecordingFailure()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recordingFailed = false;
}

bool ChannelState::takeRecordingFailure(RecordingFailure &failure)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool failed = m_recordingFailed;
    m_recordingFailed = false;
    // The last failure is copied out even when none is pending; only the result says whether it is
    // new.
    failure = m_recordingFailure;
    return failed;
}

bool ChannelState::nextItem(QueueItem &item, uint64_t &seekGeneration)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock,
                   [this] { return m_stopping || m_recordingFailed || (m_playing && !m_queue.empty()); });
    if (m_stopping)
        return false;
    if (m_recordingFailed) {
        item = QueueItem();
        // The flag stays set, so this item comes back on every call until takeRecordingFailure
        // clears it.
        item.kind = QueueItem::Kind::RecordingFailed;
        return true;
    }
    item = m_queue.pop();
    seekGeneration = m_seekGeneration;
    lock.unlock();
    // Popping frees room that a non-live pushPacket may be waiting for.
    m_changed.notify_all();
    return true;
}

bool ChannelState::voidsPicture(uint64_t seekGeneration) const
{
    // This reads plain fields, so the caller holds m_mutex, as waitUntilDue does.
    return m_stopping || !m_playing || m_seekGeneration != seekGeneration;
}

ChannelState::WaitResult ChannelState::waitUntilDue(Clock::time_point due, int speedCodeInUse,
                                                   uint64_t seekGeneration)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_until(lock, due, [&] {
        return voidsPicture(seekGeneration) || m_speedCode != speedCodeInUse || m_recordingFailed;
    });
    // A voided picture wins over a recording failure, and a recording failure wins over a speed
    // change. With a seek and a speed change both pending, the result is Voided.
    if (voidsPicture(seekGeneration))
        return WaitResult::Voided;
    if (m_recordingFailed)
        return WaitResult::RecordingFailed;
    if (m_speedCode != speedCodeInUse)
        return WaitResult::SpeedChanged;
    return WaitResult::Due;
}

int ChannelState::speedCode()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_speedCode;
}

int ChannelState::queuedVideoPackets()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.videoPackets();
}

int ChannelState::interruptCallback(void *state)
{
    // 1 makes FFmpeg abort a blocking call; 0 lets it go on.
    return static_cast<ChannelState *>(state)->stopping() ? 1 : 0;
}

} // namespace zelkaplayer
