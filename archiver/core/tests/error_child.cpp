// A child program for the internal-error tests: runs one scenario of the reporter (argv[1])
// against its own dialogs, answered by a dialog driver inside the process, and writes what it
// saw and how it ended to the file named by argv[2]. The reporter ends the process itself.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "resource_ids.h"
#include "archiver/core/settings/settings.h"
#include "testing/dialog_driver.h"
#include "testing/screenshot.h"

// Provokes one failure per process and leaves a text record for the parent test to read. main sets
// up the globals and hooks, then run queues the driver's script and makes the failing call inside
// driver.Run. What the dialogs and boxes say collects in g_seen meanwhile. The record is written
// on one of two paths: by recording_exit when the reporter ends the process, or at the end of run
// when the call comes back. Its "exit N" or "returned N" line tells which path was taken.
static std::string g_out_path;
static std::string g_seen;
// Points to the driver whose script is being played, a local of run, so that the prompt hook and
// the exit hook can reach it.
static testenv::DialogDriver *g_driver;
char *volatile g_kept;

static void save_seen(const std::string &ending)
{
    std::string text = g_seen + ending;
    // At a normal end run has already cleared g_driver and adds the report itself, so it does not
    // appear twice.
    if (g_driver)
        text += "driver:\n" + g_driver->Report();
    FILE *f = fopen(g_out_path.c_str(), "w");
    if (f) {
        fputs(text.c_str(), f);
        fclose(f);
    }
}

// The reporter's exit: record, then end as it asked.
static void recording_exit(UINT code)
{
    // ExitProcess does not come back, so the record must be on disk before it is called.
    save_seen("exit " + std::to_string(code) + "\n");
    ExitProcess(code);
}

// Stands in for the message box: notes the text and caption as "box: text|caption", the form the
// parent test searches for, then lets the script choose the answer.
static int answer_prompt(const char *text, const char *caption, UINT style)
{
    g_seen += std::string("box: ") + text + "|" + caption + "\n";
    if (g_driver) {
        testenv::DialogDriver::Prompt prompt;
        prompt.text = text;
        prompt.caption = caption;
        prompt.type = style;
        return g_driver->AnswerPrompt(prompt);
    }
    return IDOK;
}

// Reads the dialog's two texts into the record; saves a screenshot when a name is given.
static testenv::DialogDriver &look_at_dialog(testenv::DialogDriver &d, const std::string &shot)
{
    // The name is captured by value because the check runs later, inside Run, when the caller's
    // temporary string is gone.
    return d.WaitDialogId(IDD_INTERNAL_ERROR).Check([shot](testenv::DialogDriver &drv) {
        g_seen += "message: " + drv.Text(IDC_IE_MESSAGE) + "\n";
        g_seen += "exit text: " + drv.Text(IDC_IE_EXIT_TEXT) + "\n";
        if (!shot.empty())
            testenv::save_screenshot(drv.Dialog(), shot);
    }, "read the dialog");
}

