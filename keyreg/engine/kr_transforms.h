// The transform layer: key segment transforms (transforms.cpp). A segment of a data record is
// turned into key bytes whose byte order (the order of CompareKeys) is the order of the values
// they hold, and key bytes back into record bytes where that is possible. Pure functions of the
// bytes, the segment mode, the record schema and the index's collating table; the ISAM layer
// builds its keys with them.
#pragma once

#include <cstdint>
#include <vector>

#include "kr_errors.h"

namespace kr {

// Segment modes: the transform is mode & 0x10F (0-15; 0x100 set, above 15 and 11 are refused
// with 446); the flags modify it.
enum SegmentMode : int {
    kSegAsIs = 0,            // 0, 4, 7: bytes as they are
    kSegUnsigned = 1,        // 1, 3: little-endian unsigned integer, byte order reversed
    kSegUpper = 2,           // 2, 5: letters a-z as A-Z
    kSegSerial = 3,          // as 1; the ISAM layer puts the file's serial number there on an add
    kSegVariable = 4,        // as 0; for the ISAM layer a variable segment (a short record pads it)
    kSegVariableUpper = 5,   // as 2; a variable segment
    kSegPacked = 6,          // packed decimal, sign in the first byte's high nibble
    kSegSigned = 8,          // little-endian signed integer
    kSegFloat = 9,           // little-endian IEEE float or double
    kSegDecimal = 10,        // 10-byte decimal number (docs/keyreg-format.md section 9.4)
    kSegSchemaFirst = 12,    // 12-15: the schema field's type chooses the transform
    kSegDescending = 16,     // flag: every bit inverted last (larger values first)
    kSegCollate = 32,        // flag: bytes mapped through the index's collating table
    kSegReverseText = 64,    // flag: text reversed, trailing pads kept at the end
};

// A data file's record schema (its definition 1): the pad byte and the fields, a field with a
// repeat count standing for that many fields.
struct RecordSchema {
    uint8_t pad = ' ';
    uint8_t fill = 0;
    struct Field {
        uint16_t length = 0;
        uint8_t type = 0;
        uint8_t repeat = 1;
    };
    std::vector<Field> fields;
    int FieldCount() const;               // fields with their repeats counted
    const Field* FieldAt(int number) const;   // null when number is not below FieldCount()
};

// Decodes a schema definition: count (1), entry size (1, 4), fill (1), pad (1), then per field
// length (2), type (1), repeat (1, 0 counts as 1). 0, or 199 when the bytes are not a schema.
int ParseSchema(const uint8_t* bytes, uint32_t length, RecordSchema& out);

// The transform the field type t gives (types from 171 up count as 146).
int FieldTypeMode(int type);

// What a segment is transformed with: the schema (null when the file has none), the collating
// table (256 entries, null when the index has none).
struct TransformContext {
    const RecordSchema* schema = nullptr;
    const uint16_t* collate = nullptr;
};

// The base transform of mode for field (schema modes), flags dropped: 0..10, or -199, -433,
// -446 (the error, negated).
int ResolveSegmentMode(int mode, int field, const TransformContext& ctx);

// Record bytes to key bytes, in place. field: the schema field number for modes 12-15. 0, or 199
// no schema, 433 field beyond the schema, 446 mode not available (the segment may then be partly
// transformed).
int TransformSegment(uint8_t* segment, int length, int mode, int field, const TransformContext& ctx);

// Key bytes back to record bytes, in place: the flags are undone first (16, then 64: the reversed
// text before the trailing pads is turned back; a text that began with pad bytes cannot be told
// from its pads), then the mode: 0, 2, 4, 5 nothing (case is not restored), 1, 3 and 8, 9 exactly,
// 10 as a normalised number, 6, 7, 11 refused (446). The collating table is not undone.
int UntransformSegment(uint8_t* segment, int length, int mode, int field, const TransformContext& ctx);

}  // namespace kr
