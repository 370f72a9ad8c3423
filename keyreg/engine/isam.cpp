// The ISAM layer: a data file with its indexes as one set (kr_isam.h).
//
// A set remembers, per index, its definition and the current key (the full key of the current
// record, suffix included, or nothing for a null key), and the current record's position.
// Adding writes the record first and then its keys index by index; rewriting adds a changed key
// before deleting the old one; deleting removes the keys before the record. Each step pushes its
// inverse on an undo list before it is tried (a step that fails on a write may have made its
// change in the cache all the same), run newest first when a step fails, so a failed operation
// leaves the set as it was (105 when an undo step fails as well).
#include "kr_isam.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <utility>

#include "kr_files.h"
#include "kr_instance.h"
#include "kr_int.h"
#include "kr_keys.h"
#include "kr_nodes.h"
#include "kr_pages.h"
#include "kr_records.h"
#include "kr_transforms.h"

namespace kr {

struct IsamIndexState {
    IsamIndexDef def;
    int keyLen = 0;    // K
    bool dups = false;
    // Variable segments (modes 4 and 5, or a schema field of a variable-length file): a record
    // that ends inside one gives the rest of the segment as pad bytes instead of failing (445).
    bool variable = false;
    std::vector<uint8_t> current;   // full key of the current record; empty: none (null key)
    int Value() const { return keyLen - (dups ? 4 : 0); }
};

// A saved state: the current record and every index's current key.
struct IsamPosition {
    uint32_t current = 0;
    std::vector<std::vector<uint8_t>> keys;
};

// A key-prefix set: fixed storage, so that swapping numbered sets in and out never allocates.
struct PrefixSet {
    int index = -1;   // -1: no set
    int length = 0;
    uint8_t prefix[255] = {};
    bool Holds(const std::vector<uint8_t>& key) const
    {
        return key.size() >= static_cast<size_t>(length) && std::equal(prefix, prefix + length, key.begin());
    }
};

struct Batch {
    bool active = false;
    std::vector<uint32_t> positions;   // the records listed at the start, in key order
    size_t next = 0;
};

struct IsamSet {
    Batch batch;
    int batchNumber = 0;
    std::vector<Batch> batches;   // the numbered batches, once set up (SetUpBatches)
    bool batchesSetUp = false;
    std::vector<IsamIndexState> idx;
    // Serial-number segments (mode 3): an added record gets the file's next serial number there.
    std::vector<IsamSegment> serials;
    uint32_t current = 0;
    std::map<int, IsamPosition> contexts;
    int selected = -1;   // the selected context, -1 none
    PrefixSet prefix;
    int prefixNumber = 0;
    std::vector<PrefixSet> prefixSets;   // the numbered sets, once set up (SetUpPrefixSets)
    bool prefixSetsSetUp = false;

