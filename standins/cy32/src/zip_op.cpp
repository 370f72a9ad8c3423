// The "zip" entry (see zip_op.h).
//
// One run: read the old archive's directory (when there is one), work out which files go in
// and which entries stay, write everything to a temporary file (old entries copied byte for
// byte, new ones compressed from their files), then put the temporary in the archive's place.
// New entries carry their sizes and CRC in a data descriptor after the data, so each file is
// read once and nothing is ever written twice. Files of up to 16 MB are read and deflated
// ahead on worker threads (deflate_pool.h); this thread writes them in order.
//
// This writer makes plain (non-zip64) archives, in one file or, on removable disks (or with
// the volume-size test seam), spanned over parts (volume_writer.h). An archive that is split,
// has bytes in front of its zip data or needs zip64 values is refused rather than rewritten
// wrongly, and so is a run whose result would outgrow 4 GB or 65,535 entries.
#include "zip_op.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "callback_tables.h"
#include "deflate_pool.h"
#include "dos_time.h"
#include "messages.h"
#include "names.h"
#include "outcome.h"
#include "volume_writer.h"
#include "win_file.h"
#include "zip_crypt.h"
#include "zip_directory.h"

namespace cy32 {

namespace {

// Puts the finished archive in place of the old one. Another program that has the old archive
// open for a moment (a shell extension reading its icon, a scanner) refuses the replace with a
// sharing error; such a holder is waited for briefly before the replace is given up.
bool replace_file(const char *source, const char *target)
{
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING))
            return true;
        const DWORD err = GetLastError();
        const bool held = err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION;
        if (!held || attempt == 100)
            return false;
        Sleep(50);
    }
}

const uint32_t kLocalSig = 0x04034b50;
const uint32_t kCentralSig = 0x02014b50;
const uint32_t kEndSig = 0x06054b50;
const uint32_t kDescriptorSig = 0x08074b50;
const uint64_t kLimit32 = 0xFFFFFFFEull;  // 0xFFFFFFFF would mean "see the zip64 field"
const size_t kChunk = 256 * 1024;

// ---- the zip table as a Reporter ----------------------------------------------------------

class ZipReporter : public Reporter {
public:
    void status(const std::string &line) override
    {
        if (tables().zip.status)
            tables().zip.status(0, clip_text(line, CY_STATUS_MAX).c_str());
    }
    void error(int code, const std::string &text) override
    {
        if (tables().zip.error)
            tables().zip.error(help_code_for(code), clip_text(text, CY_STATUS_MAX).c_str());
    }
    void file_started(const std::string &) override {}
    bool progress(uint64_t done) override
    {
        if (tables().zip.progress)
            tables().zip.progress(done);
        return !(tables().zip.poll && tables().zip.poll() != 0);
    }
    Answer ask_overwrite(const std::string &, bool, const FileFacts &, const FileFacts &) override { return Answer::yes; }
    bool file_in_use(const std::string &) override { return true; }
    bool ask_volume(int, const std::string &) override { return false; }
    void warning(const std::string &text)
    {
        if (tables().zip.warning)
            tables().zip.warning(clip_text(text, CY_STATUS_MAX).c_str(), 0);
    }
    bool poll()
    {
        return !(tables().zip.poll && tables().zip.poll() != 0);
    }
};

void put16(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t> &out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
uint16_t get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t *p) { return get16(p) | static_cast<uint32_t>(get16(p + 2)) << 16; }
void put16at(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void set32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string lower(std::string s)
{
    CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

// Name key for "is this the same entry": case-insensitive, '/' and '\' alike, no trailing '/'.
std::string name_key(const std::string &name)
{
    std::string k = lower(name);
    std::replace(k.begin(), k.end(), '\\', '/');
    while (!k.empty() && k.back() == '/')
        k.pop_back();
    return k;
}

// A message followed by ": detail" when there is one.
std::string with_detail(const std::string &text, const std::string &detail)
{
    return detail.empty() ? text : text + ": " + detail;
}

bool has_wildcards(const std::string &s) { return s.find_first_of("*?") != std::string::npos; }

std::string parent_of(const std::string &path)
{
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The path without its drive ("C:") or share ("\\server\share") and without leading separators.
std::string without_root(const std::string &full)
{
    size_t start = 0;
    if (full.size() >= 2 && full[1] == ':')
        start = 2;
    else if (full.rfind("\\\\", 0) == 0) {
        size_t server_end = full.find('\\', 2);
        size_t share_end = server_end == std::string::npos ? std::string::npos : full.find('\\', server_end + 1);
        start = share_end == std::string::npos ? full.size() : share_end;
    }
    while (start < full.size() && (full[start] == '\\' || full[start] == '/'))
        ++start;
    return full.substr(start);
}

// ANSI name ('/' separators) to the bytes stored in the archive: the OEM code page when every
// character has an OEM form, else UTF-8 (and the entry gets flag bit 11).
std::string stored_bytes(const std::string &ansi, bool &utf8)
{
    utf8 = false;
    if (ansi.empty())
        return ansi;
    int wn = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(wn), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), wn);
    BOOL lossy = FALSE;
    int on = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), wn, nullptr, 0, nullptr, &lossy);
    std::string oem(static_cast<size_t>(on), '\0');
    WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), wn, oem.data(), on, nullptr, &lossy);
    if (!lossy)
        return oem;
    utf8 = true;
    int un = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wn, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(un), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wn, out.data(), un, nullptr, nullptr);
    return out;
}

