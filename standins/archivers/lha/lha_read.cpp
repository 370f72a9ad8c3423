/* LHA.EXE stand-in: list, extract and test, and their exit codes: a damaged, refused or
 * unwritable entry, a name that matched nothing or headers that stop early give 1; an archive
 * that cannot be read 2. */
#include "lha.h"

#include "archive_commands.h"

namespace {

read_request lha_request(const lha_command &c, bool test_only)
{
    return make_read_request(2, c.archive, c.names, c.full_match, test_only, c.folder, c.paths, c.overwrite);
}

}  // namespace

int lha_list(const lha_command &c)
{
    return run_list(lha_request(c, false)) ? lha_ok : lha_fatal;
}

int lha_extract(const lha_command &c, bool test_only)
{
    read_report r = run_read(lha_request(c, test_only));
    if (!r.listed)
        return lha_fatal;
    if (r.damaged || r.write_failed || r.refused || r.unsupported || r.unmatched || r.ended_early)
        return lha_not_processed;
    return lha_ok;
}
