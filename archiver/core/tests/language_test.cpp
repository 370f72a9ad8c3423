// coffer32 speaks one language: every text of the built program's string table, menus and
// dialog templates is Spanish and fits Windows-1252. The program file is read as data
// (LoadLibraryEx), its resources enumerated and decoded; a small English-word detector with an
// allow-list of fixed names (products, formats, file masks, loanwords of the program's own
// menus) reports what is left in English.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "testing/fixtures.h"

namespace {

// Words that mark a text as English. Spanish words of the same spelling are left out
// ("error", "original", "color", "control", "total", "local", "use", "no", "a", ...).
const char *const kEnglishWords[] = {
    "the", "and", "to", "of", "is", "are", "be", "was", "were", "been", "has", "have", "had", "not", "cannot",
    "can't", "won't", "don't", "doesn't", "could", "would", "should", "will", "you", "your", "this", "that",
    "these", "those", "with", "from", "for", "into", "by", "at", "on", "or", "if", "then", "than", "when",
    "which", "while", "who", "what", "where", "file", "files", "folder", "folders", "archive", "archives",
    "open", "opened", "opening", "close", "closed", "closing", "add", "added", "adding", "delete", "deleted",
    "deleting", "extract", "extracted", "extracting", "extraction", "select", "selected", "selection",
    "please", "sorry", "unable", "invalid", "found", "missing", "exist", "exists", "existing", "create",
    "created", "creating", "run", "running", "program", "programs", "install", "installed", "installing",
    "options", "option", "help", "contents", "search", "view", "viewer", "list", "show", "hide", "name",
    "names", "filename", "filenames", "path", "enter", "entered", "too", "long", "shortened", "yes", "ok",
    "cancel", "browse", "new", "save", "saved", "settings", "window", "message", "messages", "only", "all",
    "any", "some", "more", "less", "other", "another", "must", "need", "needs", "required", "requires",
    "insufficient", "memory", "errors", "unknown", "unexpected", "failure", "failed", "busy", "wait", "try",
    "again", "completed", "toolbar", "button", "buttons", "customize", "customization", "display", "colour",
    "large", "small", "flat", "text", "tips", "day", "mailing", "send", "sent", "disk", "disks", "full",
    "read", "write", "written", "hidden", "system", "overwrite", "sure", "want", "do", "does", "did", "it",
    "its", "it's", "here", "there", "now", "used", "using", "work", "working", "works", "format", "formats",
    "type", "types", "copy", "move", "rename", "print", "printing", "printer", "page", "pages", "header",
    "headers", "bad", "corrupt", "corrupted", "encrypted", "compression", "method", "reserved", "multi",
    "part", "partial", "volume", "previous", "next", "back", "finish", "wizard", "always", "top", "date",
    "time", "size", "packed", "attributes", "order", "sort", "sorted", "ascending", "descending",
    "properties", "comment", "comments", "update", "updating", "updated", "freshen", "skip", "skipping",
    "testing", "tested", "check", "icon", "icons", "make", "drop", "dropped", "drag", "dragged", "box",
    "dialog", "active", "accepted", "uninstall", "uninstalled", "remove", "removed", "continue", "because",
    "also", "after", "before", "character", "characters", "passwords", "spaces", "allowed", "international",
    "support", "supported", "unsupported", "external", "utility", "following", "contains", "contained",
    "containing", "appears", "appear", "substantial", "portion", "renamed", "executable", "self",
    "installer", "package", "browser", "off", "up", "down", "left", "right", "about", "version", "library",
    "common", "currently", "available", "separate", "download", "information", "obtaining", "press", "key",
    "keys", "screen", "resources", "problems", "problem", "shut", "subfolders", "include", "includes",
    "favorite", "favorites", "recent", "history", "empty", "unrecognized", "parameter", "validation",
    "internal", "detected", "loading", "operation", "cancelled", "canceled", "scanning", "decode", "encode",
    "function", "reading", "complete", "online", "manager", "loaded", "stripped", "suspicious", "boundary",
    "nested", "plain", "handling", "merged", "oops", "warning", "successfully", "progress", "express",
    "classic", "searching", "click", "stop", "unzip", "unzipped", "documentation", "changes", "possible",
    "group", "maximum", "specified", "specify", "complete", "limit", "reached", "modified", "damaged",
    "truncated", "output", "thread", "start", "started", "exit", "success",
};

// Fixed names: products, makers, formats, extensions and the loanwords of the program's own
// Spanish menus ("&Test", "&Password...", "Programa M&ail...", "CheckOut").
const char *const kAllowed[] = {
    "coffer", "dorval", "labs", "windows", "test", "password", "mail", "checkout", "zip", "lzh", "arj", "arc",
    "tar", "gz", "tgz", "cab", "uue", "xxe", "b64", "hqx", "mim", "exe", "bat", "com", "dll", "uudata",
    "xxdata", "binhex", "base64", "multipart", "mime", "uuencode", "gzip", "norton", "antivirus", "quickview",
    "shift", "ctrl", "alt", "shell", "dlg", "sans", "serif", "internet", "explorer", "web",
};

// The cast keeps the low byte of each character. Letters from U+0080 to U+00FF become bytes that
// occur in neither word list, so a word holding one can't match an entry by accident.
std::string lower_ascii(const std::wstring &word)
{
    std::string out;
    for (wchar_t c : word)
        out += char(std::towlower(c));
    return out;
}

// An apostrophe is not a capital, so "DON'T" gives false here and still reaches the word lookup as
// "don't". An empty word gives true, but the caller tests the length first.
bool all_capitals(const std::wstring &word)
{
    for (wchar_t c : word)
        if (!std::iswupper(c))
            return false;
    return true;
}

// The English words of a text. Accelerator marks are dropped first; a word in capitals is a
// name (SETUP, LZEXPAND, CABARC), except "OK".
std::vector<std::string> english_words(const std::wstring &text)
{
    // Both sets are built once, on the first call, and then shared by the later ones. Entries must
    // be lower case, because lookups use the lowered word; an entry listed twice, such as
    // "complete", does no harm.
    static const std::set<std::string> english(std::begin(kEnglishWords), std::end(kEnglishWords));
    static const std::set<std::string> allowed(std::begin(kAllowed), std::end(kAllowed));
    // If the mark stayed, it would act as a separator: "M&ail" would fall apart into "M" and
    // "ail", and an English "E&xit" would go unnoticed as "E" and "xit".
    std::wstring plain;
    for (wchar_t c : text)
        if (c != L'&')
            plain += c;
    // rfind with position 0 can match only at the start, so this is a prefix test. A text that
    // begins this way is skipped whole, including words after the link.
    if (plain.rfind(L"http", 0) == 0)
        return {};
    std::vector<std::string> found;
    std::wstring word;
    // Closes the word collected so far and starts a new one. It may be called with an empty word,
    // as happens between two separators in a row; the length test drops that, and single letters
    // too. For "&OK" the word is "OK", which passes the capitals rule by its exception and is
    // looked up as "ok". A word present in both lists is not reported.
    auto finish = [&] {
        if (word.size() >= 2 && (!all_capitals(word) || word == L"OK")) {
            std::string w = lower_ascii(word);
            if (english.count(w) && !allowed.count(w))
                found.push_back(w);
        }
        word.clear();
    };
    for (wchar_t c : plain) {
        // An apostrophe joins a word that has already begun, so "can't" stays whole and matches
        // its entry. One before a word is a separator like a quotation mark.
        if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c == L'\'' && !word.empty()))
            word += c;
        else if (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7)
            word += c;   // an accented letter keeps the word whole (and Spanish)
        else
            finish();
    }
    // The loop closes a word when it meets a separator, so a text that ends in a letter still has
    // its last word open. Without this call "&OK" would yield nothing.
    finish();
    return found;
}

