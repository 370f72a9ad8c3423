// The library's texts. Every message the program sees (status lines, errors, warnings,
// prompts) is Spanish text in cy32.dll's string table (cy32_strings.rc, ids in
// message_ids.h): LoadString hands it over in the process's ANSI code page, which is the code
// page of every callback, where a UTF-8 source literal would arrive as two bytes per accent.
//
// A text names its arguments "%1" to "%9" (the order may differ between languages); "%%" is
// a percent sign. Arguments are strings or integers.
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "message_ids.h"

namespace cy32 {

// The text of `id` as stored; a missing id gives a text that names it.
std::string message_text(unsigned id);

// The text of `id` with its "%n" markers replaced by `args` (a missing argument stays empty).
std::string format_message(unsigned id, const std::vector<std::string> &args);

inline std::string message_arg(const std::string &s) { return s; }
inline std::string message_arg(const char *s) { return s ? s : ""; }
template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
std::string message_arg(T value)
{
    return std::to_string(value);
}

// Eight lower-case hex digits (CRC values in messages).
std::string hex32(uint32_t value);

// msg(IDS_CANNOT_OPEN, path): the message with its arguments in place.
template <typename... Args>
std::string msg(unsigned id, const Args &...args)
{
    return format_message(id, {message_arg(args)...});
}

}  // namespace cy32
