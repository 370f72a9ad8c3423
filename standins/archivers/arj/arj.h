/* ARJ.EXE stand-in: the commands coffer32 gives ARJ, done on .ARJ archives.
 *
 *   ARJ @response                      the command, switches and items from a response file
 *   ARJ e|x|t|l|v [-switches] archive [folder\] [!list | names]
 *
 * A response file's first line holds the command and switches separated by blanks; every
 * later line is one item (archive, folder, "!list" or name), blanks kept, as after "-@".
 * Switches (several letters may follow one '-'): i (no progress), jyc (create folders, with
 * 'o' also overwrite), p (match with folders), g<password>, w<folder>, v, va, b<n>, r, e, e1,
 * jm1, m<n>, hf: the ones that change nothing here are accepted. An archive named without an
 * extension gets ".ARJ". Exit codes: 0 done, 1 warning (a name matched nothing), 2 fatal,
 * 3 CRC error, 5 write error, 6 cannot open, 7 command error, 9 not an ARJ archive. */
#pragma once

#include <string>
#include <vector>

#include "archiver_tool.h"

struct arj_command {
    char command = 0;
    bool overwrite = false, full_match = false;
    std::string password;
    std::string archive;
    std::string folder;
    std::vector<std::string> names;
};

enum arj_exit {
    arj_ok = 0, arj_warning = 1, arj_fatal = 2, arj_crc_error = 3, arj_write_error = 5, arj_cannot_open = 6,
    arj_user_error = 7, arj_not_arj = 9,
};

/* arj_read.cpp */
int arj_list(const arj_command &c);
int arj_extract(const arj_command &c, bool test_only);