    IsamPosition Save() const
    {
        IsamPosition p;
        p.current = current;
        for (const IsamIndexState& x : idx)
            p.keys.push_back(x.current);
        return p;
    }
    void Load(const IsamPosition& p)
    {
        current = p.current;
        for (size_t i = 0; i < idx.size() && i < p.keys.size(); ++i)
            idx[i].current = p.keys[i];
    }
};

namespace {

constexpr int kMaxIndexes = 32;
constexpr int kMaxSegments = 12;

int Fail(int code, int file)
{
    if (EngineState* st = Current()) {
        st->isamErr = code;
        st->isamFile = code ? file : -1;
    }
    return code;
}

// The data file and its set: null with 48 (not a data file, or no set defined).
FileControl* SetOf(int dataFile, IsamSet** set)
{
    Fail(0, -1);
    FileControl* fc = GetFileControl(dataFile);
    if (!fc) {
        Fail(EngineError(), dataFile);
        return nullptr;
    }
    if (fc->Type() == kIndexFile || !fc->isam) {
        Fail(kErrFileType, dataFile);
        return nullptr;
    }
    *set = fc->isam.get();
    return fc;
}

bool Fixed(const FileControl* fc) { return fc->Type() == kFixedData; }
uint32_t RecordLength(const FileControl* fc) { return Get16(fc->header + hdr::kRecLen); }

// Byte offset of schema field number in a record.
int FieldOffset(const RecordSchema& schema, int number)
{
    int offset = 0;
    for (const RecordSchema::Field& f : schema.fields) {
        int span = f.repeat ? f.repeat : 1;
        if (number < span)
            return offset + number * f.length;
        offset += span * f.length;
        number -= span;
    }
    return -1;
}

// Builds the key value of x from the record into out (x.Value() bytes).
int BuildValue(FileControl* data, const IsamIndexState& x, const uint8_t* rec, uint32_t len, uint8_t* out,
               bool* isNull)
{
    FileControl* ifc = GetFileControl(x.def.file);
    if (!ifc)
        return EngineError();
    RecordSchema schema;
    TransformContext ctx;
    if (!data->schema.empty() &&
        ParseSchema(data->schema.data(), static_cast<uint32_t>(data->schema.size()), schema) == 0)
        ctx.schema = &schema;
    if (!ifc->collate.empty())
        ctx.collate = ifc->collate.data();
    int p = 0;
    for (const IsamSegment& s : x.def.segments) {
        int offset = s.offset;
        if ((s.mode & 0x10F) >= kSegSchemaFirst && (s.mode & 0x10F) <= 15)
            offset = ctx.schema ? FieldOffset(schema, s.offset) : -1;
        if (offset < 0)
            return ctx.schema ? kErrSegmentBounds : kErrNoSchema;
        // A record that ends inside the segment: an index of variable segments pads the rest,
        // any other cannot make its key from it.
        const uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(s.length);
        if (end > len && !x.variable)
            return kErrSegmentShort;
        const size_t have = end <= len ? static_cast<size_t>(s.length)
                                       : (static_cast<uint32_t>(offset) < len ? len - static_cast<uint32_t>(offset) : 0);
        if (have)
            memcpy(out + p, rec + offset, have);
        memset(out + p + have, ctx.schema ? schema.pad : ' ', static_cast<size_t>(s.length) - have);
        if (int rc = TransformSegment(out + p, s.length, s.mode, s.offset, ctx))
            return rc;
        p += s.length;
    }
    *isNull = x.def.nullKey && AllBytesAre(out, static_cast<size_t>(p), x.def.empty);
    return 0;
}

// Adds a serial-number segment to the set's list: false when it overlaps another one without
// being the same (the two would write different bytes into one place).
bool AddSerial(std::vector<IsamSegment>& serials, const IsamSegment& s)
{
    for (const IsamSegment& o : serials) {
        if (o.offset == s.offset && o.length == s.length)
            return true;
        if (s.offset < o.offset + o.length && o.offset < s.offset + s.length)
            return false;
    }
    serials.push_back(s);
    return true;
}

// Writes serial into every serial-number segment of rec: little-endian, as mode 3 reads it (a
// segment shorter than 4 bytes takes the low bytes, a longer one is zero-filled above them).
// 0, or 445 when the record ends inside one.
int PutSerial(const IsamSet* set, std::vector<uint8_t>& rec, uint32_t serial)
{
    for (const IsamSegment& s : set->serials) {
        if (static_cast<uint64_t>(s.offset) + static_cast<uint64_t>(s.length) > rec.size())
            return kErrSegmentShort;
        uint8_t* at = rec.data() + s.offset;
        for (int i = 0; i < s.length; ++i)
            at[i] = i < 4 ? static_cast<uint8_t>(serial >> (8 * i)) : 0;
    }
    return 0;
}

std::vector<uint8_t> FullKey(const IsamIndexState& x, const uint8_t* value, uint32_t position)
{
    std::vector<uint8_t> key(value, value + x.Value());
    if (x.dups) {
        key.resize(static_cast<size_t>(x.keyLen));
        PutBE32(key.data() + x.Value(), position);
    }
    return key;
}

// Record space and bytes, fixed or variable.
uint32_t NewSpace(FileControl* fc, uint32_t len)
{
    return Fixed(fc) ? NewFixedRecord(fc->fileNo) : NewVariableRecord(fc->fileNo, len);
}

int WriteRecordBytes(FileControl* fc, uint32_t pos, const void* rec, uint32_t len)
{
    return Fixed(fc) ? WriteFixedRecord(fc->fileNo, pos, rec) : WriteVariableRecord(fc->fileNo, pos, rec, len);
}

// Gives the record's space back. A failure is taken back where it can be; *kept (when given)
// says whether the space is still the record's, so that keys may lead to it again.
int ReleaseSpaceOf(FileControl* fc, uint32_t pos, bool* kept = nullptr)
{
    bool k = true;
    int rc = Fixed(fc) ? ReleaseFixedRecordEx(fc->fileNo, pos, &k) : ReleaseVariableRecordEx(fc->fileNo, pos, &k);
    if (kept)
        *kept = k;
    return rc;
}

// Reads the record at pos: 0, 114 when it is deleted (or not a record in use), 153 too long,
// 27 for a position inside the file's header (a damaged index entry, not a deleted record).
int ReadRecordBytes(FileControl* fc, uint32_t pos, std::vector<uint8_t>& out)
{
    if (pos != 0 && pos < static_cast<uint32_t>(hdr::kSize))
        return kErrBeforeFirstRecord;
    if (Fixed(fc)) {
        out.assign(RecordLength(fc), 0);
        int rc = ReadFixedRecord(fc->fileNo, pos, out.data(), static_cast<uint32_t>(out.size()));
        if (rc)
            return rc == kErrPositionBeyondEnd ? kErrRecordDeleted : rc;
        return out[0] == frec::kDeleted || out[0] == 0xFE ? kErrRecordDeleted : 0;
    }
    uint32_t len = VariableRecordLength(fc->fileNo, pos);
    if (len == 0)
        return EngineError() == kErrNotRecord || EngineError() == 0 ? kErrRecordDeleted : EngineError();
    out.assign(len, 0);
    int rc = ReadVariableRecord(fc->fileNo, pos, out.data(), len);
    return rc == kErrNotRecord || rc == kErrUsedZero ? kErrRecordDeleted : rc;
}

// The current keys of every index for the record at pos.
int CurrentKeys(FileControl* fc, IsamSet* set, const uint8_t* rec, uint32_t len, uint32_t pos)
{
    uint8_t value[kMaxKeyBuffer];
    for (IsamIndexState& x : set->idx) {
        bool isNull = false;
        if (int rc = BuildValue(fc, x, rec, len, value, &isNull))
            return rc;
        x.current = isNull ? std::vector<uint8_t>() : FullKey(x, value, pos);
    }
    set->current = pos;
    return 0;
}

// Hands a record read at pos to the caller (153 when it does not fit size) and makes it the
// current record with every index's key: 0 or the error.
int DeliverRecord(FileControl* fc, IsamSet* set, uint32_t pos, const std::vector<uint8_t>& rec, void* buffer,
                  uint32_t size, uint32_t* length)
{
    if (rec.size() > size)
        return kErrUsedTooLarge;
    memcpy(buffer, rec.data(), rec.size());
    if (length)
        *length = static_cast<uint32_t>(rec.size());
    return CurrentKeys(fc, set, rec.data(), static_cast<uint32_t>(rec.size()), pos);
}

// Steps taken so far and their inverses; Undo runs them newest first: 0, or 105 when one fails.
class Undo {
public:
    void Add(std::function<int()> step) { m_steps.push_back(std::move(step)); }
    int Run()
    {
        int rc = 0;
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it)
            if ((*it)() != 0)
                rc = kErrUndoFailed;
        m_steps.clear();
        return rc;
    }

private:
    std::vector<std::function<int()>> m_steps;
};

// One key value per index (Value() bytes, no duplicate suffix); empty: a null key, which is in
// no index. A non-null value is never empty (every index has at least one segment byte).
using KeyValues = std::vector<std::vector<uint8_t>>;

// Builds every index's key value of the record into out. 0, or the error with *failedFile
// naming the index whose key could not be built.
int BuildValues(FileControl* fc, const IsamSet* set, const uint8_t* rec, uint32_t len, KeyValues& out,
                int* failedFile)
{
    out.assign(set->idx.size(), {});
    uint8_t value[kMaxKeyBuffer];
    for (size_t i = 0; i < set->idx.size(); ++i) {
        const IsamIndexState& x = set->idx[i];
        bool isNull = false;
        if (int rc = BuildValue(fc, x, rec, len, value, &isNull)) {
            *failedFile = x.def.file;
            return rc;
        }
        if (!isNull)
            out[i].assign(value, value + x.Value());
    }
    return 0;
}

// The key values of the current record, from every index's current key.
KeyValues CurrentValues(const IsamSet* set)
{
    KeyValues out(set->idx.size());
    for (size_t i = 0; i < set->idx.size(); ++i) {
        const IsamIndexState& x = set->idx[i];
        if (!x.current.empty())
            out[i].assign(x.current.begin(), x.current.begin() + x.Value());
    }
    return out;
}

// rc, or 0 when it is one of the answers that say the wanted state is already there.
int Settled(int rc, int already, int orAlready = 0)
{
    return rc == already || (orAlready && rc == orAlready) ? 0 : rc;
}

// Moves every index from the keys before (the record at oldPos) to the keys after (the record
// at newPos): adding a record is all null before, deleting one all null after. An index whose
// key stays is left alone; a unique value that stays while the record moved has its position
// replaced; otherwise the new key is added before the old one is deleted, so that a record is
// never missing from an index. 0, or the first error with *failedFile naming its index (the
// caller runs the undo).
// Each change pushes its inverse on undo before it is tried: a change that fails on a write may
// still have been made in the cache (a write-through node keeps its change when the write
// fails). So the inverse accepts the state it wants being there already: an added key that is
// not there (or is another record's, when the add was refused as a duplicate), a deleted key
// that is there.
int ChangeKeys(const IsamSet* set, const KeyValues& before, uint32_t oldPos, const KeyValues& after,
               uint32_t newPos, Undo& undo, int* failedFile)
{
    for (size_t i = 0; i < set->idx.size(); ++i) {
        const IsamIndexState& x = set->idx[i];
        const int file = x.def.file;
        const std::vector<uint8_t>& oldValue = before[i];
        const std::vector<uint8_t>& newValue = after[i];
        const bool sameValue = !oldValue.empty() && oldValue == newValue;
        if ((oldValue.empty() && newValue.empty()) || (sameValue && newPos == oldPos))
            continue;   // this index's key does not change
        *failedFile = file;
        if (sameValue && !x.dups) {
            undo.Add([file, oldValue, oldPos] { return AddKeyEx(file, oldValue.data(), oldPos, kKeyReplace | kKeyMustBeIndex); });
            if (int rc = AddKeyEx(file, newValue.data(), newPos, kKeyReplace | kKeyMustBeIndex))
                return rc;
            continue;
        }
        if (!newValue.empty()) {
            undo.Add([file, newValue, newPos] {
                return Settled(DeleteIndexKey(file, newValue.data(), newPos), kErrKeyNotFound, kErrKeyOtherRecord);
            });
            if (int rc = AddKey(file, newValue.data(), newPos, 0))
                return rc;
        }
        if (!oldValue.empty()) {
            undo.Add([file, oldValue, oldPos] { return Settled(AddKey(file, oldValue.data(), oldPos, 0), kErrDuplicateKey); });
            if (int rc = DeleteIndexKey(file, oldValue.data(), oldPos))
                return rc;
        }
    }
    return 0;
}

}  // namespace

