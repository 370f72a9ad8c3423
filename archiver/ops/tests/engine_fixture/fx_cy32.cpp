// A recording stand-in of cy32.dll for the binding tests: every entry exists (or, by its .def
// file, one is left out), the init entries note their order, the work entries do nothing.
#include <windows.h>

#include <string>

static std::string g_calls;

extern "C" {

int ZE56 = 0x56;

static int record(const char *name, const void *const *table)
{
    if (!g_calls.empty())
        g_calls += ' ';
    g_calls += name;
    if (!table || !table[0])
        g_calls += "(no table)";
    return 1;
}

int CALLBACK fx_zip_init(const void *const *table) { return record("zip_init", table); }
int CALLBACK fx_unzip_init(const void *const *table) { return record("unzip_init", table); }
int CALLBACK fx_uncompress_init(const void *const *table) { return record("uncompress_init", table); }
int CALLBACK fx_work(void *) { return 9; }
HGLOBAL CALLBACK fx_drag_create(const POINT *, BOOL) { return nullptr; }
HGLOBAL CALLBACK fx_drag_append(HGLOBAL, const char *) { return nullptr; }
const char *CALLBACK fx_recorded(void) { return g_calls.c_str(); }

}