// ---- what goes in ---------------------------------------------------------------------------

struct Source {
    std::string path;    // full path on disk
    std::string name;    // ANSI entry name, '/' separators, folders end in '/'
    bool folder = false;
    uint64_t size = 0;
    DWORD attributes = 0;
    uint32_t dos = 0;    // DOS date-time of the file's write time
};

class Collector {
public:
    Collector(const ZipRequest &request, ZipReporter &reporter, const std::string &archive_full)
        : m_request(request), m_reporter(reporter), m_archive(lower(archive_full))
    {
    }

    std::vector<Source> sources;
    int unmatched = 0;
    int given = 0;

    void add_name(std::string text)
    {
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        else if (!text.empty() && text.front() == '"')
            text = text.substr(1);
        if (text.empty())
            return;
        ++given;
        char full[MAX_PATH * 2];
        DWORD n = GetFullPathNameA(text.c_str(), sizeof full, full, nullptr);
        if (n == 0 || n >= sizeof full) {
            miss(text);
            return;
        }
        std::string path(full);
        while (path.size() > 3 && (path.back() == '\\' || path.back() == '/'))
            path.pop_back();  // "folder\" names the folder itself
        size_t before = sources.size();
        std::string last = last_component(path);
        if (has_wildcards(last)) {
            std::string dir = parent_of(path);
            walk(dir, last == "*.*" ? "*" : last, dir, m_request.recurse != 0);
        } else {
            DWORD attr = GetFileAttributesA(path.c_str());
            if (attr == INVALID_FILE_ATTRIBUTES) {
                miss(text);
                return;
            }
            std::string base = parent_of(path);
            if (attr & FILE_ATTRIBUTE_DIRECTORY) {
                if (accept(attr, true)) {
                    add(path, base, true, nullptr);
                    walk(path, "*", base, m_request.recurse != 0);
                }
            } else {
                WIN32_FIND_DATAA fd;
                HANDLE h = FindFirstFileA(path.c_str(), &fd);
                if (h != INVALID_HANDLE_VALUE) {
                    FindClose(h);
                    if (accept(fd.dwFileAttributes, false))
                        add(path, base, false, &fd);
                }
            }
        }
        if (sources.size() == before)
            miss(text);
    }

private:
    void miss(const std::string &text)
    {
        ++unmatched;
        m_reporter.warning(msg(IDS_ZW_NOTHING_FOR, text));
    }

    bool accept(DWORD attr, bool folder) const
    {
        if (!m_request.include_system_hidden && (attr & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
            return false;
        if (!folder && m_request.archive_attr_only && !(attr & FILE_ATTRIBUTE_ARCHIVE))
            return false;
        return true;
    }

    void walk(const std::string &dir, const std::string &pattern, const std::string &base, bool recurse)
    {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE)
            return;
        std::vector<std::string> folders;
        do {
            std::string leaf = fd.cFileName;
            if (leaf == "." || leaf == "..")
                continue;
            std::string full = dir + "\\" + leaf;
            bool folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            if (!accept(fd.dwFileAttributes, folder))
                continue;
            if (folder) {
                if (recurse)
                    folders.push_back(full);
            } else if (wildcard_match(pattern, leaf)) {
                add(full, base, false, &fd);
            }
        } while (FindNextFileA(h, &fd));
        FindClose(h);
        std::sort(folders.begin(), folders.end());
        for (const std::string &sub : folders) {
            // Folder entries keep empty folders; a narrower pattern only brings the files.
            if (pattern == "*")
                add(sub, base, true, nullptr);
            walk(sub, pattern, base, true);
        }
    }

    void add(const std::string &full, const std::string &base, bool folder, const WIN32_FIND_DATAA *fd)
    {
        std::string key = lower(full);
        if (key == m_archive)
            return;  // never the archive itself
        std::string name;
        if (m_request.save_full_path || base.empty())
            name = without_root(full);
        else
            name = full.substr(std::min(full.size(), base.size() + 1));
        std::replace(name.begin(), name.end(), '\\', '/');
        if (name.empty())
            return;
        if (folder)
            name += '/';
        if (!m_seen.emplace(name_key(name), true).second)
            return;
        Source s;
        s.path = full;
        s.name = name;
        s.folder = folder;
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (fd) {
            s.attributes = fd->dwFileAttributes;
            s.size = (static_cast<uint64_t>(fd->nFileSizeHigh) << 32) | fd->nFileSizeLow;
            s.dos = filetime_to_dos(fd->ftLastWriteTime);
        } else if (GetFileAttributesExA(full.c_str(), GetFileExInfoStandard, &data)) {
            s.attributes = data.dwFileAttributes;
            s.dos = filetime_to_dos(data.ftLastWriteTime);
        }
        sources.push_back(std::move(s));
    }

    const ZipRequest &m_request;
    ZipReporter &m_reporter;
    std::string m_archive;
    std::map<std::string, bool> m_seen;
};

// ---- spanning ----------------------------------------------------------------------------------

// True when the archive is to be written as a spanned set; `volume` gets the part size (0:
// the free space of each disk). Test seam: CY32_SPAN_VOLUME_SIZE=<bytes> in the environment
// spans any archive at that size (at least 64 KB), as if it went to disks of that size.
// Otherwise only an archive on a removable drive is spanned.
bool span_volume(const std::string &archive, uint64_t &volume)
{
    char value[32];
    DWORD n = GetEnvironmentVariableA("CY32_SPAN_VOLUME_SIZE", value, sizeof value);
    if (n > 0 && n < sizeof value) {
        volume = std::strtoull(value, nullptr, 10);
        if (volume > 0) {
            volume = std::max(volume, VolumeWriter::kMinVolume);
            return true;
        }
    }
    volume = 0;
    if (archive.size() < 3 || archive[1] != ':')
        return false;
    std::string root = archive.substr(0, 2) + "\\";
    return GetDriveTypeA(root.c_str()) == DRIVE_REMOVABLE;
}

// The program's disk answers: 1 OK, 3 OK after wiping the disk, anything else cancels.
VolumeWriter::DiskAnswer disk_answer(int answer)
{
    if (answer == 1)
        return VolumeWriter::DiskAnswer::go_on;
    if (answer == 3)
        return VolumeWriter::DiskAnswer::wipe;
    return VolumeWriter::DiskAnswer::stop;
}

// ---- the run ------------------------------------------------------------------------------

struct Failure {
    int code;
    std::string text;
};

class ZipRun {
public:
    explicit ZipRun(ZipRequest &request) : m_request(request) {}

