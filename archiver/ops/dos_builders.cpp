/* The command lines and response files of the external DOS archivers. Pure text: the caller
 * supplies the forms of the names (short or long), the run road writes and runs them. */
#include "dos_archivers.h"

#include <windows.h>

#include <cstring>

namespace {

/* Appends an inline name; false when it cannot be carried. */
bool put_name(std::string &line, const std::string &name)
{
    std::string shown = dos_inline_name(name);
    // dos_inline_name gives "" for an empty name as well as for a refused one, so a missing
    // program or archive also stops the build here, with the line left as it was.
    if (shown.empty())
        return false;
    line += shown;
    return true;
}

// The last step of each command-line builder. A line that is too long is still handed out together
// with false, while a refused name returns earlier and leaves *out alone; build_job tells the two
// apart by the size of its line. A line of 127 characters passes, one of 128 does not.
bool finish(std::string &line, std::string *out)
{
    if (int(line.size()) >= kDosCommandLimit) {
        *out = line;
        return false;
    }
    *out = line;
    return true;
}

// The path of the list file counts as well as the caller's flag; either one drops "/p" or "-p".
bool spec_has_star(const dos_command_parts &p)
{
    return p.names_have_star || p.list_file.find('*') != std::string::npos;
}

/* "@list" when a list was made, else "" (all entries). */
std::string lha_spec(const dos_command_parts &p)
{
    return p.list_file.empty() ? std::string() : "@" + p.list_file;
}

// An empty folder stays empty, since a lone '\' would name the root instead of the current folder.
// put_name quotes the result afterwards, so the added '\' ends up inside the quotes.
std::string with_backslash(std::string folder)
{
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

/* Response-file writer: switches as given; names one a line once item-per-line mode is on. */
class ArjResponse {
public:
    explicit ArjResponse(bool long_names) : m_long_names(long_names) {}
    // Until item mode is on, the pieces are joined exactly as given, so each must bring its own
    // blanks. In item mode each piece becomes a line of its own, and a lone blank is dropped
    // because it would make a blank line.
    void add_switch(const std::string &text)
    {
        if (m_item_mode && text == " ")
            return;
        m_text += text;
        if (m_item_mode)
            m_text += '\n';
    }
    /* A folder gets '\' unless it is a root ("\" or "X:"/"X:\"). */
    void add_file_name(const std::string &name, bool folder)
    {
        std::string n = name;
        if (folder) {
            // "C:" becomes "C:\", "C:\" and "\" stay as they are, and "C:\OUT" becomes "C:\OUT\".
            // An empty folder would turn into the root "\", so the callers add a folder only when
            // it is set.
            bool root = (n.size() == 2 && n[1] == ':') || (n.size() == 3 && n[1] == ':' && n[2] == '\\') ||
                        n == "\\";
            if (!root && (n.empty() || n.back() != '\\'))
                n += '\\';
            else if (n.size() == 2 && n[1] == ':')
                n += '\\';
        }
        add_switch(n);
    }
    void add_list(const std::string &list_file)
    {
        if (!list_file.empty())
            add_switch("!" + list_file);
    }
    // Turning the mode on ends the line of switches, so it must come after the last switch and
    // before the first name. Turning it on twice adds nothing.
    void set_item_mode(bool on)
    {
        if (on && !m_item_mode)
            m_text += m_long_names ? " -@\n" : "\n";
        else if (!on && m_item_mode && m_long_names)
            m_text += "-@";
        m_item_mode = on;
    }
    const std::string &text() const { return m_text; }

private:
    bool m_long_names;
    bool m_item_mode = false;
    std::string m_text;
};

}  // namespace

// A blank passes here because dos_inline_name quotes it, and '%' passes because dos_batch_text
// doubles it. An empty name passes too; dos_inline_name refuses that one itself.
bool dos_name_is_safe(const std::string &name)
{
    return name.find_first_of("&|<>^\"") == std::string::npos;
}

std::string dos_inline_name(const std::string &name)
{
    if (name.empty() || !dos_name_is_safe(name))
        return std::string();
    // The name cannot hold a quote at this point, so the added pair cannot be closed early. Both
    // quotes count towards the line limit.
    if (name.find(' ') != std::string::npos)
        return "\"" + name + "\"";
    return name;
}

/**********************************************************************
 * LHA lines
 */
bool lha_add_line(const dos_command_parts &p, std::string *out)
{
    static const char kLetters[4] = {'a', 'f', 'm', 'u'};
    // The mask keeps the index inside the table for whatever number the caller passes: 4 gives 'a'
    // again.
    char letter = kLetters[p.action & 3];
    if (p.action == 1 && p.reload_pending)
        letter = 'a';
    std::string line;
    if (!put_name(line, p.program))
        return false;
    line += std::string(" ") + letter + " /m1 /n1 ";
    if (p.recurse)
        line += "/r1x1 ";
    if (!put_name(line, p.archive))
        return false;
    line += " ";
    // The base folder stands between the archive and the list, and its closing '\' marks it as a
    // folder.
    if (!p.base_folder.empty()) {
        if (!put_name(line, with_backslash(p.base_folder)))
            return false;
        line += " ";
    }
    line += lha_spec(p);
    return finish(line, out);
}

bool lha_delete_line(const dos_command_parts &p, std::string *out)
{
    std::string line;
    if (!put_name(line, p.program))
        return false;
    line += " d /m1 ";
    if (!spec_has_star(p))
        line += "/p ";
    if (!put_name(line, p.archive))
        return false;
    line += " " + lha_spec(p);
    return finish(line, out);
}

bool lha_extract_line(const dos_command_parts &p, std::string *out)
{
    std::string line;
    if (!put_name(line, p.program))
        return false;
    line += " e ";
    if (p.use_paths)
        line += "/x1 ";
    line += "/c1 ";
    if (p.overwrite)
        line += "/m1 ";
    line += "/n1 ";
    /* "/p" matches the listed names with their folders; all entries need none */
    if (!p.list_file.empty() && !spec_has_star(p))
        line += "/p ";
    if (!put_name(line, p.archive))
        return false;
    line += " ";
    if (!p.target.empty()) {
        if (!put_name(line, with_backslash(p.target)))
            return false;
        line += " ";
    }
    line += lha_spec(p);
    // Without a list the line ends in a blank, which would count towards the limit, so it is cut
    // before finish measures the line. A quoted name ends in its quote and loses nothing.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return finish(line, out);
}

bool lha_test_line(const dos_command_parts &p, std::string *out)
{
    std::string line;
    if (!put_name(line, p.program))
        return false;
    line += " t /m1 /n1 ";
    if (!put_name(line, p.archive))
        return false;
    return finish(line, out);
}

bool lha_make_exe_line(const dos_command_parts &p, std::string *out)
{
    std::string line;
    if (!put_name(line, p.program))
        return false;
    line += " s /M1 ";
    if (p.entry_has_folder)
        line += "/x1 ";
    if (!put_name(line, p.archive))
        return false;
    return finish(line, out);
}

/**********************************************************************
 * ARJ response files
 */
std::string arj_add_response(const dos_command_parts &p)
{
    ArjResponse r(p.long_names);
    static const char *const kActions[4] = {" a", " f", " m", " u"};
    r.add_switch(p.action == 1 && p.reload_pending ? " a" : kActions[p.action & 3]);
    if (!p.temp_folder.empty())
        r.add_switch(" -w" + p.temp_folder);
    if (!p.password.empty())
        r.add_switch(" -g" + p.password);
    // The next pieces join this one into a single word, so nothing with a blank may come between
    // them. With recursion and no full paths the result is " -ire1", with full paths and no
    // recursion just " -i".
    r.add_switch(" -i");
    if (p.recurse)
        r.add_switch("r");
    if (!p.full_paths)
        r.add_switch(p.recurse ? "e1" : "e");
    r.add_switch(p.arj_compression == 0 ? " -jm1 " : " -m3 ");
    if (p.removable)
        r.add_switch("-vva ");
    if (p.long_names && p.long_name_option)
        r.add_switch("-hf ");
    // From here on each piece is a line: the archive, the base folder if set, then the list.
    r.set_item_mode(true);
    r.add_file_name(p.archive, false);
    if (!p.base_folder.empty())
        r.add_file_name(p.base_folder, true);
    r.add_list(p.list_file);
    return r.text();
}

std::string arj_delete_response(const dos_command_parts &p)
{
    ArjResponse r(p.long_names);
    /* the switches need their blank between them ("-i" and "-p" run together are another switch) */
    r.add_switch("d -i ");
    if (!spec_has_star(p))
        r.add_switch("-p ");
    if (!p.temp_folder.empty())
        r.add_switch("-w" + p.temp_folder + " ");
    r.set_item_mode(true);
    r.add_file_name(p.archive, false);
    r.add_list(p.list_file);
    return r.text();
}

std::string arj_extract_response(const dos_command_parts &p)
{
    ArjResponse r(p.long_names);
    r.add_switch(p.use_paths ? "x " : "e ");
    r.add_switch("-i -jyc");
    // Joins the switch before it to give "-jyco", so it has to follow directly.
    if (p.overwrite)
        r.add_switch("o");
    if (!p.list_file.empty() && !spec_has_star(p))
        r.add_switch(" -p");
    if (!p.password.empty())
        r.add_switch(" -g" + p.password);
    // Separates "-v" from whichever optional switch came last. It is kept only because item mode
    // is still off. With paths, overwriting, a list without '*' and a password "abc", the switches
    // read "x -i -jyco -p -gabc -v -b5 ".
    r.add_switch(" ");
    r.add_switch("-v ");
    if (!p.no_b5)
        r.add_switch("-b5 ");
    r.set_item_mode(true);
    r.add_file_name(p.archive, false);
    if (!p.target.empty())
        r.add_file_name(p.target, true);
    r.add_list(p.list_file);
    return r.text();
}

bool arj_response_line(const dos_command_parts &p, const std::string &response_file, std::string *out)
{
    std::string line;
    if (!put_name(line, p.program))
        return false;
    line += " ";
    // The '@' is added before quoting, so a path with a blank is quoted as a whole, '@' included.
    // Archive, folders and password stay in the response file, which keeps this line short.
    if (!put_name(line, "@" + response_file))
        return false;
    return finish(line, out);
}

bool arj_test_line(const dos_command_parts &p, std::string *out)
{
    std::string line;
    if (!put_name(line, p.program))
        return false;
    line += " t -i ";
    if (!p.password.empty()) {
        // The password stands inline here, unlike in the extract and add runs, so it must pass the
        // same check as a name. A blank is refused because the unquoted switch would break into
        // two words.
        if (!dos_name_is_safe(p.password) || p.password.find(' ') != std::string::npos)
            return false;
        line += "-g" + p.password + " ";
    }
    if (!put_name(line, p.archive))
        return false;
    return finish(line, out);
}

bool arj_make_exe_line(const dos_command_parts &p, std::string *out)
{
    std::string line;
    if (!put_name(line, p.program))
        return false;
    line += p.long_names ? " y -je " : " y -je1 ";
    if (!put_name(line, p.archive))
        return false;
    return finish(line, out);
}

/**********************************************************************
 * arc_extract_line
 */
bool arc_extract_line(const dos_command_parts &p, const std::vector<std::string> &names, std::string *out)
{
    // Without a separator, find_last_of gives npos, and adding 1 wraps to 0, so the whole string
    // is taken. "C:\UTIL\PKXARC.COM" gives "PKXARC" once the extension is cut.
    std::string base = p.program.substr(p.program.find_last_of("\\/:") + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.resize(dot);
    std::string line;
    if (!put_name(line, p.program))
        return false;
    // The base name, in any case, decides how overwriting is asked for: "xo" for arc, "-r" before
    // the archive for pkxarc and pkunpak, and "/r" after the names for arce and arc-e. Other
    // programs get no switch.
    if (lstrcmpiA(base.c_str(), "arc") == 0) {
        line += " x";
        if (p.overwrite)
            line += "o";
    } else if ((lstrcmpiA(base.c_str(), "pkxarc") == 0 || lstrcmpiA(base.c_str(), "pkunpak") == 0) && p.overwrite) {
        line += " -r";
    }
    line += " ";
    if (!put_name(line, p.archive))
        return false;
    // Collected apart from the line so that the 260 bound covers only the names with their blanks
    // and quotes: A.TXT and "B C.TXT" take 16 characters. finish still applies its own limit to
    // the whole line.
    std::string listed;
    for (const std::string &n : names) {
        listed += " ";
        if (!put_name(listed, n))
            return false;
    }
    if (listed.size() > 260)
        return false;
    line += listed;
    if (p.overwrite && (lstrcmpiA(base.c_str(), "arce") == 0 || lstrcmpiA(base.c_str(), "arc-e") == 0))
        line += " /r";
    return finish(line, out);
}

/**********************************************************************
 * mask_arj_password
 *
 * Every "-g" switch (after a blank, at the start of the line or of a response line) keeps its
 * switch and loses its value.
 */
std::string mask_arj_password(const std::string &line)
{
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        // Looks back in the input, not in the output, so a "-g" inside a word such as "my-game" is
        // left alone. A "-g" without a value is copied unchanged.
        bool at_word = i == 0 || line[i - 1] == ' ' || line[i - 1] == '\n';
        if (at_word && line.compare(i, 2, "-g") == 0 && i + 2 < line.size() && line[i + 2] != ' ' &&
            line[i + 2] != '\n' && line[i + 2] != '\r') {
            out += "-g***";
            i += 2;
            // Stops on the blank or line end without consuming it, so the next round copies it and
            // the text keeps its words and lines: "t -gabc X.ARJ" becomes "t -g*** X.ARJ".
            while (i < line.size() && line[i] != ' ' && line[i] != '\n' && line[i] != '\r')
                ++i;
            continue;
        }
        out += line[i++];
    }
    return out;
}

/**********************************************************************
 * dos_batch_text
 */
std::string dos_batch_text(const std::string &command, bool change_folder, char drive, const std::string &folder)
{
    // In a batch file a single '%' starts a variable or parameter and "%%" stands for one '%', so
    // "50%.ARJ" is written "50%%.ARJ". The builders measure their limit before this doubling.
    auto escaped = [](const std::string &s) {
        std::string r;
        for (char c : s) {
            r += c;
            if (c == '%')
                r += '%';
        }
        return r;
    };
    std::string text = "@echo off\n";
    if (change_folder) {
        // The drive line is needed as well, because "cd" alone does not switch drives. The folder
        // is written unquoted; run_dos_archiver passes its 8.3 form.
        text += std::string(1, drive) + ":\n";
        text += "cd " + escaped(folder) + "\n";
    }
    text += escaped(command);
    return text;
}
