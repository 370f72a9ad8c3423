// Fuzz target: the SOCKS client's reply checks (SocksWire). The first byte picks the variant
// and the reply awaited; the reply bytes follow, cut or padded to that reply's fixed size and
// handed over in a buffer of exactly that size. Invariants: every result is success or one of
// the SOCKS failure codes; a chosen method other than "none" is accepted only when offered.
#include <cstdint>
#include <cstring>
#include <memory>

#include "sandbox.h"
#include "socks_wire.h"

namespace {

void check_code(FtpResult rc)
{
    if (rc != FTP_OK && (rc < FTP_E_SOCKS_FORMAT || rc > FTP_E_SOCKS5_LOGIN))
        fuzz_sandbox::fail("SOCKS check returned a code outside the SOCKS failures");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int kind = data[0] & 3;
    const int variant = (data[0] >> 2) & 7;
    static const int kSizes[4] = {SocksWire::Socks4ReplySize, SocksWire::MethodReplySize, SocksWire::LoginReplySize,
                                  SocksWire::Socks5ReplySize};
    const size_t n = size_t(kSizes[kind]);
    std::unique_ptr<unsigned char[]> reply(new unsigned char[n]());
    std::memcpy(reply.get(), data + 1, size - 1 < n ? size - 1 : n);

    DWORD address = 0;
    WORD port = 0;
    switch (kind) {
    case 0:
        check_code(SocksWire::CheckSocks4Reply(reply.get()));
        SocksWire::Socks4ReplyEndpoint(reply.get(), &address, &port);
        break;
    case 1: {
        int method = -1;
        FtpResult rc = SocksWire::CheckMethodReply(reply.get(), variant, &method);
        check_code(rc);
        if (rc == FTP_OK && method != SocksWire::METHOD_NONE && !SocksWire::OffersLogin(variant))
            fuzz_sandbox::fail("a method that was not offered was accepted");
        break;
    }
    case 2:
        check_code(SocksWire::CheckLoginReply(reply.get()));
        break;
    default:
        check_code(SocksWire::CheckSocks5Reply(reply.get()));
        SocksWire::Socks5ReplyEndpoint(reply.get(), &address, &port);
        break;
    }
    return 0;
}
