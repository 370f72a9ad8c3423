// File sets from descriptors (kr_isam.h): a binary description of a data file and its index files
// (docs/keyreg-format.md section 9.5) from which the set is created, opened or deleted as one.
// The descriptor is stored as definition 2 of the data file, so an open needs only the data
// file's name. Every count and name is checked against the descriptor's length before it is used.
#include "kr_isam.h"

#include <cstring>
#include <string>
#include <vector>

#include "kr_files.h"
#include "kr_instance.h"
#include "kr_int.h"
#include "kr_resources.h"

namespace kr {

namespace {

// CreateFileSet stores the descriptor under this number and StoredDescriptor looks it up there, so
// a set already on disk opens only while the number stays the same.
constexpr int kDescriptorDefinition = 2;

// The ISAM error and the file it concerns, returned.
int IsamFail(int code, int file)
{
    // Without a current engine state nothing is recorded, but the code still reaches the caller.
    // Code 0 stores -1 as the file, whatever file was passed.
    if (EngineState* st = Current()) {
        st->isamErr = code;
        st->isamFile = code ? file : -1;
    }
    return code;
}
constexpr size_t kMaxName = 255;

// One index as the descriptor gives it. The members and ext fields are filled only for the index
// file itself and stay 0 for its members; def.file stays unset until Definitions numbers the
// indexes.
struct SetIndex {
    int keyLen = 0, keyType = 0, dups = 0, mode = 0, members = 0;
    uint32_t ext = 0;
    IsamIndexDef def;
};
struct SetFile {
    std::string name;
    std::vector<SetIndex> indexes;   // [0] the index file itself, then its members
};
struct Descriptor {
    int recLen = 0, mode = 0;
    uint32_t ext = 0;
    std::string dataName;
    std::vector<SetFile> files;
};

// Reads little-endian numbers and names in order. A failure sticks: after it Take returns 0 and
// Name returns false, so a caller may take several fields and test ok once.
struct Reader {
    const uint8_t* p;
    size_t n, at = 0;
    bool ok = true;
    uint32_t Take(int bytes)
    {
        // The position never passes n, so n - at cannot wrap, while a sum of at and bytes would
        // need its own overflow check.
        if (!ok || n - at < static_cast<size_t>(bytes)) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint32_t>(p[at + static_cast<size_t>(i)]) << (8 * i);
        at += static_cast<size_t>(bytes);
        return v;
    }
    bool Name(std::string* out)
    {
        // The search stops at the end of the descriptor, so a name without its NUL fails instead
        // of running on into other memory.
        const void* end = ok && at < n ? memchr(p + at, 0, n - at) : nullptr;
        if (!end) {
            ok = false;
            return false;
        }
        size_t len = static_cast<size_t>(static_cast<const uint8_t*>(end) - (p + at));
        if (len == 0 || len > kMaxName) {
            ok = false;
            return false;
        }
        out->assign(reinterpret_cast<const char*>(p + at), len);
        at += len + 1;
        return true;
    }
};

// 0, 195 a descriptor that ends early, holds a count out of range or a name without its NUL,
// 107 more than 32 indexes, 109 a segment count outside 1-12.
int Parse(const void* data, uint32_t length, Descriptor& d)
{
    if (!data)
        return kErrParamEndsEarly;
    Reader r{static_cast<const uint8_t*>(data), length};
    if (length < 4 || memcmp(data, "QDFS", 4) != 0)
        return kErrParamEndsEarly;
    r.at = 4;
    d.recLen = static_cast<int>(r.Take(2));
    d.ext = r.Take(4);
    d.mode = static_cast<int>(r.Take(2));
    int count = static_cast<int>(r.Take(2));
    if (!r.ok)
        return kErrParamEndsEarly;
    // Each file brings at least one index, so more than 32 files can be refused before any is
    // read.
    if (count > 32)
        return kErrTooManyIndexes;
    int total = 0;
    // Reads the tail that index files and members share: three single bytes, then 6 bytes for each
    // segment.
    auto segments = [&](SetIndex& x) -> int {
        x.def.empty = static_cast<uint8_t>(r.Take(1));
        x.def.nullKey = r.Take(1) != 0;
        int segs = static_cast<int>(r.Take(1));
        // A descriptor that ends early makes segs 0; testing r.ok first lets that case end in 195
        // rather than 109.
        if (r.ok && (segs < 1 || segs > 12))
            return kErrTooManySegments;
        for (int s = 0; s < segs && r.ok; ++s) {
            IsamSegment seg;
            seg.offset = static_cast<int16_t>(r.Take(2));
            seg.length = static_cast<int16_t>(r.Take(2));
            seg.mode = static_cast<int16_t>(r.Take(2));
            x.def.segments.push_back(seg);
        }
        return r.ok ? 0 : kErrParamEndsEarly;
    };
    for (int i = 0; i < count; ++i) {
        SetFile f;
        SetIndex x;
        x.keyLen = static_cast<int>(r.Take(2));
        x.keyType = static_cast<int>(r.Take(1));
        x.dups = static_cast<int>(r.Take(1));
        x.members = static_cast<int>(r.Take(1));
        x.ext = r.Take(4);
        x.mode = static_cast<int>(r.Take(2));
        // When the data has already run out this test is passed over, and segments returns the
        // error just below.
        if (r.ok && x.members > hdr::kMaxMembers)
            return kErrParamEndsEarly;
        if (int rc = segments(x))
            return rc;
        // The index file goes in first because its member count drives the loop. With 2 members
        // the file ends up with 3 entries, and entry m is member m.
        f.indexes.push_back(x);
        for (int m = 0; m < f.indexes[0].members; ++m) {
            SetIndex y;
            y.keyLen = static_cast<int>(r.Take(2));
            y.keyType = static_cast<int>(r.Take(1));
            y.dups = static_cast<int>(r.Take(1));
            y.mode = static_cast<int>(r.Take(2));
            if (int rc = segments(y))
                return rc;
            f.indexes.push_back(y);
        }
        // Members count towards the limit too: 11 files with 2 members each make 33 indexes and
        // are refused at the eleventh.
        total += static_cast<int>(f.indexes.size());
        if (total > 32)
            return kErrTooManyIndexes;
        d.files.push_back(f);
    }
    // The names follow all the index descriptions, the data file's first and then one for each
    // index file in the same order.
    if (!r.Name(&d.dataName))
        return kErrParamEndsEarly;
    for (SetFile& f : d.files)
        if (!r.Name(&f.name))
            return kErrParamEndsEarly;
    return 0;
}

// The numbers the set takes from first (the data file's own already taken when dataOpen): 22
// beyond the table, 46 one in use.
int NumbersFree(const Descriptor& d, int first, bool dataOpen = false)
{
    EngineState* st = Current();
    // One number for the data file and one for each index, members included. Index files with 3
    // and 1 entries need 5 numbers, so a set from 10 takes 10 to 14.
    int needed = 1;
    for (const SetFile& f : d.files)
        needed += static_cast<int>(f.indexes.size());
    if (first < 0 || first + needed > static_cast<int>(st->files.size()))
        return kErrFileNumber;
    for (int n = dataOpen ? first + 1 : first; n < first + needed; ++n)
        if (st->files[static_cast<size_t>(n)]->state != 'n')
            return kErrNumberInUse;
    return 0;
}

// Closes the files numbered below opened, index files first and the data file last. Only an index
// file's own number is passed to CloseFile; its members' numbers are stepped over. When opened
// equals first, nothing is closed.
void CloseSet(int first, const Descriptor& d, int opened)
{
    int no = first + 1;
    for (const SetFile& f : d.files) {
        if (no < opened)
            CloseFile(no, 0);
        no += static_cast<int>(f.indexes.size());
    }
    if (first < opened)
        CloseFile(first, 0);
}

// Numbers the indexes from first + 1 in descriptor order, members right after their index file.
// This must match the numbers CreateFileSet and OpenFileSet open the files under.
std::vector<IsamIndexDef> Definitions(const Descriptor& d, int first)
{
    std::vector<IsamIndexDef> defs;
    int no = first + 1;
    for (const SetFile& f : d.files)
        for (const SetIndex& x : f.indexes) {
            IsamIndexDef def = x.def;
            def.file = no++;
            defs.push_back(def);
        }
    return defs;
}

}  // namespace

// Creates the whole set or leaves none of it. The descriptor and the numbers are checked before
// the disk is touched, and the descriptor is stored last, once the files and the ISAM definition
// exist.
int CreateFileSet(int first, const void* descriptor, uint32_t length)
{
    IsamFail(0, -1);
    if (!Current() || !Current()->started)
        return IsamFail(kErrNoInstance, first);
    Descriptor d;
    int rc = Parse(descriptor, length, d);
    if (!rc)
        rc = NumbersFree(d, first);
    if (rc)
        return IsamFail(rc, first);
    std::vector<std::string> created;
    int opened = first;   // numbers below this one are open
    // The files are closed before they are deleted by name. Deleting sets the engine error itself,
    // so the code that caused the undo is set again afterwards.
    auto undo = [&](int code, int file) {
        CloseSet(first, d, opened);
        for (const std::string& name : created)
            DeleteFileByName(name.c_str());
        SetError(code);
        return IsamFail(code, file);
    };
    // Nothing of the set exists yet when this fails, so there is nothing to undo.
    if ((rc = CreateDataFile(first, d.dataName.c_str(), d.recLen, d.ext, d.mode | kFilePermanent)) != 0)
        return IsamFail(rc, first);
    created.push_back(d.dataName);
    opened = first + 1;
    int no = first + 1;
    for (const SetFile& f : d.files) {
        const SetIndex& x = f.indexes[0];
        rc = CreateIndexFile(no, f.name.c_str(), x.keyLen, x.keyType, x.dups, x.members, x.ext,
                             (x.mode & ~kFileVariable) | kFilePermanent);
        if (rc)
            return undo(rc, no);
        created.push_back(f.name);
        // Moved on before the members are made, so that a failing member also gets its index file
        // closed before undo deletes it.
        opened = no + 1;
        for (int m = 1; m <= x.members; ++m) {
            const SetIndex& y = f.indexes[static_cast<size_t>(m)];
            if ((rc = CreateIndexMember(no, y.keyLen, y.keyType, y.dups, m)) != 0)
                return undo(rc, no + m);
        }
        no += static_cast<int>(f.indexes.size());
    }
    // The file DefineIsamSet complained of is read as an argument, before undo records its own
    // result over it.
    if ((rc = DefineIsamSet(first, Definitions(d, first))) != 0)
        return undo(rc, IsamErrorFile());
    Definition def;
    def.data = const_cast<void*>(descriptor);
    def.length = length;
    def.number = kDescriptorDefinition;
    def.type = 1;
    if ((rc = WriteDefinition(first, def)) != 0)
        return undo(rc, first);
    return IsamFail(0, -1);
}

namespace {

// The descriptor stored in an open data file: 432 when it has none, 435 no memory.
int StoredDescriptor(int dataFile, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> buf(4096);
    Definition def;
    def.data = buf.data();
    def.length = static_cast<uint32_t>(buf.size());
    def.number = kDescriptorDefinition;
    def.type = 1;
    int rc = ReadDefinition(dataFile, def);
    // A definition larger than the buffer comes back with its real length, and the read is
    // repeated once at that size. The limit of 1 MB keeps a damaged length from causing a huge
    // allocation.
    if (rc == kErrDefinitionSmall && def.length > buf.size() && def.length < (1u << 20)) {
        buf.resize(def.length);
        def.data = buf.data();
        rc = ReadDefinition(dataFile, def);
    }
    if (rc == kErrDefinitionAbsent || rc == kErrResourceNotFound || (!rc && def.length == 0))
        return kErrNoDescriptor;
    if (rc)
        return rc;
    // Cut to the stored length, so that Parse takes no leftover buffer bytes for descriptor data.
    buf.resize(def.length);
    out.swap(buf);
    return 0;
}

}  // namespace

// The data file must be opened first, because the descriptor naming the index files is inside it.
// The remaining numbers can be checked only after that.
int OpenFileSet(int first, const char* dataName, int mode)
{
    IsamFail(0, -1);
    int rc = OpenFile(first, dataName, mode | kFilePermanent);
    if (rc)
        return IsamFail(rc, first);
    std::vector<uint8_t> bytes;
    Descriptor d;
    if ((rc = StoredDescriptor(first, bytes)) != 0 ||
        (rc = Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), d)) != 0) {
        CloseFile(first, 0);
        return IsamFail(rc, first);
    }
    // A failure here is carried on: the loop stops at once, the definition is skipped and the
    // common cleanup below closes the data file.
    rc = NumbersFree(d, first, true);
    int opened = first + 1;
    int no = first + 1;
    for (const SetFile& f : d.files) {
        if (rc)
            break;
        if ((rc = OpenFile(no, f.name.c_str(), (mode & ~kFileVariable) | kFilePermanent)) != 0)
            break;
        opened = no + 1;
        no += static_cast<int>(f.indexes.size());
    }
    if (!rc)
        rc = DefineIsamSet(first, Definitions(d, first));
    if (rc) {
        // The ISAM file was reset to -1 on entry, so a number from 0 up names the file at fault;
        // otherwise it is the one the loop stopped at. It must be read before IsamFail replaces
        // it.
        int file = IsamErrorFile() >= 0 ? IsamErrorFile() : no;
        CloseSet(first, d, opened);
        return IsamFail(rc, file);
    }
    return IsamFail(0, -1);
}

