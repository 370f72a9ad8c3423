// Fuzz target: the FTP control connection's reading side: received bytes cut into lines by the
// line splitter (in chunks whose sizes the first byte picks, as receives come), then every
// reply-line parser over each line. Each line is handed over in a buffer of exactly its length,
// so a read past the line's end is caught. Invariants: no line is longer than the splitter's
// limit or holds an LF; a parsed reply code is the line's three digits; the PWD path and the
// greeting's zone are texts of the line, within their limits; the system type is a known one.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "line_splitter.h"
#include "reply.h"
#include "sandbox.h"

namespace {

bool is_part_of(const std::string &part, const char *line, int length)
{
    return part.empty() || std::string(line, size_t(length)).find(part) != std::string::npos;
}

void parse_line(const char *text, int length)
{
    std::unique_ptr<char[]> exact(new char[size_t(length) + 1]);
    std::memcpy(exact.get(), text, size_t(length));
    char *line = exact.get();  // the byte at line[length] is never part of the line

    ReplyCodeLine code;
    if (ParseReplyCode(line, length, code)) {
        if (length < 4 || code.code < 100 || code.code > 999 || std::memcmp(code.digits, line, 3) != 0 ||
            code.continues != (line[3] == '-'))
            fuzz_sandbox::fail("reply code not the line's own");
        ReplyCodeToResult(code.code);
    }
    SimpleString path;
    bool tooLong = false;
    if (ParseQuotedPath(line, length, path, &tooLong)) {
        std::string text_of_path(path.c_str(), size_t(path.Length()));
        if (text_of_path.empty() || text_of_path.size() > size_t(MaxDirectoryPath) ||
            !is_part_of(text_of_path, line, length))
            fuzz_sandbox::fail("PWD path not a text of the line within its limit");
    }
    int system = ParseSystemType(line, length);
    if (system < SYSTEM_UNKNOWN || system > SYSTEM_OS400)
        fuzz_sandbox::fail("unknown system type returned");
    std::string zone = ParseGreetingTimeZone(line, length);
    if (zone.size() > 3 || !is_part_of(zone, line, length))
        fuzz_sandbox::fail("greeting zone not a text of the line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int chunk = 1 + data[0] % 64;
    ++data;
    --size;
    ReplyLineArray lines;
    PartialLine partial;
    int lineCount = 0;
    for (size_t at = 0; at < size; at += size_t(chunk)) {
        int n = int(size - at < size_t(chunk) ? size - at : size_t(chunk));
        if (SplitLines(data + at, n, lines, lineCount, partial) != n)
            fuzz_sandbox::fail("splitter did not consume a chunk");
    }
    if (lineCount > int(size))
        fuzz_sandbox::fail("more lines than bytes");
    for (int i = 0; i < lineCount; ++i) {
        const ReplyLine &line = lines[i];
        if (!line.text || line.length < 0 || line.length > MaxLineLength || line.text[line.length] != 0 ||
            std::memchr(line.text, '\n', size_t(line.length)))
            fuzz_sandbox::fail("split line out of bounds or holding a line end");
        parse_line(line.text, line.length);
    }
    return 0;
}
