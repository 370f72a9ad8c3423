/* The command-line parser. Switches are compared case-insensitively over their own length and
 * tested in a fixed order; each match consumes its switch and the next test looks at what
 * follows. The action syntax is exact: dash, letter, blank. */
#include "cmdline.h"

#include <cctype>
#include <cstring>

namespace {

/* A cursor over the text. */
struct scanner {
    // Points into the caller's text and only moves forward; what must outlast the parse is copied
    // into strings.
    const char *p;

    void skip_blanks()
    {
        while (*p == ' ' || *p == '\t')
            p++;
    }
    bool at(const char *word) const { return !_strnicmp(p, word, strlen(word)); }
    /* The word as a whole: followed by a blank or the end. */
    bool at_whole(const char *word) const
    {
        // A match over n characters proves that none of them is the terminator, so reading p[n]
        // stays inside the text.
        size_t n = strlen(word);
        return !_strnicmp(p, word, n) && (p[n] == 0 || p[n] == ' ' || p[n] == '\t');
    }
    // Matches a prefix only, so a longer switch must be tested before a shorter one it begins
    // with. A word that ends in a blank, such as "-% ", demands that blank; further blanks are
    // skipped after the match, so the next test starts on a non-blank or the end.
    bool take(const char *word)
    {
        if (!at(word))
            return false;
        p += strlen(word);
        skip_blanks();
        return true;
    }
    bool take_whole(const char *word)
    {
        if (!at_whole(word))
            return false;
        p += strlen(word);
        skip_blanks();
        return true;
    }
    /* A token in double quotes (false when unclosed) or up to the next blank; quotes kept
     * when keep_quotes. */
    bool token(std::string *out, bool keep_quotes)
    {
        out->clear();
        // A quoted token ends at its closing quote even when no blank follows: "a"b yields a and
        // leaves b for the next call. At the end of the text the other branch yields an empty
        // token and still succeeds.
        if (*p == '"') {
            const char *end = strchr(p + 1, '"');
            if (!end)
                return false;
            *out = keep_quotes ? std::string(p, end + 1) : std::string(p + 1, end);
            p = end + 1;
        } else {
            const char *start = p;
            while (*p && *p != ' ' && *p != '\t')
                p++;
            *out = std::string(start, p);
        }
        skip_blanks();
        return true;
    }
};

/* An archive name: up to the first blank outside double quotes, quotes kept; false when a quote
 * is left open. */
bool take_name(scanner *s, std::string *out)
{
    const char *start = s->p;
    bool quoted = false;
    // Quotes may open in the middle of a name, so c:\"my dir"\a.zip is taken as one name although
    // it contains a blank.
    while (*s->p && (quoted || (*s->p != ' ' && *s->p != '\t'))) {
        if (*s->p == '"')
            quoted = !quoted;
        s->p++;
    }
    if (quoted)
        return false;
    *out = std::string(start, s->p);
    s->skip_blanks();
    return true;
}

// A dot counts only after the last separator: v1.2\data has no extension, v1.2\data.zip has one.
bool has_extension(const std::string &name)
{
    size_t slash = name.find_last_of("\\/:");
    size_t dot = name.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

/* ".zip" when the name has no extension, inside the closing quote of a quoted name. */
void add_zip_extension(std::string *name)
{
    // Tested without quotes, since they are kept in the name and would otherwise sit among the
    // path characters.
    std::string bare;
    for (char ch : *name)
        if (ch != '"')
            bare += ch;
    if (has_extension(bare))
        return;
    if (!name->empty() && name->back() == '"')
        name->insert(name->size() - 1, ".zip");
    else
        *name += ".zip";
}

/* "-s" directly followed by the password, quoted or up to a blank; at most 99 characters. */
bool take_password(scanner *s, command_line_state *st)
{
    // The caller has already matched the dash and the letter, so two characters can be skipped
    // without passing the end.
    s->p += 2;
    if (*s->p == ' ' || *s->p == 0)
        return false;
    std::string pw;
    if (!s->token(&pw, false) || pw.empty() || pw.size() > 99)
        return false;
    st->password = pw;
    return true;
}

/* "-x " exactly: dash, the letter, a blank. */
bool take_flag(scanner *s, char letter)
{
    // The comparisons stop at the first mismatch, so a text that ends after the dash or the letter
    // is never read past its terminator.
    if (s->p[0] == '-' && tolower(static_cast<unsigned char>(s->p[1])) == letter && s->p[2] == ' ') {
        s->p += 3;
        s->skip_blanks();
        return true;
    }
    return false;
}

// Takes the options in any order until a word without a dash, then the archive name, then all the
// rest as the file spec. After "-a ", the text "-ex -r backup *.txt" gives level 0, recurse, the
// archive backup.zip and the spec *.txt. False at the first malformed part, with the options read
// so far left in the state.
bool parse_add_action(scanner *s, command_line_state *st, command_line_result *r)
{
    while (*s->p == '-') {
        char option = char(tolower(static_cast<unsigned char>(s->p[1])));
        if (option == 'e') {
            static const char levels[] = "xnfs0";
            // The position in levels is the level itself: "-ex " gives 0, "-en " 1 and "-e0 " 4.
            // The test for zero is needed because strchr also finds the terminator of levels,
            // which would pass as a sixth level and let p[3] be read beyond the text.
            const char *found = s->p[2] ? strchr(levels, tolower(static_cast<unsigned char>(s->p[2]))) : nullptr;
            if (!found || s->p[3] != ' ')
                return false;
            st->level = int(found - levels);
            s->p += 4;
            s->skip_blanks();
        } else if (option == 'h') {
            if (tolower(static_cast<unsigned char>(s->p[2])) != 's' || s->p[3] != ' ')
                return false;
            st->hidden_system = true;
            s->p += 4;
            s->skip_blanks();
        } else if (option == 's') {
            if (!take_password(s, st))
                return false;
        } else if (take_flag(s, 'r')) {
            st->recurse = true;
        } else if (take_flag(s, 'p')) {
            st->store_folders = true;
        } else {
            return false;
        }
    }
    std::string archive;
    // An archive is required, so options alone are a syntax error.
    if (!*s->p || !take_name(s, &archive) || archive.empty())
        return false;
    add_zip_extension(&archive);
    st->archive = archive;
    // The rest is kept whole, blanks and quotes included, so several names can follow; only
    // trailing blanks go.
    std::string spec = s->p;
    while (!spec.empty() && (spec.back() == ' ' || spec.back() == '\t'))
        spec.pop_back();
    st->file_spec = spec.empty() ? "*.*" : spec;
    r->request = cl_open;
    r->text = archive;
    return true;
}

// Works like the add action with its own options, but the archive is followed by at most one
// token, the folder; text after that is not looked at. After "-e ", the text "-o backup out" sets
// overwrite, the archive backup.zip and the folder out. Unlike the add, it leaves no_forwarding
// alone.
bool parse_extract_action(scanner *s, command_line_state *st, command_line_result *r)
{
    while (*s->p == '-') {
        char option = char(tolower(static_cast<unsigned char>(s->p[1])));
        if (option == 's') {
            if (!take_password(s, st))
                return false;
        } else if (take_flag(s, 'j')) {
            st->junk_folders = true;
        } else if (take_flag(s, 'o')) {
            st->overwrite = true;
        } else {
            return false;
        }
    }
    std::string archive, folder;
    if (!*s->p || !take_name(s, &archive) || archive.empty())
        return false;
    if (*s->p && !s->token(&folder, false))
        return false;
    add_zip_extension(&archive);
    st->archive = archive;
    // Without a folder the extraction goes to the current directory.
    st->extract_folder = folder.empty() ? "." : folder;
    st->extract_at_start = true;
    st->action = true;
    r->request = cl_open;
    r->text = archive;
    return true;
}

/* The action token: "-" letter blank. Other letters: the text is returned unchanged. */
bool parse_action(scanner *s, command_line_state *st, command_line_result *r)
{
    const char *start = s->p;
    char letter = char(tolower(static_cast<unsigned char>(s->p[1])));
    // The test of letter itself rules out a lone "-", because strchr would find the terminating
    // zero of the list.
    bool known = strchr("afmue", letter) && letter;
    if (!known) {
        r->request = cl_open;
        r->text = start;
        return true;
    }
    // A known letter commits to the action syntax: "-archive.zip" is a syntax error, while
    // "-backup.zip" starts with no action letter and is opened as a file.
    if (s->p[2] != ' ')
        return false;
    s->p += 3;
    s->skip_blanks();
    if (letter == 'e')
        return parse_extract_action(s, st, r);
    st->add_mode = int(strchr("afmu", letter) - "afmu");
    st->action = true;
    st->no_forwarding = true;
    return parse_add_action(s, st, r);
}

/* The setup and diagnostic switches of test 20; true when one matched. */
bool take_setup_switch(scanner *s, command_line_state *st, command_line_result *r)
{
    // Compared as a whole word because "/installd" begins with the same letters and has its own
    // branch below; "/DEBUG" and "/DEBUGX" are kept apart in the same way.
    if (s->take_whole("/install") || s->take_whole("/installs")) {
        // At most one switch of this chain is taken per call, and the parser calls it once.
        st->setup = true;
    } else if (s->take("/cleaninstallrun")) {
        // The "run" forms come before their shorter forms, which would match them too and leave
        // "run" behind as file text.
        st->setup = st->clean_install = st->run_after = st->no_group = true;
    } else if (s->take("/cleaninstall")) {
        st->setup = st->clean_install = st->no_group = true;
    } else if (s->take("/autoinstallrun")) {
        st->setup = st->auto_install = st->run_after = true;
    } else if (s->take("/autoinstall")) {
        st->setup = st->auto_install = true;
    } else if (s->take_whole("/installd")) {
        st->setup = st->debug = st->debugx = true;
    } else if (s->take_whole("/DEBUG")) {
        st->debug = true;
    } else if (s->take_whole("/DEBUGX")) {
        st->debug = st->debugx = true;
    } else if (s->take("/NI")) {
        st->no_forwarding = true;
    } else if (s->take("/dump")) {
        r->request = cl_dump;
    } else {
        return false;
    }
    return true;
}

}  // namespace

/**********************************************************************
 * parse_command_line_text
 */
command_line_result parse_command_line_text(const char *text, command_line_state *st)
{
    *st = command_line_state();
    // The reset leaves level at 0, which means maximum, so normal has to be set explicitly.
    st->level = 1;
    command_line_result r;
    scanner s{text ? text : ""};
    s.skip_blanks();

    if (s.take("/inichange")) {
        r.request = cl_inichange;
        return r;
    }
    // From here each switch is tested once, so order matters on the command line too: "/nobmp
    // /wizard" sets both, but in "/wizard /nobmp" the second is no longer tested and stays in the
    // file text.
    if (s.take("/nobmp"))
        st->no_bitmaps = true;
    if (s.take("/wizard"))
        st->wizard = true;
    if (s.take("/nowizard"))
        st->no_wizard = true;
    if (s.take("-% "))
        st->action = st->run_minimized = true;
    if (s.take("-* "))
        st->action = st->delete_list_file = true;
    if (s.take("-min "))
        st->start_minimized = true;
    // Must precede "/extract", which is a prefix of it. The next token is the folder and what
    // follows is left to open: "/extractx c:\out a.zip" extracts to c:\out and returns a.zip.
    if (s.take("/extractx")) {
        st->action = st->no_forwarding = st->extract_at_start = true;
        std::string folder;
        // An unclosed quote leaves no folder to extract to, so nothing is opened either.
        if (!s.token(&folder, false)) {
            r.request = cl_done;
            return r;
        }
        st->extract_folder = folder;
    }
    if (s.take("/extract"))
        st->extract_at_start = st->extract_dialog = st->action = st->no_forwarding = true;
    if (s.take("/addx")) {
        st->action = true;
        r.request = cl_addx;
        // With an unclosed quote token leaves the text empty, and the request is returned all the
        // same.
        s.token(&r.text, false);
        return r;
    }
    // The dash switches "-% ", "-* " and "-min " are consumed by now, so a dash here starts an
    // action or a file name.
    if (*s.p == '-') {
        if (!parse_action(&s, st, &r)) {
            // Drops whatever the failed action had put into the result; the state is not reset
            // again.
            r = command_line_result();
            r.request = cl_syntax_error;
        }
        return r;
    }
    if (s.take("/fmc")) {
        r.request = cl_fm_config;
        return r;
    }
    if (s.take("/fma")) {
        r.request = cl_fm_about;
        return r;
    }
    // "/fmc", "/fma" and "/fmx" all begin with "/fm", so the short form comes last.
    if (s.take("/fmx")) {
        st->no_forwarding = st->fm_start = true;
        st->no_wizard = true;
    } else if (s.take("/fm")) {
        st->fm_start = st->fm_place = true;
    }
    if (s.take("/cd"))
        st->from_cd = true;
    if (s.take("/vscan"))
        st->no_forwarding = st->virus_scan = true;
    if (s.take("/noicon"))
        st->no_icon = true;
    if (s.take("/nouninstall"))
        st->no_uninstall = true;
    // Only the dump request ends the parse here; after the other setup switches the remaining text
    // is still parsed.
    if (*s.p == '/' && take_setup_switch(&s, st, &r) && r.request == cl_dump)
        return r;
    struct {
        const char *word;
        cmdline_request request;
    } const inet[] = {{"/inetconfig", cl_inet_config}, {"/inetinstall", cl_inet_install},
                      {"/inetuninstall", cl_inet_uninstall}, {"/auninstall", cl_addon_uninstall}};
    for (const auto &w : inet)
        if (s.take(w.word)) {
            r.request = w.request;
            // The only one of the four with an argument; for the others the rest of the text is
            // dropped.
            if (w.request == cl_addon_uninstall)
                s.token(&r.text, false);
            return r;
        }
    // What no test consumed is the file text, blanks between names included. It may be empty, and
    // a switch that is unknown or out of order ends up in it.
    r.request = cl_open;
    r.text = s.p;
    while (!r.text.empty() && (r.text.back() == ' ' || r.text.back() == '\t'))
        r.text.pop_back();
    return r;
}