    int run();

private:
    int fail(int code, const std::string &text)
    {
        m_reporter.error(code, text);
        return code;
    }
    bool load_archive(int &rc);
    int write_archive(const std::vector<const ZipEntry *> &kept, const std::vector<const Source *> &added,
                      const std::string &comment);
    bool open_output(VolumeWriter &out, int &rc);
    bool copy_entry(VolumeWriter &out, BufferedReader &reader, const ZipEntry &entry, std::vector<uint8_t> &central,
                    Failure &failure);
    bool write_entry(VolumeWriter &out, const Source &source, uint64_t &done, std::vector<uint8_t> &central,
                     Failure &failure, bool &skipped, bool force_store = false, const PreparedFile *prepared = nullptr);
    bool write_directory(VolumeWriter &out, const std::vector<uint8_t> &central, uint64_t count,
                         const std::string &comment, Failure &failure);
    bool put_in_place(const std::string &temp, Failure &failure);

    ZipRequest &m_request;
    ZipReporter m_reporter;
    Outcome m_outcome;
    std::string m_archive;
    bool m_exists = false;
    std::unique_ptr<ZipArchive> m_zip;
    std::vector<ZipEntry> m_entries;
    std::string m_comment;
    std::vector<uint8_t> m_in, m_out;
    Deflater m_deflater;
    std::vector<const Source *> m_written;  // sources whose data went in (for move and attribute reset)
};

bool ZipRun::load_archive(int &rc)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(m_archive.c_str(), GetFileExInfoStandard, &data))
        return true;  // a new archive
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        rc = fail(CY_BAD_REQUEST, msg(IDS_ZW_IS_FOLDER, m_archive));
        return false;
    }
    if (data.nFileSizeLow == 0 && data.nFileSizeHigh == 0)
        return true;  // an empty file becomes the new archive
    m_exists = true;
    m_zip = std::make_unique<ZipArchive>(m_reporter);
    std::string detail;
    int open = m_zip->open(m_archive, detail);
    if (open != CY_OK) {
        if (open == CY_WARNING)
            rc = fail(CY_UNSUPPORTED, msg(IDS_ZW_PREFIX, m_archive));
        else
            rc = fail(open, with_detail(msg(IDS_ZW_CANNOT_READ, m_archive), detail));
        return false;
    }
    if (m_zip->volumes().last_disk() != 0) {
        rc = fail(CY_UNSUPPORTED, msg(IDS_ZW_SPLIT, m_archive));
        return false;
    }
    bool too_big = false;
    int read = m_zip->read_directory(
        [&](ZipEntry &e) {
            if (e.csize > kLimit32 || e.usize > kLimit32 || e.local_offset > kLimit32 || e.disk != 0)
                too_big = true;
            m_entries.push_back(std::move(e));
            return !too_big;
        },
        detail);
    if (read != CY_OK) {
        rc = fail(read, with_detail(msg(IDS_ZW_CANNOT_READ_DIR, m_archive), detail));
        return false;
    }
    if (too_big) {
        rc = fail(CY_UNSUPPORTED, msg(IDS_ZW_ZIP64, m_archive));
        return false;
    }
    m_comment = m_zip->comment();
    return true;
}

