#include "codec_test_util.h"

#include "fixtures.h"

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
    UUSetMsgCallback(this, record);
    UUSetBusyCallback(nullptr, nullptr, 0);
    UUInitialize();
    UUSetOption(UUOPT_VERBOSE, 1, nullptr);
}

Session::~Session()
{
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

static void remove_tree(const std::string &dir)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string n = fd.cFileName;
        if (n == "." || n == "..")
            continue;
        std::string p = dir + "\\" + n;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            remove_tree(p);
            RemoveDirectoryA(p.c_str());
        } else {
            SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(p.c_str());
        }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

std::string scratch(const std::string &name)
{
    std::string dir = testenv::artifact_path("mailcodec\\" + name);
    CreateDirectoryA(testenv::artifact_path("mailcodec").c_str(), nullptr);
    CreateDirectoryA(dir.c_str(), nullptr);
    remove_tree(dir);
    return dir;
}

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

}  // namespace mctest
