/* coffer32's command line: the switches in the order they are tested, the compact action syntax
 * ("-a", "-f", "-m", "-u" add; "-e" extract) and list files. The parser is a pure function of
 * the text: it fills the state and says what is left to open or what to do instead. */
#pragma once
#include <windows.h>

#include <string>

struct NameNode;

struct command_line_state {
    bool action;            /* a windowless or automatic run */
    bool no_forwarding;     /* not handed to a running instance */
    int add_mode;           /* 0 add, 1 freshen, 2 move, 3 update */
    int level;              /* 0 maximum, 1 normal, 2 fast, 3 super fast, 4 none */
    bool hidden_system, recurse, store_folders;
    std::string password;   /* option -s, at most 99 characters */
    bool junk_folders, overwrite;
    bool extract_at_start, extract_dialog;
    std::string extract_folder;
    std::string file_spec;  /* what to add ("*.*" when none; "@name" a list file) */
    std::string archive;    /* the action's archive, ".zip" added when it has no extension */
    bool start_minimized, run_minimized, delete_list_file;
    bool wizard, no_wizard, no_bitmaps;
    bool fm_start, fm_place, from_cd, virus_scan;
    bool setup, clean_install, auto_install, run_after, no_group, no_icon, no_uninstall;
    bool debug, debugx;
};

/* What the command line asks for besides the file text. */
enum cmdline_request {
    cl_open,              /* open the remaining text (possibly empty) */
    cl_syntax_error,      /* message 644; nothing to open */
    cl_done,              /* handled completely (nothing to open, no request) */
    cl_inichange, cl_addx, cl_fm_config, cl_fm_about, cl_dump,
    cl_inet_config, cl_inet_install, cl_inet_uninstall, cl_addon_uninstall,
};

struct command_line_result {
    cmdline_request request = cl_open;
    std::string text;       /* the file text to open (cl_open), or the request's argument */
};

/* Parses the text into state (reset first). */
command_line_result parse_command_line_text(const char *text, command_line_state *state /* OUT */);

/* action.cpp */
/* The windowless add: the file spec, or a list file's names ("@name": a zip takes them one by
 * one, LZH and ARJ the file whole, other types 1417; "-* " deletes it afterwards). Exit code 1,
 * the main window closed. */
void run_command_line_action(const command_line_state &state);

/* list_file.cpp */
/* Reads a list file: one name a line (quotes removed, trailing blanks cut, empty lines skipped,
 * a folder gets "\*.*"); over-long lines are reported in the output log and skipped. False when
 * the file cannot be read (message 314) or a name cannot be added (the list is freed). */
bool read_list_file(const char *path, NameNode **list /* OUT */);

/* instance.cpp */
extern const ULONG_PTR kHandOverMagic;   /* WM_COPYDATA dwData of a hand-over */
bool find_running_instance(const char *file_text, bool no_forwarding);
