// The registered application context and the name helpers (see app_context.h).
#include "app_context.h"

namespace {
// Holds one pointer to the registered context, which this code never deletes. The helpers that ask
// the context read the pointer anew on each call and answer with a fixed fallback while it is
// null. The name helpers do not use it: MakeSafeLocalName runs MakeValidFileName first, then
// refuses what replacing characters cannot repair.
AppContext* g_appContext = nullptr;
}  // namespace

AppContext* SetAppContext(AppContext* context)
{
    AppContext* previous = g_appContext;
    g_appContext = context;
    return previous;
}

AppContext* GetAppContext()
{
    return g_appContext;
}

GlobalConfiguration* AppGlobalConfiguration()
{
    return g_appContext != nullptr ? g_appContext->GetGlobalConfiguration() : nullptr;
}

MIMETypeManager* AppFileTypes()
{
    return g_appContext != nullptr ? g_appContext->GetMIMETypeManager() : nullptr;
}

BOOL IsAppDragInProgress()
{
    return g_appContext != nullptr && g_appContext->IsDragInProgress();
}

CString AppAnonymousPassword()
{
    return g_appContext != nullptr ? g_appContext->GetAnonymousPassword() : CString(kDefaultAnonymousPassword);
}

BOOL HasShellNamespace()
{
    return g_appContext != nullptr && g_appContext->HasShellNamespace();
}

CString MakeValidFileName(LPCSTR name)
{
    CString result(name);
    for (const char* bad = "\"*/:<>?\\|"; *bad != '\0'; ++bad)
        result.Replace(*bad, '_');
    return result;
}

CString MakeSafeLocalName(LPCSTR name)
{
    CString result = MakeValidFileName(name);
    for (int i = 0; i < result.GetLength(); ++i) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative, count as
        // below 0x20 and be replaced.
        if (static_cast<unsigned char>(result[i]) < 0x20)
            result.SetAt(i, '_');
    }
    const int length = result.GetLength();
    if (length == 0 || result == "." || result == "..")
        return CString();
    // The length is at least 1 here, so the index is valid. Windows drops a trailing dot or blank,
    // so the created name would differ from the one checked.
    const char last = result[length - 1];
    if (last == '.' || last == ' ')
        return CString();

    // The device names hold with any extension ("con.txt" is the console too).
    CString stem = result;
    const int dot = stem.Find('.');
    if (dot >= 0)
        stem = stem.Left(dot);
    // "con .txt" leaves the stem "con ", which equals CON only once the blank is trimmed.
    stem.TrimRight(' ');
    stem.MakeUpper();
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : devices) {
        if (stem == device)
            return CString();
    }
    // The length test comes first so that stem[3] exists. "com1.log" is refused, "COM0" and
    // "COM10" pass.
    if (stem.GetLength() == 4 && (stem.Left(3) == "COM" || stem.Left(3) == "LPT") && stem[3] >= '1' &&
        stem[3] <= '9')
        return CString();
    return result;
}
