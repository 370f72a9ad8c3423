// Per-file values and settings, deleting files, and unique temporary file names.
#include "kr_files.h"

#include "kr_instance.h"
#include "kr_int.h"
#include "kr_nodes.h"
#include "kr_pages.h"
#include "kr_resources.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kr_os.h"

namespace kr {

namespace {

// Shared by the temporary-name generator: next = previous * 11737 + 3731 (32-bit).
uint32_t g_tempSeed = 0;
// Belongs to the process, not to an engine instance: the seed is taken from the clock once and all
// later names continue the same sequence.
bool g_tempSeeded = false;

}  // namespace

// Returns -1 on failure. The engine error is cleared at the start, so a caller can consult it
// after a -1.
long GetFileValue(int file, int selector)
{
    SetError(0);
    FileControl* fc = GetFileControl(file);
    if (!fc)
        return -1;
    FileControl* host = fc->host;   // the file holding the bytes (a superfile member's host)
    const uint8_t* h = fc->header;
    switch (selector) {
    // One header word holds the length for both kinds of file: selector 0 gives it for data files,
    // selector 1 for index files, and the kind that does not fit gets 0.
    case 0: return fc->Type() == kIndexFile ? 0 : Get16(h + hdr::kRecLen);
    case 1: return fc->Type() == kIndexFile ? Get16(h + hdr::kRecLen) : 0;
    case 2: return fc->Type();
    case 3: return fc->mode;
    case 4: return fc->fileNo;
    case 5: return h[hdr::kKeyType];
    case 6: return h[hdr::kDups];
    case 10: return static_cast<long>(host->H32(hdr::kLogicalEnd));
    case 11: {
        // The size is asked of the system through the handle, so the host must have one first.
        if (EnsureHandle(host))
            return -1;
        int64_t size = os::Size(host->handle);
        return size < 0 ? -1 : static_cast<long>(size + 1);
    }
    case 12: return static_cast<long>(host->H32(hdr::kNodeSize));
    case 13: return fc->member;
    case 14: return h[hdr::kPad];
    // The schema's header bytes (field count, pad byte, entry size), or their defaults.
    case 15: return fc->schema.size() >= 4 ? fc->schema[0] : 0;
    case 16: return fc->schema.size() >= 4 ? fc->schema[3] : 32;
    case 21: return fc->schema.size() >= 4 ? fc->schema[1] : 4;
    case 20: return static_cast<long>(HeaderOwner(fc)->H32(hdr::kStored));
    default:
        SetError(kErrBadSelector);
        return -1;
    }
}

// Changes the header in memory by selector, then marks the file updated and writes the header at
// the common end. Selectors 17 and 18 also rewrite the schema definition.
int SetFileValue(int file, int selector, long value, int flags)
{
    SetError(0);
    FileControl* fc = GetFileControl(file);
    if (!fc)
        return EngineError();
    FileControl* host = HeaderOwner(fc);   // a superfile member's values are its own, not its host's
    // Flag 32 lets the change through for a file opened shared or read-only.
    if (!(flags & 32) && (host->mode & (kFileShared | kFileReadOnly)))
        return SetError(kErrModeShared);
    switch (selector) {
    case 1: case 2: case 3: case 4:
        // The user values are 4-byte slots in a row: selector 3 goes to kUser + 8.
        host->SetH32(hdr::kUser + 4 * (selector - 1), static_cast<uint32_t>(value));
        break;
    case 17:
    case 18: {
        // A header byte and its copy in the schema (byte 1 or byte 0), which is rewritten.
        if (host->Type() == kIndexFile)
            return SetError(kErrFileType);
        // Done before anything is changed, so that a failure leaves the header byte as it was.
        int rc = MarkUpdated(host);
        if (rc)
            return rc;
        std::vector<uint8_t> schema = host->schema;
        // A schema too short to hold these bytes is replaced by a 16-byte one with the same
        // defaults that GetFileValue reports.
        if (schema.size() < 4) {
            schema.assign(16, 0);   // the defaults: no fields, entry size 4, blank pad
            schema[1] = 4;
            schema[3] = ' ';
        }
        const uint8_t byte = static_cast<uint8_t>(value);
        // Only the low 8 bits of the value are kept, so 260 is stored as 4. The header and the
        // schema must get the same byte.
        host->header[selector == 17 ? hdr::kSchemaEntry : hdr::kSchemaCount] = byte;
        host->headerDirty = true;
        schema[selector == 17 ? 1 : 0] = byte;
        Definition d;
        d.data = schema.data();
        d.length = static_cast<uint32_t>(schema.size());
        d.number = 1;
        d.type = 1;
        if ((rc = WriteDefinition(host->fileNo, d)) != 0)
            return rc;
        break;
    }
    case 33:
        if (host->Type() == kIndexFile)
            return SetError(kErrFileType);
        // Only bit 0x08 changes: flags 0x05 become 0x0D when value is not 0, and return to 0x05
        // when it is.
        host->header[hdr::kFlags] = static_cast<uint8_t>(
            value ? (host->header[hdr::kFlags] | 0x08) : (host->header[hdr::kFlags] & ~0x08));
        host->headerDirty = true;
        break;
    default:
        return SetError(kErrBadSelector);
    }
    int rc = MarkUpdated(host);
    if (rc)
        return rc;
    return SetError(WriteFileHeader(host));
}

int SetFileMode(int file, int mode)
{
    SetError(0);
    FileControl* fc = GetFileControl(file);
    if (!fc)
        return EngineError();
    FileControl* host = HeaderOwner(fc);
    if (host->mode & (kFileShared | kFileReadOnly))
        return SetError(kErrModeShared);
    bool variable = host->Type() == kVariableData;
    // The variable bit must agree with the type the file already has, since a new mode does not
    // convert its records.
    if (variable != ((mode & kFileVariable) != 0))
        return SetError(kErrFileType);
    host->mode = mode;
    // Each member holds its own copy of the mode, and checks such as DeleteFile's read that copy.
    for (FileControl* m : host->members)
        m->mode = mode;
    Put32(host->header + hdr::kCreateMode, static_cast<uint32_t>(mode));
    host->headerDirty = true;
    return SetError(WriteFileHeader(host));
}

int GetFileName(int file, char* buffer, size_t size, int which)
{
    SetError(0);
    FileControl* fc = GetFileControl(file);
    if (!fc)
        return EngineError();
    const char* text;
    switch (which) {
    case 0: text = fc->host->name; break;
    // The per-file texts a parameter file gave, else the engine's defaults.
    case 1: text = fc->texts[0].empty() ? ".dat" : fc->texts[0].c_str(); break;   // default extension of data files
    case 2: text = fc->texts[1].empty() ? ".idx" : fc->texts[1].c_str(); break;   // default extension of index files
    case 3: text = fc->texts[2].empty() ? "!" : fc->texts[2].c_str(); break;      // superfile member separator
    default: return SetError(kErrBadSelector);
    }
    // The NUL counts: ".dat" needs a buffer of 5 bytes. A null buffer gives the same error as one
    // too small.
    if (!buffer || strlen(text) + 1 > size)
        return SetError(kErrNameTooLong);
    strcpy(buffer, text);
    return 0;
}

int DeleteFile(int file)
{
    SetError(0);
    FileControl* fc = GetFileControl(file);
    if (!fc)
        return EngineError();
    if (fc->host->directory == fc)
        return SetError(kErrDeleteMode);   // a member directory goes only with its host
    if (fc->member != 0)
        return SetError(kErrMember);   // a member index goes with its index file
    // A superfile member's bytes lie inside its host, so there is no system file of its own to
    // delete and DeleteMember takes over.
    if (fc->superHost) {
        if (fc->mode & (kFileShared | kFileReadOnly))
            return SetError(kErrDeleteMode);
        return DeleteMember(fc);
    }
    if (fc->mode & (kFileShared | kFileReadOnly))
        return SetError(kErrDeleteMode);
    // The name is copied out before the close, because fc cannot be relied on afterwards. The copy
    // is as large as the field, so it fits.
    char name[sizeof fc->name];
    strcpy(name, fc->name);
    int first = CloseFile(file, 0);
    int rc = DeleteFileByName(name);
    // The deletion is tried even when closing failed, but the close error is the one reported.
    return SetError(first ? first : rc);
}

int DeleteFileByName(const char* name)
{
    if (!name || !*name)
        return SetError(kErrNoName);
    int sysErr = 0;
    int rc = os::Delete(name, &sysErr);
    if (rc)
        SetSysError(sysErr);
    return SetError(rc);
}

namespace {

// Tests by opening for reading, so a file that exists but cannot be read counts as absent.
// CreateUnderRecord then learns of it from the create call.
bool NameExists(const char* name)
{
    FILE* f = fopen(name, "rb");
    if (f)
        fclose(f);
    return f != nullptr;
}

// The record's type decides the variable bit, whatever its mode says: set for variable-length
// data, cleared for the other types.
int CreateFromRecord(int file, const FileRecord& r, const char* name)
{
    if (r.type == kIndexFile)
        return CreateIndexFile(file, name, r.recordLength, r.keyType, r.duplicates, r.members, r.extensionSize,
                               r.mode & ~kFileVariable);
    const int mode = r.type == kVariableData ? r.mode | kFileVariable : r.mode & ~kFileVariable;
    return CreateDataFile(file, name, r.recordLength, r.extensionSize, mode);
}

}  // namespace

// Fills three values in order: record length, logical end and serial. On an error the array is
// left untouched.
int CopyHeaderValues(int file, uint32_t values[3])
{
    SetError(0);
    FileControl* fc = GetFileControl(file);
    if (!fc)
        return EngineError();
    if (!values)
        return SetError(kErrNoBuffer);
    values[0] = Get16(fc->header + hdr::kRecLen);
    values[1] = fc->LogicalEnd();
    values[2] = fc->H32(hdr::kSerial);
    return 0;
}

// Opens the file when it exists, unless it must be new, and otherwise creates it. A create that
// fails with kErrCannotOpen is tried once more under a changed name.
int CreateUnderRecord(int file, const FileRecord& record, bool mustBeNew)
{
    SetError(0);
    if (!record.name || !*record.name)
        return SetError(kErrNoName);
    if (record.type < kFixedData || record.type > kVariableData)
        return SetError(kErrFileType);
    if (NameExists(record.name)) {
        if (mustBeNew)
            return SetError(kErrExistsAskedNew);
        int mode = record.type == kVariableData ? record.mode | kFileVariable : record.mode & ~kFileVariable;
        return OpenFile(file, record.name, mode);
    }
    int rc = CreateFromRecord(file, record, record.name);
    // Reached although NameExists found nothing, for example when the file cannot be read or
    // appeared in between.
    if (rc == kErrFileExists)
        return SetError(mustBeNew ? kErrExistsAskedNew : rc);
    if (rc != kErrCannotOpen)
        return rc;
    std::string other(record.name);
    // The last character is replaced, so "orders.dat" is tried as "orders.daA". The name was
    // checked to be non-empty, which back() needs.
    other.back() = 'A';
    rc = CreateFromRecord(file, record, other.c_str());
    if (rc == kErrCannotOpen || rc == kErrFileExists)
        return SetError(kErrCannotCreate);
    return rc;
}

// Only a name is handed back: the engine's own generator creates a file to test the name and
// deletes it again, so the caller still has to create the file.
int MakeTempName(char* name, size_t size)
{
    EngineState* st = Current();
    if (!st || !st->started)
        return kErrNoInstanceValue;
    SetError(0);
    if (!name)
        return SetError(kErrNameTooLong);
    if (!(st->engineMode & kEngineOwnTempNames)) {
        // The system's temporary folder and a name no file there has.
        int sysErr = 0;
        int rc = os::TempName(name, size, &sysErr);
        if (rc == kErrNoTempName)
            SetSysError(sysErr);
        return SetError(rc);
    }
    if (size < 9)
        return SetError(kErrNameTooLong);
    // The caller's buffer holds a folder prefix (possibly empty) to which "T" and seven
    // hexadecimal digits are appended.
    size_t prefix = strnlen(name, size);
    // The 9 bytes are "T", seven digits and the NUL: a prefix of 11 just fits a buffer of 20. A
    // buffer without a NUL gives prefix equal to size and is refused here too.
    if (prefix + 9 > size)
        return SetError(kErrNameTooLong);
    if (!g_tempSeeded) {
        g_tempSeed = static_cast<uint32_t>(EngineNow());
        g_tempSeeded = true;
    }
    int collisions = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Unsigned arithmetic wraps at 32 bits, as the sequence intends: a seed of 1 is followed
        // by 15468.
        g_tempSeed = g_tempSeed * 11737u + 3731u;
        uint32_t number = static_cast<uint32_t>(EngineNow()) + g_tempSeed;
        char* p = name + prefix;
        *p++ = 'T';
        // The lowest digit is written first and the top 4 bits are dropped: 0x1234ABCD becomes
        // "TDCBA432".
        for (int i = 0; i < 7; ++i, number >>= 4)
            *p++ = "0123456789ABCDEF"[number & 15];
        *p = 0;
        int handle = -1, sysErr = 0;
        // Creating the file shows both that the name is unused and that the folder accepts new
        // files.
        int rc = os::Create(name, &handle, &sysErr);
        if (rc == 0) {
            os::Close(handle);
            os::Delete(name, &sysErr);
            return 0;
        }
        if (rc == kErrFileExists) {
            // A pass that does not return counts a collision, so the fifth one ends the search
            // long before 1000 attempts.
            if (++collisions >= 5)
                break;
            continue;
        }
        SetSysError(sysErr);
        // Another name would not cure this kind of failure, so there is no retry. Cutting at the
        // prefix gives the caller's folder text back unchanged.
        name[prefix] = 0;
        return SetError(kErrNoTempName);
    }
    name[prefix] = 0;
    return SetError(kErrTempName);
}

}  // namespace kr