int ZipRun::run()
{
    m_request.memory_used = 0;
    if (!m_request.archive || !*m_request.archive)
        return fail(CY_BAD_REQUEST, message_text(IDS_ZW_NO_NAME));
    char full[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(m_request.archive, sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full)
        return fail(CY_BAD_REQUEST, msg(IDS_ZW_BAD_NAME, m_request.archive));
    m_archive = full;

    int rc = CY_OK;
    if (!load_archive(rc))
        return rc;

    std::vector<const ZipEntry *> kept;
    std::vector<const Source *> added;
    std::string comment = m_comment;
    Collector collector(m_request, m_reporter, m_archive);

    if (m_request.comment_mode == 1) {
        if (!m_exists)
            return fail(CY_NOT_ARCHIVE, msg(IDS_ZW_MISSING, m_archive));
        std::vector<char> buffer(65536, '\0');
        if (tables().zip.comment_supplier)
            tables().zip.comment_supplier(buffer.data(), 65535);
        buffer.back() = 0;
        comment.assign(buffer.data());
        for (const ZipEntry &e : m_entries)
            kept.push_back(&e);
        m_reporter.status(message_text(IDS_ZW_COMMENT) + "\n");
        return write_archive(kept, added, comment);
    }

    int action = m_request.action;
    if (action < CY_ZIP_ADD || action > CY_ZIP_DELETE)
        return fail(CY_BAD_REQUEST, msg(IDS_ZW_ACTION, action));

    if (action == CY_ZIP_DELETE) {
        if (!m_exists)
            return fail(CY_NOT_ARCHIVE, msg(IDS_ZW_MISSING, m_archive));
        std::vector<std::string> patterns;
        for (const CyNameNode *node = m_request.names; node; node = node->next) {
            std::string p = node->text;
            if (p.size() >= 2 && p.front() == '"' && p.back() == '"')
                p = p.substr(1, p.size() - 2);
            if (!p.empty())
                patterns.push_back(p);
        }
        std::vector<bool> used(patterns.size(), false);
        size_t removed = 0;
        for (const ZipEntry &e : m_entries) {
            bool hit = false;
            for (size_t i = 0; i < patterns.size(); ++i) {
                std::string p = patterns[i];
                while (!p.empty() && (p.back() == '/' || p.back() == '\\'))
                    p.pop_back();
                if (wildcard_match(p, e.name) || wildcard_match(p + "/", e.name) || wildcard_match(p + "/*", e.name)) {
                    used[i] = true;
                    hit = true;
                }
            }
            if (hit) {
                ++removed;
                m_reporter.status(msg(IDS_ZW_DELETING, e.name) + "\n");
            } else {
                kept.push_back(&e);
            }
        }
        for (size_t i = 0; i < patterns.size(); ++i)
            if (!used[i]) {
                m_reporter.warning(msg(IDS_ZW_NO_ENTRY, patterns[i]));
                m_outcome.note(CY_WARNING);
            }
        if (removed == 0)
            return CY_NO_MATCH;
        rc = write_archive(kept, added, comment);
        return rc == CY_OK ? m_outcome.code() : rc;
    }

    for (const CyNameNode *node = m_request.names; node; node = node->next)
        collector.add_name(node->text);
    if (collector.unmatched)
        m_outcome.note(CY_WARNING);

    // Which sources replace an entry, which are new, which stay out.
    std::map<std::string, const Source *> replacing;
    std::map<std::string, size_t> existing;
    for (size_t i = 0; i < m_entries.size(); ++i)
        existing.emplace(name_key(m_entries[i].name), i);
    for (const Source &s : collector.sources) {
        auto it = existing.find(name_key(s.name));
        bool in_archive = it != existing.end();
        bool take = true;
        if (action == CY_ZIP_FRESHEN)
            take = in_archive && !s.folder && s.dos > m_entries[it->second].dos_datetime();
        else if (action == CY_ZIP_UPDATE)
            take = !in_archive || (!s.folder && s.dos > m_entries[it->second].dos_datetime());
        if (!take)
            continue;
        if (in_archive)
            replacing.emplace(name_key(s.name), &s);
        else
            added.push_back(&s);
    }
    if (replacing.empty() && added.empty()) {
        if (collector.given > 0 && collector.unmatched == collector.given)
            return CY_NO_MATCH;
        return m_outcome.code();  // nothing newer: the archive stays as it is
    }

    // Old entries keep their place; a replaced one is written from its file where it stood.
    std::vector<const Source *> order;
    for (const ZipEntry &e : m_entries) {
        auto it = replacing.find(name_key(e.name));
        if (it == replacing.end()) {
            kept.push_back(&e);
        } else {
            kept.push_back(nullptr);
            order.push_back(it->second);
        }
    }
    for (const Source *s : added)
        order.push_back(s);
    rc = write_archive(kept, order, comment);
    if (rc != CY_OK)
        return rc;

    // The new archive is in place: now the sources may change.
    if (m_request.reset_archive_attr)
        for (const Source *s : m_written)
            if (!s->folder && (s->attributes & FILE_ATTRIBUTE_ARCHIVE))
                SetFileAttributesA(s->path.c_str(), s->attributes & ~FILE_ATTRIBUTE_ARCHIVE);
    if (m_request.move) {
        for (const Source *s : m_written)
            if (!s->folder && !DeleteFileA(s->path.c_str())) {
                m_reporter.warning(msg(IDS_ZW_CANNOT_DELETE, s->path, system_message(GetLastError())));
                m_outcome.note(CY_WARNING);
            }
        // Folders last, deepest first; one that still holds something stays.
        for (auto it = m_written.rbegin(); it != m_written.rend(); ++it)
            if ((*it)->folder)
                RemoveDirectoryA((*it)->path.c_str());
    }
    return m_outcome.code();
}

// `kept` lists the old entries in order, with null where the next source of `added` replaces
// one; the remaining sources follow.
int ZipRun::write_archive(const std::vector<const ZipEntry *> &kept, const std::vector<const Source *> &added,
                          const std::string &comment)
{
    // Without zip64 an archive holds at most 65,535 entries: a run that would pass that is
    // refused now, before any file is read or compressed (a skipped file could only lower it).
    uint64_t planned = added.size();
    for (const ZipEntry *e : kept)
        if (e)
            ++planned;
    if (planned > 0xFFFF)
        return fail(CY_UNSUPPORTED, msg(IDS_ZW_TOO_MANY_ENTRIES, planned));

    // New files worth deflating are read and deflated ahead on worker threads, in the order
    // they are written (the sources in `added` order). The workers start before the output is
    // opened: the drive's type and the temporary's creation take 10-100 ms under Wine, and the
    // workers read and deflate the first files meanwhile.
    const bool encrypting = m_request.password_given && m_request.password && *m_request.password;
    const int level = m_request.level >= 1 && m_request.level <= 9 ? m_request.level : 6;
    std::vector<DeflatePool::Job> jobs;
    std::vector<long> job_of(added.size(), -1);
    for (size_t i = 0; i < added.size(); ++i) {
        const Source &s = *added[i];
        if (s.folder || s.size == 0 || s.size > DeflatePool::kMaxFile || m_request.method == 0 || encrypting)
            continue;
        job_of[i] = static_cast<long>(jobs.size());
        jobs.push_back({s.path, s.size});
    }
    std::unique_ptr<DeflatePool> pool;
    if (!jobs.empty())
        pool = std::make_unique<DeflatePool>(std::move(jobs), level, DeflatePool::default_threads());

    // Declared before anything below that may throw (out of memory): its destructor deletes
    // every part and temporary that the run leaves unfinished (and runs before the pool's,
    // which calls off the workers).
    VolumeWriter out;
    int rc = CY_OK;
    if (!open_output(out, rc))
        return rc;

    uint64_t total = 0;
    for (const Source *s : added)
        total += s->size;
    if (tables().zip.progress_start)
        tables().zip.progress_start(total);

    std::vector<uint8_t> central;
    uint64_t done = 0, count = 0;
    Failure failure{CY_OK, std::string()};
    bool ok = true;
    std::unique_ptr<BufferedReader> reader;
    if (m_zip)
        reader = std::make_unique<BufferedReader>(m_zip->volumes());
    size_t next = 0;
    m_written.clear();
    auto write_source = [&](size_t index) {
        const Source &s = *added[index];
        PreparedFile prepared;
        if (job_of[index] >= 0 &&
            !pool->take(static_cast<size_t>(job_of[index]), prepared, [this] { return m_reporter.poll(); })) {
            failure = {CY_STOPPED, message_text(IDS_STOPPED)};
            return false;
        }
        bool skipped = false;
        if (!write_entry(out, s, done, central, failure, skipped, false, prepared.ok ? &prepared : nullptr))
            return false;
        if (!skipped) {
            ++count;
            m_written.push_back(&s);
        }
        return true;
    };
    for (const ZipEntry *e : kept) {
        if (!m_reporter.poll()) {
            failure = {CY_STOPPED, message_text(IDS_STOPPED)};
            ok = false;
        } else if (e) {
            ok = copy_entry(out, *reader, *e, central, failure);
            ++count;
        } else {
            ok = write_source(next++);
        }
        if (!ok)
            break;
    }
    while (ok && next < added.size())
        ok = write_source(next++);
    if (pool)
        pool->cancel();
    const uint64_t at = out.position().offset;
    if (ok && (count > 0xFFFF || at > kLimit32 || central.size() > kLimit32 - at)) {
        failure = {CY_UNSUPPORTED, message_text(IDS_ZW_NEEDS_ZIP64_COUNT)};
        ok = false;
    }
    if (ok)
        ok = write_directory(out, central, count, comment, failure);
    if (ok) {
        reader.reset();
        m_zip.reset();  // the old archive's handles must be closed before it is replaced
        if (!out.finish()) {
            failure = {out.error_code(), out.error_text()};
            ok = false;
        } else if (!out.spanned()) {
            ok = put_in_place(out.temp_path(), failure);
        }
        if (ok)
            out.release();
    }
    if (!ok) {
        out.abandon();
        m_written.clear();
        if (failure.code == CY_STOPPED) {
            m_reporter.status(message_text(IDS_ZW_STOPPED_UNCHANGED) + "\n");
            return CY_STOPPED;
        }
        return fail(failure.code, failure.text);
    }
    if (out.spanned() && out.parts() > 1)
        m_reporter.status(msg(IDS_ZW_PARTS, out.parts()) + "\n");
    return CY_OK;
}

// A single temporary (in the request's temp folder when it is an existing folder, else beside
// the archive), or a spanned set beside the archive when the archive goes to removable disks
// or the volume-size seam is set. A spanned run starts with the first-disk question.
bool ZipRun::open_output(VolumeWriter &out, int &rc)
{
    uint64_t volume = 0;
    if (!span_volume(m_archive, volume)) {
        std::string dir;
        if (m_request.temp_dir && *m_request.temp_dir) {
            DWORD attr = GetFileAttributesA(m_request.temp_dir);
            if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) {
                dir = m_request.temp_dir;
                while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/'))
                    dir.pop_back();
                if (!dir.empty() && dir.back() == '\\')
                    dir.pop_back();
            }
        }
        if (dir.empty())
            dir = parent_of(m_archive);
        if (out.open_single(dir))
            return true;
        rc = fail(out.error_code(), out.error_text());
        return false;
    }
    VolumeWriter::DiskAnswer first = VolumeWriter::DiskAnswer::go_on;
    if (tables().zip.first_disk) {
        std::string text = clip_text(msg(IDS_ZW_FIRST_DISK, m_archive), CY_STATUS_MAX);
        first = disk_answer(tables().zip.first_disk(text.c_str()));
    }
    if (first == VolumeWriter::DiskAnswer::stop) {
        m_reporter.status(message_text(IDS_ZW_STOPPED_UNCHANGED) + "\n");
        rc = CY_STOPPED;
        return false;
    }
    auto next_disk = [this](uint32_t disk) {
        m_reporter.status(msg(IDS_ZW_NEXT_DISK, disk) + "\n");
        if (!tables().zip.next_disk)
            return VolumeWriter::DiskAnswer::go_on;
        std::string path = clip_text(m_archive, MAX_PATH - 1);
        return disk_answer(tables().zip.next_disk(static_cast<int>(disk), path.c_str(), message_text(IDS_PROMPT_DISK).c_str()));
    };
    if (out.open_spanned(m_archive, volume, first == VolumeWriter::DiskAnswer::wipe, next_disk))
        return true;
    rc = fail(out.error_code(), out.error_text());
    return false;
}