int IsamError() { return Current() ? Current()->isamErr : 0; }
int IsamErrorFile() { return Current() ? Current()->isamFile : -1; }

int DefineIsamSet(int dataFile, const std::vector<IsamIndexDef>& indexes)
{
    Fail(0, -1);
    FileControl* fc = GetFileControl(dataFile);
    if (!fc)
        return Fail(EngineError(), dataFile);
    if (fc->Type() == kIndexFile)
        return Fail(kErrFileType, dataFile);
    if (indexes.size() > static_cast<size_t>(kMaxIndexes))
        return Fail(kErrTooManyIndexes, dataFile);
    RecordSchema schema;
    bool hasSchema = !fc->schema.empty() &&
                     ParseSchema(fc->schema.data(), static_cast<uint32_t>(fc->schema.size()), schema) == 0;
    auto set = std::make_shared<IsamSet>();
    for (const IsamIndexDef& d : indexes) {
        FileControl* ifc = GetFileControl(d.file);
        if (!ifc || ifc->Type() != kIndexFile)
            return Fail(ifc ? kErrFileType : EngineError(), d.file);
        if (d.segments.empty() || d.segments.size() > static_cast<size_t>(kMaxSegments))
            return Fail(kErrTooManySegments, d.file);
        IsamIndexState x;
        x.def = d;
        x.keyLen = ifc->index.lay.keyLen;
        x.dups = ifc->index.lay.dups != 0;
        int total = 0;
        for (const IsamSegment& s : d.segments) {
            if (s.length <= 0 || s.offset < 0)
                return Fail(kErrSegmentLengths, d.file);
            const int base = s.mode & 0x10F;
            bool byField = base >= kSegSchemaFirst && base <= 15;
            if (byField && hasSchema && !schema.FieldAt(s.offset))
                return Fail(kErrSegmentBounds, d.file);
            if (!byField && Fixed(fc) && static_cast<uint32_t>(s.offset + s.length) > RecordLength(fc))
                return Fail(kErrSegmentBounds, d.file);
            if (base == kSegVariable || base == kSegVariableUpper || (byField && !Fixed(fc)))
                x.variable = true;
            if (base == kSegSerial && !AddSerial(set->serials, s))
                return Fail(kErrSegmentBounds, d.file);
            total += s.length;
        }
        if (total != x.Value())
            return Fail(kErrSegmentLengths, d.file);
        set->idx.push_back(x);
    }
    fc->isam = set;
    return 0;
}

