// SiteFileImporter: see site_file_importer.h.
#include "site_file_importer.h"

#include <cstdio>
#include <functional>

#include "appcontext/app_context.h"
#include "framework/prompt_hook.h"

namespace {

// Folder files name each other; deeper nesting than this is taken for a loop.
constexpr int kMaxWsFtpDepth = 16;

// Reading a CuteFTP stream: every read checked against the bytes there.
class ByteReader
{
public:
    explicit ByteReader(const std::vector<unsigned char>& bytes) : m_bytes(bytes) {}
    bool AtEnd() const { return m_pos >= m_bytes.size(); }
    bool Word(WORD& value)
    {
        // The subtraction cannot wrap because m_pos never passes the size; adding count to m_pos
        // instead could overflow for a large count. A failed read leaves the position where it
        // was.
        if (m_bytes.size() - m_pos < 2)
            return false;
        // Low byte first: the bytes 0x15 0x00 give 21.
        value = static_cast<WORD>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
        m_pos += 2;
        return true;
    }
    bool Skip(size_t count)
    {
        if (m_bytes.size() - m_pos < count)
            return false;
        m_pos += count;
        return true;
    }
    bool SkipWords(size_t count) { return Skip(2 * count); }
    bool Bytes(size_t count, CString& text)
    {
        if (m_bytes.size() - m_pos < count)
            return false;
        text = CString(std::string(reinterpret_cast<const char*>(m_bytes.data() + m_pos), count));
        m_pos += count;
        return true;
    }
    // One length byte, then that many bytes.
    bool String(CString& text)
    {
        if (m_bytes.size() - m_pos < 1)
            return false;
        // The length byte is consumed even when the text behind it is cut short, so a failed
        // String cannot be retried; the parser gives up on the whole file instead.
        const size_t length = m_bytes[m_pos++];
        return Bytes(length, text);
    }
    // Word count, two ignored words, word length, class name.
    bool ClassName(CString& name)
    {
        WORD length = 0;
        // Unlike in String, the length is a word here, not a single byte.
        return SkipWords(2) && Word(length) && Bytes(length, name);
    }

private:
    // Only a reference: the vector must outlive the reader and keep its size while it is read.
    const std::vector<unsigned char>& m_bytes;
    size_t m_pos = 0;
};

std::string FolderOf(const std::string& path)
{
    // The separator stays on, so a file name can be appended directly: "C:\ftp\sites.ini" gives
    // "C:\ftp\". A bare name gives an empty string.
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FullPath(const std::string& path)
{
    char full[MAX_PATH * 2];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    // When the buffer is too small the call returns the size it needs, so n must also be below the
    // buffer size; on either failure the path is returned as given.
    return n > 0 && n < sizeof full ? std::string(full, n) : path;
}

// Gives the spelling used as key in m_visited, so paths that differ only in case count as one
// file.
std::string Upper(std::string text)
{
    CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

bool IsFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A profile value; false when the key is absent.
bool ProfileValue(const std::string& file, const CString& section, LPCSTR key, CString& value)
{
    // Returned as the default, this text tells a missing key from one that is present but empty. A
    // missing file gives it too.
    static const char kAbsent[] = "\x01<absent>\x01";
    std::vector<char> buffer(1024);
    for (;;) {
        const DWORD n = GetPrivateProfileStringA(section, key, kAbsent, buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), file.c_str());
        // A truncated value returns exactly size - 1, so that length is taken as "perhaps more"
        // and read again: with 1024 bytes, 1022 characters are accepted and 1023 lead to a retry
        // with 2048.
        if (n < buffer.size() - 1) {
            std::string text(buffer.data(), n);
            if (text == kAbsent)
                return false;
            // Written only on success; callers rely on an absent key leaving their variable as it
            // was.
            value = CString(text);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Every section name of the file, in file order; the buffer grows until all fit.
std::vector<CString> SectionNames(const std::string& file)
{
    std::vector<char> buffer(4096);
    DWORD n = 0;
    for (;;) {
        n = GetPrivateProfileSectionNamesA(buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
        // For a list of names, truncation is reported as size - 2, not size - 1 as for a single
        // value.
        if (n < buffer.size() - 2)
            break;
        buffer.resize(buffer.size() * 2);
    }
    std::vector<CString> names;
    // The names lie one after another, each ended by a null. "A" and "BC" give n = 5, and i goes
    // 0, 2, 5. With no sections n is 0 and the list stays empty.
    for (size_t i = 0; i < n;) {
        const std::string name(buffer.data() + i);
        names.emplace_back(name);
        i += name.size() + 1;
    }
    return names;
}

// Appends to bytes, so the caller passes an empty vector. After a read error the vector may hold
// part of the file.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    unsigned char block[8192];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    const bool ok = ferror(f) == 0;
    fclose(f);
    return ok;
}

}  // namespace

// Reads in stream order: the folder count, the folder class name, the folder records, the site
// class name, then sites until the data ends. On false, file may be partly filled and must not be
// used.
bool ParseCuteFtpFile(const std::vector<unsigned char>& bytes, bool treeFormat, CuteFtpFile& file)
{
    file = CuteFtpFile();
    file.treeFormat = treeFormat;
    ByteReader in(bytes);
    WORD count = 0;
    CString className;
    if (!in.Word(count) || !in.SkipWords(2))
        return false;
    WORD length = 0;
    if (!in.Word(length) || !in.Bytes(length, className))
        return false;
    if (className != (treeFormat ? "TreeItem" : "CFolderRec"))
        return false;
    if (treeFormat) {
        if (!in.Skip(17))
            return false;
        // The count includes the top folder, which has no record here: a count of 3 reads two
        // records, which the importer later numbers 1 and 2. A count of 0 or 1 reads none.
        for (int i = 1; i < count; ++i) {
            CString name;
            WORD parent = 0;
            if (!in.String(name) || !in.SkipWords(1) || !in.Word(parent) || !in.SkipWords(6))
                return false;
            file.folderNames.push_back(name);
            file.folderParents.push_back(parent);
        }
    } else {
        // In this format each counted folder has a record, numbered from 0, and the parent word
        // comes after two skipped words instead of one.
        for (int i = 0; i < count; ++i) {
            CString name;
            WORD parent = 0;
            if (!in.String(name) || !in.SkipWords(2) || !in.Word(parent) || !in.SkipWords(2))
                return false;
            file.folderNames.push_back(name);
            file.folderParents.push_back(parent);
        }
    }
    // Required even when no site follows; data ending right after this name is a valid file with
    // an empty site list.
    if (!in.ClassName(className) || className != "CHostRec")
        return false;
    // Site records up to the end of the data, each after the first behind a skipped word.
    for (bool first = true; !in.AtEnd(); first = false) {
        if (!first && !in.SkipWords(1))
            return false;
        CuteFtpSite site;
        CString ignored;
        // The order of the calls is the record's layout, and && stops at the first short read.
        // Bytes left over that do not fill a record make the whole parse fail.
        if (!(in.String(site.name) && in.String(site.host) && in.String(site.user) && in.String(site.password)
              && in.String(site.remoteDirectory) && in.String(site.localDirectory) && in.String(site.description)
              && in.SkipWords(2) && in.Word(site.folderIndex) && in.SkipWords(1) && in.Word(site.port)
              && in.SkipWords(10) && in.String(ignored) && in.String(ignored) && in.SkipWords(1)
              && in.Word(site.caseMode) && in.SkipWords(1)))
            return false;
        file.sites.push_back(site);
    }
    return true;
}

SiteFileImporter::SiteFileImporter()
{
    // The starting value; a mail address found in an imported client's settings replaces it.
    m_anonymousPassword = AppAnonymousPassword();
}

CString SiteFileImporter::ItemName(CString name)
{
    // Database paths such as "/Work/A" separate their parts with "/", so a name must not contain
    // one.
    name.Replace('/', '_');
    // The counter is shared by folders and sites for the importer's lifetime, so two unnamed items
    // become "Unknown_1" and "Unknown_2" wherever they are.
    if (name.IsEmpty())
        name.Format("Unknown_%d", m_unnamedCounter++);
    return name;
}

int SiteFileImporter::Import(SessionDatabase& database, DWORD parentKey, LPCSTR path)
{
    // A null path is treated as an empty one and ends in the message for an unrecognized
    // extension.
    const std::string text = path != nullptr ? path : "";
    const size_t dot = text.rfind('.');
    const CString extension(dot == std::string::npos ? std::string() : text.substr(dot + 1));
    if (extension.CompareNoCase("ini") == 0)
        return ImportWsFtp(database, parentKey, FullPath(text), 0);
    if (extension.CompareNoCase("dat") == 0)
        return ImportCuteFtp(database, parentKey, FullPath(text));
    CString message;
    message.Format("ERROR: Unrecognized session file extension: %s", static_cast<LPCSTR>(extension));
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    return kUnrecognised;
}

// Each section becomes either a folder, filled by a recursive call on the file it names, or a
// site. The first failure ends the import through all levels; what was created before it is not
// removed here.
int SiteFileImporter::ImportWsFtp(SessionDatabase& database, DWORD folderKey, const std::string& path, int depth)
{
    // Entered before the sections are read, so a file naming itself is caught. Entries are never
    // taken out: when two sections name the same file, only the first folder is filled.
    m_visited.insert(Upper(path));
    CString mail;
    if (ProfileValue(path, "_config_", "MAILADDR", mail) && !mail.IsEmpty()) {
        // Set before the sections are read, since anonymous sites use it. It also carries over
        // into nested files, and an address found there stays in force after the return.
        m_anonymousPassword = mail;
        m_anonymousAddressFound = true;
    }
    for (const CString& section : SectionNames(path)) {
        if (section.CompareNoCase("_config_") == 0 || section.CompareNoCase("FIREWALL") == 0)
            continue;
        CString value;
        // The key's presence alone makes the section a folder. An empty value resolves to the
        // directory itself, which IsFile rejects, so the folder stays empty.
        if (ProfileValue(path, section, "FILENAME", value)) {
            const DWORD key = database.CreateFolder(folderKey, ItemName(section), TRUE);
            if (key == 0)
                return kWsFtpCreateFailed;
            // A relative name is beside the file that names it.
            std::string file = static_cast<LPCSTR>(value);
            // A drive letter, a UNC prefix or a leading slash keeps the name as it is. Otherwise
            // "sub\more.ini" named in "C:\ftp\sites.ini" becomes "C:\ftp\sub\more.ini".
            const bool relative = !(file.size() >= 2 && (file[1] == ':' || (file[0] == '\\' && file[1] == '\\')))
                                  && !(file.size() >= 1 && (file[0] == '\\' || file[0] == '/'));
            if (relative)
                file = FolderOf(path) + file;
            // Resolves ".." parts, so that "C:\ftp\sub\..\sites.ini" matches the entry already in
            // m_visited.
            file = FullPath(file);
            // A file already being read (a loop) or too deep a chain leaves the folder empty.
            if (!file.empty() && IsFile(file) && depth < kMaxWsFtpDepth && m_visited.count(Upper(file)) == 0) {
                const int result = ImportWsFtp(database, key, file, depth + 1);
                if (result != kDone)
                    return result;
            }
            continue;
        }
        SessionConfiguration site(0);
        site.m_name = ItemName(section);
        // All prompts start on and are turned off only where the file supplies the answer.
        site.m_promptForUserName = 1;
        site.m_promptForPassword = 1;
        site.m_promptForAccount = 1;
        // The result is ignored on purpose: without the key the field keeps its constructed value.
        ProfileValue(path, section, "HOST", site.m_hostAddress);
        CString user;
        if (ProfileValue(path, section, "UID", user)) {
            site.m_userName = user;
            site.m_promptForUserName = 0;
            if (user.CompareNoCase("anonymous") == 0) {
                site.m_password = m_anonymousPassword;
                // Without an address from a file the default password is filled in, but the user
                // is still asked.
                if (m_anonymousAddressFound)
                    site.m_promptForPassword = 0;
            }
            ProfileValue(path, section, "ACT", site.m_account);
        }
        CString directory;
        if (ProfileValue(path, section, "rdir0", directory)) {
            site.m_initialDirectory = directory;
            site.m_useInitialDirectory = 1;
        }
        // Read after rdir0, so DIR wins when both are there: rdir0=/pub with DIR=/home gives
        // /home.
        if (ProfileValue(path, section, "DIR", directory)) {
            site.m_initialDirectory = directory;
            site.m_useInitialDirectory = 1;
        }
        ProfileValue(path, section, "LOCDIR", site.m_initialLocalDirectory);
        ProfileValue(path, section, "COMMENT", site.m_description);
        if (database.CreateSession(folderKey, site, TRUE) == 0)
            return kWsFtpCreateFailed;
    }
    return kDone;
}

int SiteFileImporter::ImportCuteFtp(SessionDatabase& database, DWORD folderKey, const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    const CString fileName(slash == std::string::npos ? path : path.substr(slash + 1));
    const bool tree = fileName.CompareNoCase("tree.dat") == 0;
    if (!tree && fileName.CompareNoCase("smdata.dat") != 0) {
        CString message;
        message.Format("ERROR: Unrecognized CuteFTP session file: %s", path.c_str());
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        return kUnrecognised;
    }
    CString mail;
    // The settings file is looked for beside the site file; if it is missing, the password stays
    // unchanged.
    if (ProfileValue(FolderOf(path) + "cuteftp.ini", "CuteFTP", "MailAddr", mail) && !mail.IsEmpty())
        m_anonymousPassword = mail;

    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes)) {
        // This failure shows no box of its own; the text is left for the caller. The other
        // failures in this method show theirs.
        m_errorText.Format("Could not open the identity file (%s).", path.c_str());
        return kCuteFtpOpenFailed;
    }
    CuteFtpFile file;
    // The whole file is parsed before the first database call, so a malformed one creates nothing.
    if (!ParseCuteFtpFile(bytes, tree, file)) {
        AfxMessageBox("CuteFTP file in incorrect format", MB_OK);
        return kUnrecognised;
    }

    const size_t folders = file.folderNames.size();
    m_folderNames.clear();
    m_folderParents.clear();
    for (size_t i = 0; i < folders; ++i) {
        CString name = file.folderNames[i];
        // Trimmed so that a blank name becomes empty and ItemName numbers it.
        name.Trim();
        m_folderNames.push_back(name);
        m_folderParents.push_back(file.folderParents[i]);
    }
    auto folderFailed = [] {
        AfxMessageBox("ERROR: importing CuteFTP folder to the database failed", MB_OK | MB_ICONEXCLAMATION);
        return kCuteFtpFolderFailed;
    };

    // m_folderKeys[i] is the key of the folder that index i of the file's records names.
    m_folderKeys.clear();
    if (tree) {
        // Index 0 is the top folder, the caller's; record i is index i + 1. A parent not created
        // yet (or beyond the records) goes under the caller's folder.
        m_folderKeys.push_back(folderKey);
        for (size_t i = 0; i < folders; ++i) {
            const WORD parent = static_cast<WORD>(m_folderParents[i]);
            // With parents 0 and 1, the first record goes under the caller's folder and the second
            // under the first. This works only while one key is added per record, in order.
            const DWORD parentKey = parent < m_folderKeys.size() ? m_folderKeys[parent] : folderKey;
            const DWORD key = database.CreateFolder(parentKey, ItemName(m_folderNames[i]), TRUE);
            if (key == 0)
                return folderFailed();
            m_folderKeys.push_back(key);
        }
    } else {
        // Parents first; a parent beyond the records, or one on a loop, means the caller's folder.
        m_folderKeys.assign(folders, 0);
        std::vector<int> state(folders, 0);  // 0 not seen, 1 on the current chain, 2 created
        // A std::function because the lambda calls itself to create a parent before its child.
        std::function<bool(size_t)> create = [&](size_t i) -> bool {
            if (state[i] == 2)
                return true;
            // Marked before the parent is visited, which is how a loop shows. With parents {1, 0},
            // folder 0 asks for 1, which finds 0 on the chain and goes under the caller's folder;
            // 0 then goes under 1.
            state[i] = 1;
            const size_t parent = static_cast<size_t>(m_folderParents[i]);
            DWORD parentKey = folderKey;
            if (parent < folders && parent != i && state[parent] != 1) {
                if (!create(parent))
                    return false;
                parentKey = m_folderKeys[parent];
            }
            const DWORD key = database.CreateFolder(parentKey, ItemName(m_folderNames[i]), TRUE);
            if (key == 0)
                return false;
            m_folderKeys[i] = key;
            state[i] = 2;
            return true;
        };
        for (size_t i = 0; i < folders; ++i) {
            if (!create(i))
                return folderFailed();
        }
    }

    for (const CuteFtpSite& record : file.sites) {
        // Only "smdata.dat" records are dropped for lacking a host; those of "tree.dat" are kept.
        if (!tree && record.host.IsEmpty())
            continue;
        SessionConfiguration site(0);
        site.m_name = ItemName(record.name);
        site.m_hostAddress = record.host;
        site.m_hostPort = record.port;
        // 21 is the standard FTP port, so only another one, such as 2121, is stored as specified.
        site.m_useSpecifiedHostPort = record.port != 21 ? 1 : 0;
        site.m_initialDirectory = record.remoteDirectory;
        site.m_useInitialDirectory = record.remoteDirectory.IsEmpty() ? 0 : 1;
        site.m_initialLocalDirectory = record.localDirectory;
        site.m_description = record.description;
        site.m_fileSystemCase = record.caseMode == 1 || record.caseMode == 2 ? record.caseMode : 0;
        // Both must be empty; a user name without a password is stored as it is in the other
        // branch.
        if (record.user.IsEmpty() && record.password.IsEmpty()) {
            site.m_userName = "anonymous";
            site.m_password = m_anonymousPassword;
            site.m_anonymous = 1;
            site.m_promptForUserName = 0;
            site.m_promptForPassword = 0;
        } else {
            site.m_userName = record.user;
            site.m_password = record.password;
            site.m_anonymous = 0;  // the prompts keep their default: asked at login
        }
        site.m_promptForAccount = 0;
        const size_t index = record.folderIndex;
        // Uses the numbering set up above: index 0 is the caller's folder in a tree file but the
        // first record in the other format. An index beyond the list falls back to the caller's
        // folder.
        const DWORD parentKey = index < m_folderKeys.size() && m_folderKeys[index] != 0 ? m_folderKeys[index] : folderKey;
        if (database.CreateSession(parentKey, site, TRUE) == 0) {
            AfxMessageBox("ERROR: importing CuteFTP session to the database failed", MB_OK | MB_ICONEXCLAMATION);
            return kCuteFtpSiteFailed;
        }
    }
    return kDone;
}
