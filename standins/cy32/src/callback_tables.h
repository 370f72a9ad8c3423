// The three callback tables the program installs once ("zip_init", "unzip_init",
// "uncompress_init"), and the Reporters that speak through them. A slot the program left
// null is skipped (the library then behaves as if the answer were the harmless one).
#pragma once
#include "cy32_api.h"
#include "reporter.h"

namespace cy32 {

struct InstalledTables {
    ZipCallbacks zip{};
    UnzipCallbacks unzip{};
    UncompressCallbacks uncompress{};
};

InstalledTables &tables();

// The code the zip and uncompress tables' error callback takes: the program chooses its help
// topic from 0 and 7000-7007, not from the library's result codes (the unzip table takes
// those). Memory 7001, not an archive or a bad request 7003, no match 7002, writing or an
// early end 7004, anything else 0.
int help_code_for(int result);

// Reporter over the "unzip" table.
class UnzipReporter : public Reporter {
public:
    void status(const std::string &line) override;
    void error(int code, const std::string &text) override;
    void file_started(const std::string &path) override;
    bool progress(uint64_t done) override;
    Answer ask_overwrite(const std::string &path, bool protected_file, const FileFacts &existing,
                         const FileFacts &incoming) override;
    bool file_in_use(const std::string &path) override;
    bool ask_volume(int number, const std::string &path) override;

    // The list-mode row and the comment receiver belong to this table only.
    bool entry(const unsigned char *header, const std::string &name, int index, int total, const unsigned char *end_record);
    void comment(const std::string &text);
};

// Reporter over the "uncompress" table.
class UncompressReporter : public Reporter {
public:
    void status(const std::string &line) override;
    void error(int code, const std::string &text) override;
    void file_started(const std::string &path) override;
    bool progress(uint64_t done) override;
    Answer ask_overwrite(const std::string &path, bool protected_file, const FileFacts &existing,
                         const FileFacts &incoming) override;
    bool file_in_use(const std::string &path) override;
    bool ask_volume(int number, const std::string &path) override;
};

}  // namespace cy32