int BuildIsamKey(int dataFile, int index, const void* record, uint32_t length, void* key, bool* isNull)
{
    IsamSet* set = nullptr;
    FileControl* fc = SetOf(dataFile, &set);
    if (!fc)
        return IsamError();
    if (index < 0 || index >= static_cast<int>(set->idx.size()) || !record || !key)
        return Fail(kErrKeyBuild, dataFile);
    bool n = false;
    int rc = BuildValue(fc, set->idx[static_cast<size_t>(index)], static_cast<const uint8_t*>(record), length,
                        static_cast<uint8_t*>(key), &n);
    if (isNull)
        *isNull = n;
    return Fail(rc, dataFile);
}

uint32_t AddRecord(int dataFile, const void* record, uint32_t length)
{
    IsamSet* set = nullptr;
    FileControl* fc = SetOf(dataFile, &set);
    if (!fc)
        return 0;
    if (!record) {
        Fail(kErrNoBuffer, dataFile);
        return 0;
    }
    // A fixed-length record is the file's record length long; a caller's buffer said to be shorter
    // is refused, never read past (0: the caller leaves the length to the file).
    if (Fixed(fc) && length != 0 && length < RecordLength(fc)) {
        Fail(kErrRecordBuffer, dataFile);
        return 0;
    }
    if (Fixed(fc))
        length = RecordLength(fc);
    else if (length == 0) {
        Fail(kErrEmptyRecord, dataFile);   // a record of no bytes would read as a released one
        return 0;
    }
    const auto* rec = static_cast<const uint8_t*>(record);
    if (Fixed(fc) && (rec[0] == frec::kDeleted || rec[0] == 0xFE)) {
        Fail(kErrFixedMark, dataFile);   // it would read as a released record or a resource
        return 0;
    }
    // The record as stored: with the serial number that taking its space makes the file's.
    std::vector<uint8_t> bytes(rec, rec + length);
    uint32_t serial = fc->H32(hdr::kSerial) + 1;
    if (int rc = PutSerial(set, bytes, serial)) {
        Fail(rc, dataFile);
        return 0;
    }
    // Every key is built before anything is written: a record that cannot give its keys is refused whole.
    KeyValues values;
    int failedFile = dataFile;
    if (int rc = BuildValues(fc, set, bytes.data(), length, values, &failedFile)) {
        Fail(rc, failedFile);
        return 0;
    }
    uint32_t pos = NewSpace(fc, length);
    if (!pos) {
        Fail(EngineError(), dataFile);
        return 0;
    }
    Undo undo;
    undo.Add([fc, pos] { return ReleaseSpaceOf(fc, pos); });
    if (!set->serials.empty() && fc->H32(hdr::kSerial) != serial) {
        serial = fc->H32(hdr::kSerial);
        int rc = PutSerial(set, bytes, serial);
        if (rc == 0)
            rc = BuildValues(fc, set, bytes.data(), length, values, &failedFile);
        if (rc) {
            int u = undo.Run();
            Fail(u ? u : rc, u ? dataFile : failedFile);
            return 0;
        }
    }
    if (int rc = WriteRecordBytes(fc, pos, bytes.data(), length)) {
        int u = undo.Run();
        Fail(u ? u : rc, dataFile);
        return 0;
    }
    if (int rc = ChangeKeys(set, KeyValues(set->idx.size()), 0, values, pos, undo, &failedFile)) {
        int u = undo.Run();
        Fail(u ? u : rc, failedFile);
        return 0;
    }
    CurrentKeys(fc, set, bytes.data(), length, pos);
    return pos;
}

int RewriteRecord(int dataFile, const void* record, uint32_t length)
{
    IsamSet* set = nullptr;
    FileControl* fc = SetOf(dataFile, &set);
    if (!fc)
        return IsamError();
    if (set->current == 0)
        return Fail(kErrNoCurrent, dataFile);
    if (!record)
        return Fail(kErrNoBuffer, dataFile);
    if (Fixed(fc) && length != 0 && length < RecordLength(fc))
        return Fail(kErrRecordBuffer, dataFile);   // as for an add
    if (Fixed(fc))
        length = RecordLength(fc);
    else if (length == 0)
        return Fail(kErrEmptyRecord, dataFile);
    const auto* rec = static_cast<const uint8_t*>(record);
    if (Fixed(fc) && (rec[0] == frec::kDeleted || rec[0] == 0xFE))
        return Fail(kErrFixedMark, dataFile);
    const uint32_t oldPos = set->current;
    std::vector<uint8_t> oldRecord;
    if (int rc = ReadRecordBytes(fc, oldPos, oldRecord))
        return Fail(rc, dataFile);
    KeyValues values;
    int failedFile = dataFile;
    if (int rc = BuildValues(fc, set, rec, length, values, &failedFile))
        return Fail(rc, failedFile);

    // The record: in place when it fits, else moved to new space. In place it keeps its whole
    // space until every key is done, so that the undo can write the old record back there.
    Undo undo;
    uint32_t pos = oldPos;
    int rc = Fixed(fc) ? WriteFixedRecord(fc->fileNo, oldPos, rec)
                       : WriteVariableRecordEx(fc->fileNo, oldPos, rec, length, false);
    if (rc == kErrSpaceTooSmall && !Fixed(fc)) {
        pos = NewSpace(fc, length);
        if (!pos)
            return Fail(EngineError(), dataFile);
        undo.Add([fc, pos] { return ReleaseSpaceOf(fc, pos); });
        rc = WriteRecordBytes(fc, pos, rec, length);
    } else {
        // Also after a failed write: the new bytes may be in the cache already.
        undo.Add([fc, oldPos, oldRecord] {
            return WriteRecordBytes(fc, oldPos, oldRecord.data(), static_cast<uint32_t>(oldRecord.size()));
        });
    }
    if (rc) {
        int u = undo.Run();
        return Fail(u ? u : rc, dataFile);
    }

    rc = ChangeKeys(set, CurrentValues(set), oldPos, values, pos, undo, &failedFile);
    if (rc) {
        int u = undo.Run();
        return Fail(u ? u : rc, u ? dataFile : failedFile);
    }
    if (pos != oldPos) {
        // Moved: the old space goes back to the file. When that fails and is taken back, the old
        // record is whole at its place and the rewrite is taken back too. When the release could
        // not be taken back, the old space may be free: every key already names the new record,
        // which stays, current, and the error says the old space was not given back.
        bool kept = true;
        if ((rc = ReleaseSpaceOf(fc, oldPos, &kept)) != 0) {
            if (kept) {
                int u = undo.Run();
                return Fail(u ? u : rc, dataFile);
            }
            std::vector<uint8_t> copy(rec, rec + length);
            CurrentKeys(fc, set, copy.data(), length, pos);
            return Fail(rc, dataFile);
        }
    }
    // Rewritten in place: now the slack may go back to the file. Should that fail, the record
    // simply keeps it (the record and its keys are whole either way).
    if (pos == oldPos && !Fixed(fc))
        WriteVariableRecord(fc->fileNo, pos, rec, length);
    std::vector<uint8_t> copy(rec, rec + length);
    CurrentKeys(fc, set, copy.data(), length, pos);
    return 0;
}

