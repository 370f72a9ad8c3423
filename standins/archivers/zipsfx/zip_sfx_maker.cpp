/* The zip self-extractor makers coffer32 starts for Make .EXE: cysepe32.exe, cyipsepe.exe and
 * cysepe16.exe (windowed programs, started with the archive's name and perhaps " -32") and the
 * old DOS maker ZIP2EXE.EXE (run through cy.com, its exit code read). Each makes
 * "<archive without extension>.EXE" beside the archive: our extractor stub with the zip joined
 * to it, the zip's offsets moved so that any zip reader still reads the program as a zip.
 * Exit codes: 0 made, 1 no archive named or not a zip this maker takes, 2 not written. The
 * windowed makers show why they failed; ZIP2EXE says it on its output. */
#include <cstdio>

#include "self_extractor.h"

int main(void)
{
    std::vector<std::string> args = oem_arguments();
    std::string archive;
    for (const std::string &a : args)
        if (a.empty() || (a[0] != '-' && a[0] != '/'))
            archive = a;   /* switches ("-32": long names, which every program made here keeps) pass */
    int code = 1;
    std::string made;
    if (archive.empty())
        say("Usage: the zip archive to make into a self-extracting program");
    else
        switch (make_zip_self_extractor(archive, &made)) {
        case zip_sfx_made: code = 0; break;
        case zip_sfx_not_zip: code = 1; break;
        case zip_sfx_write_failed: code = 2; break;
        }
#ifdef ZIP_SFX_MAKER_WINDOWED
    if (code) {
        char text[MAX_PATH + 128];
        snprintf(text, sizeof text, "No se pudo crear el archivo autoextra\xed" "ble de %s", archive.c_str());
        MessageBoxA(nullptr, text, "Crear auto-extractores", MB_ICONEXCLAMATION | MB_OK);
    }
#endif
    return code;
}
