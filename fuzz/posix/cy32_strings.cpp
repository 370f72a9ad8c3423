// The compression library's string table (standins/cy32/cy32_strings.rc) for LoadStringA in
// the native fuzz build; the rows are generated from the resource script.
#include "message_ids.h"
#include "string_resources.h"

namespace {

struct StringRow {
    unsigned id;
    const char *text;
};

const StringRow kStrings[] = {
#include "cy32_strings.inc"
};

}  // namespace

const char *fuzz_posix_string(unsigned id)
{
    for (const StringRow &row : kStrings)
        if (row.id == id)
            return row.text;
    return nullptr;
}
