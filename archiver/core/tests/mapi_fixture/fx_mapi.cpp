// A stand-in MAPI library for the mailing test: MAPISendMail writes what it was given to the
// file named by FX_MAPI_RECORD and reports success, or the code FX_MAPI_RESULT names (the user
// cancelling in the mail program, a failure).
#include <windows.h>
#include <mapi.h>

#include <cstdio>
#include <cstdlib>

extern "C" __declspec(dllexport) ULONG WINAPI MAPISendMail(LHANDLE, ULONG_PTR ui, lpMapiMessage message, FLAGS flags,
                                                            ULONG)
{
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("FX_MAPI_RECORD", path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return MAPI_E_FAILURE;
    FILE *f = fopen(path, "wb");
    if (!f)
        return MAPI_E_FAILURE;
    fprintf(f, "ui=%d flags=%lu subject=%s note=[%s] files=%lu\n", ui != 0, (unsigned long)flags,
            message->lpszSubject ? message->lpszSubject : "(null)", message->lpszNoteText ? message->lpszNoteText : "",
            (unsigned long)message->nFileCount);
    for (ULONG i = 0; i < message->nFileCount; i++)
        fprintf(f, "file path=%s name=%s\n", message->lpFiles[i].lpszPathName, message->lpFiles[i].lpszFileName);
    fclose(f);
    char result[16];
    n = GetEnvironmentVariableA("FX_MAPI_RESULT", result, sizeof result);
    return (n > 0 && n < sizeof result) ? ULONG(atol(result)) : SUCCESS_SUCCESS;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