// The central directory and the end record. In a spanned set the end record counts the
// central records that sit on its own (last) part, and the directory's start is given by
// part and offset.
bool ZipRun::write_directory(VolumeWriter &out, const std::vector<uint8_t> &central, uint64_t count,
                             const std::string &comment, Failure &failure)
{
    WritePos cd_start = out.position();
    std::vector<uint32_t> disks;  // the part of each central record
    size_t at = 0;
    while (at + 46 <= central.size()) {
        size_t length = 46 + static_cast<size_t>(get16(&central[at + 28])) + get16(&central[at + 30]) + get16(&central[at + 32]);
        WritePos where;
        if (!out.write_record(&central[at], length, &where)) {
            failure = {out.error_code(), out.error_text()};
            return false;
        }
        if (disks.empty())
            cd_start = where;
        disks.push_back(where.disk);
        at += length;
    }
    size_t clen = std::min<size_t>(comment.size(), 0xFFFF);
    if (!out.make_room(22 + clen)) {
        failure = {out.error_code(), out.error_text()};
        return false;
    }
    WritePos end_at = out.position();
    if (end_at.disk > 0xFFFF || end_at.offset > kLimit32) {
        failure = {CY_UNSUPPORTED, message_text(IDS_ZW_NEEDS_ZIP64)};
        return false;
    }
    if (disks.empty())
        cd_start = end_at;
    uint32_t on_last = static_cast<uint32_t>(std::count(disks.begin(), disks.end(), end_at.disk));
    std::vector<uint8_t> end;
    put32(end, kEndSig);
    put16(end, end_at.disk);
    put16(end, cd_start.disk);
    put16(end, on_last);
    put16(end, static_cast<uint32_t>(count));
    put32(end, static_cast<uint32_t>(central.size()));
    put32(end, static_cast<uint32_t>(cd_start.offset));
    put16(end, static_cast<uint32_t>(clen));
    end.insert(end.end(), comment.begin(), comment.begin() + static_cast<ptrdiff_t>(clen));
    if (!out.write_record(end.data(), end.size())) {
        failure = {out.error_code(), out.error_text()};
        return false;
    }
    return true;
}

