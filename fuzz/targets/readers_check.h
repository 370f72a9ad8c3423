// Shared by the header readers' fuzz targets: runs one lister over the input in a buffer of
// exactly its size (a read past the end is an AddressSanitizer report) and checks what every
// lister promises. Invariants: a failure carries a message id or a text; a row's name is no
// longer than the input (or than the archive's own name it may be made from); rows are bounded by the input (every header takes bytes); sizes of a
// row are -1 (unknown) or non-negative; a cancelled listing only when the caller stopped it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "readers.h"
#include "sandbox.h"

namespace readers_fuzz {

struct state {
    size_t input = 0;
    size_t name_room = 0;   /* a name from the header, or made from the archive's name */
    size_t rows = 0;
    size_t refused = 0;
    bool ask = false;   // answer the name questions (SZDD, gzip) with cancel on odd inputs
};

inline bool on_row(void *ctx, const archive_row &row)
{
    state *s = static_cast<state *>(ctx);
    if (row.name.size() > s->name_room)
        fuzz_sandbox::fail("row name longer than the input");
    if (row.size < -1 || row.packed < 0)
        fuzz_sandbox::fail("negative size in a row");
    if (++s->rows > s->input + 1)
        fuzz_sandbox::fail("more rows than input bytes");
    if (row.ask_name && s->ask) {
        s->refused++;
        return false;
    }
    return true;
}

inline lister_result run(lister_result (*lister)(byte_source &, const lister_io &), const uint8_t *data, size_t size,
                         const char *archive_name = "input.gz")
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size)
        memcpy(copy.get(), data, size);
    memory_source src(copy.get(), size);
    state s;
    s.input = size;
    s.name_room = size + strlen(archive_name) + 8;
    s.ask = size % 2 == 1;
    lister_io io;
    io.row = on_row;
    io.ctx = &s;
    io.archive_name = archive_name;
    lister_result r = lister(src, io);
    if (r.status == list_failed && r.message == 0 && r.text.empty())
        fuzz_sandbox::fail("a failure without a message");
    if (r.status == list_cancelled && !s.refused)
        fuzz_sandbox::fail("cancelled without a stop");
    /* A row the caller refused (a cancelled question) is not counted. */
    if (static_cast<size_t>(r.rows) + s.refused != s.rows)
        fuzz_sandbox::fail("row count differs from the rows handed over");
    return r;
}

}  // namespace readers_fuzz
