/* ARJ.EXE stand-in: list, extract and test, and their exit codes: a damaged entry 3, an
 * unwritable one 5, an archive that cannot be opened 6 or read 9, a refused or unknown entry,
 * a name that matched nothing or headers that stop early 1. */
#include "arj.h"

#include "archive_commands.h"

namespace {

read_request arj_request(const arj_command &c, bool test_only)
{
    read_request rq =
        make_read_request(3, c.archive, c.names, c.full_match, test_only, c.folder, c.command == 'x', c.overwrite);
    rq.options.password = c.password;
    return rq;
}

}  // namespace

int arj_list(const arj_command &c)
{
    return run_list(arj_request(c, false)) ? arj_ok : arj_not_arj;
}

int arj_extract(const arj_command &c, bool test_only)
{
    read_report r = run_read(arj_request(c, test_only));
    if (!r.opened)
        return arj_cannot_open;
    if (!r.listed)
        return arj_not_arj;
    if (r.damaged)
        return arj_crc_error;
    if (r.write_failed)
        return arj_write_error;
    if (r.refused || r.unsupported || r.unmatched || r.ended_early)
        return arj_warning;
    return arj_ok;
}