// One decoded text with the place it came from, such as "string 99" or "dialog 12 control 1", so
// that a failure message leads back to the resource.
struct ResourceText {
    std::string where;
    std::wstring text;
};

// Used for labels and failure messages, while the detector and the code page check work on the
// wide text. Characters outside ASCII turn into '?', so "válido" is reported as "v?lido".
std::string narrow(const std::wstring &w)
{
    std::string out;
    for (wchar_t c : w)
        out += (c < 0x80) ? char(c) : '?';
    return out;
}

// Reading the program file's resources as data.
class ProgramResources {
public:
    // As a data file the program is mapped without running its code or loading its imports. A
    // failed load leaves the handle null. Check loaded() before texts(): Windows takes a null
    // module as the running process's own executable, so the walk would then read the test
    // program's resources.
    explicit ProgramResources(const std::string &path)
    {
        m_module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    ~ProgramResources()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    bool loaded() const { return m_module != nullptr; }

    // Windows calls the static callback once per resource of the type, and the object travels
    // through the last parameter as an integer. Each callback returns TRUE, since FALSE would end
    // that enumeration early. The list is emptied on each call but the counters are not, so the
    // counts describe one call per object.
    std::vector<ResourceText> texts()
    {
        m_texts.clear();
        // The RT_ constants take the narrow or wide pointer type from the build's character set.
        // They hold small ordinals and not addresses, so casting them for the wide function
        // changes nothing in their value.
        EnumResourceNamesW(m_module, reinterpret_cast<LPCWSTR>(RT_STRING), &ProgramResources::on_string_block,
                           reinterpret_cast<LONG_PTR>(this));
        EnumResourceNamesW(m_module, reinterpret_cast<LPCWSTR>(RT_MENU), &ProgramResources::on_menu,
                           reinterpret_cast<LONG_PTR>(this));
        EnumResourceNamesW(m_module, reinterpret_cast<LPCWSTR>(RT_DIALOG), &ProgramResources::on_dialog,
                           reinterpret_cast<LONG_PTR>(this));
        return m_texts;
    }
    // Filled by texts(), so they are zero until it has run. string_count leaves out the unused
    // slots of a string block.
    int string_count = 0, menu_count = 0, dialog_count = 0;

private:
    // A resource name is either a small number stored in the pointer or a real string. The number
    // must not be dereferenced, so the test comes first.
    static std::string name_of(LPWSTR name)
    {
        if (IS_INTRESOURCE(name))
            return std::to_string(reinterpret_cast<UINT_PTR>(name));
        return narrow(name);
    }

    // Returns a pointer into the mapped module, so it is valid until the destructor frees the
    // module and needs no release of its own. It counts in WORDs because string blocks and dialog
    // templates are laid out in 16-bit units. Null means that the resource was not found.
    const WORD *data(LPCWSTR type, LPWSTR name, DWORD *size = nullptr)
    {
        HRSRC res = FindResourceW(m_module, name, type);
        if (!res)
            return nullptr;
        if (size)
            *size = SizeofResource(m_module, res);
        return static_cast<const WORD *>(LockResource(LoadResource(m_module, res)));
    }

    // Drops blank texts, which menu separators, ordinals in dialogs and captionless controls
    // produce. Later checks can therefore rely on each stored text having at least one character.
    void add(const std::string &where, const std::wstring &text)
    {
        if (!text.empty())
            m_texts.push_back({where, text});
    }

    // Windows stores strings in blocks of 16, numbered from 1, so the string's id follows from the
    // block and the slot. Block 7, slot 3 gives (7 - 1) * 16 + 3 = 99.
    static BOOL CALLBACK on_string_block(HMODULE, LPCWSTR type, LPWSTR name, LONG_PTR self_ptr)
    {
        auto *self = reinterpret_cast<ProgramResources *>(self_ptr);
        const WORD *p = self->data(type, name);
        UINT block = UINT(reinterpret_cast<UINT_PTR>(name));
        for (UINT i = 0; p && i < 16; i++) {
            // An unused slot is still present as a zero length word, so the length is consumed for
            // each slot; skipping it would shift the ids and texts that follow.
            WORD length = *p++;
            if (length) {
                // The strings are stored without a terminator, one directly after the other, so
                // the length must be given to the constructor.
                self->add("string " + std::to_string((block - 1) * 16 + i),
                          std::wstring(reinterpret_cast<const wchar_t *>(p), length));
                self->string_count++;
            }
            p += length;
        }
        return TRUE;
    }

    // Lets Windows build a real menu from the template, in place of parsing the template here. The
    // menu belongs to this function; DestroyMenu also frees its submenus, so walk_menu must not
    // destroy those it visits.
    static BOOL CALLBACK on_menu(HMODULE, LPCWSTR type, LPWSTR name, LONG_PTR self_ptr)
    {
        auto *self = reinterpret_cast<ProgramResources *>(self_ptr);
        HMENU menu = LoadMenuIndirectW(self->data(type, name));
        if (menu) {
            self->walk_menu(menu, "menu " + name_of(name));
            DestroyMenu(menu);
            self->menu_count++;
        }
        return TRUE;
    }

    // Goes depth first and extends the label with each popup's text: the first entry below "&Ver"
    // in menu 5 is "menu 5/&Ver item 0". A popup's own caption is recorded before its entries.
    void walk_menu(HMENU menu, const std::string &where)
    {
        for (int i = 0; i < GetMenuItemCount(menu); i++) {
            // The buffer starts empty for each item, so a separator, which has no text, leaves
            // nothing from the item before. At most 511 characters are read.
            wchar_t text[512] = L"";
            GetMenuStringW(menu, i, text, 512, MF_BYPOSITION);
            add(where + " item " + std::to_string(i), text);
            if (HMENU sub = GetSubMenu(menu, i))
                walk_menu(sub, where + "/" + narrow(text));
        }
    }

    // A string or ordinal field of a dialog template: returns the text (empty for an ordinal)
    // and moves past it.
    static std::wstring field(const WORD *&p)
    {
        // The marker 0xFFFF is followed by one ordinal, two words in all. Otherwise the field is a
        // terminated string; an empty one is a lone zero word, where size() is 0 and p moves on by
        // 1.
        if (*p == 0xFFFF) {
            p += 2;
            return L"";
        }
        std::wstring s(reinterpret_cast<const wchar_t *>(p));
        p += s.size() + 1;
        return s;
    }
    // Counts in WORDs from the start of the template, so an odd distance means half a DWORD:
    // offset 13 becomes 14, and 14 stays.
    static const WORD *align_dword(const WORD *p, const WORD *base)
    {
        return ((p - base) & 1) ? p + 1 : p;
    }

    static BOOL CALLBACK on_dialog(HMODULE, LPCWSTR type, LPWSTR name, LONG_PTR self_ptr)
    {
        auto *self = reinterpret_cast<ProgramResources *>(self_ptr);
        const WORD *base = self->data(type, name);
        if (!base)
            return TRUE;
        const std::string where = "dialog " + name_of(name);
        // An extended template has the signature 0xFFFF in its second word. In the older form that
        // word is the upper half of the style.
        const bool ex = base[1] == 0xFFFF;
        const WORD *p = base;
        DWORD style;
        WORD count;
        if (ex) {
            style = *reinterpret_cast<const DWORD *>(p + 6);
            count = p[8];
            p += 13;   // dlgVer, signature, helpID, exStyle, style, cDlgItems, x, y, cx, cy
        } else {
            style = *reinterpret_cast<const DWORD *>(p);
            count = p[4];
            p += 9;    // style, exStyle, cdit, x, y, cx, cy
        }
        // The header's fields have no fixed offsets: each begins where the one before ended. Menu
        // and class must be read to reach the caption, although their values are dropped because
        // users don't see them.
        field(p);                                       // menu
        field(p);                                       // class
        self->add(where + " caption", field(p));
        if (style & (DS_SETFONT | DS_SHELLFONT)) {
            // Italic and charset are one byte each and share a word, so the extended form has
            // three words here and the older one has only the point size.
            p += ex ? 3 : 1;                            // point size (and weight, italic, charset)
            field(p);                                   // face name
        }
        for (WORD i = 0; i < count; i++) {
            // Each control starts on a DWORD boundary. Aligning at the top of the loop covers the
            // first control too, since the header before it varies in length.
            p = align_dword(p, base);
            WORD id;
            if (ex) {
                // The id is cut to 16 bits, so a static control with id -1 is labelled 65535 in
                // both template forms.
                id = WORD(*reinterpret_cast<const DWORD *>(p + 10));
                p += 12;   // helpID, exStyle, style, x, y, cx, cy, id (DWORD)
            } else {
                id = p[8];
                p += 9;    // style, exStyle, x, y, cx, cy, id
            }
            field(p);                                   // class
            self->add(where + " control " + std::to_string(id), field(p));
            // The creation data is counted in bytes while p counts words, hence the step through a
            // BYTE pointer. The data must be passed over even though it is not examined, or the
            // next control would be read from inside it.
            WORD extra = *p++;
            p = reinterpret_cast<const WORD *>(reinterpret_cast<const BYTE *>(p) + extra);
        }
        self->dialog_count++;
        return TRUE;
    }

    HMODULE m_module = nullptr;
    std::vector<ResourceText> m_texts;
};

std::string program_path()
{
    return testenv::bin_dir() + "\\coffer32.exe";
}

}  // namespace

