// cy32 test harness (see harness.h).
#include "harness.h"

#include <algorithm>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace cyh {

// ---- Library --------------------------------------------------------------------------------

Library::~Library()
{
    if (m_module)
        FreeLibrary(m_module);
}

// Binds all or nothing: if an export is missing the module is unloaded, m_module goes back to null
// and error names the export. The typed members are assigned only after every lookup has
// succeeded, so a failed load does not touch them.
bool Library::load(const std::string &path, std::string &error)
{
    m_module = LoadLibraryA(path.c_str());
    if (!m_module) {
        error = "LoadLibrary failed (" + std::to_string(GetLastError()) + "): " + path;
        return false;
    }
    struct Binding {
        const char *name;
        FARPROC *slot;
    };
    FARPROC procs[9] = {};
    // Each row's slot number is used again in the casts below. Moving an entry to another slot
    // means changing its cast too, because the compiler cannot notice a mismatch.
    const Binding bindings[] = {
        {CY32_ENTRY_ZIP, &procs[0]},           {CY32_ENTRY_ZIP_INIT, &procs[1]},
        {CY32_ENTRY_UNZIP, &procs[2]},         {CY32_ENTRY_UNZIP_INIT, &procs[3]},
        {CY32_ENTRY_UNCOMPRESS, &procs[4]},    {CY32_ENTRY_UNCOMPRESS_INIT, &procs[5]},
        {CY32_ENTRY_DRAG_CREATE_FILES, &procs[6]}, {CY32_ENTRY_DRAG_APPEND_FILE, &procs[7]},
        {CY32_MARKER_EXPORT, &procs[8]},
    };
    for (const Binding &b : bindings) {
        *b.slot = GetProcAddress(m_module, b.name);
        if (!*b.slot) {
            error = std::string("missing export ") + b.name;
            FreeLibrary(m_module);
            m_module = nullptr;
            return false;
        }
    }
    zip = reinterpret_cast<CyZipProc>(reinterpret_cast<void *>(procs[0]));
    zip_init = reinterpret_cast<CyInitProc>(reinterpret_cast<void *>(procs[1]));
    unzip = reinterpret_cast<CyUnzipProc>(reinterpret_cast<void *>(procs[2]));
    unzip_init = reinterpret_cast<CyInitProc>(reinterpret_cast<void *>(procs[3]));
    uncompress = reinterpret_cast<CyUncompressProc>(reinterpret_cast<void *>(procs[4]));
    uncompress_init = reinterpret_cast<CyInitProc>(reinterpret_cast<void *>(procs[5]));
    drag_create_files = reinterpret_cast<CyDragCreateFilesProc>(reinterpret_cast<void *>(procs[6]));
    drag_append_file = reinterpret_cast<CyDragAppendFileProc>(reinterpret_cast<void *>(procs[7]));
    // This export is a variable, so the address is read as a pointer to int and not called.
    ze56 = reinterpret_cast<const int *>(reinterpret_cast<void *>(procs[8]));
    return true;
}

// ---- recording callbacks ------------------------------------------------------------------