// All checks run before the first deletion, so a set that is incomplete or opened in the wrong
// mode keeps all its files.
int DeleteFileSet(int dataFile)
{
    IsamFail(0, -1);
    FileControl* fc = GetFileControl(dataFile);
    if (!fc)
        return IsamFail(EngineError(), dataFile);
    if (fc->mode & (kFileShared | kFileReadOnly))
        return IsamFail(kErrDeleteMode, dataFile);
    std::vector<uint8_t> bytes;
    Descriptor d;
    int rc = StoredDescriptor(dataFile, bytes);
    if (!rc)
        rc = Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), d);
    if (rc)
        return IsamFail(rc, dataFile);
    // Every index file of the set must be open under its number with its name.
    int no = dataFile + 1;
    // Comparing names as well as numbers keeps an unrelated file that now holds one of these
    // numbers from being deleted.
    for (const SetFile& f : d.files) {
        FileControl* ic = GetFileControl(no);
        if (!ic || CompareFileNames(ic->name, f.name.c_str()) != 0)
            return IsamFail(kErrNoDescriptor, no);
        if (ic->mode & (kFileShared | kFileReadOnly))
            return IsamFail(kErrDeleteMode, no);
        no += static_cast<int>(f.indexes.size());
    }
    int first = 0;
    no = dataFile + 1;
    // Goes on after a failure so that as much as possible is removed, and keeps the first error.
    // Members are skipped because DeleteFile refuses them.
    for (const SetFile& f : d.files) {
        rc = DeleteFile(no);
        if (rc && !first)
            first = rc;
        (void)f;
        no += static_cast<int>(f.indexes.size());
    }
    rc = DeleteFile(dataFile);
    if (rc && !first)
        first = rc;
    return IsamFail(first, first ? dataFile : -1);
}

}  // namespace kr