int DeleteRecord(int dataFile)
{
    IsamSet* set = nullptr;
    FileControl* fc = SetOf(dataFile, &set);
    if (!fc)
        return IsamError();
    if (set->current == 0)
        return Fail(kErrNoCurrent, dataFile);
    const uint32_t pos = set->current;
    Undo undo;
    int failedFile = dataFile;
    if (int rc = ChangeKeys(set, CurrentValues(set), pos, KeyValues(set->idx.size()), 0, undo, &failedFile)) {
        int u = undo.Run();
        return Fail(u ? u : rc, failedFile);
    }
    bool kept = true;
    int rc = ReleaseSpaceOf(fc, pos, &kept);
    if (rc && kept) {
        int u = undo.Run();
        return Fail(u ? u : rc, dataFile);
    }
    // Deleted; or the release failed and could not be taken back either: the space may be free
    // now, so no key may lead to it again and the record stays deleted (the error says so).
    set->current = 0;
    for (IsamIndexState& x : set->idx)
        x.current.clear();
    return Fail(rc, dataFile);
}

uint32_t ReadRecord(int dataFile, int index, IsamRead mode, const void* keyValue, void* buffer, uint32_t size,
                    uint32_t* length)
{
    if (length)
        *length = 0;
    IsamSet* set = nullptr;
    FileControl* fc = SetOf(dataFile, &set);
    if (!fc)
        return 0;
    if (index < 0 || index >= static_cast<int>(set->idx.size()) || !buffer) {
        Fail(kErrKeyBuild, dataFile);
        return 0;
    }
    const IsamIndexState& x = set->idx[static_cast<size_t>(index)];
    const int file = x.def.file;
    const int V = x.Value();
    uint8_t target[kMaxKeyBuffer] = {}, found[kMaxKeyBuffer] = {};
    const bool keyed = mode >= kIsamEqual;
    if (keyed) {
        if (!keyValue) {
            Fail(kErrKeyBuild, dataFile);
            return 0;
        }
        memcpy(target, keyValue, static_cast<size_t>(V));
        // Duplicates: the suffix that puts the target before (0) or after (all ones) its value's keys.
        bool after = mode == kIsamGreater || mode == kIsamLessOrEqual;
        if (x.dups)
            PutBE32(target + V, after ? 0xFFFFFFFFu : 0);
    }
    uint32_t pos = 0;
    switch (mode) {
    case kIsamFirst: pos = FirstKey(file, found); break;
    case kIsamLast: pos = LastKey(file, found); break;
    case kIsamNext:
    case kIsamPrevious:
        if (set->current == 0 || x.current.empty()) {
            Fail(kErrNoCurrent, dataFile);
            return 0;
        }
        memcpy(target, x.current.data(), x.current.size());
        pos = mode == kIsamNext ? FindGreaterKey(file, target, found) : FindLessKey(file, target, found);
        break;
    case kIsamEqual:
        pos = FindGreaterOrEqualKey(file, target, found);
        if (pos && memcmp(found, target, static_cast<size_t>(V)) != 0)
            pos = 0;
        break;
    case kIsamGreater: pos = FindGreaterKey(file, target, found); break;
    case kIsamGreaterOrEqual: pos = FindGreaterOrEqualKey(file, target, found); break;
    case kIsamLess: pos = FindLessKey(file, target, found); break;
    case kIsamLessOrEqual: pos = FindLessOrEqualKey(file, target, found); break;
    }
    if (!pos) {
        Fail(EngineError() ? EngineError() : kErrNoRecordForKey, file);
        return 0;
    }
    std::vector<uint8_t> rec;
    if (int rc = ReadRecordBytes(fc, pos, rec)) {
        Fail(rc, dataFile);
        return 0;
    }
    uint8_t rebuilt[kMaxKeyBuffer];
    bool isNull = false;
    if (int rc = BuildValue(fc, x, rec.data(), static_cast<uint32_t>(rec.size()), rebuilt, &isNull)) {
        Fail(rc, dataFile);
        return 0;
    }
    if (isNull || memcmp(rebuilt, found, static_cast<size_t>(V)) != 0) {
        Fail(kErrKeyMismatch, file);   // the index and the record disagree
        return 0;
    }
    if (int rc = DeliverRecord(fc, set, pos, rec, buffer, size, length)) {
        Fail(rc, dataFile);
        return 0;
    }
    return pos;
}

