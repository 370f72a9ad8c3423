// The application services the configuration and the engine reach through ClientApp.
#include <gtest/gtest.h>

#include <string>

#include "client/client_app.h"
#include "config/global_configuration.h"
#include "config/mime_type_manager.h"
#include "config_test_support.h"

using cfgtest::PredefRedirect;
using cfgtest::ProfileTest;

namespace {

// Checks the services of the application object: its configuration and file-type table from
// creation to release, the anonymous password, URL splitting, file name cleaning, busy counting
// and image lists. The fixture takes its application from ProfileTest, so settings land below a
// key of the test's own. Tests that create the file-type table first redirect HKEY_CLASSES_ROOT,
// because the table is seeded from there. The application starts without a configuration, so a
// test that needs one calls CreateGlobalConfiguration itself.
class AppServicesTest : public ProfileTest
{
protected:
    // The cast holds because ProfileTest::MakeApp builds a ClientApp; a fixture that overrides
    // MakeApp with another class could not use it.
    ClientApp& app() { return static_cast<ClientApp&>(App()); }
};

std::string UserName()
{
    // Room for the longest Windows user name, 256 characters, and its terminator.
    char user[257] = "";
    DWORD size = sizeof user;
    GetUserNameA(user, &size);
    return user;
}

}  // namespace

TEST_F(AppServicesTest, OneApplicationWithItsConfiguration)
{
    EXPECT_EQ(GetClientApp(), &app());
    EXPECT_EQ(app().GetGlobalConfiguration(), nullptr);
    EXPECT_EQ(app().m_dragInProgress, 0);
    EXPECT_EQ(app().GetPlatformId(), static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_TRUE(app().HasShellNamespace());
    const std::string folder(app().GetProgramDirectory());
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, sizeof module);
    // Searching backwards from position 0 can match only at position 0, so this is a prefix test:
    // the module's path has to begin with the program folder.
    EXPECT_EQ(std::string(module).rfind(folder, 0), 0u);

    ASSERT_TRUE(app().CreateGlobalConfiguration());
    GlobalConfiguration* config = app().GetGlobalConfiguration();
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->IsKindOf(RUNTIME_CLASS(GlobalConfiguration)));
    EXPECT_FALSE(config->m_cacheDirectory.m_value.IsEmpty());  // the system's temporary folder

    // Exit duties: both saved, then gone.
    PredefRedirect classes(HKEY_CLASSES_ROOT, "services-" + m_company);
    ASSERT_TRUE(classes.ok());
    // No "exefile" key is planted, so there is no description and the type takes the class name;
    // that is why the last check looks for "File Types\exefile".
    classes.SetString(".exe", nullptr, "exefile");
    ASSERT_TRUE(app().CreateMIMETypeManager());
    ASSERT_NE(app().GetMIMETypeManager(), nullptr);
    // The value 42 is looked up in the registry once the configuration object is gone, so only a
    // stored value can pass. The config pointer must not be used after the release.
    config->m_retryDelay.Set(42);
    app().ReleaseConfiguration();
    EXPECT_EQ(app().GetGlobalConfiguration(), nullptr);
    EXPECT_EQ(app().GetMIMETypeManager(), nullptr);
    DWORD delay = 0;
    EXPECT_TRUE(GetDword("Global", "Retry Delay", delay));
    EXPECT_EQ(delay, 42u);
    EXPECT_TRUE(KeyExists("File Types\\exefile"));
}

TEST_F(AppServicesTest, AnonymousPasswordSources)
{
    // The expected fallback is the Windows user name plus "@". It applies both without a
    // configuration and with an empty setting; only a non-empty setting replaces it.
    const std::string user = UserName();
    ASSERT_FALSE(user.empty());
    EXPECT_EQ(std::string(app().GetAnonymousPassword()), user + "@");  // no configuration yet
    ASSERT_TRUE(app().CreateGlobalConfiguration());
    EXPECT_EQ(std::string(app().GetAnonymousPassword()), user + "@");  // setting empty
    app().GetGlobalConfiguration()->m_anonymousPassword.Set("guest@example.org");
    EXPECT_STREQ(app().GetAnonymousPassword(), "guest@example.org");
}

