/* The external DOS archivers (LHA, ARJ, the ARC family): their command lines and response
 * files, the list files of names, the batch file run through cy.com, the temporary names in the
 * temp drive's root, the exit status, the captured output and the exit-code messages.
 *
 * Entry names never go into a command line: they travel in list files (LHA "@list", ARJ
 * "!list"); only the program, the archive and the folders are inline, quoted when they hold a
 * blank, and refused (message shown) when they hold a character the command interpreter would
 * take as its own (& | < > ^ " %). */
#pragma once
#include <windows.h>

#include <string>
#include <vector>

constexpr int kDosCommandLimit = 128;   /* gszCommand: a line of 128 characters or more is refused */

/* A text that can stand inline in a command line and a batch file: "" (refused) when it holds
 * one of & | < > ^ " %; quoted when it holds a blank. */
std::string dos_inline_name(const std::string &name);
/* Whether a name can go inline (no & | < > ^ " %). */
bool dos_name_is_safe(const std::string &name);

/* What the builders are given; the caller fills in the forms the type takes (short 8.3 forms
 * unless the type keeps long names). */
struct dos_command_parts {
    std::string program;     /* the archiver's path */
    std::string archive;     /* the archive as the type takes it */
    std::string list_file;   /* the list of entry names ("" when none: all entries) */
    std::string target;      /* extract: the target folder ("" for the current one) */
    std::string base_folder; /* add: the folder the names are relative to ("" when none) */
    std::string password;    /* ARJ */
    std::string temp_folder; /* ARJ "-w": "" when not usable */
    int action = 0;          /* AddAction: 0 add, 1 freshen, 2 move, 3 update */
    bool reload_pending = false;   /* the list is marked for reload: freshen becomes add */
    bool recurse = false, full_paths = false;
    bool use_paths = false, overwrite = false;
    bool long_names = false;       /* the archive keeps long names (ARJ: item-per-line " -@") */
    bool long_name_option = false; /* ARJ add "-hf " */
    bool removable = false;        /* ARJ add "-vva " */
    int arj_compression = 1;       /* ArjCompression: 0 " -jm1 ", else " -m3 " */
    bool no_b5 = false;            /* ARJ extract without "-b5 " */
    bool entry_has_folder = false; /* LHA make .EXE "/x1 " */
    bool names_have_star = false;  /* a listed name holds '*': no "/p" or "-p" */
};

/* LHA lines (ANSI: the caller converts to OEM). False when the line reaches the 128 limit or an
 * inline name is refused. */
bool lha_add_line(const dos_command_parts &p, std::string *out);
bool lha_delete_line(const dos_command_parts &p, std::string *out);
bool lha_extract_line(const dos_command_parts &p, std::string *out);
bool lha_test_line(const dos_command_parts &p, std::string *out);
bool lha_make_exe_line(const dos_command_parts &p, std::string *out);

/* ARJ response files, whole (ANSI; names converted to OEM when written). */
std::string arj_add_response(const dos_command_parts &p);
std::string arj_delete_response(const dos_command_parts &p);
std::string arj_extract_response(const dos_command_parts &p);
/* ARJ command lines: "<program> @<response>", test and make .EXE. */
bool arj_response_line(const dos_command_parts &p, const std::string &response_file, std::string *out);
bool arj_test_line(const dos_command_parts &p, std::string *out);
bool arj_make_exe_line(const dos_command_parts &p, std::string *out);
/* ARC extract: by the program's base name (arc, arce, arc-e, pkxarc, pkunpak); names blank
 * separated (each must be safe), at most 260 characters. */
bool arc_extract_line(const dos_command_parts &p, const std::vector<std::string> &names, std::string *out);

/* The line with the value after every "-g" replaced by "***" (for logs and the output log). */
std::string mask_arj_password(const std::string &line);

/* Batch text: "@echo off\n", the drive and "cd" lines when asked, the command ('%' doubled). */
std::string dos_batch_text(const std::string &command, bool change_folder, char drive, const std::string &folder);

/* The run files in the temp drive's root, chosen together. */
struct dos_temp_names {
    char status[MAX_PATH];   /* "%c:\WD%x" */
    char marker[MAX_PATH];   /* "%c:\WP%x" */
    char output[MAX_PATH];   /* "%c:\WO%x" */
    int number;
};
/* For 1 to 999: skipped when the marker or the status exists; taken when the output name can
 * be created (CREATE_NEW: two instances never share a number). False when none (402 is the
 * caller's). */
bool choose_dos_temp_names(char drive, dos_temp_names *out /* OUT */);
/* Writes the names' list file in the temp folder ("CYT", one name a line, OEM); its path in
 * *path. False (nothing left) on failure. */
bool write_dos_list_file(const std::vector<std::string> &names, std::string *path /* OUT */);

/* Exit status of a run (the status file): the number, 220 unreadable; 314 missing, 643 empty
 * and 398/397 are shown and give 219. The file is deleted. */
