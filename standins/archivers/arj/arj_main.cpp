/* ARJ.EXE stand-in: the command line and response file read into an arj_command, then the
 * command run. The banner line "ARJ <version>" is the one coffer32 checks against the long-name
 * state it expects: a long-name version outside Windows NT, a DOS one on it. */
#include "arj.h"

#include "self_extractor.h"

#include <cstring>

namespace {

/* "-i", "-jyco", "-ire1", "-gsecret", "-wC:\T\": switch letters in a row. */
bool apply_switch(arj_command &c, const std::string &text)
{
    // Index 1 skips the '-'. Each case leaves i on the last character it used, so letters that
    // follow in the same switch are still read: "-ire1" passes over i, sets recurse at r, then
    // takes "e1" as one option.
    for (size_t i = 1; i < text.size(); i++) {
        char s = char(tolower((unsigned char)text[i]));
        switch (s) {
        // The password is the whole rest of the switch, taken from text and not from s so that its
        // case is kept. It has to come last in a row: in "-gsecret" no letter after g is read as a
        // switch.
        case 'g': c.password = text.substr(i + 1); return true;
        case 'w': return true;   /* work folder: the rest of the switch */
        case 'p': c.full_match = true; break;
        case 'j':
            if (i + 1 < text.size() && tolower((unsigned char)text[i + 1]) == 'e') {
                c.self_extractor = true;   /* -je, -je1 */
                i++;
                while (i + 1 < text.size() && isdigit((unsigned char)text[i + 1]))
                    i++;
            } else if (i + 1 < text.size() && tolower((unsigned char)text[i + 1]) == 'y') {
                i++;
                // All letters after "jy" belong to this option, so an r among them does not set
                // recurse. In "-jyco" the c changes nothing and the o turns overwriting on.
                while (i + 1 < text.size() && isalpha((unsigned char)text[i + 1])) {
                    if (tolower((unsigned char)text[++i]) == 'o')
                        c.overwrite = true;
                }
            } else if (i + 1 < text.size()) {
                i++;   /* jm, je...: one letter and its digits */
                while (i + 1 < text.size() && isdigit((unsigned char)text[i + 1]))
                    i++;
            }
            break;
        case 'v':
            // Letters after v are swallowed as its modifiers, so "-va" does not reach the default
            // case and fail.
            while (i + 1 < text.size() && isalpha((unsigned char)text[i + 1]))
                i++;
            break;
        case 'r': c.recurse = true; break;
        case 'e':
            // "e1" must be looked for before plain "e", as the two keep different parts of the
            // path. When both are given, the later one wins.
            if (i + 1 < text.size() && text[i + 1] == '1') {
                c.paths = arj_paths_below_base;
                i++;
            } else {
                c.paths = arj_no_paths;
            }
            break;
        case 'i': case 'b': case 'm': case 'h': case '@': case 'y':
            while (i + 1 < text.size() && (isdigit((unsigned char)text[i + 1]) || (s == 'h' && text[i + 1] == 'f')))
                i++;
            break;
        // The letters before the unknown one have already been applied to c, so the caller has to
        // give up the command and not carry on with it.
        default: return false;
        }
    }
    return true;
}

// A folder is known only by its ending: "C:\T\" and "C:" count, while "C:\T" is taken for a name.
// The disk is not looked at.
bool is_folder_item(const std::string &a)
{
    return !a.empty() && (a.back() == '\\' || a.back() == '/' || (a.size() == 2 && a[1] == ':'));
}

/* Words of a line, blanks separating. */
std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            i++;
        size_t start = i;
        while (i < line.size() && line[i] != ' ')
            i++;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

}  // namespace

int main(void)
{
    std::vector<std::string> args = oem_arguments();
    say("ARJ %s (stand-in)", (GetVersion() & 0x80000000) ? "2.60" : "2.50");
    std::vector<std::string> tokens, items;
    if (args.size() == 1 && args[0].size() > 1 && args[0][0] == '@') {
        std::vector<std::string> lines;
        if (!read_list_file(args[0].substr(1), &lines) || lines.empty()) {
            say("Cannot read response file %s", args[0].c_str() + 1);
            return arj_user_error;
        }
        tokens = words(lines[0]);
        // Later lines go past the switch and command parsing, so an item may begin with '-' or
        // contain blanks.
        items.assign(lines.begin() + 1, lines.end());
    } else {
        tokens = args;
    }
    arj_command c;
    std::vector<std::string> positional;
    for (const std::string &t : tokens) {
        if (t.size() > 1 && t[0] == '-') {
            if (!apply_switch(c, t)) {
                say("Unknown switch %s", t.c_str());
                return arj_user_error;
            }
        } else if (!c.command) {
            c.command = char(tolower((unsigned char)t[0]));
            // The length is tested first because strchr also finds the closing zero of its string,
            // which an empty token would match.
            if (t.size() != 1 || !strchr("extlvaufmdy", c.command)) {
                say("Unknown command %s", t.c_str());
                return arj_user_error;
            }
        } else {
            positional.push_back(t);
        }
    }
    // Items follow the words of the first line, so an archive named on that line stays the first
    // positional.
    positional.insert(positional.end(), items.begin(), items.end());
    if (!c.command) {
        say("No command given");
        return arj_user_error;
    }
    // Position decides the role: the first item is the archive, a folder counts only before the
    // first name, and the rest are names. For l and v a folder-like item is a name too, as listing
    // has no target folder.
    for (const std::string &a : positional) {
        if (c.archive.empty()) {
            c.archive = a;
        } else if (c.folder.empty() && c.names.empty() && is_folder_item(a) && c.command != 'l' && c.command != 'v') {
            c.folder = a;
        } else if (a.size() > 1 && a[0] == '!') {
            if (!read_list_file(a.substr(1), &c.names)) {
                say("Cannot read list file %s", a.c_str() + 1);
                return arj_cannot_open;
            }
        } else {
            c.names.push_back(a);
        }
    }
    if (c.archive.empty()) {
        say("No archive named");
        return arj_user_error;
    }
    // Only the last path part is searched for a dot, so "C:\V1.0\DATA" still becomes
    // "C:\V1.0\DATA.ARJ".
    if (file_part(c.archive).find('.') == std::string::npos)
        c.archive += ".ARJ";
    switch (c.command) {
    // e and x make the same call; arj_request tells them apart by c.command, and only x uses the
    // stored paths.
    case 'e': return arj_extract(c, false);
    case 'x': return arj_extract(c, false);
    case 't': return arj_extract(c, true);
    case 'd': return arj_delete(c);
    case 'y': {
        std::string made;
        if (!c.self_extractor) {
            say("Only \"y -je\" (make a self-extracting program) is done here");
            return arj_user_error;
        }
        return make_self_extractor(c.archive, &made) ? arj_ok : arj_write_error;
    }
    case 'a':
    case 'u':
    case 'f':
    case 'm': return arj_add(c);
    // Only l and v get here, since the parsing above refuses other letters.
    default: return arj_list(c);
    }
}
