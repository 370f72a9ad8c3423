// The library's texts from its string table (see messages.h).
#include "messages.h"

#include <windows.h>

#include <cstdio>

namespace cy32 {

namespace {

// This library's own module: the string table is in its resources, not the program's.
HMODULE own_module()
{
    static HMODULE module = [] {
        HMODULE found = nullptr;
        // The address of a function in this module identifies the module. The reference count is
        // left alone, so no handle has to be released.
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&own_module), &found);
        return found;
    }();
    return module;
}

}  // namespace

std::string message_text(unsigned id)
{
    // LoadStringA cuts a longer text to fit, at 1,023 bytes plus the NUL.
    char text[1024];
    int n = LoadStringA(own_module(), id, text, sizeof text);
    if (n <= 0)
        return "[mensaje " + std::to_string(id) + " no encontrado]";
    return std::string(text, static_cast<size_t>(n));
}

std::string hex32(uint32_t value)
{
    // Eight digits and the NUL.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

std::string format_message(unsigned id, const std::vector<std::string> &args)
{
    std::string text = message_text(id), out;
    out.reserve(text.size() + 64);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A percent sign at the very end has no marker behind it and is copied.
        if (c != '%' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        char next = text[i + 1];
        if (next == '%') {
            out += '%';
            ++i;
        } else if (next >= '1' && next <= '9') {
            size_t index = static_cast<size_t>(next - '1');
            // Arguments go straight to out and are not scanned again, so a path containing "%1"
            // stays as it is.
            if (index < args.size())
                out += args[index];
            ++i;
        } else {
            // Not a marker: the percent sign is kept and the next round copies the character after
            // it.
            out += c;
        }
    }
    return out;
}

}  // namespace cy32
