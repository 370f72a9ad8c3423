// The codec's interface: options, message levels and tables, the string loader, busy pacing and
// cancelling through the busy callback.
#include "codec_test_util.h"
#include "mc_int.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace mctest;

// Each settable option has to come back by two routes, as the return value of UUGetOption and
// through its integer pointer. The refused group checks that a set fails with UURET_ILLVAL, and
// the text and structure options then check how the buffer size is treated.
TEST(CodecOptions, IntegerOptionsRoundTripAndReadOnlyOrUnknownAreRefused)
{
    Session s;
    const int settable[] = {UUOPT_FAST, UUOPT_DUMBNESS, UUOPT_BRACKPOL, UUOPT_VERBOSE, UUOPT_DESPERATE,
                            UUOPT_IGNREPLY, UUOPT_OVERWRITE, UUOPT_IGNMODE, UUOPT_DEBUG, UUOPT_USETEXT,
                            UUOPT_PREAMB, UUOPT_TINYB64};
    for (int opt : settable) {
        EXPECT_EQ(UUSetOption(opt, 3, nullptr), UURET_OK) << "option " << opt;
        // Starts at a value no option is set to, so a getter that leaves the pointer untouched
        // shows up as -7 instead of 3.
        int out = -7;
        EXPECT_EQ(UUGetOption(opt, &out, nullptr, 0), 3) << "option " << opt;
        EXPECT_EQ(out, 3) << "option " << opt;
    }
    // The getter's result separates two kinds of refusal: 0 for an option that can be read though
    // not set, -1 for an unknown number. UUOPT_PROGRESS gives -1 here because the size passed is
    // 0, not because it is unknown.
    struct { int option; int set_result; int get_result; } refused[] = {
        {UUOPT_VERSION, UURET_ILLVAL, 0}, {11, UURET_ILLVAL, -1}, {12, UURET_ILLVAL, -1},
        {UUOPT_ERRNO, UURET_ILLVAL, 0},   {UUOPT_PROGRESS, UURET_ILLVAL, -1}, {99, UURET_ILLVAL, -1}};
    for (auto &c : refused) {
        EXPECT_EQ(UUSetOption(c.option, 1, "x"), c.set_result) << "option " << c.option;
        EXPECT_EQ(UUGetOption(c.option, nullptr, nullptr, 0), c.get_result) << "option " << c.option;
    }
    char version[16] = {};
    EXPECT_EQ(UUGetOption(UUOPT_VERSION, nullptr, version, sizeof version), 0);
    EXPECT_STREQ(version, "0pl0");

    EXPECT_EQ(UUSetOption(UUOPT_SAVEPATH, 0, "C:\\out\\"), UURET_OK);
    // Four bytes hold three characters and the terminator, so "C:\out\" comes back as "C:\".
    char path[4] = {};
    EXPECT_EQ(UUGetOption(UUOPT_SAVEPATH, nullptr, path, sizeof path), 0);
    EXPECT_STREQ(path, "C:\\") << "a text option is cut to the buffer and always ended";

    UUProgress p;
    // The size must match the structure exactly; a larger one such as 100 is refused like a
    // smaller one.
    EXPECT_EQ(UUGetOption(UUOPT_PROGRESS, nullptr, reinterpret_cast<char *>(&p), 100), -1);
    EXPECT_EQ(UUGetOption(UUOPT_PROGRESS, nullptr, reinterpret_cast<char *>(&p), sizeof p), 0);
}

TEST(CodecOptions, FileListIndexOutsideTheListIsNull)
{
    Session s;
    EXPECT_EQ(UUGetFileListItem(-1), nullptr);
    // A new session has an empty list, so even index 0 lies outside it.
    EXPECT_EQ(UUGetFileListItem(0), nullptr);
}