static INT_PTR CALLBACK no_dialog_proc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// Returns 0 whenever the scenario's call comes back, whatever its result, so an exit code of 1 can
// only come from the process being ended on the way. An unknown scenario gives 99.
static int run(const std::string &scenario)
{
    testenv::DialogDriver driver;
    g_driver = &driver;
    INT_PTR result = 0;
    if (scenario == "ok") {
        look_at_dialog(driver, "coffer_internal_error_4540").Click(IDOK).ExpectPrompt("Se ha creado", IDOK);
        result = driver.Run([] { return internal_error("x", 12); });
    } else if (scenario == "cancel") {
        look_at_dialog(driver, "").Click(IDCANCEL);
        result = driver.Run([] { return internal_error("x", 12); });
    } else if (scenario == "line0") {
        look_at_dialog(driver, "").Click(IDCANCEL);
        result = driver.Run([] { return internal_error("x", 0); });
        // A second report in the same run is possible after a declined one.
        testenv::DialogDriver again;
        // Prompts and the exit record must now go to the second driver, whose script is the one
        // being played.
        g_driver = &again;
        look_at_dialog(again, "").Click(IDCANCEL);
        // Both results fit in one number: the second counts tens, so a first result of 0 and a
        // second of 1 would be recorded as "returned 10". Only 0 means that both were 0.
        result += 10 * again.Run([] { return internal_error("y", 0); });
    } else if (scenario == "win32") {
        look_at_dialog(driver, "").Click(IDCANCEL);
        result = driver.Run([] {
            // Set directly before the call, since other API calls in between could change the last
            // error.
            SetLastError(ERROR_FILE_NOT_FOUND);
            return win32_api_failure("sys", 7);
        });
    } else if (scenario == "lowmem") {
        g_coffer.allocation_failed = true;
        look_at_dialog(driver, "coffer_internal_error_4540_low_memory").Click(IDCANCEL);
        result = driver.Run([] { return internal_error("x", 0); });
    } else if (scenario == "reentry") {
        // Fails while the first dialog is still open. The line after the inner call is recorded
        // only if that call returns, which the parent test expects not to happen.
        driver.WaitDialogId(IDD_INTERNAL_ERROR).Check([](testenv::DialogDriver &) {
            g_seen += "second error\n";
            internal_error("y", 2);
            g_seen += "returned from the second error\n";
        }, "fail again while reporting");
        result = driver.Run([] { return internal_error("x", 12); });
    } else if (scenario == "av" || scenario == "div0" || scenario == "other") {
        SetUnhandledExceptionFilter(unhandled_exception_filter);
        // The "other" exception must raise no dialog, so it gets no script.
        if (scenario != "other")
            look_at_dialog(driver, "").Click(IDOK).ExpectPrompt("Se ha creado", IDOK);
        result = driver.Run([&] {
            if (scenario == "av")
                *static_cast<volatile int *>(nullptr) = 1;
            else if (scenario == "div0") {
                // Volatile operands keep the compiler from working out the division, so the
                // processor raises the exception at run time.
                volatile int zero = 0;
                volatile int one = 1;
                return INT_PTR(one / zero);
            } else {
                RaiseException(0xE0001234, 0, 0, nullptr);
            }
            return INT_PTR(0);
        });
    } else if (scenario == "nodialog") {
        look_at_dialog(driver, "").Click(IDCANCEL);
        result = driver.Run([] {
            return run_dialog(g_coffer.instance, 9876, nullptr, no_dialog_proc);
        });
    } else if (scenario == "regmap") {
        look_at_dialog(driver, "").Click(IDCANCEL);
        result = driver.Run([] { return INT_PTR(settings_write_string(nullptr, "key", "value", kSettingsFile)); });
    } else if (scenario == "nomem") {
        install_out_of_memory_handler();
        result = driver.ExpectPrompt("not enough memory", IDOK).Run([] {
            // In a 64-bit build this is 1 shifted by 62, about 4.6 billion billion bytes, far more
            // than a process can address.
            volatile size_t huge = size_t(1) << (sizeof(size_t) * 8 - 2);
            g_kept = new char[huge];   // kept in a global: the allocation cannot be left out
            g_seen += "allocation returned\n";
            return INT_PTR(g_kept != nullptr);
        });
    } else if (scenario == "dump") {
        driver.ExpectPrompt("Se ha creado", IDOK);
        result = driver.Run([] { return write_state_dump_file(); });
    } else {
        return 99;
    }
    g_driver = nullptr;
    save_seen("returned " + std::to_string(result) + "\n" + "driver:\n" + driver.Report());
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 3)
        return 98;
    g_out_path = argv[2];
    // This replaces the whole structure, so it must come before the instance and the shared path
    // are filled in.
    g_coffer = coffer_globals();
    g_coffer.instance = GetModuleHandleA(nullptr);
    g_exit_process = recording_exit;
    set_prompt_hook(answer_prompt);
    // A recognisable value: the parent test looks for it under "Misc1:" in the report file.
    strcpy(g_coffer.shared_path, "C:\\temp\\scratch-path");
    return run(argv[1]);
}
