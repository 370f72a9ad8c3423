// Definitions an open file keeps in memory: the record schema of a data file (definition 1) and
// the alternate collating table of each index (definition k of its index file for member k), read
// when the file opens and replaced when written; and the key-segment transform of a file pair,
// which uses them.
#include "kr_resources.h"

#include <cstring>
#include <vector>

#include "kr_files.h"
#include "kr_instance.h"
#include "kr_int.h"
#include "kr_transforms.h"

namespace kr {

namespace {

// 256 entries of two bytes each, low byte first.
constexpr uint32_t kTableBytes = 512;
// A schema's length is not known before it is read, so its buffer starts at this size.
constexpr uint32_t kLargestDefinition = 65535;

// Missing resources or definitions: nothing to keep, no error.
bool Absent(int rc) { return rc == kErrNoResources || rc == kErrResourceNotFound || rc == kErrDefinitionAbsent; }

// Hands ReadDefinition a zeroed buffer of the largest size for the type, then cuts it to the
// length left in d.length. On any error out ends up empty, and LoadDefinitions relies on that to
// record an absent definition as no schema or no table.
int ReadInto(int file, int number, int type, std::vector<uint8_t>& out)
{
    out.assign(type == 3 ? kTableBytes : kLargestDefinition, 0);
    Definition d;
    d.data = out.data();
    d.length = static_cast<uint32_t>(out.size());
    d.number = number;
    d.type = type;
    int rc = ReadDefinition(file, d);
    out.resize(rc ? 0 : d.length);
    return rc;
}

// Any length but 512 gives an empty table, which TransformFileSegment takes as no alternate
// collation. Bytes 0x41, 0x01 at offsets 130 and 131 become table[65] = 0x0141.
std::vector<uint16_t> Table(const std::vector<uint8_t>& bytes)
{
    std::vector<uint16_t> table;
    if (bytes.size() == kTableBytes)
        for (size_t i = 0; i < 256; ++i)
            table.push_back(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return table;
}

}  // namespace

int LoadDefinitions(FileControl* fc)
{
    std::vector<uint8_t> bytes;
    if (fc->Type() == kIndexFile) {
        // The bound is inclusive because number 0 belongs to the host itself: with two members k
        // runs 0, 1, 2, and k = 2 fills members[1]. An error other than absence stops the loop,
        // leaving the tables already loaded in place.
        for (size_t k = 0; k <= fc->members.size(); ++k) {
            int rc = ReadInto(fc->fileNo, static_cast<int>(k), 3, bytes);
            if (rc && !Absent(rc))
                return rc;
            FileControl* ic = k == 0 ? fc : fc->members[k - 1];
            ic->collate = Table(bytes);
        }
    } else {
        int rc = ReadInto(fc->fileNo, 1, 1, bytes);
        if (rc && !Absent(rc))
            return rc;
        fc->schema = bytes;
    }
    return 0;
}

// Returns a block from EngineAlloc that passes to the caller, or null with the error word set and
// the length 0. It reads from the file, not from the copy in fc->schema.
void* ReadSchema(int file, int number, uint32_t* length)
{
    SetError(0);
    *length = 0;
    FileControl* fc = GetFileControl(file);
    if (!fc)
        return nullptr;
    if (fc->Type() == kIndexFile) {
        SetError(kErrFileType);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    if (int rc = ReadInto(file, number, 1, bytes)) {
        SetError(rc);
        return nullptr;
    }
    // Definition 0 gets spare room behind its bytes, 12 for each unit of its first byte: a first
    // byte of 5 adds 60. The room is not filled here and not counted in the returned length.
    size_t extra = number == 0 && !bytes.empty() ? 12u * bytes[0] : 0;
    auto* block = static_cast<uint8_t*>(EngineAlloc(bytes.size() + extra));
    if (!block) {
        SetError(kErrDefinitionMemory);
        return nullptr;
    }
    memcpy(block, bytes.data(), bytes.size());
    *length = static_cast<uint32_t>(bytes.size());
    return block;
}

int SetCollatingTable(int indexFile, const uint16_t* table)
{
    SetError(0);
    FileControl* fc = GetFileControl(indexFile);
    if (!fc)
        return EngineError();
    if (fc->Type() != kIndexFile)
        return SetError(kErrFileType);
    // A null table drops only the copy in memory; nothing is written to the file.
    if (!table) {
        fc->collate.clear();
        return 0;
    }
    uint8_t bytes[kTableBytes];
    for (int i = 0; i < 256; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(table[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(table[i] >> 8);
    }
    Definition d;
    d.data = bytes;
    d.length = kTableBytes;
    // The member number is the definition number, and the write goes through the header owner's
    // file, matching where LoadDefinitions looks.
    d.number = fc->member;
    d.type = 3;
    if (int rc = WriteDefinition(HeaderOwner(fc)->fileNo, d))
        return rc;
    // Replaced only after the write succeeded, so a failed write leaves the old table in use.
    fc->collate.assign(table, table + 256);
    return 0;
}

// An index file takes only pad, kept in its header; a data file takes both values, kept in bytes 2
// and 3 of its schema.
int SetPadding(int file, uint8_t pad, uint8_t fill)
{
    SetError(0);
    FileControl* fc = GetFileControl(file);
    if (!fc)
        return EngineError();
    if (fc->Type() == kIndexFile) {
        // The pad byte may change only while the index has no keys and no root.
        if (fc->index.KeyCounter() != 0 || fc->index.Root() != 0)
            return SetError(kErrPadInUse);
        if (int rc = MarkUpdated(fc))
            return rc;
        fc->header[hdr::kPad] = pad;
        fc->headerDirty = true;
        // The open index works from its own copy of the layout, so it must change along with the
        // header byte.
        fc->index.lay.pad = pad;
        return SetError(WriteFileHeader(fc));
    }
    std::vector<uint8_t> schema = fc->schema;
    if (schema.size() < 4) {
        schema.assign(16, 0);   // the defaults: no fields, entry size 4
        schema[1] = 4;
    }
    schema[2] = fill;
    schema[3] = pad;
    Definition d;
    d.data = schema.data();
    d.length = static_cast<uint32_t>(schema.size());
    d.number = 1;
    d.type = 1;
    return WriteDefinition(file, d);
}

// Changes the segment in place, or undoes that when reverse is set. The schema comes from the data
// file and the collating table from the index.
int TransformFileSegment(int dataFile, int indexFile, uint8_t* segment, int length, int mode, int field,
                         bool reverse)
{
    SetError(0);
    FileControl* data = GetFileControl(dataFile);
    // The index is looked up only once the data file is found, so the error of the first failed
    // lookup is the one returned.
    FileControl* index = data ? GetFileControl(indexFile) : nullptr;
    if (!data || !index)
        return EngineError();
    if (!segment || length < 0 || data->Type() == kIndexFile || index->Type() != kIndexFile)
        return SetError(kErrKeyBuild);
    RecordSchema schema;
    TransformContext ctx;
    // A schema that does not parse is treated like a missing one: ctx.schema stays unset and the
    // transform still runs.
    if (!data->schema.empty() &&
        ParseSchema(data->schema.data(), static_cast<uint32_t>(data->schema.size()), schema) == 0)
        ctx.schema = &schema;
    if (!index->collate.empty())
        ctx.collate = index->collate.data();
    int rc = reverse ? UntransformSegment(segment, length, mode, field, ctx)
                     : TransformSegment(segment, length, mode, field, ctx);
    return SetError(rc);
}

}  // namespace kr
