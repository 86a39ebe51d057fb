#pragma once

#include <csignal>
#include <sys/resource.h>

// Holds this process's file size limit at `bytes` while it lives (SIGXFSZ ignored): a write
// past it fails as the system's refusal, which is not a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
        : m_handler(::signal(SIGXFSZ, SIG_IGN))
    {
        m_set = ::getrlimit(RLIMIT_FSIZE, &m_previous) == 0;
        rlimit small = m_previous;
        small.rlim_cur = bytes;
        m_set = m_set && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() { release(); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isSet() const { return m_set; }

    // Gives back the limit and the handler before the checks that follow.
    void release()
    {
        if (m_set)
            ::setrlimit(RLIMIT_FSIZE, &m_previous);
        if (m_handler != SIG_ERR)
            ::signal(SIGXFSZ, m_handler);
        m_set = false;
        m_handler = SIG_ERR;
    }

private:
    sighandler_t m_handler;
    rlimit m_previous {};
    bool m_set = false;
};
