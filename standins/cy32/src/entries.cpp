// The library's exported entries: the three init entries that take the program's callback
// tables, the three work entries, the two drop-list entries and the marker. Every work entry
// is a firewall: no C++ exception crosses back into the program (an allocation failure
// becomes CY_NO_MEMORY, with the program's own out-of-memory text).
#include <windows.h>

#include <cstring>
#include <new>

#include "callback_tables.h"
#include "cy32_api.h"
#include "drop_list.h"
#include "uncompress_op.h"
#include "unzip_op.h"
#include "zip_op.h"

using namespace cy32;

namespace {

template <typename Table>
int install(Table &slot, const void *const *table)
{
    if (!table)
        return 0;
    std::memcpy(&slot, table, sizeof(Table));
    return 1;
}

using ErrorCallback = int(CALLBACK *)(int code, const char *text);

// help_codes: the zip and uncompress tables take the program's help codes, unzip the result.
template <typename Run>
int guarded(int32_t *result, const char *oom_text, ErrorCallback error, bool help_codes, Run run)
{
    int rc;
    try {
        rc = run();
    } catch (const std::bad_alloc &) {
        rc = CY_NO_MEMORY;
        if (error)
            error(help_codes ? help_code_for(rc) : rc, oom_text ? oom_text : "Memoria insuficiente");
    } catch (...) {
        rc = CY_ERROR;
    }
    if (result)
        *result = rc;
    return rc;
}

}  // namespace

extern "C" {

// Marker export: its presence tells the program this is the library it expects.
int ZE56 = 0x56;

int CALLBACK cy_zip_init(const void *const *table)
{
    return install(tables().zip, table);
}

int CALLBACK cy_unzip_init(const void *const *table)
{
    return install(tables().unzip, table);
}

int CALLBACK cy_uncompress_init(const void *const *table)
{
    return install(tables().uncompress, table);
}

int CALLBACK cy_zip(ZipRequest *request)
{
    if (!request)
        return CY_BAD_REQUEST;
    return guarded(&request->result, tables().zip.out_of_memory_text, tables().zip.error, true,
                   [&] { return run_zip(*request); });
}

int CALLBACK cy_unzip(UnzipRequest *request)
{
    if (!request)
        return CY_BAD_REQUEST;
    return guarded(&request->result, tables().unzip.out_of_memory_text, tables().unzip.error, false,
                   [&] { return run_unzip(*request); });
}

int CALLBACK cy_uncompress(UnzipRequest *request)
{
    if (!request)
        return CY_BAD_REQUEST;
    return guarded(&request->result, tables().uncompress.out_of_memory_text, tables().uncompress.error, true,
                   [&] { return run_uncompress(*request); });
}

HGLOBAL CALLBACK cy_drag_create_files(const POINT *point, BOOL nonclient)
{
    return create_drop_list(point, nonclient);
}

HGLOBAL CALLBACK cy_drag_append_file(HGLOBAL list, const char *name)
{
    return append_drop_file(list, name);
}

}  // extern "C"
