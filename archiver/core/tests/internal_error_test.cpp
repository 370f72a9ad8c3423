// The internal-error reporter in a child program (coffer_error_child.exe): its dialog, the
// report file C:\CofferErrorReportLog.Txt, the exit codes, the caught exceptions and "/dump".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_util.h"
#include "testing/fixtures.h"
#include "testing/program_runner.h"

namespace {

// Judges the reporter from outside, since a successful report ends the process that makes it.
// run_child starts the child with a scenario name, waits for it to end and gathers what is left:
// the exit code, the child's own record and the report file. The tests then search those texts.
// The scenario names must match the ones the child knows. All runs share one report path, so they
// have to follow one another and cannot overlap.
struct ChildRun {
    long exit_code;
    std::string seen;     // what the child recorded
    std::string report;   // the report file, empty when none was written
};

// When the child cannot be started, the result keeps exit code -1 and empty texts, which fails the
// callers' exit code checks.
ChildRun run_child(const std::string &scenario)
{
    // A report left by an earlier run would fail the tests that expect none, and could pass for a
    // new one in those that expect it.
    DeleteFileA(kErrorReportPath);
    std::string out = testenv::artifact_path("error_child_" + scenario + ".txt");
    DeleteFileA(out.c_str());
    testenv::ProgramRunner child;
    ChildRun run{-1, "", ""};
    // The scenario becomes the child's argv[1] and the path its argv[2]; the quotes keep a path
    // with blanks in one piece.
    if (!child.start("coffer_error_child.exe", scenario + " \"" + out + "\""))
        return run;
    // The child writes its record as its last act, so both files are read only after it has ended.
    run.exit_code = child.wait_for_exit(30000);
    // Both files are written in text mode: CR LF line ends.
    run.seen = coffertest::without_cr(coffertest::read_file(out));
    run.report = coffertest::without_cr(coffertest::read_file(kErrorReportPath));
    return run;
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(InternalErrorTest, OkWritesTheReportAndExitsOne)
{
    ChildRun run = run_child("ok");
    EXPECT_EQ(run.exit_code, 1) << run.seen;
    // Accented letters are given as single bytes of the Windows Western code page, such as \xed
    // for an accented i, because the texts are compared byte by byte.
    EXPECT_TRUE(contains(run.seen, "message: Error interno de Coffer en el fichero x l\xednea 12\n")) << run.seen;
    EXPECT_TRUE(contains(run.seen, "exit text: Coffer se cerrar\xe1.  Vuelva a iniciar Coffer e int\xe9ntelo de nuevo.")) << run.seen;
    // The literal is split after \xed because the next letter, e, is a hexadecimal digit and would
    // be read as part of the escape.
    EXPECT_TRUE(contains(run.seen, "box: Se ha creado el fichero C:\\CofferErrorReportLog.Txt.\n\nEnv\xed" "e")) << run.seen;
    EXPECT_TRUE(contains(run.seen, "exit 1\n"));
    const std::string &r = run.report;
    ASSERT_FALSE(r.empty());
    // Searching backwards from position 0 can match only at the very start, so this tests how the
    // report begins.
    EXPECT_EQ(r.rfind("Coffer Error Report Log\n\nCoffer 7.0", 0), 0u) << r.substr(0, 80);
    // The report's parts, in order.
    const char *parts[] = {"Env\xed" "e este fichero por correo electr\xf3nico",
                           "\nError interno de Coffer en el fichero x l\xednea 12\n",
                           "\n\nabout:      ",
                           "output_context_info: ",
                           "Return address = ",
                           "\n\nDirectory: ",
                           "Filename            Size  Last Write Date",
                           "coffer_error_child.exe",
                           "---- End of Directory ----\n",
                           "\nzip: \ngcList: 0\n",
                           "\ngszTempPrefix: ",
                           "\nInternet Explorer\n",
                           "\nshell32.dll ver: ",
                           "\ncomdlg32.dll ver: ",
                           "RichEdit 2.0",
                           "\ncomctl32.dll ver: ",
                           "\nMisc1:\nC:\\temp\\scratch-path\n",
                           "Misc2:\n",
                           "gfChicago:F, gfWin98:F, gfWinNT:F, gfWinNTCommonControls:F\n",
                           "\n// HKEY_CURRENT_USER\\SOFTWARE\\Dorval Labs",
                           "\n// HKEY_LOCAL_MACHINE\\SOFTWARE\\Dorval Labs",
                           "\n// HKEY_CLASSES_ROOT\\.ZIP"};
    // The next search starts where the last part began, not where it ended, because neighbours may
    // share a line end: the directory's end line closes with the newline that "\nzip: " can open
    // with. A missing part leaves the position alone, so the later ones are still checked.
    size_t at = 0;
    for (const char *part : parts) {
        size_t found = r.find(part, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << part;
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_FALSE(contains(r, "Exception code")) << "no exception section without an exception";
}

TEST(InternalErrorTest, CancelEndsWithoutAReportAndLineZeroReturns)
{
    struct Case {
        const char *scenario;
        long exit_code;
        const char *seen;
    } cases[] = {
        {"cancel", 1, "exit 1\n"},
        {"line0", 0, "returned 0\n"},   // both declined reports returned 0
        {"win32", 1, "message: Fallo inesperado de la API Win32: "},
        {"lowmem", 0, "message: \xa1" "Al sistema le queda muy poca memoria libre!\n"
                      "exit text: Coffer se cerrar\xe1.  Vuelva a iniciar Windows e int\xe9ntelo de nuevo.\n"},
        {"reentry", 1, "second error\nexit 1\n"},
        {"nodialog", 1, "\nFichero:misc\nL\xednea:1457\n"},   // a dialog that cannot be made
        {"regmap", 1, "message: Error interno de Coffer en el fichero regmap l\xednea "},   // a value without a section
    };
    for (const Case &c : cases) {
        ChildRun run = run_child(c.scenario);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.scenario << "\n" << run.seen;
        // For "reentry" the two lines must stand next to each other, so nothing was recorded
        // between the second failure and the exit.
        EXPECT_TRUE(contains(run.seen, c.seen)) << c.scenario << "\n" << run.seen;
        EXPECT_TRUE(run.report.empty()) << c.scenario;
    }
    // The table has room for one text per scenario, so the child runs again to check that the file
    // and line passed to win32_api_failure are shown too.
    ChildRun win32 = run_child("win32");
    EXPECT_TRUE(contains(win32.seen, "\nFichero:sys\nL\xednea:7\n")) << win32.seen;
}

TEST(InternalErrorTest, AccessViolationAndDivisionByZeroAreReportedOthersNot)
{
    // The codes are the Windows status values for an access violation and an integer division by
    // zero, in lower-case hexadecimal as the report prints them.
    struct Case {
        const char *scenario;
        const char *code;
    } cases[] = {{"av", "c0000005"}, {"div0", "c0000094"}};
    for (const Case &c : cases) {
        ChildRun run = run_child(c.scenario);
        EXPECT_EQ(run.exit_code, 1) << c.scenario << "\n" << run.seen;
        EXPECT_TRUE(contains(run.seen, "message: Se ha detectado un error interno\n")) << run.seen;
        EXPECT_TRUE(contains(run.report, std::string("\nException code = ") + c.code + "\n\n")) << c.scenario;
        EXPECT_TRUE(contains(run.report, "Instruction ptr: ")) << c.scenario;
        // RAX, and RBP below, are 64-bit register names, so these checks hold for a 64-bit child
        // only.
        EXPECT_TRUE(contains(run.report, "General Registers:\n   RAX: ")) << c.scenario;
        EXPECT_TRUE(contains(run.report, "Control Registers:\n   RBP: ")) << c.scenario;
    }
    ChildRun other = run_child("other");
    // Code 1 would mean that the reporter had ended the process, and 0 that the raise had come
    // back and run had finished. The exception must lead to neither.
    EXPECT_NE(other.exit_code, 1) << other.seen;
    EXPECT_NE(other.exit_code, 0);
    EXPECT_FALSE(contains(other.seen, "message:")) << other.seen;
    EXPECT_TRUE(other.report.empty());
}

TEST(InternalErrorTest, DumpSwitchWritesHeadingAndStateOnly)
{
    ChildRun run = run_child("dump");
    // Here 0 comes from run finishing normally: writing the dump returns to its caller, unlike a
    // report confirmed with OK, which ends with 1.
    EXPECT_EQ(run.exit_code, 0) << run.seen;
    EXPECT_TRUE(contains(run.seen, "box: Se ha creado el fichero\nC:\\CofferErrorReportLog.Txt.|Coffer\n")) << run.seen;
    EXPECT_EQ(run.report.rfind("Coffer Error Report Log\n\n", 0), 0u);
    EXPECT_TRUE(contains(run.report, "---- End of Directory ----"));
    // The "about:" section belongs to a full error report, as checked in the OK test, so its
    // absence tells the two kinds of file apart.
    EXPECT_FALSE(contains(run.report, "about:"));
    EXPECT_FALSE(contains(run.report, "Please send"));
}

TEST(InternalErrorTest, AnImpossibleAllocationEndsWithTheOutOfMemoryBox)
{
    ChildRun run = run_child("nomem");
    // The child's own return codes are 0, 98 and 99, so 1 shows that the out-of-memory handling
    // ended the process.
    EXPECT_EQ(run.exit_code, 1) << run.seen;
    EXPECT_TRUE(contains(run.seen, "box: No hay memoria suficiente para que Coffer contin\xfa" "e.\n\nCierre "))
        << run.seen;
    EXPECT_TRUE(contains(run.seen, "|Coffer\n"));
    // The child records this line straight after the allocation, so its absence shows that new
    // never came back.
    EXPECT_FALSE(contains(run.seen, "allocation returned"));
    EXPECT_TRUE(run.report.empty());
}