TEST(CodecMessages, ReturnCodeTextsComeFromTheStringResources)
{
    Session s;
    // Accented letters are single bytes, \xf3 being the o with an acute accent in the Windows
    // Latin code page. The escape ends before the "n" because that is not a hex digit; a following
    // letter from a to f would be swallowed by it.
    std::map<int, std::string> expected = {{0, "Correcto"}, {1, "Error de E/S de fichero"}, {2, "Memoria Insuficiente"},
                                           {3, "Valor Ilegal"}, {4, "Datos no encontrados"},
                                           {7, "El fichero existe"}, {9, "Operaci\xf3n cancelada"}};
    for (auto &[code, text] : expected)
        EXPECT_EQ(UUErrorText(code), text) << "code " << code;
    EXPECT_STREQ(UUErrorText(42), "oops");
}

TEST(CodecMessages, LevelsPrefixesAndVerboseFilter)
{
    Session s;
    UUSetOption(UUOPT_VERBOSE, 0, nullptr);
    std::string dir = scratch("messages");
    write_file(dir + "\\plain.txt", "nothing encoded here\n");
    EXPECT_EQ(UULoadFile((dir + "\\plain.txt").c_str(), nullptr, 0), UURET_OK);
    EXPECT_FALSE(s.saw("No se encontraron datos codificados")) << "a note stays back without verbose\n" << s.dump();
    EXPECT_EQ(UULoadFile((dir + "\\missing.txt").c_str(), nullptr, 0), UURET_IOERR);
    ASSERT_TRUE(s.saw("ERROR: No se pudo abrir el fichero de origen")) << s.dump();
    int err = 0;
    UUGetOption(UUOPT_ERRNO, &err, nullptr, 0);
    EXPECT_NE(err, 0);

    // Emptied so that back() below can only be a message of the second load.
    s.messages.clear();
    UUSetOption(UUOPT_VERBOSE, 1, nullptr);
    UUSetOption(UUOPT_DEBUG, 1, nullptr);
    UULoadFile((dir + "\\plain.txt").c_str(), nullptr, 0);
    ASSERT_FALSE(s.messages.empty());
    // With debug on, some text ending in "): " stands before the level prefix, so the search
    // starts at that closing bracket.
    EXPECT_NE(s.messages.back().text.find("): Nota: No se encontraron datos codificados en"), std::string::npos)
        << s.messages.back().text;
    EXPECT_EQ(s.messages.back().level, UUMSG_NOTE);
}

// A scripted platform: strings from a table, a clock the test moves.
static std::map<unsigned, std::string> g_strings;
static std::string g_missing_report;
static long long g_clock = 0;

// Returns the length copied, or 0 when the id is absent. strncpy adds no terminator when the text
// fills the space, hence the explicit one; size must be at least 1.
static int fake_load(unsigned id, char *buf, int size)
{
    auto it = g_strings.find(id);
    if (it == g_strings.end())
        return 0;
    std::strncpy(buf, it->second.c_str(), size - 1);
    buf[size - 1] = '\0';
    return static_cast<int>(std::strlen(buf));
}
static int g_mode_calls = 0;
static void fake_mode(unsigned) { ++g_mode_calls; }
static void fake_report(const char *text) { g_missing_report = text; }
static long long fake_clock(void) { return g_clock; }
static const mc_platform kFake = {fake_load, fake_mode, fake_report, fake_clock};

TEST(CodecMessages, StringLoaderJoinsContinuationPiecesAndReportsMissingIds)
{
    // A leading "!" means the text goes on in the next id. Loading 500 drops the mark, goes on
    // through 501 and stops after 502, which has none.
    g_strings = {{500, "!Primera parte, "}, {501, "!segunda, "}, {502, "tercera"}, {600, "sola"}};
    mc_set_platform(&kFake);
    // Copied into a std::string at once, since later loads reuse the returned buffers.
    std::string joined = mc_load_string(500);
    EXPECT_EQ(joined, "Primera parte, segunda, tercera");
    const char *first = mc_load_string(600);
    mc_load_string(600);
    mc_load_string(600);
    const char *fourth = mc_load_string(600);
    EXPECT_EQ(first, fourth) << "three buffers in turn";
    g_missing_report.clear();
    EXPECT_STREQ(mc_load_string(777), "");
    EXPECT_EQ(g_missing_report, "Error: String Resource not found: 777");
    // The platform outlives the test, so the fake must be taken out again. An ASSERT above this
    // line would return early and leave it installed for the tests that expect the real strings.
    mc_set_platform(nullptr);
}