bool ZipRun::put_in_place(const std::string &temp, Failure &failure)
{
    std::string target_dir = parent_of(m_archive);
    std::string source = temp;
    std::string staged;
    if (lower(parent_of(temp)) != lower(target_dir)) {
        // A temporary on another folder (maybe another volume) is first copied beside the
        // archive, so that the final step is a rename that either happens whole or not at all.
        OutFile reserve;
        if (!create_temp(reserve, target_dir, staged)) {
            failure = {CY_WRITE_ERROR, msg(IDS_ZW_CANNOT_WRITE_IN, target_dir, system_message(reserve.last_error()))};
            return false;
        }
        reserve.close();
        if (!CopyFileA(temp.c_str(), staged.c_str(), FALSE)) {
            DWORD err = GetLastError();
            DeleteFileA(staged.c_str());
            failure = {CY_WRITE_ERROR, msg(IDS_ZW_CANNOT_COPY, target_dir, system_message(err))};
            return false;
        }
        source = staged;
    }
    if (!replace_file(source.c_str(), m_archive.c_str())) {
        DWORD err = GetLastError();
        if (!staged.empty())
            DeleteFileA(staged.c_str());
        failure = {CY_WRITE_ERROR, msg(IDS_CANNOT_REPLACE, m_archive, system_message(err))};
        return false;
    }
    if (!staged.empty())
        DeleteFileA(temp.c_str());
    return true;
}

