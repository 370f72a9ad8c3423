/* The Program Manager conversation over DDEML: a client instance that fails every server
 * transaction, one conversation with service and topic "PROGMAN" per batch of commands, each
 * sent as an execute transaction whose data is the command with its terminating zero. Group
 * queries request "GROUPS" and a group's own item as text. */
#include "progman.h"

#include <ddeml.h>

#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"

void (*g_progman_connected)(HCONV conversation);

enum { IDS_PM_BROWSER_UNINSTALL = 1262, IDS_PM_BROWSER_CONFIG = 1270, IDS_PM_UNINSTALL = 649, IDS_PM_MANUAL = 650, IDS_PM_WHATS_NEW = 651, IDS_PM_SFX = 793, IDS_PM_SKIPPED = 21110 };

// The limit applies to each transaction separately, so a batch of ten commands to a server that
// stalls can hold the caller for about 70 seconds.
static const DWORD kTimeoutMs = 7000;
static const size_t kAnswerMax = 4096;

static HDDEDATA CALLBACK client_callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return nullptr;   /* a client only: no server transaction succeeds */
}

namespace {
/* One DDEML client instance and its conversation with Program Manager; both end with it. */
struct progman_conversation {
    // Zero has two uses here: DdeInitializeA needs it on entry to open a new instance, and the
    // destructor reads it as nothing to uninitialize.
    DWORD instance = 0;
    HCONV conversation = nullptr;
    // Failure is not thrown. Whether DDEML does not start or no server answers, conversation stays
    // null, so callers must test it before calling execute or request.
    progman_conversation()
    {
        if (DdeInitializeA(&instance, client_callback, APPCMD_CLIENTONLY | CBF_FAIL_ALLSVRXACTIONS, 0) != DMLERR_NO_ERROR) {
            instance = 0;
            return;
        }
        HSZ name = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
        // One string handle serves as both service and topic because the two names are equal. The
        // result is null when no server accepts.
        conversation = DdeConnect(instance, name, name, nullptr);
        DdeFreeStringHandle(instance, name);
        if (conversation && g_progman_connected)
            g_progman_connected(conversation);
    }
    ~progman_conversation()
    {
        // The order matters: the conversation belongs to the instance, so it is disconnected while
        // the instance still exists.
        if (conversation)
            DdeDisconnect(conversation);
        if (instance)
            DdeUninitialize(instance);
    }
    // A copy would hold the same two handles, and both destructors would release them.
    progman_conversation(const progman_conversation &) = delete;
    progman_conversation &operator=(const progman_conversation &) = delete;

    bool execute(const std::string &command)
    {
        DWORD result = 0;
        // The command goes as a raw buffer, for which an execute transaction takes a null item and
        // format 0. A null return covers both a refusal and a timeout.
        return DdeClientTransaction((LPBYTE)command.c_str(), (DWORD)command.size() + 1, conversation, nullptr, 0,
                                    XTYP_EXECUTE, kTimeoutMs, &result) != nullptr;
    }

    /* The text of an item, at most kAnswerMax bytes; empty when refused. */
    std::string request(const char *item)
    {
        HSZ name = DdeCreateStringHandleA(instance, item, CP_WINANSI);
        HDDEDATA data = DdeClientTransaction(nullptr, 0, conversation, name, CF_TEXT, XTYP_REQUEST, kTimeoutMs, nullptr);
        DdeFreeStringHandle(instance, name);
        std::string text;
        if (data) {
            // With a null buffer DdeGetData only reports the size, which is then capped before the
            // real copy. Whatever lies beyond the cap is dropped.
            DWORD size = DdeGetData(data, nullptr, 0, 0);
            if (size > kAnswerMax)
                size = kAnswerMax;
            text.resize(size);
            DdeGetData(data, (LPBYTE)&text[0], size, 0);
            // The data may include the terminating zero and bytes after it, which must not become
            // part of the string: "A", CR, LF, zero arrives as 4 bytes and leaves 3.
            text.resize(strnlen(text.c_str(), size));
            // The client owns the handle a request returns and must free it, after the last read.
            DdeFreeDataHandle(data);
        }
        return text;
    }
};

void log_skipped(const std::string &what)
{
    char text[kLogLineMax + 1];
    // The resource string is the format and has to take exactly one string argument. Text longer
    // than kLogLineMax is cut.
    snprintf(text, sizeof text, load_res_string(IDS_PM_SKIPPED), what.c_str());
    output_log_add_line(text);
}

/* Lines of an answer: each ends with CR, optionally followed by LF. */
std::vector<std::string> answer_lines(const char *text)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char *p = text; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            // CR LF is consumed as one ending, so it gives no extra empty line. A lone LF also
            // ends a line, and truly blank lines are kept as empty strings.
            if (*p == '\r' && p[1] == '\n')
                ++p;
            lines.push_back(line);
            line.clear();
        } else {
            line += *p;
        }
    }
    // An answer cut at kAnswerMax, or one without a final line ending, still yields its last
    // piece.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

