// Positioned I/O and the data page cache.
//
// ReadWriteBlock is the one entry point for reading and writing file bytes above the primitives.
// Data files go through a cache of fixed-size pages (page size = node size); index files, headers
// and every request with the bypass bit go straight to the file.
//
// One cache per byte range: the nodes of a data file's free-space index live in the same file as
// its records but are cached by the node cache. A page may therefore hold stale copies of node
// bytes; it never writes them back, because a page remembers exactly which of its bytes were
// written through it (one bit per byte) and writes back only those runs.
//
// Page states: free (position -1) -> clean (read or labelled) -> dirty (written through the cache)
// -> clean (written out by replacement, FlushFilePages or write-through) ; a page is forgotten
// (back to free, oldest end of the ring) when its file is flushed without keeping or closed, and
// when a whole-page write bypasses it.
#include "kr_pages.h"

#include "kr_files.h"
#include "kr_instance.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "kr_os.h"

namespace kr {

namespace {

enum PageMode { kPageRead, kPageWrite, kPageWholeWrite, kPageProbe };

size_t BucketOf(EngineState* st, FileControl* fc, int64_t pagePos)
{
    uint64_t number = static_cast<uint64_t>(pagePos) / st->pageSize;
    return static_cast<size_t>((number + static_cast<uint64_t>(fc->fileNo)) % st->pageBuckets.size());
}

void Forget(EngineState* st, PageBuffer* pb)
{
    if (pb->pos >= 0)
        BucketUnlink(&st->pageBuckets[BucketOf(st, pb->fc, pb->pos)], pb);
    pb->pos = -1;
    pb->fc = nullptr;
    pb->valid = 0;
    pb->dirty = false;
    std::fill(pb->dirtyBits.begin(), pb->dirtyBits.end(), 0);
    RingUnlink(pb);
    RingInsertOldest(&st->pageRing, pb);
}

bool BitSet(const PageBuffer* pb, uint32_t i) { return (pb->dirtyBits[i >> 3] >> (i & 7)) & 1; }

// Writes the runs of bytes written through the cache; the page stays dirty when a write fails.
int WriteOut(PageBuffer* pb)
{
    if (!pb->dirty)
        return 0;
    uint32_t size = Current()->pageSize;
    for (uint32_t i = 0; i < size;) {
        if (!BitSet(pb, i)) {
            ++i;
            continue;
        }
        uint32_t j = i;
        while (j < size && BitSet(pb, j))
            ++j;
        int rc = DirectWrite(pb->fc, static_cast<uint32_t>(pb->pos) + i, pb->image + i, j - i);
        if (rc)
            return rc;
        i = j;
    }
    std::fill(pb->dirtyBits.begin(), pb->dirtyBits.end(), 0);
    pb->dirty = false;
    return 0;
}

// The cached page of fc at pagePos; on a miss the oldest page is written out if dirty and
// relabelled (read from the file unless the caller overwrites it whole). Null on failure (error
// set) or, for a probe, when the page is not cached.
PageBuffer* FindPage(EngineState* st, FileControl* fc, int64_t pagePos, PageMode mode)
{
    if (pagePos < 0) {
        ReportInternal(kFailPagePosition);
        return nullptr;
    }
    if (mode != kPageProbe)
        ++st->counters.pageRequests;
    size_t b = BucketOf(st, fc, pagePos);
    for (PageBuffer* pb = st->pageBuckets[b]; pb; pb = pb->bucketNext) {
        if (pb->pos == pagePos && pb->fc == fc) {
            if (mode != kPageProbe) {
                ++st->counters.pageHits;
                RingUnlink(pb);
                RingInsertNewest(&st->pageRing, pb);
            }
            return pb;
        }
    }
    if (mode == kPageProbe)
        return nullptr;
    PageBuffer* pb = st->pageRing.lruNext;
    if (pb->dirty) {
        int rc = WriteOut(pb);
        if (rc) {
            SetError(rc);
            return nullptr;
        }
    }
    Forget(st, pb);
    pb->fc = fc;
    pb->pos = pagePos;
    if (mode == kPageWholeWrite) {
        memset(pb->image, 0xFF, st->pageSize);
        pb->valid = 0;
    } else {
        size_t got = 0;
        int rc = DirectRead(fc, static_cast<uint32_t>(pagePos), pb->image, st->pageSize, &got);
        if (rc) {
            pb->pos = -1;
            pb->fc = nullptr;
            SetError(rc);
            return nullptr;
        }
        pb->valid = static_cast<uint32_t>(got);
        memset(pb->image + got, 0xFF, st->pageSize - got);
    }
    pb->bucketNext = st->pageBuckets[b];
    st->pageBuckets[b] = pb;
    RingUnlink(pb);
    RingInsertNewest(&st->pageRing, pb);
    return pb;
}

}  // namespace

int SetupPages(EngineState* st, int count)
{
    st->pageRing.lruNext = st->pageRing.lruPrev = &st->pageRing;
    st->pageBuckets.assign((static_cast<size_t>(count) + 3) / 4, nullptr);
    // As the node buffers: a failed allocation leaves every page made in the list.
    st->pages.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        PageBuffer* pb = MakeInPool<PageBuffer>(st->pools[kPoolPageRecords]);
        if (!pb)
            return kErrNoMemory;
        RingInsertOldest(&st->pageRing, pb);
        st->pages.push_back(pb);
        pb->image = static_cast<uint8_t*>(PoolAlloc(st->pools[kPoolPages]));
        if (!pb->image)
            return kErrNoMemory;
        memset(pb->image, 0xFF, st->pageSize);
        pb->dirtyBits.assign(st->pageSize / 8 + 1, 0);
    }
    return 0;
}