namespace {

// Adds the positions of ix's nodes (its tree and its free-node list) to out: 0 or the error of a
// node read; a tree that reaches more nodes than its file can hold is 158.
int CollectNodes(Index* ix, std::set<uint32_t>& out)
{
    const size_t bound = out.size() + static_cast<size_t>(WalkBound(ix));
    std::vector<uint32_t> todo;
    if (ix->Root())
        todo.push_back(ix->Root());
    while (!todo.empty()) {
        const uint32_t p = todo.back();
        todo.pop_back();
        if (!out.insert(p).second)
            continue;
        if (out.size() > bound)
            return SetError(kErrNotRecord);
        NodeBuffer* nb = GetNode(kGetRead, p, ix);
        if (!nb)
            return EngineError();
        if (!nb->leaf && !nb->Freed())
            todo.insert(todo.end(), nb->ptr.begin(), nb->ptr.end());
    }
    for (uint32_t p = ix->FreeHead(); p; ) {
        if (!out.insert(p).second || out.size() > bound)
            return SetError(kErrNotRecord);
        NodeBuffer* nb = GetNode(kGetRead, p, ix);
        if (!nb)
            return EngineError();
        p = nb->right;
    }
    return 0;
}

// In a superfile host the nodes of the indexes kept in a file's own space (its free-space index,
// a host's member directory) are in-use pieces of that file like its records: the positions of
// their pieces, gathered once per scan when a piece of a node's size is met.
class OwnNodes {
public:
    explicit OwnNodes(FileControl* fc) : m_fc(fc) {}
    // True when the piece at position holds one of those nodes; rc the error of the walk.
    bool Holds(uint32_t piece, int* rc)
    {
        if (!m_walked) {
            m_walked = true;
            m_rc = CollectNodes(&m_fc->space, m_nodes);
            if (!m_rc && m_fc->directory)
                m_rc = CollectNodes(&m_fc->directory->index, m_nodes);
        }
        *rc = m_rc;
        return m_nodes.count(piece + vrec::kHostHeader) != 0;
    }

private:
    FileControl* m_fc;
    bool m_walked = false;
    int m_rc = 0;
    std::set<uint32_t> m_nodes;
};

// The first record in file order at or after position from (0 none, error in *rc).
uint32_t PhysicalFrom(FileControl* fc, uint32_t from, int* rc)
{
    *rc = 0;
    const uint32_t end = fc->LogicalEnd();
    if (Fixed(fc) && !fc->superHost) {
        const uint32_t R = RecordLength(fc);
        std::vector<uint8_t> rec;
        for (uint32_t p = from; R && static_cast<uint64_t>(p) + R <= end; p += R) {
            // A resource takes whole records, only the first of which carries its mark.
            uint8_t head[res::kSpace + 4];
            if (R >= sizeof head) {
                if ((*rc = ReadWriteBlock(kRead, fc, p, head, sizeof head)) != 0)
                    return 0;
                if (Get16(head + res::kMark) == res::kMarkValue) {
                    uint32_t space = Get32(head + res::kSpace);
                    if (space < R || space > end - p) {
                        *rc = SetError(kErrResourceMark);
                        return 0;
                    }
                    p += (space + R - 1) / R * R - R;
                    continue;
                }
            }
            int r = ReadRecordBytes(fc, p, rec);
            if (r == 0)
                return p;
            if (r != kErrRecordDeleted) {
                *rc = r;
                return 0;
            }
        }
        return 0;
    }
    // Pieces of a variable-length file, or of a fixed-length member (its records are the pieces it
    // owns, each of used length R; a record's position is the byte after the piece header).
    const uint32_t h = static_cast<uint32_t>(fc->PieceHeader());
    const bool fixedMember = Fixed(fc);
    OwnNodes nodes(fc);
    for (uint32_t p = from; static_cast<uint64_t>(p) + h <= end;) {
        uint8_t raw[vrec::kHostHeader + 2];
        if ((*rc = ReadWriteBlock(kRead, fc, p, raw, h)) != 0)
            return 0;
        const uint32_t total = Get32(raw + vrec::kTotal), used = Get32(raw + vrec::kUsed);
        if (total < h || total > end - p || used > total - h) {
            *rc = SetError(kErrNotRecord);
            return 0;
        }
        const uint32_t owner = h == vrec::kHostHeader ? Get32(raw + vrec::kOwner) : 0;
        if (Get16(raw + vrec::kMark) == vrec::kInUse && owner == fc->headerRecord && used > 0 &&
            p != fc->headerRecord) {
            if (fixedMember) {
                if (used == RecordLength(fc)) {
                    if ((*rc = ReadWriteBlock(kRead, fc, p + h, raw + h, 1)) != 0)
                        return 0;
                    if (raw[h] != frec::kDeleted)
                        return p + h;
                }
                p += total;
                continue;
            }
            const bool node = h == vrec::kHostHeader && used == fc->NodeSize() && nodes.Holds(p, rc);
            if (*rc)
                return 0;
            // A resource is a record whose data starts with the resource mark.
            if (!node && used < 2)
                return p;
            if (!node && (*rc = ReadWriteBlock(kRead, fc, p + h, raw + h, 2)) != 0)
                return 0;
            if (!node && Get16(raw + h) != res::kMarkValue)
                return p;
        }
        p += total;
    }
    return 0;
}

// Position of the piece or record after the one at position.
uint32_t PhysicalAfter(FileControl* fc, uint32_t position, int* rc)
{
    *rc = 0;
    if (Fixed(fc) && !fc->superHost)
        return position + RecordLength(fc);
    if (Fixed(fc))
        position -= vrec::kHostHeader;   // the member record's piece
    uint8_t raw[vrec::kHeader];
    if ((*rc = ReadWriteBlock(kRead, fc, position, raw, vrec::kHeader)) != 0)
        return 0;
    uint32_t total = Get32(raw + vrec::kTotal);
    if (total < static_cast<uint32_t>(fc->PieceHeader()) || total > fc->LogicalEnd() - position) {
        *rc = SetError(kErrNotRecord);
        return 0;
    }
    return position + total;
}

}  // namespace