TEST_F(AppServicesTest, ParseFtpUrl)
{
    ASSERT_TRUE(app().CreateGlobalConfiguration());
    app().GetGlobalConfiguration()->m_anonymousPassword.Set("me@here");
    // A result of 0 marks text that is no URL. The type is 1 for "a" and "t", 2 for "i" and "B",
    // and -1 without a suffix or with an unknown letter such as "x".
    struct Case {
        const char* text;
        int result;
        DWORD scheme;
        const char* host;
        WORD port;
        const char* path;
        const char* user;
        const char* password;
        int type;
    };
    const Case cases[] = {
        { "ftp.example.org", 0, 0, "", 0, "", "", "", -1 },  // a plain host name
        { "ftp://ftp.example.org/", 1, 1, "ftp.example.org", 21, "", "anonymous", "me@here", -1 },
        { "ftp://u:p@h:2121/pub/f.txt", 1, 1, "h", 2121, "/pub/f.txt", "u", "p", -1 },
        { "ftp://u@h/pub", 1, 1, "h", 21, "/pub", "u", "", -1 },  // a user alone: no anonymous fill
        { "ftp://h/pub/f.txt;type=a", 1, 1, "h", 21, "/pub/f.txt", "anonymous", "me@here", 1 },
        { "ftp://h/pub/f.txt;type=t", 1, 1, "h", 21, "/pub/f.txt", "anonymous", "me@here", 1 },
        { "ftp://h/pub/f.txt; TYPE = i", 1, 1, "h", 21, "/pub/f.txt", "anonymous", "me@here", 2 },
        { "ftp://h/pub/f.txt;type=B", 1, 1, "h", 21, "/pub/f.txt", "anonymous", "me@here", 2 },
        { "ftp://h/pub/f.txt;type=x", 1, 1, "h", 21, "/pub/f.txt", "anonymous", "me@here", -1 },
        { "ftp://h/pub/a;b", 1, 1, "h", 21, "/pub/a;b", "anonymous", "me@here", -1 },  // no suffix
        { "ftp://h/;type=i", 1, 1, "h", 21, "", "anonymous", "me@here", 2 },  // "/" left: empty
        { "ftp://h/", 1, 1, "h", 21, "", "anonymous", "me@here", -1 },
        { "http://www.example.org/x", 1, 3, "www.example.org", 21, "/x", "anonymous", "me@here", -1 },
        { "gopher://x/y", 1, 0x1000, "", 0, "", "anonymous", "me@here", -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects 99, so an output that ParseFtpUrl leaves untouched shows up as a
        // mismatch.
        DWORD scheme = 99;
        CString host, path, user, password;
        WORD port = 99;
        int type = 99;
        const int result = ParseFtpUrl(c.text, scheme, host, port, path, user, password, type);
        EXPECT_EQ(result, c.result);
        // For text that is no URL the outputs have no agreed content; the remaining fields of that
        // row are fillers.
        if (result == 0)
            continue;
        EXPECT_EQ(scheme, c.scheme);
        EXPECT_STREQ(host, c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_STREQ(path, c.path);
        EXPECT_STREQ(user, c.user);
        EXPECT_STREQ(password, c.password);
        EXPECT_EQ(type, c.type);
    }
}

TEST(AppHelpers, ValidFileNamesAndNestedBusyGuards)
{
    // Each of the nine characters Windows forbids in file names turns into one underscore, so the
    // length stays the same.
    EXPECT_STREQ(MakeValidFileName("a\"b*c/d:e<f>g?h\\i|j.txt"), "a_b_c_d_e_f_g_h_i_j.txt");
    EXPECT_STREQ(MakeValidFileName("plain name.txt"), "plain name.txt");
    EXPECT_STREQ(MakeValidFileName(""), "");

    // Server-supplied names: what is kept stays one plain component; the rest is refused ("").
    const struct {
        const char* name;
        const char* safe;
    } names[] = {
        {"report.txt", "report.txt"},       {"..\\..\\x", ".._.._x"},     {"C:\\x", "C__x"},
        {"a/b", "a_b"},                     {"tab\there", "tab_here"},     {".", ""},
        {"..", ""},                         {"", ""},                       {"name.", ""},
        {"name ", ""},                      {"...", ""},                    {"CON", ""},
        {"con.txt", ""},                    {"Nul", ""},                    {"aux .log", ""},
        {"COM1", ""},                       {"lpt9.dat", ""},               {"COM0", "COM0"},
        {"COM10", "COM10"},                 {"console", "console"},         {".profile", ".profile"},
    };
    // Device names are refused without regard to case and also with an extension, even after a
    // space as in "aux .log". COM0 and COM10 pass because the reserved numbers are the single
    // digits from 1.
    for (const auto& c : names)
        EXPECT_STREQ(MakeSafeLocalName(c.name), c.safe) << c.name;

    // Each guard adds one when built and takes it off when destroyed, so the counter goes 1, 2, 1,
    // 0 and stays above zero until the outermost scope ends.
    LONG busy = 0;
    {
        BusyCounterGuard outer(&busy);
        EXPECT_EQ(busy, 1);
        {
            BusyCounterGuard inner(&busy);
            EXPECT_EQ(busy, 2);
        }
        EXPECT_EQ(busy, 1);
    }
    EXPECT_EQ(busy, 0);
}

TEST_F(AppServicesTest, ImageListsHoldTheStandardIconsThenTheFileTypes)
{
    PredefRedirect classes(HKEY_CLASSES_ROOT, "images-" + m_company);
    ASSERT_TRUE(classes.ok());
    classes.SetString(".exe", nullptr, "exefile");
    classes.SetString(".txt", nullptr, "txtfile");
    ASSERT_TRUE(app().CreateMIMETypeManager());
    MIMETypeManager* types = app().GetMIMETypeManager();
    ASSERT_EQ(types->GetCount(), 2);
    // 13 is a valid kind, so this -1 comes from the missing lists; the -1 for 14 further down
    // comes from the range.
    EXPECT_EQ(app().GetStandardIconIndex(13), -1);  // no lists yet
    ASSERT_TRUE(app().RebuildImageLists());
    EXPECT_EQ(app().m_smallImages.GetImageCount(), ClientApp::kStandardIconCount + 2);
    EXPECT_EQ(app().m_largeImages.GetImageCount(), ClientApp::kStandardIconCount + 2);
    EXPECT_EQ(app().GetStandardIconIndex(7), 7);
    EXPECT_EQ(app().GetStandardIconIndex(14), -1);
    // File types follow the standard icons in table order: type n sits at kStandardIconCount + n.
    EXPECT_EQ(app().GetFileTypeIconIndex(0), ClientApp::kStandardIconCount);
    EXPECT_EQ(app().GetFileTypeIconIndex(1), ClientApp::kStandardIconCount + 1);
    // A refresh replaces the picture in place: the index is the old one and the list does not
    // grow, so indexes held elsewhere stay valid.
    EXPECT_EQ(app().RefreshFileTypeIcon(1), ClientApp::kStandardIconCount + 1);
    EXPECT_EQ(app().m_smallImages.GetImageCount(), ClientApp::kStandardIconCount + 2);
    EXPECT_EQ(app().GetFileTypeIconIndex(2), -1);
    int cx = 0, cy = 0;
    ASSERT_TRUE(app().m_largeImages.GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 32);
}
