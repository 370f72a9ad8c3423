/* The ARC family's stand-in, one program installed as ARC.EXE, ARCE.COM, ARC-E.COM, PKXARC.COM,
 * PKXARC.EXE and PKUNPAK.EXE: extract, test and list of .ARC archives (stored, packed,
 * squeezed, crunched and squashed entries) into the current folder, in each program's own
 * command form:
 *
 *   ARC x|e[o] archive [names]      extract (o: overwrite); ARC t archive  test; ARC l|v  list
 *   PKXARC|PKUNPAK [-r] [-t] [-v] archive [names]    extract (-r overwrite), -t test, -v list
 *   ARCE|ARC-E archive [names] [/r]                  extract (/r overwrite)
 *
 * An archive named without an extension gets ".ARC". Exit code 0 when every selected entry was
 * done, 1 otherwise (an archive that cannot be read, a damaged, refused or unknown entry, a
 * name that matched nothing). */
#include <cstring>

#include "archive_commands.h"

namespace {

std::string program_base(void)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string name = file_part(std::string(path, n < sizeof path ? n : 0));
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    for (char &c : name)
        c = char(toupper((unsigned char)c));
    return name;
}

}  // namespace

int main(void)
{
    std::vector<std::string> args = oem_arguments();
    const std::string base = program_base();
    say("%s (stand-in)", base.c_str());
    read_request rq;
    rq.type = 4;
    rq.options.use_paths = false;
    char command = 'x';
    size_t first = 0;
    if (base == "ARC") {
        if (args.empty()) {
            say("usage: ARC x|e[o]|t|l|v archive [names]");
            return 1;
        }
        std::string c = args[0];
        for (char &ch : c)
            ch = char(tolower((unsigned char)ch));
        if (c.empty() || !strchr("xetlv", c[0]) || (c.size() > 1 && c.substr(1) != "o")) {
            say("Unknown command %s", args[0].c_str());
            return 1;
        }
        command = c[0] == 'e' ? 'x' : c[0];
        rq.options.overwrite = c.size() > 1;
        first = 1;
    }
    for (size_t i = first; i < args.size(); i++) {
        const std::string &a = args[i];
        if (a.size() == 2 && (a[0] == '-' || a[0] == '/')) {
            char s = char(tolower((unsigned char)a[1]));
            if (s == 'r')
                rq.options.overwrite = true;
            else if (s == 't')
                command = 't';
            else if (s == 'v')
                command = 'l';
            continue;
        }
        if (rq.archive.empty())
            rq.archive = a;
        else
            rq.names.push_back(a);
    }
    if (rq.archive.empty()) {
        say("No archive named");
        return 1;
    }
    if (file_part(rq.archive).find('.') == std::string::npos)
        rq.archive += ".ARC";
    if (command == 'l' || command == 'v')
        return run_list(rq) ? 0 : 1;
    rq.test_only = command == 't';
    read_report r = run_read(rq);
    bool all_done = r.listed && !r.damaged && !r.write_failed && !r.refused && !r.unsupported && !r.unmatched &&
                    !r.ended_early;
    return all_done ? 0 : 1;
}
