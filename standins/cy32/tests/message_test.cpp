// The library's texts reach the program through ANSI callbacks, in the process's ANSI code page
// (Windows-1252 here): an accented Spanish message arrives as single-byte 1252 characters,
// never as UTF-8, through each of the three tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "test_support.h"

namespace {

bool has_utf8(const std::string &text)
{
    return text.find('\xC3') != std::string::npos || text.find('\xC2') != std::string::npos;
}

TEST(Cy32Messages, AccentedTextsArriveInTheAnsiCodePage)
{
    ASSERT_EQ(GetACP(), 1252u) << "the tests expect the Western European ANSI code page";
    struct Case {
        const char *what;
        const char *expected;  // Windows-1252 bytes
        std::vector<std::string> texts;
    };
    std::vector<Case> cases;

    {  // unzip status: an encrypted entry without a password
        cyh::Recorder rec;
        cyh::NameArray none;
        std::string archive = cyt::fixture("zip/crypt.zip");
        UnzipRequest request = cyh::test_request(archive.c_str(), none);
        cyt::dll().unzip(&request);
        cases.push_back({"unzip status", "Se necesita contrase\xF1" "a", rec.status});
    }
    {  // unzip error: no target folder
        cyh::Recorder rec;
        cyh::NameArray none;
        std::string archive = cyt::fixture("zip/deflated.zip");
        UnzipRequest request = cyh::extract_request(archive.c_str(), "", none);
        cyt::dll().unzip(&request);
        std::vector<std::string> texts;
        for (const auto &e : rec.errors)
            texts.push_back(e.second);
        cases.push_back({"unzip error", "Petici\xF3n incompleta", texts});
    }
    {  // uncompress status: stopped through the poll callback
        cyh::Recorder rec;
        rec.stop_poll_at = 1;
        cyh::NameArray none;
        std::string archive = cyt::fixture("gz/mixed.bin.gz");
        UnzipRequest request = cyh::uncompress_request(CY_TYPE_GZIP, archive.c_str(), nullptr, none);
        cyt::dll().uncompress(&request);
        cases.push_back({"uncompress status", "Operaci\xF3n interrumpida", rec.status});
    }
    {  // zip warning: a name that finds nothing
        cyh::Recorder rec;
        std::string folder = cyt::scratch("messages");
        std::string archive = folder + "\\nuevo.zip";
        std::string name = folder + "\\nada.txt";
        std::unique_ptr<char[]> block(new char[sizeof(CyNameNode) + name.size()]());
        auto *node = reinterpret_cast<CyNameNode *>(block.get());
        std::memcpy(node->text, name.c_str(), name.size() + 1);
        ZipRequest request = {};
        request.archive = archive.c_str();
        request.action = CY_ZIP_ADD;
        request.method = -1;
        request.names = node;
        cyt::dll().zip(&request);
        std::vector<std::string> texts;
        for (const std::string &call : rec.calls)
            if (call.rfind("zip.warning:", 0) == 0)
                texts.push_back(call);
        cases.push_back({"zip warning", "No se encuentra ning\xFAn fichero", texts});
    }

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool found = std::any_of(c.texts.begin(), c.texts.end(),
                                 [&](const std::string &t) { return t.find(c.expected) != std::string::npos; });
        EXPECT_TRUE(found) << cyt::join(c.texts);
        for (const std::string &t : c.texts)
            EXPECT_FALSE(has_utf8(t)) << t;
    }
}

}  // namespace