uint32_t ReadPhysical(int dataFile, IsamPhysical mode, void* buffer, uint32_t size, uint32_t* length)
{
    if (length)
        *length = 0;
    IsamSet* set = nullptr;
    FileControl* fc = SetOf(dataFile, &set);
    if (!fc)
        return 0;
    if (!buffer) {
        Fail(kErrKeyBuild, dataFile);
        return 0;
    }
    if (mode != kIsamPhysicalFirst && set->current == 0) {
        Fail(kErrNoCurrent, dataFile);
        return 0;
    }
    int rc = 0;
    uint32_t pos = set->current;
    if (mode == kIsamPhysicalFirst)
        pos = PhysicalFrom(fc, static_cast<uint32_t>(hdr::kSize), &rc);
    else if (mode == kIsamPhysicalNext) {
        uint32_t after = PhysicalAfter(fc, set->current, &rc);
        pos = rc ? 0 : PhysicalFrom(fc, after, &rc);
    }
    if (!pos) {
        Fail(rc ? rc : kErrNoRecordForKey, dataFile);
        return 0;
    }
    std::vector<uint8_t> rec;
    if ((rc = ReadRecordBytes(fc, pos, rec)) != 0) {
        Fail(rc, dataFile);
        return 0;
    }
    if ((rc = DeliverRecord(fc, set, pos, rec, buffer, size, length)) != 0) {
        Fail(rc, dataFile);
        return 0;
    }
    Fail(0, -1);
    return pos;
}

// ---- contexts ----

int OpenIsamContext(int dataFile, int number)
{
    IsamSet* set = nullptr;
    if (!SetOf(dataFile, &set))
        return IsamError();
    if (number < 0)
        return Fail(kErrContextNumber, dataFile);
    if (set->contexts.count(number))
        return Fail(kErrContextExists, dataFile);
    set->contexts[number] = set->Save();
    return 0;
}

int SelectIsamContext(int dataFile, int number)
{
    IsamSet* set = nullptr;
    if (!SetOf(dataFile, &set))
        return IsamError();
    auto it = set->contexts.find(number);
    if (it == set->contexts.end())
        return Fail(kErrNoContext, dataFile);
    if (set->selected >= 0 && set->contexts.count(set->selected))
        set->contexts[set->selected] = set->Save();
    set->Load(it->second);
    set->selected = number;
    return 0;
}

int FreeIsamContext(int dataFile, int number)
{
    IsamSet* set = nullptr;
    if (!SetOf(dataFile, &set))
        return IsamError();
    if (!set->contexts.count(number))
        return Fail(kErrNoContext, dataFile);
    if (number == set->selected)
        return Fail(kErrContextSelected, dataFile);
    set->contexts.erase(number);
    return 0;
}

int FreeIsamContexts(int dataFile)
{
    IsamSet* set = nullptr;
    if (!SetOf(dataFile, &set))
        return IsamError();
    set->contexts.clear();
    set->selected = -1;
    return 0;
}

// ---- key-prefix sets ----

namespace {

// Sets up count numbered entries of table once (184 a second time, 185 no memory, 83 a count
// below 1), so that selecting one later never needs memory.
template <class Entry>
int SetUpTable(int dataFile, std::vector<Entry>& table, bool& setUp, int count)
{
    if (setUp)
        return Fail(kErrTableSetUp, dataFile);
    if (count < 1)
        return Fail(kErrContextNumber, dataFile);
    try {
        table.resize(static_cast<size_t>(count));
    } catch (const std::exception&) {   // bad_alloc, or a count beyond what a vector can hold
        return Fail(kErrTableMemory, dataFile);
    }
    setUp = true;
    return 0;
}

}  // namespace

int SetUpPrefixSets(int dataFile, int count)
{
    IsamSet* set = nullptr;
    if (!SetOf(dataFile, &set))
        return IsamError();
    return SetUpTable(dataFile, set->prefixSets, set->prefixSetsSetUp, count);
}

int SetKeyPrefix(int dataFile, int index, const void* prefix, int length)
{
    IsamSet* set = nullptr;
    if (!SetOf(dataFile, &set))
        return IsamError();
    if (index < 0 || index >= static_cast<int>(set->idx.size()) || length < 0 || length > 255 ||
        length > set->idx[static_cast<size_t>(index)].Value() || (length > 0 && !prefix))
        return Fail(kErrKeyBuild, dataFile);
    set->prefix.index = index;
    set->prefix.length = length;
    if (length)
        memcpy(set->prefix.prefix, prefix, static_cast<size_t>(length));
    return 0;
}

int SetKeyPrefixFromCurrent(int dataFile, int index, int length)
{
    IsamSet* set = nullptr;
    if (!SetOf(dataFile, &set))
        return IsamError();
    if (index < 0 || index >= static_cast<int>(set->idx.size()))
        return Fail(kErrKeyBuild, dataFile);
    const IsamIndexState& x = set->idx[static_cast<size_t>(index)];
    if (set->current == 0 || x.current.empty())
        return Fail(kErrNoCurrent, dataFile);
    return SetKeyPrefix(dataFile, index, x.current.data(), length);
}

uint32_t ReadInPrefixSet(int dataFile, IsamRead mode, void* buffer, uint32_t size, uint32_t* length)
{
    IsamSet* set = nullptr;
    if (!SetOf(dataFile, &set))
        return 0;
    if (mode != kIsamFirst && mode != kIsamLast && mode != kIsamNext && mode != kIsamPrevious) {
        Fail(kErrKeyBuild, dataFile);
        return 0;
    }
    if (set->prefix.index < 0) {
        Fail(kErrNoPrefixSet, dataFile);
        return 0;
    }
    const int index = set->prefix.index;
    const IsamIndexState& x = set->idx[static_cast<size_t>(index)];
    const PrefixSet prefix = set->prefix;
    // A step goes on from a record of the set: from anywhere else it would hand out whatever
    // record of the index lies next to it as if it were the set's first or last.
    if ((mode == kIsamNext || mode == kIsamPrevious) && set->current != 0 && !x.current.empty() &&
        !prefix.Holds(x.current)) {
        Fail(kErrNoPrefixSet, dataFile);
        return 0;
    }
    const IsamPosition before = set->Save();
    uint32_t pos = 0;
    if (mode == kIsamFirst || mode == kIsamLast) {
        // The lowest (highest) key value that starts with the prefix.
        std::vector<uint8_t> target(static_cast<size_t>(x.Value()), mode == kIsamFirst ? 0x00 : 0xFF);
        std::copy(prefix.prefix, prefix.prefix + prefix.length, target.begin());
        pos = ReadRecord(dataFile, index, mode == kIsamFirst ? kIsamGreaterOrEqual : kIsamLessOrEqual, target.data(),
                         buffer, size, length);
    } else {
        pos = ReadRecord(dataFile, index, mode, nullptr, buffer, size, length);
    }
    if (!pos) {
        if (IsamError() == kErrNoRecordForKey)
            set->Load(before);
        return 0;
    }
    if (!prefix.Holds(set->idx[static_cast<size_t>(index)].current)) {
        set->Load(before);   // past the set: the current record stays where it was
        if (length)
            *length = 0;
        Fail(kErrNoRecordForKey, x.def.file);
        return 0;
    }
    return pos;
}

