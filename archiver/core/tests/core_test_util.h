// Helpers shared by coffer32's core tests: program state reset, recorded prompts (the message
// box seam), a scratch settings root in the real registry, and a bounded message pump.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/settings/settings.h"
#include "testing/dialog_driver.h"
#include "testing/message_pump.h"

namespace coffertest {

// One box offered to the prompt seam.
struct SeenBox {
    std::string text;
    std::string caption;
    UINT style;
};

// Records every box and answers from a queue (IDOK when empty); with a dialog driver running
// on the thread, the box goes to its ExpectPrompt steps instead.
class PromptRecorder {
public:
    PromptRecorder() { m_previous = set_prompt_hook(&PromptRecorder::hook); s_active = this; }
    ~PromptRecorder() { set_prompt_hook(m_previous); s_active = nullptr; }
    PromptRecorder(const PromptRecorder &) = delete;
    PromptRecorder &operator=(const PromptRecorder &) = delete;

    void answer_next(int answer) { m_answers.push_back(answer); }
    const std::vector<SeenBox> &boxes() const { return m_boxes; }

private:
    static int hook(const char *text, const char *caption, UINT style)
    {
        PromptRecorder *self = s_active;
        self->m_boxes.push_back({text ? text : "", caption ? caption : "", style});
        if (testenv::DialogDriver *driver = testenv::DialogDriver::Active()) {
            testenv::DialogDriver::Prompt prompt;
            prompt.text = text ? text : "";
            prompt.caption = caption ? caption : "";
            prompt.type = style;
            int answer = driver->AnswerPrompt(prompt);
            return answer == testenv::DialogDriver::kShowReal ? kPromptShowReal : answer;
        }
        if (self->m_answers.empty())
            return IDOK;
        int answer = self->m_answers.front();
        self->m_answers.pop_front();
        return answer;
    }
    static inline PromptRecorder *s_active = nullptr;
    prompt_hook_fn m_previous = nullptr;
    std::deque<int> m_answers;
    std::vector<SeenBox> m_boxes;
};

// Fresh program state with this module's resources.
inline void reset_program_state()
{
    g_coffer = coffer_globals();
    g_coffer.instance = GetModuleHandleA(nullptr);
}

// The main window's class, registered by the first fixture that needs it in this process.
inline bool main_window_class_ready()
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    return GetClassInfoExA(g_coffer.instance, kMainWindowClass, &wc) ||
           register_main_window_class(g_coffer.instance);
}

// A settings root of its own under HKEY_CURRENT_USER, removed before and after.
class ScratchSettings {
public:
    explicit ScratchSettings(const std::string &name)
        : m_root("Software\\CofferTests\\" + name + "\\Coffer")
    {
        settings_set_root(m_root.c_str());
        delete_settings_key();
    }
    ~ScratchSettings()
    {
        delete_settings_key();
        settings_set_root(nullptr);
    }
    const std::string &root() const { return m_root; }

private:
    std::string m_root;
};

// Dispatches messages until done() holds; false after timeout_ms (the shared helper).
using testenv::pump_until;

inline std::string read_file(const std::string &path)
{
    std::string out;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    char buf[4096];
    DWORD n;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n)
        out.append(buf, n);
    CloseHandle(h);
    return out;
}

inline std::string without_cr(const std::string &text)
{
    std::string out;
    for (char ch : text)
        if (ch != '\r')
            out += ch;
    return out;
}

}  // namespace coffertest
