// The PROGMAN stand-in driven by a plain DDEML client: the conversation reaches the stand-in
// itself (not Wine's shell), executes are logged as sent, and the canned groups are served.
#include <windows.h>
#include <ddeml.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progman_standin.h"

namespace {

// DDEML requires a callback even from a client; the transactions here are synchronous and return
// their results directly, so it has nothing to answer.
HDDEDATA CALLBACK client_callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

// One DDEML instance with one conversation, both ended by the destructor. A failed connect leaves
// conv null, which the tests must check for.
struct client {
    DWORD instance = 0;
    HCONV conv = nullptr;
    client()
    {
        EXPECT_EQ(DdeInitializeA(&instance, client_callback, APPCMD_CLIENTONLY, 0), (UINT)DMLERR_NO_ERROR);
        HSZ name = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
        // The same string handle serves as service and topic, as the server accepts a connection
        // only when both are "PROGMAN".
        conv = DdeConnect(instance, name, name, nullptr);
        DdeFreeStringHandle(instance, name);
    }
    ~client()
    {
        if (conv)
            DdeDisconnect(conv);
        DdeUninitialize(instance);
    }
    DWORD partner_pid()
    {
        CONVINFO info = {};
        info.cb = sizeof info;
        DWORD pid = 0;
        if (DdeQueryConvInfo(conv, QID_SYNC, &info))
            GetWindowThreadProcessId(info.hwndPartner, &pid);
        return pid;
    }
    // The caller gives the size so that it decides whether the terminating zero is sent: size() +
    // 1 includes it, size() leaves it out.
    bool execute(const std::string &text, DWORD size)
    {
        return DdeClientTransaction((LPBYTE)text.c_str(), size, conv, nullptr, 0, XTYP_EXECUTE, 7000, nullptr) != nullptr;
    }
    std::string request(const char *item)
    {
        HSZ hsz = DdeCreateStringHandleA(instance, item, CP_WINANSI);
        HDDEDATA data = DdeClientTransaction(nullptr, 0, conv, hsz, CF_TEXT, XTYP_REQUEST, 7000, nullptr);
        DdeFreeStringHandle(instance, hsz);
        if (!data)
            return "<none>";
        // The first call, without a buffer, only asks for the size.
        std::string text(DdeGetData(data, nullptr, 0, 0), '\0');
        DdeGetData(data, (LPBYTE)&text[0], (DWORD)text.size(), 0);
        DdeFreeDataHandle(data);
        return text;
    }
};

const char kGroups[] = "[Accesorios]\r\n"
                       "\"Accesorios\",C:\\WINDOWS\\ACCESSOR.GRP,2,1\r\n"
                       "\"Bloc de notas\",\"NOTEPAD.EXE\",C:\\WINDOWS,C:\\WINDOWS\\NOTEPAD.EXE,0,0,0\r\n"
                       "[Coffer]\r\n"
                       "\"Coffer\",C:\\WINDOWS\\COFFER.GRP,1,1\r\n";

}  // namespace

TEST(ProgmanStandIn, TheConversationReachesTheStandInAndItLogsExecutesAsSent)
{
    ProgmanStandIn pm;
    ASSERT_TRUE(pm.start("standin-execute", kGroups));
    client c;
    ASSERT_NE(c.conv, nullptr);
    ASSERT_EQ(c.partner_pid(), pm.process_id()) << "another PROGMAN server answered";
    std::string one = "[CreateGroup(\"Mi grupo\")]", two = "[AddItem(\"C:\\a b\\x.exe\",\"X\")]";
    EXPECT_TRUE(c.execute(one, (DWORD)one.size() + 1));
    EXPECT_TRUE(c.execute(two, (DWORD)two.size()));   // no terminating zero: logged as such
    EXPECT_EQ(pm.executes(), (std::vector<std::string>{"execute " + one, "execute-unterminated " + two}));
}

// Each request on a conversation of its own: under Wine a second request in one conversation
// fails with DMLERR_MEMORY_ERROR and its answer arrives with the one after it.
TEST(ProgmanStandIn, ServesTheCannedGroups)
{
    ProgmanStandIn pm;
    ASSERT_TRUE(pm.start("standin-groups", kGroups));
    // The "[Accesorios]" line only names the group and is not part of its answer.
    std::string accesorios = "\"Accesorios\",C:\\WINDOWS\\ACCESSOR.GRP,2,1\r\n"
                             "\"Bloc de notas\",\"NOTEPAD.EXE\",C:\\WINDOWS,C:\\WINDOWS\\NOTEPAD.EXE,0,0,0\r\n";
    struct {
        const char *item;
        // The server sends size() + 1 bytes, so each served answer ends in a zero, added here as a
        // char because a literal would stop at it.
        std::string answer;
    } cases[] = {
        {"GROUPS", std::string("Accesorios\r\nCoffer\r\n") + '\0'},
        {"accesorios", accesorios + '\0'},   // group names without case
        {"Nada", "<none>"},
    };
    for (const auto &c : cases) {
        // Destroyed at the end of each pass, which closes the conversation before the next one
        // opens.
        client one;
        ASSERT_EQ(one.partner_pid(), pm.process_id());
        EXPECT_EQ(one.request(c.item), c.answer) << c.item;
    }
    // A request is logged before the group is looked up, so the refused "Nada" appears too, and
    // names keep the client's case.
    EXPECT_EQ(pm.log(), (std::vector<std::string>{"request GROUPS", "request accesorios", "request Nada"}));
}