// UUErrorText sets the error mode as every other entry point does.
TEST(CodecMessages, ErrorTextSetsTheErrorMode)
{
    mc_set_platform(&kFake);
    g_mode_calls = 0;
    UUErrorText(UURET_NODATA);
    EXPECT_EQ(g_mode_calls, 1);
    mc_set_platform(nullptr);
}

static int g_busy_calls = 0;
static int g_cancel_at = 0;
// A nonzero result asks the codec to cancel. With g_cancel_at at 0 it never does; with 3 it does
// from the third call on.
static int counting_busy(void *, UUProgress *p)
{
    ++g_busy_calls;
    EXPECT_EQ(p->action, UUACT_ENCODING);
    return g_cancel_at && g_busy_calls >= g_cancel_at;
}

TEST(CodecBusy, PacingByIntervalAndCancelGivesNine)
{
    // 45 * 50 * 8 bytes: eight busy points (every 50 lines) while encoding as uuencode.
    std::string dir = scratch("busy");
    // 18000 bytes at 45 per line make 400 lines, and 400 / 50 gives the eight points.
    write_file(dir + "\\in.bin", std::string(45 * 50 * 8, 'x'));
    // The interval is in milliseconds and the clock in seconds. The clock moves only inside the
    // callback, so a step of 2 stops at 102 after the first call: 2000 is not above 2000, and no
    // later point gets through. A step of 3 gives 3000 each time, so all eight do.
    struct { long interval; long long clock_step; int expected_calls; } cases[] = {
        {0, 0, 8},       // interval 0: every point
        {2000, 0, 1},    // clock stands still: only the first call
        {2000, 3, 8},    // three seconds pass between points: every point
        {2000, 2, 1},    // 2 s * 1000 does not exceed 2000 ms
    };
    mc_set_platform(&kFake);
    for (auto &c : cases) {
        Session s;
        g_busy_calls = 0;
        g_cancel_at = 0;
        g_clock = 100;
        // A static member converts to the plain function pointer the codec takes; the step travels
        // through the opaque pointer, so that variable must live until encoding ends.
        struct stepper { static int call(void *o, UUProgress *p) {
            g_clock += *static_cast<long long *>(o);
            return counting_busy(nullptr, p);
        } };
        long long step = c.clock_step;
        UUSetBusyCallback(&step, stepper::call, c.interval);
        // All four cases write to the same output name, so an existing file must not stop the
        // later ones.
        UUSetOption(UUOPT_OVERWRITE, 1, nullptr);
        EXPECT_EQ(UUEncodeToFile(nullptr, (dir + "\\in.bin").c_str(), UU_ENCODED, "in.bin",
                                 (dir + "\\out.uue").c_str(), 0), UURET_OK);
        EXPECT_EQ(g_busy_calls, c.expected_calls) << "interval " << c.interval << " step " << c.clock_step;
    }
    // Taken out before the cancel case, whose expected message comes from the real string
    // resources and not from g_strings.
    mc_set_platform(nullptr);
    {
        Session s;
        g_busy_calls = 0;
        // Interval 0 lets every busy point through, so the third of eight cancels while output is
        // still being written.
        g_cancel_at = 3;
        UUSetBusyCallback(nullptr, counting_busy, 0);
        EXPECT_EQ(UUEncodeToFile(nullptr, (dir + "\\in.bin").c_str(), UU_ENCODED, "in.bin",
                                 (dir + "\\cancel.uue").c_str(), 0), UURET_CANCEL);
        EXPECT_TRUE(s.saw("Nota: Codificaci\xf3n cancelada")) << s.dump();
        // The name checked ends in .001, although the path passed in ends in .uue.
        EXPECT_FALSE(exists(dir + "\\cancel.001")) << "the half-written output is deleted";
        UUSetBusyCallback(nullptr, nullptr, 0);
    }
}
