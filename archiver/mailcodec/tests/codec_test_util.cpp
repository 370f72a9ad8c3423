/*
 * Gives the codec's tests a live codec, file access and encoders to build input with. A Session
 * collects the codec's messages in its own vector from construction to destruction, so loading,
 * items() and decoding belong within its lifetime. The encoders return lines without line ends,
 * and join_lines adds the line end a test wants. Files are read and written in binary, so those
 * line ends reach the codec unchanged.
 */
#include "codec_test_util.h"

#include "testing/files.h"
#include "testing/fixtures.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace mctest {

static void record(void *opaque, const char *text, int level)
{
    static_cast<Session *>(opaque)->messages.push_back({level, text});
}

Session::Session()
{
    // The codec keeps this object's address, hence no copying; set before UUInitialize so that its
    // messages are recorded too.
    UUSetMsgCallback(this, record);
    UUSetBusyCallback(nullptr, nullptr, 0);
    UUInitialize();
    UUSetOption(UUOPT_VERBOSE, 1, nullptr);
}

Session::~Session()
{
    // Cleans up while messages can still receive text, then unhooks the callback before the object
    // is gone.
    UUCleanUp();
    UUSetMsgCallback(nullptr, nullptr);
}

bool Session::saw(const char *fragment) const
{
    for (const captured &m : messages)
        if (m.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

std::string Session::dump() const
{
    std::string s;
    for (const captured &m : messages)
        s += std::to_string(m.level) + " " + m.text + "\n";
    return s;
}

std::string oracle(const std::string &name)
{
    return testenv::fixture_dir("mailcodec-oracles") + "\\" + name;
}

std::string scratch(const std::string &name)
{
    std::string dir = testenv::artifact_path("mailcodec\\" + name);
    testenv::remove_tree(dir);
    // CreateDirectoryA makes one level only, so the parent comes first; if it already exists, that
    // call just fails.
    CreateDirectoryA(testenv::artifact_path("mailcodec").c_str(), nullptr);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// A file that cannot be opened gives "", just like an empty one; callers must tell them apart.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<UUFileItem *> items()
{
    std::vector<UUFileItem *> v;
    for (int i = 0; UUFileItem *it = UUGetFileListItem(i); ++i)
        v.push_back(it);
    return v;
}

const char kUU[] = "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
const char kXX[] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::string pseudo_random(size_t n, unsigned seed)
{
    std::string out(n, '\0');
    unsigned v = seed;
    for (char &c : out) {
        v = v * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the low bits of such a generator repeat after short periods.
        c = static_cast<char>(v >> 16);
    }
    return out;
}

// Missing bytes of the last group count as 0: 10 bytes give the count character and four groups,
// 17 characters. The count character never becomes zero_char.
std::string counted_line(const char *alphabet, const std::string &bytes, char zero_char)
{
    auto put = [&](unsigned v) { return v == 0 && zero_char ? zero_char : alphabet[v & 63]; };
    std::string line(1, alphabet[bytes.size()]);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned char b[3] = {0, 0, 0};
        for (size_t k = 0; k < 3 && i + k < bytes.size(); ++k)
            b[k] = static_cast<unsigned char>(bytes[i + k]);
        line += put(b[0] >> 2);
        line += put(((b[0] & 3) << 4) | (b[1] >> 4));
        line += put(((b[1] & 15) << 2) | (b[2] >> 6));
        line += put(b[2] & 63);
    }
    return line;
}

std::vector<std::string> counted_lines(const char *alphabet, const std::string &data)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < data.size(); i += 45)
        lines.push_back(counted_line(alphabet, data.substr(i, 45)));
    return lines;
}

std::vector<std::string> base64_lines(const std::string &data, size_t width)
{
    static const char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string all;
    for (size_t i = 0; i < data.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(data[i]) << 16;
        if (i + 1 < data.size())
            v |= static_cast<unsigned char>(data[i + 1]) << 8;
        if (i + 2 < data.size())
            v |= static_cast<unsigned char>(data[i + 2]);
        // Needs no mask: v has 24 bits, so this is at most 63.
        all += b64[v >> 18];
        all += b64[(v >> 12) & 63];
        all += i + 1 < data.size() ? b64[(v >> 6) & 63] : '=';
        all += i + 2 < data.size() ? b64[v & 63] : '=';
    }
    std::vector<std::string> lines;
    // A width not divisible by 4, such as 70, splits groups across lines; 0 would never end.
    for (size_t i = 0; i < all.size(); i += width)
        lines.push_back(all.substr(i, width));
    return lines;
}

std::string join_lines(const std::vector<std::string> &lines, const char *eol)
{
    std::string out;
    for (const std::string &l : lines)
        out += l + eol;
    return out;
}

}  // namespace mctest
