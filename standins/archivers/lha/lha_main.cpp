/* LHA.EXE stand-in: the command line read into an lha_command, then the command run. */
#include "lha.h"

#include "self_extractor.h"

#include <cstring>

namespace {

/* "/m1", "/r1x1", "-x1", "/p": letters each with an optional digit. */
void apply_switch(lha_command &c, const std::string &text)
{
    // Starts at 1 to step over the '/' or '-'. In "/r1x1" the r takes the 1 after it, then x takes
    // its own.
    for (size_t i = 1; i < text.size(); i++) {
        char letter = char(tolower((unsigned char)text[i]));
        // A letter without a digit counts as on, so "/m" equals "/m1", while "/m0" turns it off;
        // any other digit is on too.
        char digit = '1';
        if (i + 1 < text.size() && isdigit((unsigned char)text[i + 1]))
            digit = text[++i];
        bool on = digit != '0';
        switch (letter) {
        case 'x': c.paths = on; break;
        case 'm': c.overwrite = on; break;
        case 'p': c.full_match = on; break;
        case 'r': c.recurse = on; break;
        default: break;   /* c (time check), n (progress), w, ... */
        }
    }
}

bool is_folder_argument(const std::string &a)
{
    // A bare drive such as "C:" counts as a folder although it has no separator.
    return !a.empty() && (a.back() == '\\' || a.back() == '/' || (a.size() == 2 && a[1] == ':'));
}

}  // namespace

int main(void)
{
    std::vector<std::string> args = oem_arguments();
    say("LHA version 2.55 (stand-in)");
    if (args.empty()) {
        say("usage: LHA e|x|t|l|a|u|f|m|d [/switches] archive [folder\\] [@list | names]");
        return lha_fatal;
    }
    lha_command c;
    std::string command = args[0];
    if (!command.empty() && (command[0] == '-' || command[0] == '/'))
        command.erase(0, 1);
    c.command = command.empty() ? 0 : char(tolower((unsigned char)command[0]));
    // The length test must come first: strchr also finds the terminating zero, so an empty command
    // would pass as known.
    if (command.size() != 1 || !strchr("extlvaufmds", c.command)) {
        say("Unknown command: %s", args[0].c_str());
        return lha_fatal;
    }
    // Set before the switches are read, so that /x0 can still turn folders off for x, and /x1 turn
    // them on for e.
    c.paths = c.command == 'x';
    for (size_t i = 1; i < args.size(); i++) {
        const std::string &a = args[i];
        // A lone "-" is an ordinary argument, but a lone "/" is a switch without letters and does
        // nothing.
        if (!a.empty() && (a[0] == '/' || (a[0] == '-' && a.size() > 1))) {
            apply_switch(c, a);
        } else if (c.archive.empty()) {
            c.archive = a;
        } else if (c.folder.empty() && c.names.empty() && is_folder_argument(a) && strchr("exaufm", c.command)) {
            // Only the first folder-like argument before any name is taken, and only by commands
            // that use one; for l, v, t, d and s it falls through and becomes a pattern.
            c.folder = a;
        } else if (a.size() > 1 && a[0] == '@') {
            if (!read_list_file(a.substr(1), &c.names)) {
                say("Cannot read list file %s", a.c_str() + 1);
                return lha_fatal;
            }
        } else {
            c.names.push_back(a);
        }
    }
    if (c.archive.empty()) {
        say("No archive named");
        return lha_fatal;
    }
    // Only the last path part is searched, so a dot in a folder name does not count: "A.B\FILES"
    // becomes "A.B\FILES.LZH".
    if (file_part(c.archive).find('.') == std::string::npos)
        c.archive += ".LZH";
    switch (c.command) {
    case 'e':
    case 'x': return lha_extract(c, false);
    case 't': return lha_extract(c, true);
    case 'l':
    case 'v': return lha_list(c);
    case 'd': return lha_delete(c);
    case 's': {
        std::string made;
        return make_self_extractor(c.archive, &made) ? lha_ok : lha_fatal;
    }
    // Only a, u, f and m get here, as strchr above let no other letter through.
    default: return lha_add(c);
    }
}