bool ZipRun::copy_entry(VolumeWriter &out, BufferedReader &reader, const ZipEntry &e, std::vector<uint8_t> &central,
                        Failure &failure)
{
    uint64_t start = m_zip->local_header_position(e);
    uint8_t local[30];
    reader.seek(start);
    if (reader.read(local, sizeof local) != sizeof local || get32(local) != kLocalSig) {
        failure = {CY_BAD_ARCHIVE, msg(IDS_ZW_BAD_LOCAL, e.name)};
        return false;
    }
    const size_t header_length = 30 + static_cast<size_t>(get16(local + 26)) + get16(local + 28);
    uint64_t length = header_length + e.csize;
    if (e.flags & 8) {
        uint8_t sig[4];
        reader.seek(start + length);
        if (reader.read(sig, 4) != 4) {
            failure = {CY_BAD_ARCHIVE, msg(IDS_ZW_INCOMPLETE, e.name)};
            return false;
        }
        length += get32(sig) == kDescriptorSig ? 16 : 12;
    }
    reader.seek(start);
    m_in.resize(std::max(kChunk, header_length));
    if (reader.read(m_in.data(), header_length) != header_length) {
        failure = {CY_BAD_ARCHIVE, msg(IDS_ZW_INCOMPLETE, e.name)};
        return false;
    }
    // The local header stays whole on one disk; the data may run on.
    WritePos at;
    if (!out.write_record(m_in.data(), header_length, &at)) {
        failure = {out.error_code(), out.error_text()};
        return false;
    }
    if (at.offset > kLimit32) {
        failure = {CY_UNSUPPORTED, message_text(IDS_ZW_NEEDS_ZIP64_SIZE)};
        return false;
    }
    uint64_t left = length - header_length;
    while (left > 0) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(left, kChunk));
        size_t got = reader.read(m_in.data(), want);
        if (got != want) {
            failure = {CY_BAD_ARCHIVE, msg(IDS_ZW_INCOMPLETE, e.name)};
            return false;
        }
        if (!out.write_data(m_in.data(), got)) {
            failure = {out.error_code(), out.error_text()};
            return false;
        }
        left -= got;
    }
    std::vector<uint8_t> record = e.record;
    put16at(record.data() + 30, at.disk);
    set32(record.data() + 38, static_cast<uint32_t>(at.offset));
    put32(central, kCentralSig);
    central.insert(central.end(), record.begin(), record.end());
    return true;
}