namespace {

// The callbacks receive no context argument, so they find the recorder of the running test through
// this pointer. It is set and cleared by Recorder's constructor and destructor.
Recorder *g_active = nullptr;

Recorder &rec()
{
    if (g_active)
        return *g_active;
    // Calls outside any recorder land here; making it must not make it the active one.
    static Recorder *fallback = [] {
        auto *r = new Recorder;
        g_active = nullptr;
        return r;
    }();
    return *fallback;
}

// Text that does not fit in the buffer is cut at 2047 characters.
std::string fmt(const char *format, ...)
{
    char buf[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// Notes a broken text rule in the recorder instead of failing at once, because it runs inside a
// library call; the test looks at violations afterwards. A text of exactly max characters is
// accepted.
void check_text(const char *slot, const char *text, size_t max)
{
    if (!text) {
        rec().violations.push_back(std::string(slot) + ": null text");
        return;
    }
    size_t n = std::strlen(text);
    if (n > max)
        rec().violations.push_back(fmt("%s: %zu characters", slot, n));
}

// Scripted answers are used up in order, then the fallback repeats. With {1, 0} queued and a
// fallback of 7, successive calls give 1, 0, 7, 7.
int take(std::deque<int> &queue, int fallback)
{
    if (queue.empty())
        return fallback;
    int v = queue.front();
    queue.pop_front();
    return v;
}

const char kOutOfMemory[] = "harness: out of memory";

// zip table
void CALLBACK z_never() { rec().calls.push_back("zip.never_called"); }
// Copies at most max characters and then a nul, so the buffer must have room for max + 1 bytes.
// With max 5, "comentario" is supplied as "comen" and the nul lands at index 5.
int CALLBACK z_comment(char *buffer, int max)
{
    rec().calls.push_back(fmt("zip.comment_supplier: %d", max));
    if (buffer && max > 0) {
        const std::string &text = rec().comment_to_supply;
        size_t n = std::min(text.size(), static_cast<size_t>(max));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    return 1;
}
int CALLBACK z_status(int kind, const char *text)
{
    check_text("zip.status", text, CY_STATUS_MAX);
    rec().calls.push_back(fmt("zip.status: %d %s", kind, text ? text : ""));
    return 1;
}
int CALLBACK z_error(int code, const char *text)
{
    check_text("zip.error", text, CY_STATUS_MAX);
    rec().errors.emplace_back(code, text ? text : "");
    rec().calls.push_back(fmt("zip.error: %d %s", code, text ? text : ""));
    return 0;
}
int CALLBACK z_warning(const char *text, int quiet)
{
    rec().calls.push_back(fmt("zip.warning: %d %s", quiet, text ? text : ""));
    return 1;
}
// Counts from 1 and answers 1 on a single call only: with stop_poll_at 3 the third poll asks for a
// stop and the fourth answers 0 again.
int CALLBACK z_poll() { return ++rec().polls == rec().stop_poll_at ? 1 : 0; }
void CALLBACK z_progress_start(uint64_t total) { rec().calls.push_back(fmt("zip.progress_start: %llu", (unsigned long long)total)); }
void CALLBACK z_progress(uint64_t done) { rec().progress.push_back(done); }
LPSECURITY_ATTRIBUTES CALLBACK no_security() { return nullptr; }
int CALLBACK any_message_box(HWND, const char *text, const char *, UINT style)
{
    rec().calls.push_back(fmt("message_box: %u %s", style, text ? text : ""));
    return IDOK;
}
int CALLBACK z_status_save(int keep) { rec().calls.push_back(fmt("zip.status_save: %d", keep)); return 1; }
// Fills in the library's own format the way a real prompt would, so prompts holds the text a user
// would see. The format must take an int and then a string, in that order.
int CALLBACK z_next_disk(int disk, const char *path, const char *format)
{
    check_text("zip.next_disk", path, MAX_PATH);
    Recorder &r = rec();
    char filled[1200];
    std::snprintf(filled, sizeof filled, format ? format : "%d %s", disk, path ? path : "");
    r.prompts.push_back(filled);
    r.calls.push_back(fmt("zip.next_disk: %d %s", disk, path ? path : ""));
    if (r.next_disk_answers.empty())
        return r.default_next_disk;
    int answer = r.next_disk_answers.front();
    r.next_disk_answers.pop_front();
    return answer;
}
int CALLBACK z_first_disk(const char *text)
{
    check_text("zip.first_disk", text, CY_STATUS_MAX);
    rec().calls.push_back(std::string("zip.first_disk: ") + (text ? text : ""));
    return rec().first_disk_answer;
}
int CALLBACK z_five() { return 5; }

// unzip table
void CALLBACK u_never() { rec().calls.push_back("unzip.never_called"); }
int CALLBACK u_comment(const char *text)
{
    // An empty comment and no comment at all would look the same in this string, so
    // comment_received tells them apart.
    rec().comment = text ? text : "";
    rec().comment_received = true;
    rec().calls.push_back("unzip.comment");
    return 0;
}
// Keeps a copy of everything the library passes for one listed entry. The row is stored before the
// answer is worked out, so the entry at which the listing is stopped is still in rows.
int CALLBACK u_entry(const unsigned char *header, const char *name, int index, int total, const unsigned char *end)
{
    Recorder &r = rec();
    Row row;
    // Offsets 24, 26 and 28 hold the name, extra and comment lengths of a central directory record
    // without its four signature bytes; in the archive itself they sit at 28, 30 and 32. They are
    // little-endian: bytes 08 01 make 264.
    uint16_t n = static_cast<uint16_t>(header[24] | header[25] << 8);
    uint16_t x = static_cast<uint16_t>(header[26] | header[27] << 8);
    uint16_t c = static_cast<uint16_t>(header[28] | header[29] << 8);
    // The name, extra field and comment follow the fixed part directly, so the three lengths are
    // added to copy the whole record.
    row.header.assign(header, header + CY_CENTRAL_HEADER_SIZE + n + x + c);
    row.name = name ? name : "";
    row.index = index;
    row.total = total;
    std::memcpy(row.end.data(), end, CY_END_RECORD_SIZE);
    r.rows.push_back(std::move(row));
    r.calls.push_back(fmt("unzip.entry: %d/%d %s", index, total, name ? name : ""));
    return index == r.stop_entry_at ? 1 : 0;
}
int CALLBACK u_error(int code, const char *text)
{
    check_text("unzip.error", text, CY_STATUS_MAX);
    rec().errors.emplace_back(code, text ? text : "");
    rec().calls.push_back(fmt("unzip.error: %d %s", code, text ? text : ""));
    return 0;
}
int CALLBACK u_status(const char *text)
{
    check_text("unzip.status", text, CY_STATUS_MAX);
    // The library promises complete lines: the text ends in a line end.
    if (text && (!*text || text[std::strlen(text) - 1] != '\n'))
        rec().violations.push_back(std::string("unzip.status without line end: ") + text);
    // Line ends are stripped only after the check above has seen them, so "listo\r\n" is stored as
    // "listo" and tests compare bare lines.
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    rec().status.push_back(line);
    rec().calls.push_back("unzip.status: " + line);
    return 1;
}
int CALLBACK u_started(const char *path)
{
    check_text("unzip.file_started", path, MAX_PATH - 1);
    rec().started.push_back(path ? path : "");
    rec().calls.push_back(std::string("unzip.file_started: ") + (path ? path : ""));
    return 0;
}
int CALLBACK u_prompt(int number, const char *text, const char *format)
{
    // The buffer is larger than the 300-character limit so that an overlong prompt can still be
    // measured and reported instead of being cut to fit.
    char filled[1024];
    std::snprintf(filled, sizeof filled, format ? format : "%d %s", number, text ? text : "");
    if (std::strlen(filled) > 300)
        rec().violations.push_back("unzip.prompt longer than 300 characters");
    rec().prompts.push_back(filled);
    rec().calls.push_back(std::string("unzip.prompt: ") + filled);
    return rec().prompt_answer;
}
// The time comes before the date here, while dos_text takes the date first; both are 16-bit
// values, so swapping them would compile without complaint.
int CALLBACK u_overwrite(const char *path, WORD time, WORD date, uint64_t size)
{
    check_text("unzip.overwrite", path, MAX_PATH - 1);
    Recorder &r = rec();
    r.overwrite_paths.push_back(path ? path : "");
    int answer = take(r.overwrite_answers, r.default_overwrite);
    r.calls.push_back(fmt("unzip.overwrite: %s %s %llu -> %d", path ? path : "", dos_text(date, time).c_str(),
                          (unsigned long long)size, answer));
    return answer;
}
int CALLBACK u_replace(const char *path)
{
    Recorder &r = rec();
    r.replace_paths.push_back(path ? path : "");
    // This query has its own answer queue but shares default_overwrite with u_overwrite, so
    // changing that default affects both.
    int answer = take(r.replace_answers, r.default_overwrite);
    r.calls.push_back(fmt("unzip.replace_query: %s -> %d", path ? path : "", answer));
    return answer;
}
// Here 0 is the stop answer and 1 means go on, the reverse of z_poll. The value is recorded first,
// so stop_progress_at 1 stops at the first call.
int CALLBACK u_progress(uint64_t done)
{
    Recorder &r = rec();
    r.progress.push_back(done);
    return static_cast<long>(r.progress.size()) == r.stop_progress_at ? 0 : 1;
}

// uncompress table
int CALLBACK c_status(const char *text)
{
    check_text("uncompress.status", text, CY_STATUS_MAX);
    rec().status.push_back(text ? text : "");
    rec().calls.push_back(std::string("uncompress.status: ") + (text ? text : ""));
    return 1;
}
int CALLBACK c_in_use(const char *path)
{
    rec().calls.push_back(std::string("uncompress.file_in_use: ") + (path ? path : ""));
    return rec().file_in_use_answer;
}
// Copies the fields out because the record belongs to the library. A null record still adds a
// question, with default values, so the number of questions matches the number of calls.
int CALLBACK c_overwrite(const CyOverwriteRecord *record)
{
    Recorder &r = rec();
    OverwriteQuestion q;
    if (record) {
        q.path = record->path ? record->path : "";
        q.old_datetime = record->old_datetime;
        q.new_datetime = record->new_datetime;
        q.old_attributes = record->old_attributes;
        q.new_attributes = record->new_attributes;
        q.old_size = record->old_size;
        q.new_size = record->new_size;
    }
    r.questions.push_back(q);
    int answer = take(r.ask_answers, r.default_ask);
    r.calls.push_back(fmt("uncompress.overwrite: %s -> %d", q.path.c_str(), answer));
    return answer;
}
int CALLBACK c_progress(uint64_t done)
{
    rec().progress.push_back(done);
    return 0;
}

// The initialisers are positional and must follow the member order of the callback struct. Several
// slots share a signature, so two swapped entries may still compile. The last slot holds a text,
// not a function.
const ZipCallbacks kZipTable = {z_never,       z_comment,  z_status,      z_error,        z_warning, z_poll,
                                z_progress_start, z_progress, no_security, any_message_box, z_status_save,
                                z_next_disk,   z_first_disk, z_five,      no_security,    kOutOfMemory};
const UnzipCallbacks kUnzipTable = {u_never,   u_comment,   u_entry,     u_error,    u_status,
                                    u_started, any_message_box, u_prompt, u_overwrite, u_replace,
                                    u_progress, no_security, kOutOfMemory};
// The error and poll slots reuse the zip functions. Errors from uncompress therefore appear in
// calls as "zip.error", and its polls advance the same counter that stop_poll_at is compared with.
const UncompressCallbacks kUncompressTable = {c_status,        z_error,    c_in_use,    z_poll,      c_overwrite,
                                              any_message_box, c_progress, no_security, kOutOfMemory};

}  // namespace

// The newest recorder takes over all callbacks from the moment it is built, so a test creates it
// before calling the library.
Recorder::Recorder()
{
    g_active = this;
}

Recorder::~Recorder()
{
    // Only the active recorder clears the pointer. If A is built and then B, destroying A leaves B
    // active; destroying B leaves none, and later calls go to the fallback.
    if (g_active == this)
        g_active = nullptr;
}

Recorder *Recorder::active()
{
    return g_active;
}

const void *const *Recorder::zip_table()
{
    // The library takes its callbacks as a plain array of pointers. The cast works only while each
    // struct member is exactly one pointer wide.
    return reinterpret_cast<const void *const *>(&kZipTable);
}
const void *const *Recorder::unzip_table()
{
    return reinterpret_cast<const void *const *>(&kUnzipTable);
}
const void *const *Recorder::uncompress_table()
{
    return reinterpret_cast<const void *const *>(&kUncompressTable);
}

// The tables are constants that live as long as the program, so the library may hold on to their
// addresses. Switching recorders needs no new install, because the callbacks look up g_active on
// each call.
void Recorder::install(const Library &library)
{
    library.uncompress_init(uncompress_table());
    library.unzip_init(unzip_table());
    library.zip_init(zip_table());
}

// ---- requests ---------------------------------------------------------------------------------

NameArray::NameArray(const std::vector<std::string> &names) : m_names(names)
{
    // The pointers refer to the object's own copies in m_names, not to the caller's strings, so
    // those copies must not change once this loop has run.
    for (std::string &n : m_names)
        m_pointers.push_back(n.data());
    // The closing null lets a reader find the end without the count; an empty list is just this
    // one null.
    m_pointers.push_back(nullptr);
}

UnzipRequest list_request(const char *archive)
{
    // Zeroing the struct first leaves each field not named below at 0 or null. The archive pointer
    // is borrowed, so the caller's string must outlive the request.
    UnzipRequest r = {};
    r.archive_type = CY_TYPE_ZIP;
    r.list_only = 1;
    r.all_entries = 1;
    r.archive = archive;
    r.always_1_36 = 1;
    r.always_1_124 = 1;
    return r;
}

UnzipRequest extract_request(const char *archive, const char *target, const NameArray &names)
{
    UnzipRequest r = {};
    r.archive_type = CY_TYPE_ZIP;
    r.archive = archive;
    r.target_dir = target;
    // The request points into the NameArray, which must stay alive until the library call has
    // returned.
    r.names = names.get();
    r.name_count = names.count();
    // An empty name list means the whole archive, so a caller passes an empty NameArray to extract
    // everything.
    r.all_entries = names.count() == 0 ? 1 : 0;
    r.always_1_36 = 1;
    r.always_1_124 = 1;
    return r;
}

UnzipRequest test_request(const char *archive, const NameArray &names)
{
    // A test is an extraction with no target folder; test_mode is what makes the null target
    // acceptable.
    UnzipRequest r = extract_request(archive, nullptr, names);
    r.test_mode = 1;
    return r;
}

UnzipRequest uncompress_request(int type, const char *archive, const char *target, const NameArray &names)
{
    UnzipRequest r = extract_request(archive, target, names);
    r.archive_type = type;
    // Only a null target turns the request into a test. An empty string does not, so it remains an
    // extraction without a target, which the library answers with CY_BAD_REQUEST.
    if (!target)
        r.test_mode = 1;
    return r;
}

// Unpacks the packed DOS fields: seven bits of years since 1980, four of month and five of day,
// then five of hour, six of minute and five of two-second units. Date 0x5A21 with time 0x6B2F
// gives "2025-01-01 13:25:30". Nothing is range-checked, so a zero date prints as 1980-00-00.
std::string dos_text(uint16_t date, uint16_t time)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                  time >> 11, (time >> 5) & 63, (time & 31) * 2);
    return buf;
}

}  // namespace cyh
