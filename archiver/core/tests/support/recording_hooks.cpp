/* Test defaults of the operation hooks: each records its call and does nothing, so that a test
 * of the window or of one operation runs without the others. The facts say "no archive". The
 * program never links this file: its hooks are the real operations (install_operations). */
#include "recording_hooks.h"

#include <cstdio>

// Defined above g_hooks_ready on purpose: within one file statics are built in order of
// definition, so the vector exists by the time the reset that runs before main() clears it.
static std::vector<std::string> g_recorded;

// Hands out the live record, not a copy: later hook calls show up in it and ops_reset_hooks()
// empties it, so a test that wants to compare across a reset must copy it first.
std::vector<std::string> &ops_recorded_calls(void)
{
    return g_recorded;
}

// Joins name and arguments with one space. Null or empty arguments add nothing, so an empty path
// given to open_file is recorded as plain "open_file", with no trailing space.
static void record(const char *name, const char *args = nullptr)
{
    std::string line = name;
    if (args && *args) {
        line += ' ';
        line += args;
    }
    g_recorded.push_back(line);
}

static void record_int(const char *name, int value)
{
    // Room for the longest int, "-2147483648", which takes 11 characters and the terminator.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    record(name, text);
}

// Assigns the hooks one by one, so a hook added to g_ops needs a line here too, or a replacement
// made by one test stays in place for the next. A test calls this first and then overrides single
// entries. The lambdas capture nothing; they reach the record through its static storage.
void ops_reset_hooks(void)
{
    g_recorded.clear();
    // The hooks that only answer a question record nothing, so the record holds operations and a
    // test can compare it whole. Texts are "" and not null, so the code under test can read them
    // directly.
    g_ops.archive_open = [] { return false; };
    g_ops.archive_path = []() -> const char * { return ""; };
    g_ops.archive_type = [] { return 0; };
    g_ops.archive_spanned = [] { return false; };
    g_ops.archive_has_setup = [] { return false; };
    g_ops.archive_setup_program = []() -> const char * { return ""; };
    g_ops.checkout_allows = [] { return true; };
    g_ops.install_in_progress = [] { return false; };
    g_ops.archive_capabilities = [] { return archive_caps(); };
    g_ops.archive_listing = [] { return false; };
    g_ops.sfx_configured = [] { return false; };
    // The startup flag becomes part of the name: a.zip gives "open_file startup a.zip" at startup
    // and "open_file a.zip" otherwise.
    g_ops.open_file = [](const char *path, bool at_startup) {
        record(at_startup ? "open_file startup" : "open_file", path);
        return false;
    };
    g_ops.close_archive = [] { record("close_archive"); };
    g_ops.new_archive = [](HWND) { record("new_archive"); };
    g_ops.open_dialog = [](HWND, bool fav) { record(fav ? "open_dialog favourites" : "open_dialog"); };
    g_ops.add = [](HWND) { record("add"); };
    g_ops.delete_entries = [](HWND) { record("delete_entries"); };
    g_ops.extract = [](HWND, int mode) { record_int("extract", mode); };
    g_ops.view = [](HWND) { record("view"); };
    g_ops.install = [](HWND) { record("install"); };
    g_ops.checkout = [](HWND) { record("checkout"); };
    g_ops.make_exe = [](HWND) { record("make_exe"); };
    g_ops.test = [](HWND, bool check) { record_int("test", check ? 1 : 0); };
    g_ops.comment = [](HWND) { record("comment"); };
    g_ops.move_archive = [](HWND) { record("move_archive"); };
    g_ops.copy_archive = [](HWND) { record("copy_archive"); };
    g_ops.rename_archive = [](HWND) { record("rename_archive"); };
    g_ops.delete_archive = [](HWND) { record("delete_archive"); };
    g_ops.decode = [](HWND) { record("decode"); };
    g_ops.print = [](HWND) { record("print"); };
    g_ops.shortcut = [](HWND) { record("shortcut"); };
    g_ops.virus_scan = [](HWND) { record("virus_scan"); };
    g_ops.scanner_configured = [] { return false; };
    g_ops.about = [](HWND) { record("about"); };
    g_ops.tips = [](HWND) { record("tips"); };
    g_ops.help_contents = [](HWND) { record("help_contents"); };
    g_ops.view_last_output = [](HWND) { record("view_last_output"); };
    g_ops.browser_config = [](HWND) { record("browser_config"); };
    g_ops.shell_config = [](HWND) { record("shell_config"); };
    g_ops.program_locations = [](HWND) { record("program_locations"); };
    g_ops.config_sheet = [](HWND, int page) { record_int("config_sheet", page); };
    // A null verb is printed as empty text but the space before it stays: entry 3 without a verb
    // is recorded as "open_entry 3 ". snprintf cuts a verb that does not fit the 64 bytes.
    g_ops.open_entry = [](HWND, int entry, const char *verb) {
        char args[64];
        snprintf(args, sizeof args, "%d %s", entry, verb ? verb : "");
        record("open_entry", args);
    };
    g_ops.wizard = [](HWND) {
        record("wizard");
        return true;
    };
    g_ops.wizard_may_run = [] { return true; };
    g_ops.wizard_confirm_switch = [] { return true; };
    g_ops.uninstall = [](bool quiet) {
        record(quiet ? "uninstall quiet" : "uninstall");
        return 0;
    };
    g_ops.addon_uninstall = [](const char *name) { record("addon_uninstall", name); };
    g_ops.browser_support = [](int request) { record_int("browser_support", request); };
    g_ops.add_list_file = [](const char *list) { record("add_list_file", list); };
    // The unnamed last argument is left out of the record. The two flags print as 1 or 0, so the
    // line ends in four numbers: mode, level, recurse, folders.
    g_ops.command_line_add = [](const char *archive, const char *spec, int mode, int level, bool recurse,
                                bool folders, const char *) {
        char args[2 * MAX_PATH + 32];
        snprintf(args, sizeof args, "%s %s %d %d %d %d", archive, spec, mode, level, recurse, folders);
        record("command_line_add", args);
        return true;
    };
    g_ops.archive_entry_count = [] { return 0; };

    g_ops.extract_all_to = [](HWND, const char *folder) {
        record("extract_all_to", folder);
        return false;
    };
    g_ops.config_page_proc = [](int) -> DLGPROC { return nullptr; };
    g_ops.run_setup = [](HWND) {
        record("run_setup");
        return true;
    };
    g_ops.complete_setup = [](HWND) { record("complete_setup"); };
    g_ops.association_check = [](HWND) { record("association_check"); };
    g_ops.set_pending_extract = [](const char *folder, bool junk, bool overwrite, const char *) {
        char args[MAX_PATH + 16];
        snprintf(args, sizeof args, "%s %d %d", folder, junk, overwrite);
        record("set_pending_extract", args);
    };
    g_ops.check_viewed_files = [] { record("check_viewed_files"); };

    /* Drag and drop: a drop is recorded; handed-over names are opened. */
    g_ops.drop_message = [](HWND, UINT message, HDROP drop) {
        if (message == WM_DROPFILES) {
            record("drop_files");
            // The hook owns the drop handle it receives, so even a default that ignores the files
            // must release it, and just once.
            DragFinish(drop);
        } else {
            record_int("drop_message", int(message));
            // For the other messages the handle is released as a plain global memory block.
            GlobalFree(drop);
        }
    };
    g_ops.add_dropped = [](HWND, const char *const *names, int count, const char *folder, int action, bool recurse,
                           bool save_path, const char *) {
        // The number of names has no limit here, so they are gathered in a string and not in a
        // fixed buffer. Names a and b with no folder, action 0 and only recurse set give
        // "add_dropped a|b [] 0 1 0".
        std::string args;
        for (int i = 0; i < count; i++)
            args += std::string(i ? "|" : "") + names[i];
        char tail[MAX_PATH + 32];
        snprintf(tail, sizeof tail, " [%s] %d %d %d", folder ? folder : "", action, recurse, save_path);
        record("add_dropped", (args + tail).c_str());
    };
    // Looks up g_ops.open_file at the time of the call, so a test's own open_file receives the
    // name. With the default in place the record shows "open_file" and the text, and no entry for
    // the hand-over itself.
    g_ops.handed_over = [](HWND, const char *text) { g_ops.open_file(text, false); };
    g_ops.list_drag = [](HWND, bool whole, POINT) { record_int("list_drag", whole ? 1 : 0); };
    g_ops.is_download = [](char *argument) {
        record("is_download", argument);
        return 0;
    };
    g_ops.listview_styles = []() -> DWORD { return 0; };
}

/* Filled before main() so that a test's hooks are never null. */
static const bool g_hooks_ready = (ops_reset_hooks(), true);