bool prefix_of(const std::string &field, const char *text)
{
    size_t n = strlen(text);
    // An empty text is rejected explicitly, since it would otherwise be a prefix of every field.
    return n > 0 && field.size() >= n && _strnicmp(field.c_str(), text, n) == 0;
}

/* Fields of an item record: title, "command", folder, icon file, ... (commas outside quotes). */
std::vector<std::string> record_fields(const std::string &line)
{
    // Starting with one field means that even an empty line gives a field. Quotes are dropped and
    // only switch the meaning of commas: "A, B",C:\X gives the two fields A, B and C:\X.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}
}  // namespace

bool progman_build_command(const char *verb, const std::vector<std::string> &args, std::string &out,
                           const char *unquoted_tail)
{
    out = std::string("[") + verb + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        // Only the arguments are checked. The verb and the tail go in as they are, so they must be
        // fixed, well-formed text. Verb AddItem with arguments a and b and tail ",7" gives
        // [AddItem("a","b",7)].
        if (args[i].find_first_of("\"[]") != std::string::npos) {
            log_skipped(std::string(verb) + ": " + args[i]);
            out.clear();
            return false;
        }
        out += (i ? ",\"" : "\"") + args[i] + "\"";
    }
    if (unquoted_tail)
        out += unquoted_tail;
    out += ")]";
    // The length includes the verb, quotes and brackets, so a command of exactly 1025 characters
    // still passes.
    if (out.size() > kProgmanCommandMax) {
        log_skipped(out.substr(0, 200));
        out.clear();
        return false;
    }
    return true;
}

int progman_send_commands(const std::vector<std::string> &commands)
{
    busy_begin();
    // Stays -1 unless a conversation opens, which lets callers tell "no server" from 0, "server
    // present but every command refused".
    int acknowledged = -1;
    {
        // The inner block ends the conversation before busy_end takes the wait state away.
        progman_conversation pm;
        if (pm.conversation) {
            /* The old shell's Program Manager takes no input while the commands arrive. */
            HWND window = FindWindowA("PROGMAN", nullptr);
            // The choice is stored once so that the enabling after the loop matches the disabling
            // before it. An early return from the loop would leave the window disabled.
            bool disable = window && IsWindowVisible(window) && !g_coffer.chicago;
            if (disable)
                EnableWindow(window, FALSE);
            acknowledged = 0;
            for (const std::string &command : commands) {
                // Checked again here because a caller may pass commands that were not made by
                // progman_build_command.
                if (command.size() > kProgmanCommandMax) {
                    log_skipped(command.substr(0, 200));
                    continue;
                }
                // A refused command does not stop the batch. Setup relies on this: its leading
                // DeleteGroup may fail when there is no such group, and the creation still
                // follows.
                if (pm.execute(command))
                    ++acknowledged;
            }
            if (disable)
                EnableWindow(window, TRUE);
        }
    }
    busy_end();
    return acknowledged;
}

/* Every argument quoted, so that a folder with blanks, commas or parentheses ("Program Files
 * (x86)") stays one argument; a command that cannot be carried is left out (logged). */
static void add_command(std::vector<std::string> &commands, const char *verb, const std::vector<std::string> &args,
                        const char *tail = nullptr)
{
    std::string command;
    if (progman_build_command(verb, args, command, tail))
        commands.push_back(command);
}

std::vector<std::string> progman_setup_commands(const progman_setup &s)
{
    const std::string &folder = s.program_folder;
    std::string program = folder + s.program_file;
    // Deleting first makes a repeated setup rebuild the group instead of adding its items a second
    // time.
    std::vector<std::string> c = {"[DeleteGroup(Coffer)]", "[CreateGroup(Coffer)]", "[ShowGroup(1)]"};
    add_command(c, "AddItem", {program, "Coffer 7.0"});
    // The third argument names the file holding the icon, and the tail is the icon's index in it.
    if (s.uninstall_item)
        add_command(c, "AddItem", {program + " /uninstall", load_res_string(IDS_PM_UNINSTALL), program}, ",7");
    add_command(c, "AddItem", {folder + "Coffer.HLP", load_res_string(IDS_PM_MANUAL)});
    add_command(c, "AddItem", {folder + "README.TXT", "ReadMe.txt"});
    add_command(c, "AddItem", {folder + "WhatsNew.Txt", load_res_string(IDS_PM_WHATS_NEW)});
    if (s.sfx_item)
        add_command(c, "AddItem", {folder + "cysepe32.exe", load_res_string(IDS_PM_SFX)});
    if (s.browser_items) {
        std::vector<std::string> items = progman_browser_commands(s, true, true, false);
        // Skipping exactly one element is right only because group_exists is true and old_shell
        // false, so the list starts with a single ShowGroup. Changing those arguments or the start
        // of progman_browser_commands means changing this offset.
        c.insert(c.end(), items.begin() + 1, items.end());   /* the group is shown already */
    }
    return c;
}

