#include "snapdecodequeue.h"

#include <system_error>

#include "allocatortuning.h"
#include "snapdecodeslots.h"
#include "snapdecoder.h"

SnapDecodeQueue::SnapDecodeQueue(std::function<void()> resultReady)
    : m_resultReady(std::move(resultReady))
{
}

SnapDecodeQueue::~SnapDecodeQueue()
{
    stop();
}

bool SnapDecodeQueue::submit(Job job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return false;
        m_pending = std::move(job);
        if (m_running)
            return true; // the running worker takes it next
        m_running = true;
    }
    // The previous worker has already left its loop; this only reaps its thread.
    if (m_task.valid())
        m_task.wait();
    try {
        m_task = std::async(std::launch::async, [this] { run(); });
    } catch (const std::system_error &) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.reset();
        m_running = false;
        return false;
    }
    return true;
}

std::optional<SnapDecodeQueue::Result> SnapDecodeQueue::takeResult()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::optional<Result> result;
    result.swap(m_result);
    return result;
}

void SnapDecodeQueue::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_pending.reset();
    }
    // A worker waiting for its turn to decode gives it up.
    m_cancelled = true;
    SnapDecodeSlots::instance().wakeAll();
    if (m_task.valid())
        m_task.wait();
}

std::optional<SnapDecodeQueue::Job> SnapDecodeQueue::nextJob()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::optional<Job> job;
    if (!m_stopping)
        job.swap(m_pending);
    if (!job)
        m_running = false;
    return job;
}

void SnapDecodeQueue::run()
{
    while (std::optional<Job> job = nextJob()) {
        Result result{QImage(), job->generation};
        {
            // The size the parameter set claims: a lie only makes the picture wait longer.
            const SnapDecodeSlots::Turn turn(qint64(qMax(job->info.width, 0)) * qMax(job->info.height, 0), m_cancelled);
            if (turn.taken())
                result.picture = decodeSnapPicture(job->body, job->info, job->drawn, &result.decoded);
        }
        // The decoder's tables lie freed in this thread's heap, and the heap keeps them: a page
        // of the largest snapshots left 180 MB there.
        AllocatorTuning::noteStreamFreed();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            m_running = false;
            return;
        }
        m_result = std::move(result);
        m_resultReady();
    }
}
