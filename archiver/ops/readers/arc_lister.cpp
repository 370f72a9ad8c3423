#include "readers.h"
#include "reader_util.h"

lister_result list_arc(byte_source &, const lister_io &)
{
    lister_result r;
    return lister_fail(r, MSG_NOT_AN_ARCHIVE);
}
