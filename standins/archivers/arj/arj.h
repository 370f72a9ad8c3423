/* ARJ.EXE stand-in: the commands coffer32 gives ARJ, done on .ARJ archives.
 *
 *   ARJ @response                      the command, switches and items from a response file
 *   ARJ e|x|t|l|v [-switches] archive [folder\] [!list | names]      extract, test, list
 *   ARJ a|u|f|m [-switches] archive [base\] [!list | names]           add, update, freshen, move
 *   ARJ d [-switches] archive [!list | names]                         delete
 *   ARJ y -je|-je1 archive                                            self-extracting
 *                                                                     <archive>.EXE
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

/* Which folders an added entry's name keeps: its path as named (without the drive), the path
 * below the base folder ("-e1"), or none ("-e"). */
enum arj_paths { arj_paths_as_named, arj_paths_below_base, arj_no_paths };

struct arj_command {
    char command = 0;
    bool recurse = false;
    bool self_extractor = false;   /* -je */
    arj_paths paths = arj_paths_as_named;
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

/* arj_write.cpp */
int arj_add(const arj_command &c);
int arj_delete(const arj_command &c);