int SelectPrefixSet(int dataFile, int number)
{
    IsamSet* set = nullptr;
    if (!SetOf(dataFile, &set))
        return IsamError();
    if (number < 0 || static_cast<size_t>(number) >= set->prefixSets.size())
        return Fail(kErrContextNumber, dataFile);
    set->prefixSets[static_cast<size_t>(set->prefixNumber)] = set->prefix;
    set->prefix = set->prefixSets[static_cast<size_t>(number)];
    set->prefixNumber = number;
    return 0;
}

// ---- batches ----

int SetUpBatches(int dataFile, int count)
{
    IsamSet* set = nullptr;
    if (!SetOf(dataFile, &set))
        return IsamError();
    return SetUpTable(dataFile, set->batches, set->batchesSetUp, count);
}

int StartBatch(int dataFile, int index, const void* prefix, int length)
{
    IsamSet* set = nullptr;
    if (!SetOf(dataFile, &set))
        return IsamError();
    if (set->batch.active)
        return Fail(kErrBatchRunning, dataFile);
    if (index < 0 || index >= static_cast<int>(set->idx.size()) || length < 0 || length > 255 ||
        length > set->idx[static_cast<size_t>(index)].Value() || (length > 0 && !prefix))
        return Fail(kErrBatchPrefix, dataFile);
    const IsamIndexState& x = set->idx[static_cast<size_t>(index)];
    const auto* p = static_cast<const uint8_t*>(prefix);
    uint8_t target[kMaxKeyBuffer] = {}, found[kMaxKeyBuffer];
    if (length)
        memcpy(target, p, static_cast<size_t>(length));
    Batch batch;
    // Bounded by the index's key count: a damaged index cannot make the list grow for ever.
    const long bound = KeyCount(x.def.file) + 1;
    try {
        uint32_t pos = FindGreaterOrEqualKey(x.def.file, target, found);
        while (pos && memcmp(found, p ? p : target, static_cast<size_t>(length)) == 0 &&
               static_cast<long>(batch.positions.size()) < bound) {
            batch.positions.push_back(pos);
            memcpy(target, found, static_cast<size_t>(x.keyLen));
            pos = FindGreaterKey(x.def.file, target, found);
        }
    } catch (const std::bad_alloc&) {
        return Fail(kErrTableMemory, dataFile);
    }
    if (EngineError())
        return Fail(EngineError(), x.def.file);
    batch.active = true;
    set->batch = std::move(batch);
    return 0;
}

int ReadBatch(int dataFile, void* buffer, uint32_t size, uint32_t* count)
{
    if (count)
        *count = 0;
    IsamSet* set = nullptr;
    FileControl* fc = SetOf(dataFile, &set);
    if (!fc)
        return IsamError();
    Batch& b = set->batch;
    if (!b.active)
        return Fail(kErrNoBatch, dataFile);
    if (b.next >= b.positions.size())
        return Fail(kErrBatchDone, dataFile);
    if (!buffer || size < 4)
        return Fail(kErrBatchBuffer, dataFile);
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t used = 4, n = 0;
    std::vector<uint8_t> rec;
    while (b.next < b.positions.size()) {
        const uint32_t pos = b.positions[b.next];
        int rc = ReadRecordBytes(fc, pos, rec);
        if (rc == kErrRecordDeleted) {   // deleted since the batch started
            ++b.next;
            continue;
        }
        if (rc)
            return Fail(rc, dataFile);
        const uint32_t entry = 8 + (static_cast<uint32_t>(rec.size()) + 3) / 4 * 4;
        if (static_cast<uint64_t>(used) + entry > size)
            break;
        Put32(out + used, pos);
        Put32(out + used + 4, static_cast<uint32_t>(rec.size()));
        memset(out + used + 8, 0, entry - 8);
        memcpy(out + used + 8, rec.data(), rec.size());
        used += entry;
        ++n;
        ++b.next;
    }
    if (n == 0 && b.next < b.positions.size())
        return Fail(kErrBatchBuffer, dataFile);
    Put32(out, n);
    if (count)
        *count = n;
    return 0;
}

int EndBatch(int dataFile)
{
    IsamSet* set = nullptr;
    if (!SetOf(dataFile, &set))
        return IsamError();
    if (!set->batch.active)
        return Fail(kErrNoBatch, dataFile);
    set->batch = Batch{};
    return 0;
}

int SelectBatch(int dataFile, int number)
{
    IsamSet* set = nullptr;
    if (!SetOf(dataFile, &set))
        return IsamError();
    if (number < 0 || static_cast<size_t>(number) >= set->batches.size())
        return Fail(kErrContextNumber, dataFile);
    // Moved, not copied: a swap never needs memory.
    set->batches[static_cast<size_t>(set->batchNumber)] = std::move(set->batch);
    set->batch = std::move(set->batches[static_cast<size_t>(number)]);
    set->batches[static_cast<size_t>(number)] = Batch{};
    set->batchNumber = number;
    return 0;
}

}  // namespace kr
