/* cyprogman: a DDEML server for service and topic "PROGMAN" standing in for Program Manager.
 * It logs every execute string and serves canned group answers, so that tests read exactly what
 * a client sent (Wine's shell may answer PROGMAN too; the log proves the stand-in was reached).
 *
 * Environment: PROGMAN_LOG     the log, appended (default cyprogman.log in the temp folder):
 *                              "ready <pid>" once registered, then per transaction
 *                              "execute <text>" (data ended by its zero) or
 *                              "execute-unterminated <text>", each followed by "window enabled"
 *                              or "window disabled" when a visible "PROGMAN" window exists
 *                              (the old shell's client disables it meanwhile), and
 *                              "request <item>"
 *              PROGMAN_GROUPS  canned groups: a line "[name]" starts a group, the lines after it
 *                              are that group's answer (header line first, then item records)
 * Requests: "GROUPS" answers the group names, one per line (CR LF); a group's name answers its
 * lines. "[ExitProgman(...)]" ends the program. */
#include <windows.h>
#include <ddeml.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {
DWORD g_instance;
HSZ g_service;
std::string g_log_path;
std::vector<std::pair<std::string, std::string>> g_groups;   /* name, answer */

std::string env(const char *name)
{
    char value[MAX_PATH];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value) : std::string();
}

void log_line(const std::string &line)
{
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 200 && h == INVALID_HANDLE_VALUE; ++tries) {
        h = CreateFileA(g_log_path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            Sleep(10);   /* a reader holds it for a moment */
    }
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::string text = line + "\n";
    DWORD put;
    WriteFile(h, text.data(), (DWORD)text.size(), &put, nullptr);
    CloseHandle(h);
}

void load_groups(const std::string &path)
{
    FILE *f = path.empty() ? nullptr : fopen(path.c_str(), "rb");
    if (!f)
        return;
    char line[2048];
    while (fgets(line, sizeof line, f)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\r' || s.back() == '\n'))
            s.pop_back();
        if (s.size() > 2 && s.front() == '[' && s.back() == ']')
            g_groups.emplace_back(s.substr(1, s.size() - 2), std::string());
        else if (!g_groups.empty())
            g_groups.back().second += s + "\r\n";
    }
    fclose(f);
}

std::string hsz_text(HSZ hsz)
{
    char text[1024] = "";
    DdeQueryStringA(g_instance, hsz, text, sizeof text, CP_WINANSI);
    return text;
}

HDDEDATA text_data(HSZ item, const std::string &text)
{
    return DdeCreateDataHandle(g_instance, (LPBYTE)text.c_str(), (DWORD)text.size() + 1, 0, item, CF_TEXT, 0);
}

HDDEDATA answer_request(HSZ item)
{
    std::string name = hsz_text(item);
    log_line("request " + name);
    if (lstrcmpiA(name.c_str(), "GROUPS") == 0) {
        std::string names;
        for (const auto &g : g_groups)
            names += g.first + "\r\n";
        return text_data(item, names);
    }
    for (const auto &g : g_groups)
        if (lstrcmpiA(name.c_str(), g.first.c_str()) == 0)
            return text_data(item, g.second);
    return nullptr;
}

HDDEDATA CALLBACK server_callback(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA data, ULONG_PTR,
                                  ULONG_PTR)
{
    switch (type) {
    case XTYP_CONNECT:
        return (HDDEDATA)(INT_PTR)(lstrcmpiA(hsz_text(topic).c_str(), "PROGMAN") == 0 &&
                                   lstrcmpiA(hsz_text(item).c_str(), "PROGMAN") == 0);
    case XTYP_EXECUTE: {
        DWORD size = DdeGetData(data, nullptr, 0, 0);
        std::string bytes(size, '\0');
        DdeGetData(data, (LPBYTE)&bytes[0], size, 0);
        bool terminated = size > 0 && bytes.back() == '\0';
        if (terminated)
            bytes.pop_back();
        log_line((terminated ? "execute " : "execute-unterminated ") + bytes);
        HWND window = FindWindowA("PROGMAN", nullptr);
        if (window && IsWindowVisible(window))
            log_line(IsWindowEnabled(window) ? "window enabled" : "window disabled");
        if (bytes.rfind("[ExitProgman(", 0) == 0)
            PostQuitMessage(0);
        return (HDDEDATA)DDE_FACK;
    }
    case XTYP_REQUEST:
        return format == CF_TEXT ? answer_request(item) : nullptr;
    default:
        return nullptr;
    }
}
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    g_log_path = env("PROGMAN_LOG");
    if (g_log_path.empty()) {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        g_log_path = std::string(temp) + "cyprogman.log";
    }
    load_groups(env("PROGMAN_GROUPS"));
    if (DdeInitializeA(&g_instance, server_callback,
                       APPCLASS_STANDARD | CBF_FAIL_ADVISES | CBF_FAIL_POKES | CBF_SKIP_REGISTRATIONS |
                           CBF_SKIP_UNREGISTRATIONS,
                       0) != DMLERR_NO_ERROR)
        return 1;
    g_service = DdeCreateStringHandleA(g_instance, "PROGMAN", CP_WINANSI);
    if (!DdeNameService(g_instance, g_service, nullptr, DNS_REGISTER))
        return 2;
    log_line("ready " + std::to_string(GetCurrentProcessId()));
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    DdeNameService(g_instance, g_service, nullptr, DNS_UNREGISTER);
    DdeFreeStringHandle(g_instance, g_service);
    DdeUninitialize(g_instance);
    log_line("exit");
    return 0;
}