std::vector<std::string> progman_browser_commands(const progman_setup &s, bool add, bool group_exists,
                                                  bool old_shell)
{
    std::vector<std::string> c;
    if (add && !group_exists)
        add_command(c, "CreateGroup", {"Coffer"});
    else if (old_shell)
        add_command(c, "ShowGroup", {"Coffer"}, ",2");
    add_command(c, "ShowGroup", {"Coffer"}, ",1");
    const std::string program = s.program_folder + s.program_file, library = s.program_folder + "CYINET32.DLL";
    const struct {
        UINT title;
        const char *argument, *icon;
    } items[] = {{IDS_PM_BROWSER_CONFIG, " /inetconfig", ",0"}, {IDS_PM_BROWSER_UNINSTALL, " /inetuninstall", ",1"}};
    for (const auto &item : items) {
        std::string title = load_res_string(item.title);
        if (add) {
            // ReplaceItem deletes the item and remembers its place for the next AddItem, so the
            // two must stay adjacent. If the item is absent, the refusal is harmless and AddItem
            // simply adds it.
            add_command(c, "ReplaceItem", {title});
            add_command(c, "AddItem", {program + item.argument, title, library}, item.icon);
        } else {
            add_command(c, "DeleteItem", {title});
        }
    }
    return c;
}

int progman_group_operation(int operation, const progman_setup &setup, const std::vector<std::string> &commands)
{
    switch (operation) {
    case 1:
        // Success means only that a conversation opened; refused commands still give 1.
        return progman_send_commands(progman_setup_commands(setup)) >= 0;
    case 4:
        return progman_send_commands({"[DeleteGroup(Coffer)]"}) >= 0;
    case 3:
    case 5:
    case 6:
        return progman_send_commands(commands) >= 0;
    default: {
        /* CheckOut: our window first, and Program Manager shown again when it was visible */
        if (g_coffer.main_window)
            SetForegroundWindow(g_coffer.main_window);
        HWND window = FindWindowA("PROGMAN", nullptr);
        // Visibility is read before sending, so the decision to bring the window forward rests on
        // its state before the commands ran.
        bool was_visible = window && IsWindowVisible(window);
        int sent = progman_send_commands(commands);
        if (was_visible)
            SetForegroundWindow(window);
        return sent >= 0;
    }
    }
}

bool progman_groups_text_has(const char *groups_text, const char *group)
{
    // Whole lines are compared without regard to case: "coffer" finds "Coffer", but "Coff" does
    // not.
    for (const std::string &line : answer_lines(groups_text))
        if (lstrcmpiA(line.c_str(), group) == 0)
            return true;
    return false;
}

bool progman_group_text_has_item(const char *group_text, const char *text)
{
    std::vector<std::string> lines = answer_lines(group_text);
    for (size_t i = 1; i < lines.size(); ++i) {   /* the first line is the group's header */
        std::vector<std::string> f = record_fields(lines[i]);
        std::string command = f.size() > 1 ? f[1] : std::string();
        // Cuts the arguments off: C:\X\a.exe /u becomes C:\X\a.exe. Without a blank, find_first_of
        // returns npos and the whole field stays.
        command = command.substr(0, command.find_first_of(" \""));
        std::string folder = f.size() > 2 ? f[2] : std::string(), icon = f.size() > 3 ? f[3] : std::string();
        // The icon is tried both joined to the folder, for a relative name, and alone, for a full
        // path.
        if (prefix_of(command, text) || prefix_of(folder + "\\" + icon, text) || prefix_of(icon, text))
            return true;
    }
    return false;
}

/* One request per conversation: under Wine a second request in the same conversation fails
 * (DMLERR_MEMORY_ERROR) and its answer comes with the next one. */
static bool request_item(const char *item, std::string &text /* OUT */)
{
    progman_conversation pm;
    if (!pm.conversation)
        return false;
    // A refused request still returns true with empty text; false means that no conversation
    // opened.
    text = pm.request(item);
    return true;
}

bool progman_group_exists(const char *group)
{
    std::string groups;
    // False therefore means either that the group is absent or that no server answered.
    return request_item("GROUPS", groups) && progman_groups_text_has(groups.c_str(), group);
}

bool progman_find_item(const char *text)
{
    std::string groups, items;
    if (!request_item("GROUPS", groups))
        return false;
    // Each group costs a conversation of its own, so the search stops at the first match. A group
    // whose request is refused gives empty text and counts as no match.
    for (const std::string &group : answer_lines(groups.c_str()))
        if (!group.empty() && request_item(group.c_str(), items) && progman_group_text_has_item(items.c_str(), text))
            return true;
    return false;
}
