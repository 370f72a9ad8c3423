// Fuzz target: the directory listing parsers, through ServerDialect::ParseListingLine as the
// listing operation calls them. The first byte picks the server's system type (1-11) and
// whether a PWD path settles its path syntax; the rest is the listing, cut at LF. Each line is
// handed over in a buffer of exactly its length, the clock is pinned. Invariants: a parsed item
// has a name without NUL, CR or LF that is no longer than its entry's text (one line, or two
// for a VMS entry whose details follow on the next line), and a path no longer than that.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "clock.h"
#include "sandbox.h"
#include "server_dialect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static CManualClock clock(ULONGLONG(132223104000000000ULL));  // 2020-01-01 00:00 UTC
    if (size == 0)
        return 0;
    ServerDialect dialect;
    dialect.SetSystemType(1 + data[0] % 11);
    if (data[0] & 0x80) {
        static const char *const kPwd[] = {"/home/user", "C:\\", "USER1:[DIR]", "'SYS1.'", "/QSYS.LIB", "%sys#m>dir"};
        dialect.DetectPathSyntax(kPwd[(data[0] >> 4) % 6]);
    }
    const char *text = reinterpret_cast<const char *>(data + 1);
    size_t rest = size - 1;
    int pending = 0;
    size_t pendingLength = 0;  // the first line of an unfinished two-line entry
    FileObject item;
    while (rest > 0) {
        const char *lf = static_cast<const char *>(std::memchr(text, '\n', rest));
        size_t length = lf ? size_t(lf - text) : rest;
        std::unique_ptr<char[]> line(new char[length ? length : 1]);
        std::memcpy(line.get(), text, length);
        size_t entryLength = length + (pending ? pendingLength : 0);
        if (dialect.ParseListingLine(line.get(), int(length), item, pending) == 0 && !pending) {
            const char *name = item.GetName();
            size_t nameLength = std::strlen(name);
            if (nameLength == 0 || nameLength > entryLength || std::strpbrk(name, "\r\n"))
                fuzz_sandbox::fail("listing item with an unusable name: \"" + std::string(name) + "\"");
            if (std::strlen(item.GetPath()) > entryLength)
                fuzz_sandbox::fail("listing item path longer than its entry");
        }
        pendingLength = pending ? length : 0;
        size_t step = lf ? length + 1 : length;
        text += step;
        rest -= step;
    }
    return 0;
}
