/* The Program Manager conversation: DDE execute commands to the "PROGMAN" service (groups and
 * items for coffer32 itself, for CheckOut and for setup), and the group queries. Commands are
 * built with progman_build_command, which quotes every argument and refuses what Program
 * Manager cannot carry. */
#pragma once
#include <windows.h>

#include <string>
#include <vector>

/* Longest command sent, in characters (without the terminating zero). */
constexpr size_t kProgmanCommandMax = 1025;

/* "[Verb("a","b",...)]" with every argument quoted. False, with out cleared and a log line,
 * when an argument holds '"', '[' or ']' (Program Manager has no escape for them) or the
 * command would exceed kProgmanCommandMax. Numbers and other bare tokens go in unquoted_tail,
 * appended after the quoted arguments as given (", 1"). */
bool progman_build_command(const char *verb, const std::vector<std::string> &args, std::string &out /* OUT */,
                           const char *unquoted_tail = nullptr);

/* One conversation that sends every command in order as an execute transaction (7000 ms
 * each) with the wait cursor up. A visible "PROGMAN" window is disabled meanwhile on the old
 * shell. Returns the number of commands acknowledged; -1 when no server answered. Commands
 * over kProgmanCommandMax are not sent (logged). */
int progman_send_commands(const std::vector<std::string> &commands);

/* Setup's and uninstall's group operations: 1 creates the "Coffer" group with its items,
 * 4 deletes it; other numbers send the given owner's commands (after activating the main
 * window for 2, CheckOut). 0 when no server answered, else 1. */
struct progman_setup {
    std::string program_folder;   /* with a trailing '\' */
    std::string program_file;     /* "coffer32.exe" */
    bool uninstall_item = true;   /* false with "/nouninstall" */
    bool sfx_item = false;        /* the self-extractor maker's item */
    bool browser_items = false;   /* the browser-support library lies in the program folder */
};
int progman_group_operation(int operation, const progman_setup &setup, const std::vector<std::string> &commands);
/* The browser-support items: add (operation 5; the group is created when it did not exist,
 * else shown first on the old shell) or remove (operation 6). Every argument quoted. */
std::vector<std::string> progman_browser_commands(const progman_setup &setup, bool add, bool group_exists,
                                                  bool old_shell);
/* The commands of operation 1, in order. */
std::vector<std::string> progman_setup_commands(const progman_setup &setup);

/* Group queries (request "GROUPS", then a group's own item). */
bool progman_group_exists(const char *group);
/* True when an item of any group has the text as a case-insensitive prefix of its command (up
 * to its first blank or quote), of its working folder and icon file joined by '\', or of its
 * icon file. */
bool progman_find_item(const char *text);

/* Pure parts of the queries, over the server's answers. */
bool progman_groups_text_has(const char *groups_text, const char *group);
bool progman_group_text_has_item(const char *group_text, const char *text);

/* Test seam: called with each conversation once connected (the tests check whose it is). */
extern void (*g_progman_connected)(HCONV conversation);
