// Deflating files ahead of the zip writer (see deflate_pool.h).
#include "deflate_pool.h"

#include <algorithm>
#include <new>
#include <thread>

#include "win_file.h"

namespace cy32 {

namespace {

// Bytes held for files in hand or waiting to be taken (each counted twice: plain and packed).
const uint64_t kMaxHeld = 96ull << 20;
// How far the workers may run ahead of the writer, in files.
const size_t kMaxAhead = 256;
// Workers that ran ahead by the count of files wake when this many files' room is free again.
const size_t kWakeBatch = kMaxAhead / 4;
// A writer that has to wait sleeps until a run of files is ready (up to this many, or this
// many bytes), not just the next one: each sleep costs a thread switch, under load a wait for
// a processor, which on small files is more than the file's own work.
const size_t kTakeBatch = 32;
const uint64_t kTakeBatchBytes = 4ull << 20;

uint64_t cost(uint64_t size) { return 2 * size; }

}  // namespace

// ---- Deflater ------------------------------------------------------------------------------

Deflater::~Deflater()
{
    if (m_ready)
        deflateEnd(&m_zs);
}

z_stream &Deflater::stream(int level)
{
    if (m_ready && level != m_level) {
        deflateEnd(&m_zs);
        m_ready = false;
    }
    if (!m_ready) {
        m_zs = z_stream{};
        if (deflateInit2(&m_zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
        m_ready = true;
        m_level = level;
    } else {
        deflateReset(&m_zs);
    }
    return m_zs;
}

// ---- DeflatePool -----------------------------------------------------------------------------

unsigned DeflatePool::default_threads()
{
    unsigned n = std::thread::hardware_concurrency();
    return n <= 1 ? 0 : std::min(n, 4u);
}

DeflatePool::DeflatePool(std::vector<Job> jobs, int level, unsigned threads)
    : m_jobs(std::move(jobs)), m_state(m_jobs.size(), State::waiting), m_results(m_jobs.size()), m_level(level)
{
    m_threads = std::min<unsigned>(threads, static_cast<unsigned>(m_jobs.size()));
    if (m_threads == 0)
        return;
    m_pool_work = CreateThreadpoolWork(&DeflatePool::worker_entry, this, nullptr);
    if (!m_pool_work) {
        m_threads = 0;  // no worker to be had: the writer prepares every file itself
        return;
    }
    SubmitThreadpoolWork(m_pool_work);
}

DeflatePool::~DeflatePool()
{
    cancel();
    // Workers not started yet are called off; those at work finish the file in hand.
    if (m_pool_work) {
        WaitForThreadpoolWorkCallbacks(m_pool_work, TRUE);
        CloseThreadpoolWork(m_pool_work);
    }
}

void CALLBACK DeflatePool::worker_entry(PTP_CALLBACK_INSTANCE, void *context, PTP_WORK)
{
    auto *pool = static_cast<DeflatePool *>(context);
    bool first;
    {
        std::lock_guard<PoolLock> lock(pool->m_mutex);
        first = pool->m_started++ == 0;
        if (pool->m_cancelled || pool->m_next >= pool->m_jobs.size())
            return;
    }
    // The first worker asks for the others, so that the writer's thread does not wait while
    // the system makes threads for them.
    if (first)
        for (unsigned i = 1; i < pool->m_threads; ++i)
            SubmitThreadpoolWork(pool->m_pool_work);
    pool->work();
}

void DeflatePool::cancel()
{
    std::lock_guard<PoolLock> lock(m_mutex);
    m_cancelled = true;
    m_work.notify_all();
    m_ready.notify_all();
}

// Jobs start in order; a job waits while the files held would pass the limit (unless nothing
// is held, so that one big file always gets through). Called with the lock held.
bool DeflatePool::may_start() const
{
    if (m_cancelled || m_next >= m_jobs.size())
        return true;
    uint64_t c = cost(m_jobs[m_next].size);
    return m_next < m_taken + kMaxAhead && (m_held == 0 || m_held + c <= kMaxHeld);
}

void DeflatePool::wake_workers()
{
    if (m_idle > 0 && may_start())
        m_work.notify_all();
}

void DeflatePool::work()
{
    Deflater deflater;
    std::unique_lock<PoolLock> lock(m_mutex);
    for (;;) {
        if (!may_start()) {
            m_idle_for_count = m_next >= m_taken + kMaxAhead;
            ++m_idle;
            m_work.wait(lock, [this] { return may_start(); });
            --m_idle;
        }
        if (m_cancelled || m_next >= m_jobs.size())
            return;
        size_t i = m_next++;
        ++m_running;
        run_job(i, deflater, lock);
        --m_running;
        if (m_wanted != SIZE_MAX && writer_may_go())
            m_ready.notify_one();
    }
}

// Whether the writer, waiting for job m_wanted, should go on: that job is done and so is the
// run of jobs it waits for, or no more of them will be done soon (cancelled, or the workers
// hold all they may). Called with the lock held.
bool DeflatePool::writer_may_go() const
{
    if (m_state[m_wanted] != State::done)
        return false;
    return m_done_through >= m_wanted_end || m_cancelled ||
           (m_running == 0 && m_next < m_jobs.size() && !may_start());
}

void DeflatePool::prepare(const Job &job, int level, Deflater &deflater, PreparedFile &out)
{
    InFile in;
    if (!in.open(job.path) || in.size() != job.size)
        return;
    const size_t size = static_cast<size_t>(job.size);
    out.plain.resize(size);
    if (in.read_at(0, out.plain.data(), size) != size)
        return;
    in.close();
    out.crc = static_cast<uint32_t>(crc32(0, out.plain.data(), static_cast<uInt>(size)));
    z_stream &zs = deflater.stream(level);
    out.packed.resize(static_cast<size_t>(deflateBound(&zs, static_cast<uLong>(size))) + 64);
    zs.next_in = out.plain.data();
    zs.avail_in = static_cast<uInt>(size);
    zs.next_out = out.packed.data();
    zs.avail_out = static_cast<uInt>(out.packed.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END)
        return;
    out.packed.resize(zs.total_out);
    out.ok = true;
}

void DeflatePool::run_job(size_t i, Deflater &deflater, std::unique_lock<PoolLock> &lock)
{
    m_state[i] = State::running;
    m_held += cost(m_jobs[i].size);
    lock.unlock();
    std::unique_ptr<PreparedFile> result;
    try {
        result = std::make_unique<PreparedFile>();
        prepare(m_jobs[i], m_level, deflater, *result);
    } catch (...) {
        // Out of memory here is not fatal: the writer streams the file itself.
        result.reset();
    }
    lock.lock();
    m_results[i] = std::move(result);
    m_state[i] = State::done;
    while (m_done_through < m_jobs.size() && m_state[m_done_through] == State::done)
        ++m_done_through;
}

bool DeflatePool::take(size_t i, PreparedFile &out, const std::function<bool()> &poll)
{
    std::unique_lock<PoolLock> lock(m_mutex);
    out = PreparedFile();
    while (m_state[i] != State::done) {
        if (m_threads == 0 || (m_cancelled && m_state[i] == State::waiting)) {
            m_taken = i + 1;
            return true;  // not prepared: the writer does it
        }
        // Jobs start in order and the writer takes them in order: a job not started is the
        // next one, and the writer prepares it rather than wait for a worker to start it.
        if (m_state[i] == State::waiting && m_next == i) {
            m_next = i + 1;
            run_job(i, m_writer_deflater, lock);
            break;
        }
        // Workers asleep for room must not sleep on while the writer waits.
        if (m_state[i] == State::waiting)
            wake_workers();
        m_wanted = i;
        m_wanted_end = i;
        for (uint64_t bytes = 0; m_wanted_end < m_jobs.size() && m_wanted_end < i + kTakeBatch && bytes < kTakeBatchBytes;)
            bytes += m_jobs[m_wanted_end++].size;
        bool ready = m_ready.wait_for(lock, 50, [&] { return writer_may_go(); });
        m_wanted = SIZE_MAX;
        if (ready)
            break;
        lock.unlock();
        bool go_on = poll();
        lock.lock();
        if (!go_on)
            return false;
    }
    if (m_results[i])
        out = std::move(*m_results[i]);
    m_results[i].reset();
    m_held -= cost(m_jobs[i].size);
    m_taken = i + 1;
    // Workers that ran ahead by the count of files wake for a batch of room, not for every file
    // taken; those held back by the bytes (large files) as soon as the next file fits.
    if (m_idle > 0 && (!m_idle_for_count || m_taken + kMaxAhead >= m_next + kWakeBatch))
        wake_workers();
    return true;
}

}  // namespace cy32