void TeardownPages(EngineState* st)
{
    for (PageBuffer* pb : st->pages) {
        PoolFree(st->pools[kPoolPages], pb->image);
        DestroyInPool(st->pools[kPoolPageRecords], pb);
    }
    st->pages.clear();
    st->pageBuckets.clear();
    st->pageRing.lruNext = st->pageRing.lruPrev = &st->pageRing;
}

int DirectRead(FileControl* fc, uint32_t position, void* buffer, uint32_t length, size_t* got)
{
    EngineState* st = Current();
    FileControl* host = fc->host;
    int rc = EnsureHandle(host);
    if (rc)
        return rc;
    int sysErr = 0;
    rc = os::ReadAt(host->handle, position, buffer, length, got, &sysErr);
    ++st->counters.directReads;
    st->counters.bytesRead += static_cast<long long>(*got);
    if (rc) {
        SetSysError(sysErr);
        if (rc == kErrSeek) {
            char text[300];
            snprintf(text, sizeof text, "SEEK_ERR pos=%lxx %s", static_cast<unsigned long>(position), host->name);
            StatusLog(text, -199);
        }
        return SetError(rc);
    }
    return 0;
}

int DirectWrite(FileControl* fc, uint32_t position, const void* buffer, uint32_t length)
{
    EngineState* st = Current();
    FileControl* host = fc->host;
    int rc = EnsureHandle(host);
    if (rc)
        return rc;
    if (length >= 0x80000000u) {
        char text[300];
        snprintf(text, sizeof text, "Warning: write size request > 2GB %s", host->name);
        StatusLog(text, 0);
    }
    int sysErr = 0;
    rc = os::WriteAt(host->handle, position, buffer, length, &sysErr);
    ++st->counters.directWrites;
    if (rc) {
        SetSysError(sysErr);
        if (rc == kErrSeek) {
            char text[300];
            snprintf(text, sizeof text, "SEEK_ERR pos=%lxx %s", static_cast<unsigned long>(position), host->name);
            StatusLog(text, -199);
        }
        return SetError(rc);
    }
    st->counters.bytesWritten += length;
    return 0;
}

