// Deflating files ahead of the zip writer, on worker threads.
//
// The writer goes through its files in archive order and spends nearly all its time in
// deflate. The pool takes the files that are worth it (deflated, not encrypted, small enough
// to hold in memory) in that same order: each worker reads a whole file, computes its CRC
// and deflates it into memory with its own stream, while the writer's thread writes what is
// ready. Only the writer's thread writes the archive and calls the program's callbacks; it
// takes the results in order (take()), polling the program while it waits.
//
// The writer never waits for a file no worker has started: it prepares that one itself. Under
// Wine a thread's start costs 5-30 ms (more under load), so the writer's own thread starts one
// worker, that worker the others, and the writer works meanwhile: on a run of a few hundred
// small files the starts were half the run's time. The workers are callbacks of the process's
// thread pool, not threads of their own: at the end a worker that has not begun yet is called
// off instead of waited for (joining a thread still starting up cost 10-30 ms a run), and a
// later run in the same process finds the pool's threads already made.
//
// Wake-ups are few: a writer that has to wait sleeps until a run of files is ready, and
// workers that ran out of room sleep until a batch of room is free (or the writer waits for a
// file not started yet), not after every file taken.
//
// A file the pool could not prepare (it cannot be read, changed size, the pool was
// cancelled) comes back as not prepared, and the writer handles it itself as before, with
// its own error reporting. The output is the same either way: the same zlib settings over
// the same bytes.
#pragma once
#include <windows.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>  // std::unique_lock
#include <string>
#include <vector>

namespace cy32 {

// The pool's lock and wake-ups: the system's slim lock and condition variable, which Wine
// serves inside the process (the C++ library's go through the thread library's semaphores and
// events: a wineserver request for every wait and wake).
class PoolLock {
public:
    void lock() { AcquireSRWLockExclusive(&m_lock); }
    void unlock() { ReleaseSRWLockExclusive(&m_lock); }
    SRWLOCK *native() { return &m_lock; }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
};

class PoolSignal {
public:
    // Waits until `done` holds; `lock` is held on entry and on return.
    template <typename Done>
    void wait(std::unique_lock<PoolLock> &lock, Done done)
    {
        while (!done())
            SleepConditionVariableSRW(&m_cv, lock.mutex()->native(), INFINITE, 0);
    }
    // As wait(), for at most `ms` milliseconds; returns done().
    template <typename Done>
    bool wait_for(std::unique_lock<PoolLock> &lock, DWORD ms, Done done)
    {
        const ULONGLONG end = GetTickCount64() + ms;
        while (!done()) {
            const ULONGLONG now = GetTickCount64();
            if (now >= end)
                return false;
            SleepConditionVariableSRW(&m_cv, lock.mutex()->native(), static_cast<DWORD>(end - now), 0);
        }
        return true;
    }
    void notify_one() { WakeConditionVariable(&m_cv); }
    void notify_all() { WakeAllConditionVariable(&m_cv); }

private:
    CONDITION_VARIABLE m_cv = CONDITION_VARIABLE_INIT;
};

// One raw-deflate stream, reset between files instead of set up and torn down for each,
// which under Wine costs heap commits and releases per file.
class Deflater {
public:
    Deflater() = default;
    ~Deflater();
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // The stream, fresh for a new file at `level`; throws bad_alloc when zlib cannot set up.
    z_stream &stream(int level);

private:
    z_stream m_zs{};
    bool m_ready = false;
    int m_level = 0;
};

struct PreparedFile {
    bool ok = false;              // false: the writer reads and deflates the file itself
    std::vector<uint8_t> plain;   // the file's bytes
    std::vector<uint8_t> packed;  // their raw deflate stream
    uint32_t crc = 0;
};

class DeflatePool {
public:
    struct Job {
        std::string path;
        uint64_t size = 0;  // as listed; a file that is no longer this size is not prepared
    };

    // Files above this size are left to the writer (streamed, not held in memory).
    static constexpr uint64_t kMaxFile = 16ull << 20;

    // Starts the workers (none when `threads` is 0: every take() then answers "not prepared";
    // otherwise one here, which starts the others).
    DeflatePool(std::vector<Job> jobs, int level, unsigned threads);
    ~DeflatePool();
    DeflatePool(const DeflatePool &) = delete;
    DeflatePool &operator=(const DeflatePool &) = delete;

    // The result of job i (taken in increasing order). While it is not ready, `poll` is
    // called every 50 ms; when poll answers false, take() gives up and returns false.
    bool take(size_t i, PreparedFile &out, const std::function<bool()> &poll);
    // Workers finish the file in hand and start no other.
    void cancel();

    // The number of workers for this machine.
    static unsigned default_threads();

private:
    enum class State { waiting, running, done };
    void work();
    static void CALLBACK worker_entry(PTP_CALLBACK_INSTANCE instance, void *context, PTP_WORK work);
    // Prepares job i (taken from m_next by the caller) with `deflater`, the lock released
    // meanwhile; held on entry and on return.
    void run_job(size_t i, Deflater &deflater, std::unique_lock<PoolLock> &lock);
    static void prepare(const Job &job, int level, Deflater &deflater, PreparedFile &out);

    std::vector<Job> m_jobs;
    std::vector<State> m_state;
    std::vector<std::unique_ptr<PreparedFile>> m_results;
    int m_level;
    bool may_start() const;
    bool writer_may_go() const;
    void wake_workers();

    PoolLock m_mutex;
    PoolSignal m_work;    // idle workers wait here
    PoolSignal m_ready;   // the writer waits here for job m_wanted
    size_t m_next = 0;         // the next job a worker takes
    size_t m_taken = 0;        // jobs the writer has taken
    uint64_t m_held = 0;       // bytes of files in hand or waiting to be taken
    unsigned m_idle = 0;       // workers waiting for room
    bool m_idle_for_count = false;  // ... because they ran kMaxAhead files ahead
    size_t m_wanted = SIZE_MAX;  // the job the writer waits for (SIZE_MAX: none)
    size_t m_wanted_end = 0;     // ... and the end of the run of jobs it waits to be done
    size_t m_done_through = 0;   // jobs before this one are all done
    unsigned m_running = 0;      // jobs in the workers' hands
    bool m_cancelled = false;
    unsigned m_threads = 0;      // the workers asked for
    unsigned m_started = 0;      // workers that have begun
    PTP_WORK m_pool_work = nullptr;  // the workers: callbacks of the process's thread pool
    Deflater m_writer_deflater;  // for the files the writer prepares itself
};

}  // namespace cy32