// A deflated file that came out no smaller than it is (already compressed data) is cut off
// again and written stored (`force_store`), as a second read of the file.
bool ZipRun::write_entry(VolumeWriter &out, const Source &s, uint64_t &done, std::vector<uint8_t> &central,
                         Failure &failure, bool &skipped, bool force_store, const PreparedFile *prepared)
{
    skipped = false;
    bool utf8 = false;
    std::string stored = stored_bytes(s.name, utf8);
    if (stored.size() > 0xFFFF) {
        m_reporter.warning(msg(IDS_ZW_NAME_TOO_LONG, s.path));
        m_outcome.note(CY_WARNING);
        skipped = true;
        return true;
    }
    InFile in;
    if (!s.folder && !prepared && !in.open(s.path)) {
        m_reporter.warning(msg(IDS_ZW_CANNOT_READ_FILE, s.path, system_message(in.last_error())));
        m_outcome.note(CY_WARNING);
        skipped = true;
        return true;
    }
    const bool encrypt = !s.folder && m_request.password_given && m_request.password && *m_request.password;
    int level = m_request.level >= 1 && m_request.level <= 9 ? m_request.level : 6;
    // A prepared file that deflate does not shrink is stored straight away.
    const bool store = force_store || s.folder || m_request.method == 0 || s.size == 0 ||
                       (prepared && prepared->packed.size() >= prepared->plain.size());
    uint16_t method = store ? 0 : 8;
    uint16_t flags = static_cast<uint16_t>((s.folder ? 0 : 8) | (encrypt ? 1 : 0) | (utf8 ? 0x800 : 0));
    if (!store)
        flags |= level >= 8 ? 2 : level == 2 ? 4 : level == 1 ? 6 : 0;
    uint16_t needed = store && !encrypt ? 10 : 20;
    if (s.folder)
        needed = 20;
    uint16_t dos_time = static_cast<uint16_t>(s.dos & 0xFFFF), dos_date = static_cast<uint16_t>(s.dos >> 16);

    std::vector<uint8_t> header;
    put32(header, kLocalSig);
    put16(header, needed);
    put16(header, flags);
    put16(header, method);
    put16(header, dos_time);
    put16(header, dos_date);
    put32(header, 0);
    put32(header, 0);
    put32(header, 0);
    put16(header, static_cast<uint32_t>(stored.size()));
    put16(header, 0);
    header.insert(header.end(), stored.begin(), stored.end());
    auto write_fail = [&] {
        failure = {out.error_code(), out.error_text()};
        return false;
    };
    // The local header stays whole on one disk; the data may run on.
    WritePos entry_start;
    if (!out.write_record(header.data(), header.size(), &entry_start))
        return write_fail();
    if (entry_start.offset > kLimit32) {
        failure = {CY_UNSUPPORTED, message_text(IDS_ZW_NEEDS_ZIP64_SIZE)};
        return false;
    }
    if (!force_store)
        m_reporter.status(msg(store && !s.folder ? IDS_ZW_ADDING_STORED : IDS_ZW_ADDING, s.name) + "\n");

    uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    uint64_t usize = 0, csize = 0;
    std::unique_ptr<ZipDecrypter> crypt;
    if (encrypt) {
        crypt = std::make_unique<ZipDecrypter>(m_request.password);
        uint8_t head[ZipDecrypter::kHeaderSize];
        LARGE_INTEGER tick;
        QueryPerformanceCounter(&tick);
        uint64_t x = static_cast<uint64_t>(tick.QuadPart) ^ (entry_start.offset * 0x9E3779B97F4A7C15ull) ^ reinterpret_cast<uintptr_t>(&s);
        for (size_t i = 0; i + 1 < sizeof head; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            head[i] = static_cast<uint8_t>(x >> 24);
        }
        // With a data descriptor the check byte is the high byte of the DOS time.
        head[sizeof head - 1] = static_cast<uint8_t>(dos_time >> 8);
        crypt->encrypt(head, sizeof head);
        if (!out.write_data(head, sizeof head))
            return write_fail();
        csize += sizeof head;
    }

    if (prepared) {
        usize = prepared->plain.size();
        crc = prepared->crc;
        const std::vector<uint8_t> &data = store ? prepared->plain : prepared->packed;
        for (size_t at = 0; at < data.size(); at += kChunk) {
            size_t n = std::min(kChunk, data.size() - at);
            if (!out.write_data(data.data() + at, n))
                return write_fail();
            csize += n;
        }
        done += usize;
        if (!m_reporter.progress(done)) {
            failure = {CY_STOPPED, message_text(IDS_STOPPED)};
            return false;
        }
    } else if (!s.folder) {
        bool deflating = !store;
        z_stream &zs = m_deflater.stream(level);
        m_in.resize(kChunk);
        m_out.resize(kChunk + 1024);
        uint64_t pos = 0;
        for (;;) {
            size_t got = in.read_at(pos, m_in.data(), kChunk);
            if (got == 0 && in.last_error() != 0 && in.last_error() != ERROR_HANDLE_EOF) {
                failure = {CY_ERROR, msg(IDS_ZW_READ_ERROR, s.path, system_message(in.last_error()))};
                return false;
            }
            pos += got;
            usize += got;
            crc = static_cast<uint32_t>(crc32(crc, m_in.data(), static_cast<uInt>(got)));
            bool last = got < kChunk;
            auto emit = [&](uint8_t *data, size_t n) {
                if (crypt)
                    crypt->encrypt(data, n);
                csize += n;
                return out.write_data(data, n);
            };
            if (deflating) {
                zs.next_in = m_in.data();
                zs.avail_in = static_cast<uInt>(got);
                int ret;
                do {
                    zs.next_out = m_out.data();
                    zs.avail_out = static_cast<uInt>(m_out.size());
                    ret = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
                    size_t n = m_out.size() - zs.avail_out;
                    if (n && !emit(m_out.data(), n))
                        return write_fail();
                } while (zs.avail_out == 0 || (last && ret != Z_STREAM_END));
            } else if (got && !emit(m_in.data(), got)) {
                return write_fail();
            }
            if (!force_store)
                done += got;
            if (force_store ? !m_reporter.poll() : !m_reporter.progress(done)) {
                failure = {CY_STOPPED, message_text(IDS_STOPPED)};
                return false;
            }
            if (last)
                break;
            if (usize > kLimit32) {
                failure = {CY_UNSUPPORTED, msg(IDS_ZW_FILE_TOO_BIG, s.path)};
                return false;
            }
        }
        if (deflating && !encrypt && csize >= usize && out.can_truncate_to(entry_start)) {
            // The progress already counted this file; the stored pass only polls. (Once the
            // entry has run on into a later part of a spanned set, the deflated form stays.)
            in.close();
            if (!out.truncate_to(entry_start))
                return write_fail();
            return write_entry(out, s, done, central, failure, skipped, true);
        }
    }
    if (!s.folder) {
        if (usize > kLimit32 || csize > kLimit32) {
            failure = {CY_UNSUPPORTED, msg(IDS_ZW_FILE_TOO_BIG, s.path)};
            return false;
        }
        std::vector<uint8_t> descriptor;
        put32(descriptor, kDescriptorSig);
        put32(descriptor, crc);
        put32(descriptor, static_cast<uint32_t>(csize));
        put32(descriptor, static_cast<uint32_t>(usize));
        if (!out.write_data(descriptor.data(), descriptor.size()))
            return write_fail();
    }

    put32(central, kCentralSig);
    put16(central, 0x0014);  // made by: MS-DOS attributes, version 2.0
    put16(central, needed);
    put16(central, flags);
    put16(central, method);
    put16(central, dos_time);
    put16(central, dos_date);
    put32(central, crc);
    put32(central, static_cast<uint32_t>(csize));
    put32(central, static_cast<uint32_t>(usize));
    put16(central, static_cast<uint32_t>(stored.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, entry_start.disk);
    put16(central, 0);
    put32(central, (s.attributes & 0x37) | (s.folder ? FILE_ATTRIBUTE_DIRECTORY : 0));
    put32(central, static_cast<uint32_t>(entry_start.offset));
    central.insert(central.end(), stored.begin(), stored.end());
    return true;
}

}  // namespace

int run_zip(ZipRequest &request)
{
    ZipRun run(request);
    return run.run();
}

}  // namespace cy32