int read_errorlevel_file(const char *path, const char *program_name);
/* The output log: the command (password masked), the list or response file's lines (" >"), the
 * output file's lines (OEM converted, CR pieces, blank pieces dropped); the output file is
 * deleted. */
void show_dos_output(const std::string &command, const std::string &list_title, const std::string &list_file,
                     const char *output_file);

/* Runs one archiver command line through a batch file and cy.com, everything in the temp
 * drive's root, each file deleted afterwards. The exit status (0 success; 219 already
 * reported; -1 not run). */
int run_dos_archiver(const std::string &command, const std::string &program_name, const std::string &list_file,
                     const std::string &response_file);
/* Type 2 lzh, 3 arj: the message of an exit code; arc: 406 and the output. */
void report_archiver_exit(int type, int status, const std::string &program_name);

/* The open archive's ARJ program check: its file date (before 1995-12-12 the message `message`
 * and false; on or after 1997-11-16 outside NT the arj row keeps long names). */
bool arj_program_check(UINT message);
/* After an ARJ run: the "ARJ x.yy" line of the output against the long-name state; false (1400
 * shown) on a mismatch. */
bool arj_version_matches(const std::vector<std::string> &output_lines, bool long_names, bool win_nt);
/* An arj archive on a removable drive missing under its name: the first "<base>.A*". */
bool find_multivolume_arj(const char *path, char *out /* OUT: MAX_PATH */);

/* Program-wide flags: the batch file first changes to the current drive and folder; ARJ
 * extracts without "-b5 ". Set for each run by dos_set_run_flags. */
extern bool g_dos_batch_changes_folder;
extern bool g_arj_without_b5;
/* Sets both flags for the next run: "-b5" dropped when the options restore attributes; the
 * batch's "cd" when the line names something relative to the current folder. */
void dos_set_run_flags(bool names_relative_to_current_folder);

/* Debug mode ([Coffer] "DebugX"): each run's batch text, password masked, is kept here (the
 * temporary folder's "cydebug.bat"), replacing the previous run's. */
std::string debug_batch_path(void);

/* Whether the text holds bytes of 0x80 and above. */
bool dos_has_high_bytes(const std::string &text);

/* The short-name copy of the open archive for one run, for a name a DOS program cannot take
 * (bytes of 0x80 and above): a plain 8.3 name ("CYA" + number + the extension) in the temporary
 * folder, made with CREATE_NEW. */
class dos_archive_copy {
public:
    /* Copies the archive (reserves the name only when it does not exist yet); false when no
     * copy could be made. */
    bool make(const char *archive);
    const std::string &path() const { return m_copy; }
    std::string folder(void) const;
    /* After the run: a copy the program changed (or made) replaces the archive when
     * `changes_archive`; the copy is deleted (459 when it cannot be; 17232 keeps it when the
     * archive could not be replaced). */
    void finish(bool changes_archive);
    /* Make .EXE: the maker's "<copy base>.EXE" beside the copy becomes "<archive base>.exe"
     * beside the archive; false when there is none. */
    bool take_made_exe(void);

private:
    std::string stamp(void) const;
    static bool replace_from(const std::string &source, const std::string &target);
    std::string m_archive, m_copy, m_before;
    bool m_existed = false;
};

/* The archiver's configured path ([Programs] lha/arj/arc; "(none)" is none) for a type. */
bool dos_archiver_program(int type, char *out /* OUT: MAX_PATH */);

/* The operations on the open archive (lzh, arj; arc extracts only). Names: the entries to act
 * on (empty: all). Each builds, runs, and when the line reached the limit builds again with the
 * archive named without its folder. 0 success, else the exit status (reported). */
struct external_add_request {
    std::vector<std::string> names;   /* files to add, relative to base_folder when set */
    std::string base_folder;
    int action = 0;                   /* AddAction */
    bool recurse = false, full_paths = false;
    bool long_name_option = false;    /* ARJ "-hf " when the archive keeps long names */
    bool reload_pending = false;      /* the list is marked for reload: freshen adds */
};
int external_add_with_retry(const external_add_request &rq);
int external_delete_with_retry(const std::vector<std::string> &names);
int external_extract_with_retry(const std::vector<std::string> &names, const char *target, bool use_paths,
                                bool overwrite);
/* The selected list entries' names (all without a selection). */
std::vector<std::string> selected_entry_names(void);

/* Extract and test of lzh, arj and arc through the external programs (the defaults of
 * g_extract_handlers): list_file "selected" for the list's selection, null for all entries; the
 * test line in the OEM code page. */
bool external_extract(int type, const char *list_file, const char *target, bool use_paths, bool overwrite);
bool run_external_test(const char *command);

/* The 8.3 form of a path (the path itself when there is none). */
std::string short_form_of(const char *path);

/* make_exe.cpp */
/* Actions/Make .EXE on the open archive (zip, lzh, arj; a cabinet gives 799). */
void make_exe_command(HWND owner);
/* Starts a zip maker (application name, command line); null: CreateProcess. Tests record. */
extern bool (*g_make_exe_start)(const char *program, const char *command_line);