int ReadWriteBlock(int direction, FileControl* fc, uint32_t position, void* buffer, uint32_t length)
{
    EngineState* st = Current();
    if (!fc)
        return SetError(kErrNoFile);
    bool write = (direction & 1) != 0;
    FileControl* host = fc->host;
    bool cached = host->Type() != kIndexFile && !(direction & kBypass) && host->state != 's';
    if (!cached) {
        if (write)
            return DirectWrite(host, position, buffer, length);
        size_t got = 0;
        int rc = DirectRead(host, position, buffer, length, &got);
        if (!rc && got < length)
            rc = SetError(kErrRead);
        return rc;
    }

    bool through = write && ((direction & kWriteThrough) || (host->mode & kFileWriteThrough));
    uint32_t pageSize = st->pageSize;
    if (write) {
        // The partial pages at both ends are read in first, so that a failing read leaves the
        // request wholly undone instead of half copied.
        uint64_t firstPage = position / pageSize * pageSize;
        uint64_t lastPage = (static_cast<uint64_t>(position) + length - 1) / pageSize * pageSize;
        for (uint64_t page : {firstPage, lastPage}) {
            uint64_t from = std::max<uint64_t>(page, position);
            uint64_t to = std::min<uint64_t>(page + pageSize, static_cast<uint64_t>(position) + length);
            if (length && !(from == page && to == page + pageSize) &&
                !FindPage(st, host, static_cast<int64_t>(page), kPageWrite))
                return EngineError() ? EngineError() : SetError(kErrRead);
        }
    }
    auto* p = static_cast<uint8_t*>(buffer);
    uint64_t pos = position;
    uint64_t end = static_cast<uint64_t>(position) + length;
    while (pos < end) {
        int64_t pagePos = static_cast<int64_t>(pos / pageSize * pageSize);
        uint32_t off = static_cast<uint32_t>(pos - static_cast<uint64_t>(pagePos));
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(pageSize - off, end - pos));
        if (off == 0 && n == pageSize) {
            // Whole middle pages bypass the cache.
            PageBuffer* pb = FindPage(st, host, pagePos, kPageProbe);
            if (write) {
                int rc = DirectWrite(host, static_cast<uint32_t>(pos), p, n);
                if (rc)
                    return rc;
                if (pb)
                    Forget(st, pb);
            } else if (pb && pb->valid >= n && !pb->dirty) {
                memcpy(p, pb->image, n);
            } else {
                if (pb && pb->dirty) {
                    int rc = WriteOut(pb);
                    if (rc)
                        return rc;
                }
                size_t got = 0;
                int rc = DirectRead(host, static_cast<uint32_t>(pos), p, n, &got);
                if (rc)
                    return rc;
                if (got < n)
                    return SetError(kErrRead);
            }
        } else {
            PageBuffer* pb = FindPage(st, host, pagePos, write ? kPageWrite : kPageRead);
            if (!pb)
                return EngineError() ? EngineError() : SetError(kErrRead);
            if (write) {
                memcpy(pb->image + off, p, n);
                for (uint32_t i = off; i < off + n; ++i)
                    pb->dirtyBits[i >> 3] = static_cast<uint8_t>(pb->dirtyBits[i >> 3] | (1u << (i & 7)));
                pb->valid = std::max(pb->valid, off + n);
                pb->dirty = true;
                if (through) {
                    int rc = WriteOut(pb);
                    if (rc)
                        return rc;
                }
            } else {
                if (off + n > pb->valid)
                    return SetError(kErrRead);   // the caller needs bytes the file does not hold
                memcpy(p, pb->image + off, n);
            }
        }
        pos += n;
        p += n;
    }
    return 0;
}

int FlushFilePages(FileControl* fc, bool keep)
{
    EngineState* st = Current();
    FileControl* host = fc->host;
    int first = 0;
    for (PageBuffer* pb : st->pages) {
        if (pb->fc != host || pb->pos < 0)
            continue;
        int rc = WriteOut(pb);
        if (rc && !first)
            first = rc;
        if (!keep)
            Forget(st, pb);
    }
    return first;
}

void DropFilePages(const FileControl* host)
{
    EngineState* st = Current();
    if (!st)
        return;
    for (PageBuffer* pb : st->pages)
        if (pb->fc == host && pb->pos >= 0)
            Forget(st, pb);
}

}  // namespace kr
