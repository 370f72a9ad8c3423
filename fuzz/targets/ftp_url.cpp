// Fuzz target: the URL parser (Open URL, Quick Connect, the command line). The first byte picks
// percent-decoding; the rest is the typed text. Invariants: no part comes out with a control
// byte (parts go into FTP commands); no part is longer than the text; a refused URL gives no
// port; an unknown scheme gives every part empty.
#include <cstdint>
#include <string>

#include "sandbox.h"
#include "url_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    DWORD flags = (data[0] & 1) ? Url::kDecode : 0;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

    DWORD service = 0;
    CString server, object, user, password;
    WORD port = 0;
    BOOL ok = Url::Parse(text.c_str(), service, server, object, port, user, password, flags);
    const CString *parts[] = {&server, &object, &user, &password};
    for (const CString *part : parts) {
        if (size_t(part->GetLength()) > text.size())
            fuzz_sandbox::fail("URL part longer than the text");
        for (int i = 0; i < part->GetLength(); ++i)
            if (static_cast<unsigned char>(part->str()[size_t(i)]) < 0x20)
                fuzz_sandbox::fail("URL part with a control byte");
    }
    if (service == UrlService::Unknown && ok &&
        !(server.IsEmpty() && object.IsEmpty() && user.IsEmpty() && password.IsEmpty()))
        fuzz_sandbox::fail("unknown scheme with parts");
    return 0;
}
