// Shared by the printing tests: a recording device with fake metrics and a prompt recorder over
// the message-box seam.
#pragma once
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "print_device.h"

namespace printtest {

// Every character is 10 units wide in the normal font and 12 in bold; lines are 20 high.
class FakeDevice : public PrintDevice {
public:
    struct drawn {
        int page;   // sequence number of the started page, from 1
        int x, y;
        std::string text;
        bool bold;
    };
    FakeDevice(int width, int height) : m_width(width), m_height(height) {}

    void select_font(bool bold) override { m_bold = bold; }
    int text_width(const char *text, int count) override
    {
        return (count < 0 ? int(strlen(text)) : count) * (m_bold ? 12 : 10);
    }
    int char_width(void) override { return m_bold ? 12 : 10; }
    int line_height(void) override { return 20; }
    int printable_width(void) override { return m_width; }
    int printable_height(void) override { return m_height; }
    void draw_text(int x, int y, const char *text) override { draws.push_back({pages, x, y, text, m_bold}); }
    bool start_doc(const char *name) override
    {
        calls.push_back(std::string("start_doc ") + name);
        return true;
    }
    bool start_page(void) override
    {
        calls.push_back("start_page");
        if (++pages == fail_page) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        return true;
    }
    bool end_page(void) override
    {
        calls.push_back("end_page");
        return true;
    }
    bool end_doc(void) override
    {
        calls.push_back("end_doc");
        return true;
    }

    // The texts drawn on a page, in order.
    std::vector<drawn> on_page(int page) const
    {
        std::vector<drawn> out;
        for (const drawn &d : draws)
            if (d.page == page)
                out.push_back(d);
        return out;
    }
    // The page number each started page printed ("Página N").
    std::vector<int> page_numbers() const
    {
        std::vector<int> out;
        for (const drawn &d : draws)
            if (d.text.rfind("Página ", 0) == 0 || d.text.rfind("P\xe1gina ", 0) == 0)
                out.push_back(atoi(d.text.c_str() + d.text.find(' ') + 1));
        return out;
    }
    const drawn *find(const std::string &text, int page = 0) const
    {
        for (const drawn &d : draws)
            if (d.text == text && (page == 0 || d.page == page))
                return &d;
        return nullptr;
    }

    std::vector<drawn> draws;
    std::vector<std::string> calls;
    int pages = 0;
    int fail_page = 0;

private:
    int m_width, m_height;
    bool m_bold = false;
};

// Boxes offered to the seam, each answered with IDOK.
class Prompts {
public:
    Prompts() { m_previous = set_prompt_hook(&Prompts::hook); s_active = this; }
    ~Prompts() { set_prompt_hook(m_previous); s_active = nullptr; }
    Prompts(const Prompts &) = delete;
    Prompts &operator=(const Prompts &) = delete;
    std::vector<std::string> texts;
    std::vector<UINT> styles;

private:
    static int hook(const char *text, const char *, UINT style)
    {
        s_active->texts.push_back(text);
        s_active->styles.push_back(style);
        return IDOK;
    }
    static inline Prompts *s_active = nullptr;
    prompt_hook_fn m_previous;
};

inline void reset_program_state()
{
    g_coffer = coffer_globals();
    g_coffer.instance = GetModuleHandleA(nullptr);
}

}  // namespace printtest