// The detector itself: English sentences are found, Spanish ones and fixed names are not.
TEST(Language, DetectorTellsEnglishFromSpanish)
{
    // The Spanish cases guard against false alarms. "INSTALL" is there because "install" is a
    // listed English word, and just the rule for capitals keeps it out of the result.
    struct Case {
        const wchar_t *text;
        bool english;
    } cases[] = {
        {L"Invalid or non-existing folder name: %s", true},
        {L"Add with &wildcards", true},
        {L"Extract Complete", true},
        {L"&OK", true},
        {L"When working with %s files the \"%s\" operation requires the %s external program", true},
        {L"Nombre de carpeta no v\u00e1lido o inexistente: %s", false},
        {L"&Test\tShift+T", false},
        {L"Programa M&ail...\tShift+M", false},
        {L"Archivos comprimidos (*.zip;*.lzh;*.arj;*.arc;*.tar;*.tgz;*.gz;*.z;*.cab)|*.zip;*.lzh|", false},
        {L"No se puede instalar: el programa SETUP o INSTALL incluye una carpeta", false},
        {L"Error de CRC en la cabecera", false},
        {L"http://www.dorvallabs.example/coffer/faq.htm", false},
        {L"Coffer 7.0 para Windows", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(!english_words(c.text).empty(), c.english) << narrow(c.text);
}

TEST(Language, EveryTextOfTheProgramIsSpanish)
{
    ProgramResources program(program_path());
    // Stops the test here, because without a module the walk would go through the test program's
    // own resources.
    ASSERT_TRUE(program.loaded()) << program_path() << " error " << GetLastError();
    std::vector<ResourceText> texts = program.texts();
    // The walk reached every kind of resource (a walk that finds nothing proves nothing).
    EXPECT_GT(program.string_count, 600);
    EXPECT_GE(program.menu_count, 3);
    EXPECT_GT(program.dialog_count, 40);

    std::string report;
    // Counts texts and not words, while the report gathers each offender with at most 100
    // characters and four words. One run thus shows the whole list instead of stopping at the
    // first.
    int left = 0;
    for (const ResourceText &t : texts) {
        std::vector<std::string> words = english_words(t.text);
        if (words.empty())
            continue;
        left++;
        report += t.where + ": \"" + narrow(t.text).substr(0, 100) + "\" (";
        for (size_t i = 0; i < words.size() && i < 4; i++)
            report += (i ? " " : "") + words[i];
        report += ")\n";
    }
    EXPECT_EQ(left, 0) << "texts left in English:\n" << report;
}

// Every text converts to Windows-1252 without loss, and none carries UTF-8 read as 1252
// ("Ã³" for "ó"), the mark of a resource part compiled without the script's code page.
TEST(Language, EveryTextFitsWindows1252)
{
    ProgramResources program(program_path());
    ASSERT_TRUE(program.loaded());
    std::string report;
    for (const ResourceText &t : program.texts()) {
        BOOL lost = FALSE;
        // With no output buffer the call just measures and sets lost when a character has no place
        // in the code page. The flag forbids lookalikes, so "Ā" counts as lost instead of quietly
        // becoming "A". Stored texts are never empty, so a result of 0 means failure.
        int n = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, t.text.c_str(), int(t.text.size()), nullptr, 0,
                                    nullptr, &lost);
        // The UTF-8 forms of U+0080 to U+00FF begin with byte C2 or C3, which read as 1252 are "Â"
        // and "Ã". Spanish uses neither letter, so finding one is enough.
        bool garbled = t.text.find(L'\u00c3') != std::wstring::npos || t.text.find(L'\u00c2') != std::wstring::npos;
        if (n <= 0 || lost || garbled)
            report += t.where + ": \"" + narrow(t.text).substr(0, 80) + "\"\n";
    }
    EXPECT_TRUE(report.empty()) << report;
}
