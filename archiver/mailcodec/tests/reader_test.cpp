// The line reader: lines taken straight from its buffer are the lines it reads by copying, at
// every place a line can fall against the buffer (split between two reads, a CR LF pair cut
// after its CR, lines at and past the longest whole line, CR-only line ends, nulls).
#include "codec_test_util.h"
#include "mc_int.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace mctest;

namespace {

struct read_line {
    std::string text;   // as mc_reader_line gives it
    long long after;    // the reader's position after it
};

// Every line of the file; with peek, whole lines come from the buffer where it offers them.
std::vector<read_line> read_all(const std::string &path, bool peek)
{
    std::vector<read_line> out;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    auto r = std::make_unique<mc_reader>();
    mc_reader_init(r.get(), f);
    for (;;) {
        const char *text;
        size_t len, taken;
        if (peek && mc_reader_peek(r.get(), MC_LINE, &text, &len, &taken)) {
            std::string line(text, len);
            mc_reader_skip(r.get(), taken);
            out.push_back({line + "\n", mc_reader_tell(r.get())});
            continue;
        }
        char line[MC_LINEBUF];
        int n = mc_reader_line(r.get(), line, MC_LINE);
        if (n < 0)
            break;
        out.push_back({std::string(line, static_cast<size_t>(n)), mc_reader_tell(r.get())});
    }
    std::fclose(f);
    return out;
}

}  // namespace

TEST(Reader, LinesFromTheBufferAreTheLinesReadByCopying)
{
    std::string dir = scratch("reader");
    // Lines of eight bytes ending in CR LF from a starting offset of 0 to 7: one of them puts a
    // CR last in the first read. Then lines of random length (nulls included) and line ends.
    std::string random = pseudo_random(300000, 3);
    std::string tail;
    static const char *const ends[] = {"\n", "\r\n", "\r"};
    for (size_t i = 0; tail.size() < 200000; ++i) {
        size_t len = static_cast<unsigned char>(random[i]) + static_cast<unsigned char>(random[i + 1]) % 64;
        tail += pseudo_random(len, static_cast<unsigned>(i));
        tail += ends[i % 3];
    }
    for (int start = 0; start < 8; ++start) {
        std::string text = std::string(static_cast<size_t>(start), 'x') + "\n";
        while (text.size() < 70000)
            text += "abcdef\r\n";
        for (size_t len : {253, 254, 255, 256, 600})
            text += std::string(len, 'L') + "\n";
        text += tail;
        write_file(dir + "\\in.txt", text);
        std::vector<read_line> want = read_all(dir + "\\in.txt", false);
        std::vector<read_line> got = read_all(dir + "\\in.txt", true);
        ASSERT_GT(want.size(), 1000u);
        ASSERT_EQ(got.size(), want.size()) << "start " << start;
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i].text, want[i].text) << "start " << start << ", line " << i;
            ASSERT_EQ(got[i].after, want[i].after) << "start " << start << ", line " << i;
        }
    }
}
