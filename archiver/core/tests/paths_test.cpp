// Paths and names as tables, and the file-system helpers on real folders under Wine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/options.h"
#include "testing/fixtures.h"

using coffertest::PromptRecorder;
using coffertest::ScratchSettings;

namespace {

// Each test starts from a program state that has just been reset and from a fresh copy of
// g_default_options, so a test may set g_options.lower freely. TearDown puts back only g_options:
// a test that changes PATH, the temporary-folder variables or g_folders restores them in its own
// body.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        g_options = g_default_options;
    }
    void TearDown() override { g_options = g_default_options; }
};

// Copies the list's texts in order, so that one EXPECT_EQ checks count, content and order
// together. A null list gives an empty vector. The nodes are only read, and the caller still has
// to free them.
std::vector<std::string> texts(const NameNode *list)
{
    std::vector<std::string> out;
    for (; list; list = list->next)
        out.push_back(list->text);
    return out;
}

// Returns the folder's path without a trailing backslash. CreateDirectoryA simply fails when an
// earlier run left the folder behind, so its contents are deleted as well and the test starts with
// an empty one.
std::string scratch_folder(const char *name)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // GetTempPathA returns a path that ends in a backslash, so the name is added directly.
    std::string path = std::string(dir) + name;
    CreateDirectoryA(path.c_str(), nullptr);
    delete_folder_contents(path.c_str());
    return path;
}

// ASSERT_NE needs a void function and leaves only this helper: after a failure the calling test
// goes on. The handle is closed at once, because with share mode 0 the file would otherwise count
// as in use.
void make_file(const std::string &path, DWORD attributes = FILE_ATTRIBUTE_NORMAL)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    CloseHandle(h);
}

}  // namespace

TEST_F(PathsTest, SplitAndJoinPaths)
{
    // A path without a drive gets ' ' as its drive. The folder loses its last separator unless it
    // is the root, and the extension is held without its dot. has_extension tells "name." (1) from
    // "readme" (0), as both have an empty extension; only the last dot counts, so "b.tar.gz"
    // splits into "b.tar" and "gz".
    struct Case {
        const char *path;
        char drive;
        const char *folder, *name, *extension;
        int has_extension;
        const char *joined;
    } cases[] = {
        {"c:\\dir.v2\\readme", 'c', "\\dir.v2", "readme", "", 0, "c:\\dir.v2\\readme"},
        {"c:\\a\\b.tar.gz", 'c', "\\a", "b.tar", "gz", 1, "c:\\a\\b.tar.gz"},
        {"c:\\file.zip", 'c', "\\", "file", "zip", 1, "c:\\file.zip"},
        {"c:\\", 'c', "\\", "", "", 0, "c:\\"},
        {"sub\\x.txt", ' ', "sub", "x", "txt", 1, "sub\\x.txt"},
        {"name.", ' ', "", "name", "", 1, "name"},
        {"/u/v.c", ' ', "/u", "v", "c", 1, "/u\\v.c"},
    };
    for (const Case &c : cases) {
        ParsedName p;
        split_path(c.path, &p);
        EXPECT_EQ(p.drive, c.drive) << c.path;
        EXPECT_STREQ(p.folder, c.folder) << c.path;
        EXPECT_STREQ(p.name, c.name) << c.path;
        EXPECT_STREQ(p.extension, c.extension) << c.path;
        EXPECT_EQ(p.has_extension, c.has_extension) << c.path;
        char joined[MAX_PATH];
        // Joining is not an exact inverse. An empty extension writes no dot, so "name." comes back
        // as "name", and the separator before the name is written as a backslash, so "/u/v.c"
        // becomes "/u\v.c".
        ASSERT_TRUE(join_path(&p, joined, true));
        EXPECT_STREQ(joined, c.joined) << c.path;
    }
    ParsedName p;
    split_path("c:\\a\\b.tar.gz", &p);
    char bare[MAX_PATH];
    // With false the folder is left out but the drive stays, which gives "c:b.tar.gz".
    join_path(&p, bare, false);
    EXPECT_STREQ(bare, "c:b.tar.gz");
    // A folder of 259 characters fills its own field to the limit, so drive, name and extension
    // can no longer fit in MAX_PATH with it.
    memset(p.folder, 'f', MAX_PATH - 1);
    p.folder[MAX_PATH - 1] = '\0';
    EXPECT_FALSE(join_path(&p, bare, true)) << "an overlong result is refused";
    EXPECT_STREQ(extension_of_name("x.Tar.GZ"), "GZ");
}

TEST_F(PathsTest, NormalizingFolders)
{
    // "." is dropped and ".." cancels the component before it: in "\a\.\b\..\c" the "b" goes and
    // "\a\c" remains. Strict mode also refuses what the loose mode repairs, namely an empty
    // component or a path that shrinks to the root.
    struct Case {
        const char *folder;
        bool strict;
        int result;
        const char *normalized;
    } cases[] = {
        {"\\a\\.\\b\\..\\c", false, 1, "\\a\\c"},
        {"\\a\\..\\..", false, 0, ""},          // above the root
        {"\\a\\..", true, 0, ""},               // strict: only the root left
        {"\\a\\..", false, 1, "\\"},
        {"\\a\\\\b", true, 0, ""},              // strict: an empty component
        {"\\a\\\\b", false, 1, "\\a\\b"},
        {"\\", false, 1, "\\"},
    };
    for (const Case &c : cases) {
        ParsedName p;
        // Splitting a simple path fills the other fields with valid values; the folder is then
        // overwritten with the case under test.
        split_path("c:\\x", &p);
        strcpy(p.folder, c.folder);
        EXPECT_EQ(normalize_parsed_name(&p, c.strict), c.result) << c.folder;
        // After a refusal the folder's content is not checked, so callers should not rely on it.
        if (c.result) {
            EXPECT_STREQ(p.folder, c.normalized) << c.folder;
        }
    }
    // A relative folder starts from the drive's current folder.
    std::string base = scratch_folder("coffer_norm");
    // The expected result is built from the current folder, so this has to succeed before the
    // relative path is normalized.
    ASSERT_TRUE(change_dir(base.c_str()));
    ParsedName rel;
    split_path("sub\\..\\y\\f.txt", &rel);
    // split_path leaves ' ' here because the path names no drive, and the drive decides whose
    // current folder is put in front.
    rel.drive = base[0];
    char current[MAX_PATH];
    get_drive_current_dir(base[0], current);
    ASSERT_EQ(normalize_parsed_name(&rel, true), 1) << current << " | " << base;
    // "sub" and ".." cancel out, so only "y" is added to the current folder. Something is left
    // below the root, so strict mode accepts it.
    EXPECT_EQ(std::string(1, base[0]) + ":" + rel.folder, base + "\\y");
}

TEST_F(PathsTest, SeparatorsQuotingAndNameCharacters)
{
    // "c:\" keeps its backslash when trailing ones are removed, since "c:" alone would mean the
    // drive's current folder. A trailing "/" counts as a separator too: it is removed, or turned
    // into a backslash rather than followed by one.
    struct Trail {
        const char *in, *removed, *added;
    } trails[] = {{"c:\\", "c:\\", "c:\\"}, {"c:\\a\\", "c:\\a", "c:\\a\\"}, {"c:\\a", "c:\\a", "c:\\a\\"},
                  {"c:\\a/", "c:\\a", "c:\\a\\"}, {"ab", "ab", "ab\\"}};
    for (const Trail &t : trails) {
        // Both functions edit their argument in place, so each gets its own copy.
        char a[MAX_PATH], b[MAX_PATH];
        strcpy(a, t.in);
        strcpy(b, t.in);
        remove_trailing_backslash(a);
        add_trailing_backslash(b);
        EXPECT_STREQ(a, t.removed) << t.in;
        EXPECT_STREQ(b, t.added) << t.in;
    }
    EXPECT_STREQ(file_name_part("c:\\a\\b.zip"), "b.zip");
    EXPECT_STREQ(name_after_separator("c:\\a/b.zip"), "b.zip");
    EXPECT_STREQ(name_after_separator("c:b.zip"), "b.zip");
    char folder[MAX_PATH];
    EXPECT_TRUE(folder_of_path("c:\\a.zip", folder));
    EXPECT_STREQ(folder, "c:\\");
    // Without a separator or drive there is no folder to return, and the result is false.
    EXPECT_FALSE(folder_of_path("a.zip", folder));
    // The trailing separator is ignored, so the parent of "c:/a/b/" is that of "b", and forward
    // slashes come out as backslashes. Directly below the root the result is 0, as the "c:\a" case
    // shows.
    EXPECT_EQ(get_parent_folder("c:/a/b/", folder), 1);
    EXPECT_STREQ(folder, "c:\\a");
    EXPECT_EQ(get_parent_folder("c:\\a", folder), 0);

    // After the closing quote only blanks may follow; other text or a missing closing quote is
    // refused. Unquoted text is accepted and loses its leading blanks.
    struct Quote {
        const char *text;
        bool ok;
        const char *out;
    } quotes[] = {{"\"c:\\a b\\x.zip\"", true, "c:\\a b\\x.zip"}, {"\"c:\\x\"   ", true, "c:\\x"},
                  {"\"c:\\x\" y", false, ""}, {"\"c:\\x", false, ""}, {"  c:\\plain", true, "c:\\plain"}};
    for (const Quote &q : quotes) {
        char out[MAX_PATH] = "";
        EXPECT_EQ(unquote_path(q.text, out), q.ok) << q.text;
        if (q.ok) {
            EXPECT_STREQ(out, q.out);
        }
    }
    // 259 characters is the longest text that fits in MAX_PATH with its terminator. Quoted it
    // takes 261 characters and a terminator, hence the larger buffer. One more character inside
    // the quotes has to be refused, because unquoting it would overrun the caller's MAX_PATH
    // buffer.
    std::string longest(MAX_PATH - 1, 'p');
    char quoted[MAX_PATH + 3];
    EXPECT_TRUE(quote_path(longest.c_str(), quoted));
    char back[MAX_PATH];
    EXPECT_TRUE(unquote_path(quoted, back));
    EXPECT_EQ(std::string(back), longest);
    EXPECT_FALSE(unquote_path(("\"" + longest + "x\"").c_str(), back)) << "over 260 characters";
    EXPECT_TRUE(is_unc_path("\\\\server\\share"));
    EXPECT_TRUE(is_unc_path("//server/share"));
    // The two leading separators must be the same character.
    EXPECT_FALSE(is_unc_path("\\/x"));

    // The kind sets how much is allowed: 2 accepts separators, 1 refuses them, and 0 refuses a dot
    // as well. Wildcards, "|" and control characters such as a tab are refused even with kind 2,
    // while a letter above 127 passes with kind 0.
    struct Chars {
        const char *name;
        int kind;
        bool valid;
    } chars[] = {{"a.b", 2, true}, {"a\\b", 2, true}, {"a\\b", 1, false}, {"a.b", 0, false}, {"a*b", 2, false},
                 {"a|b", 2, false}, {"a\tb", 2, false}, {"a<b", 1, false}, {"n\xf1o", 0, true}};
    for (const Chars &c : chars)
        EXPECT_EQ(has_valid_name_chars(c.name, c.kind), c.valid) << c.name << " kind " << c.kind;
}

TEST_F(PathsTest, NameCaseArchiveKindsAndExtensionLists)
{
    // lower 0 leaves the name alone and 1 lowers all of it, apart from the first letter when
    // keep_first is set. With 2 only a name wholly in capitals is lowered: "README.TXT" changes,
    // "MixedCase.Txt" does not.
    struct Case {
        int lower;
        bool keep_first;
        const char *in, *out;
    } cases[] = {{0, false, "README.TXT", "README.TXT"}, {1, false, "README.TXT", "readme.txt"},
                 {1, true, "README.TXT", "Readme.txt"}, {1, false, "MixedCase.Txt", "mixedcase.txt"},
                 {2, false, "README.TXT", "readme.txt"}, {2, false, "MixedCase.Txt", "MixedCase.Txt"}};
    for (const Case &c : cases) {
        g_options.lower = c.lower;
        char name[64];
        strcpy(name, c.in);
        apply_name_case(name, c.keep_first);
        EXPECT_STREQ(name, c.out) << c.lower << " " << c.in;
    }

    // The type and the read-only answer are separate. "a.tgz" and "a.ex_" get type 1 just like
    // "a.ZIP" or a name without extension, yet they are read-only, so the type alone does not tell
    // whether an archive can be changed.
    struct Kind {
        const char *name;
        int type;
        bool read_only;
    } kinds[] = {{"a.ZIP", 1, false}, {"a.arj", 3, false}, {"a.Lzh", 2, false}, {"a.tar", 5, true},
                 {"a.cab", 9, true},  {"a.uue", 8, true},  {"a.B64", 8, true},  {"a.tgz", 1, true},
                 {"a.ex_", 1, true},  {"a.arc", 1, true},  {"a.doc", 1, false}, {"noext", 1, false}};
    for (const Kind &k : kinds) {
        EXPECT_EQ(archive_type_of_name(k.name), k.type) << k.name;
        EXPECT_EQ(is_read_only_archive_type(extension_of_name(k.name)), k.read_only) << k.name;
    }
    // The hook is a lambda without captures, so the string needs static storage. It must also
    // outlive the call, because the hook returns a pointer into it.
    static std::string open_path;
    open_path = "c:\\x\\data.zip";
    g_coffer.open_archive_type = 4;   // the open archive answers with its own type
    g_coffer.hooks.open_archive_path = [] { return open_path.c_str(); };
    // The open archive is recognised whatever the case of its path. Type 4 cannot come from the
    // extension, since another .zip still gives 1.
    EXPECT_EQ(archive_type_of_name("C:\\X\\DATA.ZIP"), 4);
    EXPECT_EQ(archive_type_of_name("c:\\x\\other.zip"), 1);

    NameNode *exts = nullptr;
    // Listed extensions carry their dot, and a name's last extension must match one completely,
    // ignoring case. So "c.txt2" fails, and so does "txt", which has no dot.
    name_list_push(&exts, ".txt");
    name_list_push(&exts, ".DOC");
    EXPECT_TRUE(name_has_listed_extension(exts, "a.doc"));
    EXPECT_TRUE(name_has_listed_extension(exts, "b.c.TXT"));
    EXPECT_FALSE(name_has_listed_extension(exts, "c.txt2"));
    EXPECT_FALSE(name_has_listed_extension(exts, "txt"));
    name_list_free(&exts);
    // Freeing also sets the head to null, so the variable can be used for a new list.
    EXPECT_EQ(exts, nullptr);
}

TEST_F(PathsTest, NameListsFromTypedNames)
{
    // A name without a folder gets the base folder in front; one that has a drive or folder stays
    // as typed. An unclosed quote makes the count 0, but names read before it remain on the list:
    // "a.txt "open" returns 0 and still leaves one node.
    struct Case {
        const char *text;
        int count;
        std::vector<std::string> names;
    } cases[] = {
        {"a.txt \"b c.txt\"  d:\\x.doc", 3, {"c:\\base\\a.txt", "c:\\base\\b c.txt", "d:\\x.doc"}},
        {"\"never closed a.txt", 0, {}},
        {"a.txt \"open", 0, {"c:\\base\\a.txt"}},
        {"   ", 0, {}},
        {"sub\\*.c", 1, {"sub\\*.c"}},
    };
    for (const Case &c : cases) {
        NameNode *list = nullptr;
        EXPECT_EQ(split_names(&list, c.text, "c:\\base", false), c.count) << c.text;
        EXPECT_EQ(texts(list), c.names) << c.text;
        // The list is freed even when the count was 0, because it can hold names by then.
        name_list_free(&list);
    }
    NameNode *list = nullptr;
    std::string too_long(300, 'n');
    EXPECT_EQ(split_names(&list, too_long.c_str(), "c:\\base", false), 0) << "a name over 260 characters";
    EXPECT_EQ(list, nullptr);

    // Appending needs head and tail, both null for an empty list; name_list_push takes only the
    // head and puts the new node in front.
    NameNode *head = nullptr, *tail = nullptr;
    for (const char *t : {"uno", "dos", "tres"})
        name_list_append(&head, &tail, t);
    NameNode *second = name_node_next(head);
    EXPECT_EQ(name_list_replace(&head, second, name_node_new("DOS")), 1);
    EXPECT_EQ(texts(head), (std::vector<std::string>{"uno", "DOS", "tres"}));
    // This node was never linked into the list, so the replace finds nothing and returns 0. For
    // the same reason name_list_free would not reach it, and it is freed by itself.
    NameNode *stray = name_node_new("x");
    EXPECT_EQ(name_list_replace(&head, stray, name_node_new("y")), 0);
    free(stray);
    name_list_free(&head);

    PromptRecorder boxes;
    EXPECT_EQ(validate_file_spec("  "), 0);
    EXPECT_EQ(validate_file_spec("\"a b"), 0);
    // Text after a closed quote is accepted here, although unquote_path refuses it: a
    // specification may hold several names. It adds no box, so exactly two are recorded.
    EXPECT_EQ(validate_file_spec("\"a b\" c"), 1);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, "Archivo no especificado.");
    EXPECT_NE(boxes.boxes()[1].text.find("cita doble no equilibrada"), std::string::npos);
}

TEST_F(PathsTest, FiltersFromTheStringTable)
{
    ScratchSettings store("filters");
    ASSERT_TRUE(load_archive_filters());
    const char *patterns = nullptr;
    // Filters are numbered from 1. The table has 6, and asking for number 7 gives null.
    EXPECT_STREQ(filter_by_index(1, &patterns), "Archivos Zip (*.zip)");
    EXPECT_STREQ(patterns, "*.zip");
    EXPECT_NE(filter_by_index(6, &patterns), nullptr);
    EXPECT_STREQ(patterns, "*.*");
    EXPECT_EQ(filter_by_index(7, &patterns), nullptr);
    // The stored number selects a filter with two patterns. They come back as extensions without
    // the "*", in the form name_has_listed_extension compares.
    settings_write_int("Coffer", "FilterIndex", 5, kSettingsFile);
    NameNode *exts = nullptr;
    EXPECT_EQ(selected_filter_extensions(&exts), 2);
    EXPECT_EQ(texts(exts), (std::vector<std::string>{".arj", ".lzh"}));
    name_list_free(&exts);
}

TEST_F(PathsTest, TemporaryNamesSkipExistingOnesAndStopAfter999)
{
    std::string folder = scratch_folder("coffer_tempnames");
    // The prefix has to end in a backslash, because the temporary name is put directly after it.
    strcpy(g_coffer.temp_prefix, (folder + "\\").c_str());
    make_file(folder + "\\cyz1");
    make_file(folder + "\\cyz2");
    char name[MAX_PATH];
    ASSERT_NE(make_temp_name(name, "cyz"), nullptr);
    EXPECT_EQ(std::string(name), folder + "\\cyz3");
    // The number is written in hexadecimal, so 10 gives "cyza" and 999 gives "cyz3e7". The loop
    // starts at 4 and nothing here makes "cyz3"; the failure below therefore also shows that
    // make_temp_name creates the file it names.
    for (int n = 4; n <= 999; n++) {
        char path[MAX_PATH];
        snprintf(path, sizeof path, "%s\\cyz%x", folder.c_str(), n);
        make_file(path);
    }
    EXPECT_EQ(make_temp_name(name, "cyz"), nullptr);
    // On failure the buffer is emptied as well, so no stale name is left in it.
    EXPECT_STREQ(name, "");

    char temp_folder[MAX_PATH];
    ASSERT_TRUE(create_temp_folder(temp_folder));
    // rfind with position 0 tests only the start of the string, so 0 means "begins with this".
    EXPECT_EQ(std::string(temp_folder).rfind(folder + "\\cy", 0), 0u);
    DWORD a = GetFileAttributesA(temp_folder);
    EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_TRUE(folder_is_writable(temp_folder));
    EXPECT_TRUE(delete_folder_contents(folder.c_str()));
}

TEST_F(PathsTest, DeletingFolderContentsAndFilesInUse)
{
    std::string folder = scratch_folder("coffer_delete");
    CreateDirectoryA((folder + "\\sub").c_str(), nullptr);
    CreateDirectoryA((folder + "\\sub\\deeper").c_str(), nullptr);
    // Windows refuses to delete a read-only file, so the deletion has to clear that attribute
    // first, in subfolders too.
    make_file(folder + "\\a.txt", FILE_ATTRIBUTE_READONLY);
    make_file(folder + "\\sub\\b.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    make_file(folder + "\\sub\\deeper\\c.txt");
    // The named file is left out of the count, and "sub" still makes the answer true. With null
    // nothing is left out, and the answer is false only for an empty folder.
    EXPECT_TRUE(folder_has_other_entries(folder.c_str(), "a.txt"));
    EXPECT_TRUE(delete_folder_contents(folder.c_str()));
    EXPECT_FALSE(folder_has_other_entries(folder.c_str(), nullptr)) << "files and emptied subfolders gone";

    // A file held open by someone else: message 519 with both names, even at full length.
    std::string deep = folder;
    // Each step adds 24 characters, so the loop ends with 200 to 223. That stays below the 248
    // characters CreateDirectoryA accepts and leaves room for a long file name.
    while (deep.size() < 200) {
        deep += "\\carpeta_de_nombre_largo";
        CreateDirectoryA(deep.c_str(), nullptr);
    }
    // The separator takes one character and the name the rest: a folder of 210 gets a name of 48,
    // and 210 + 1 + 48 = 259, the longest path that fits in MAX_PATH with its terminator.
    std::string held = deep + "\\" + std::string(258 - deep.size(), 'h');   // 259 characters in all
    make_file(held);
    // Share mode 0 keeps others from opening or deleting the file until the handle is closed, even
    // though it was opened only for reading.
    HANDLE h = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(is_file_in_use(held.c_str()));
    {
        PromptRecorder boxes;
        EXPECT_EQ(folder_has_file_in_use(folder.c_str(), deep.c_str()), 1);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_NE(boxes.boxes()[0].text.find("Otro proceso est\xe1 usando el fichero"), std::string::npos);
        // Only the first 100 characters of the path are looked for in the message.
        EXPECT_NE(boxes.boxes()[0].text.find(held.substr(0, 100)), std::string::npos);
        PromptRecorder none;
        EXPECT_FALSE(delete_folder_contents(folder.c_str())) << "a held file cannot be deleted";
    }
    CloseHandle(h);
    EXPECT_FALSE(is_file_in_use(held.c_str()));
    PromptRecorder none;
    EXPECT_EQ(folder_has_file_in_use(folder.c_str(), nullptr), 0);
    EXPECT_TRUE(none.boxes().empty());
    // With the handle closed the same call succeeds and also removes the deep folders.
    EXPECT_TRUE(delete_folder_contents(folder.c_str()));
}

TEST_F(PathsTest, SearchingPathSkipsTheAvoidedDriveAndOverlongFolders)
{
    // One folder on C: (the temporary folder) and one on Z: (the build tree).
    std::string on_c = scratch_folder("coffer_path_c");
    std::string on_z = testenv::artifact_path("coffer_path_z");
    CreateDirectoryA(on_z.c_str(), nullptr);
    // The test needs the two folders on different drives, or avoiding Z: would prove nothing.
    ASSERT_EQ(toupper(on_z[0]), 'Z');
    make_file(on_c + "\\tool.exe");
    make_file(on_z + "\\tool.exe");
    make_file(on_z + "\\only.com");
    // It stands first in PATH, so the search has to pass over it and go on to the folders behind
    // it.
    std::string overlong = "C:\\" + std::string(240, 'x');

    char saved[32768];
    DWORD n = GetEnvironmentVariableA("PATH", saved, sizeof saved);
    SetEnvironmentVariableA("PATH", (overlong + ";" + on_z + ";" + on_c).c_str());
    char found[601];
    EXPECT_TRUE(search_path("tool", found));
    // ".exe" is added to a name without extension, and the Z: folder wins because it comes before
    // the C: one in PATH.
    EXPECT_EQ(std::string(found), on_z + "\\tool.exe");
    g_coffer.no_path_scan_drive = 'Z';
    EXPECT_TRUE(search_path("TOOL", found));
    // The result carries the name as it was asked for, not as it is stored on disk, hence
    // "TOOL.exe".
    EXPECT_EQ(std::string(found), on_c + "\\TOOL.exe");
    // The file exists only on the avoided drive, so it is not found until the drive is set back to
    // 0.
    EXPECT_FALSE(search_path("only.com", found));
    g_coffer.no_path_scan_drive = 0;
    EXPECT_TRUE(search_path("only.com", found));

    char message[600];
    EXPECT_FALSE(locate_program("missing", message, found));
    EXPECT_STREQ(message, "No se encontr\xf3 el fichero missing en la ruta de b\xfasqueda");
    // A name with a folder is looked up only there. The message then quotes the full path with
    // ".exe" added, instead of speaking of the search path.
    EXPECT_FALSE(locate_program((on_c + "\\nothere").c_str(), message, found));
    EXPECT_EQ(std::string(message), "No se encontr\xf3 el fichero \"" + on_c + "\\nothere.exe\"");
    EXPECT_TRUE(locate_program((on_c + "\\tool").c_str(), message, found));
    EXPECT_EQ(std::string(found), on_c + "\\tool.exe");
    // A length of 0 means PATH was not set, and null removes it again.
    SetEnvironmentVariableA("PATH", n ? saved : nullptr);
}

TEST_F(PathsTest, CommandLineStaysWithinItsBuffer)
{
    strcpy(g_coffer.program_name, "c:\\arj\\arj.exe");
    strcpy(g_coffer.command, "a -r archive.arj");
    PromptRecorder boxes;
    // The name is added after a single space, and the result tells whether it fitted.
    EXPECT_TRUE(command_append_file_name(g_coffer.command, "c:\\data\\file.txt"));
    EXPECT_STREQ(g_coffer.command, "a -r archive.arj c:\\data\\file.txt");
    std::string before = g_coffer.command;
    std::string long_path = "c:\\" + std::string(200, 'l');
    // A refused name shows a box and leaves the command as it was, so the caller never runs one
    // with a name cut short.
    EXPECT_FALSE(command_append_file_name(g_coffer.command, long_path.c_str()));
    EXPECT_EQ(std::string(g_coffer.command), before) << "unchanged after a refused append";
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text.rfind("Orden DOS demasiado larga:\n", 0), 0u);
    EXPECT_FALSE(command_line_too_long());
    // The first refusal ends the loop. command_line_too_long is true from then on, whereas after
    // the refusal above, with the command still short, it was false.
    while (command_append_file_name(g_coffer.command, "c:\\x.txt")) {
    }
    EXPECT_TRUE(command_line_too_long());

    char out[2100];
    std::string list = "/s -x \"c:\\a b\\c.txt\" c:\\d.txt";
    normalize_file_list_text(out, list.c_str(), sizeof out);
    EXPECT_STREQ(out, "/s -x \"c:\\a b\\c.txt\" c:\\d.txt");
    std::string huge;
    for (int i = 0; i < 200; i++)
        huge += "c:\\f" + std::to_string(i) + ".txt ";
    // The 200 names take 2290 characters and the buffer is given as 100, so the text is copied as
    // it stands: 99 characters and the terminator.
    normalize_file_list_text(out, huge.c_str(), 100);
    EXPECT_EQ(std::string(out), huge.substr(0, 99)) << "too long: the text as given (cut to the buffer)";
}

TEST_F(PathsTest, ShortAndLongFormsOfRealPaths)
{
    std::string base = scratch_folder("coffer_names");
    std::string folder = base + "\\Carpeta de nombre largo";
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string file = folder + "\\Informe anual completo.txt";
    make_file(file);

    char short_form[MAX_PATH], long_form[MAX_PATH];
    ASSERT_TRUE(get_short_name(file.c_str(), short_form, 0));
    // A short name has no blanks, so finding none shows that both the folder and the file were
    // shortened.
    EXPECT_EQ(std::string(short_form).find(' '), std::string::npos) << short_form;
    EXPECT_STREQ(get_short_path(file.c_str()), short_form);
    EXPECT_STREQ(get_short_path("plain.txt"), "plain.txt") << "no separator: as given";
    ASSERT_TRUE(get_long_name(short_form, long_form));
    EXPECT_EQ(lstrcmpiA(long_form, file.c_str()), 0) << long_form;

    // A wildcard last component is kept; the folder is shortened.
    ASSERT_TRUE(get_short_name((folder + "\\*.txt").c_str(), short_form, 0));
    EXPECT_TRUE(std::string(short_form).ends_with("\\*.txt")) << short_form;
    EXPECT_EQ(std::string(short_form).find(' '), std::string::npos);

    // A path that does not exist, with flag 1: the existing part looked up, the rest cut to 8.3.
    ASSERT_TRUE(get_short_name((folder + "\\Nuevo documento largo.text").c_str(), short_form, 1));
    // The blanks are dropped, then the name is cut to 8 and the extension to 3: "Nuevo documento
    // largo.text" becomes "Nuevodoc.tex". The folder before it does exist and gets its real short
    // name.
    EXPECT_TRUE(std::string(short_form).ends_with("\\Nuevodoc.tex")) << short_form;
    EXPECT_EQ(std::string(short_form).find(' '), std::string::npos) << short_form;

    NameNode *list = nullptr;
    char shortened[MAX_PATH];
    get_short_name(file.c_str(), shortened, 0);
    name_list_push(&list, shortened);
    // Pushing puts a node in front, so this path becomes the head. It does not exist, and the
    // expansion has to leave it unchanged and still go on to the next node.
    name_list_push(&list, "c:\\no\\such\\file.txt");
    expand_names_to_long(&list);
    EXPECT_STREQ(list->text, "c:\\no\\such\\file.txt");
    EXPECT_EQ(lstrcmpiA(list->next->text, file.c_str()), 0);
    name_list_free(&list);

    char root[MAX_PATH];
    // The root comes without a trailing backslash, and for a network path it is the server and the
    // share.
    EXPECT_TRUE(get_path_root("d:\\x\\y", root));
    EXPECT_STREQ(root, "d:");
    EXPECT_TRUE(get_path_root("\\\\server\\share\\dir\\f", root));
    EXPECT_STREQ(root, "\\\\server\\share");
    EXPECT_FALSE(is_removable_drive("c:\\x", 0));
    EXPECT_FALSE(is_removable_drive("x", 1));

    PromptRecorder boxes;
    // A path is incomplete when it has a drive but no leading backslash, or the reverse. A plain
    // name and a network path pass without a box, which leaves two boxes.
    EXPECT_TRUE(reject_incomplete_file_id("c:file.txt", nullptr));
    EXPECT_TRUE(reject_incomplete_file_id("\\dir\\file.txt", nullptr));
    EXPECT_FALSE(reject_incomplete_file_id("c:\\dir\\file.txt", nullptr));
    EXPECT_FALSE(reject_incomplete_file_id("file.txt", nullptr));
    EXPECT_FALSE(reject_incomplete_file_id("\\\\server\\share\\f", nullptr));
    EXPECT_EQ(boxes.boxes().size(), 2u);

    char found[MAX_PATH];
    EXPECT_TRUE(find_in_windows_or_system_folder(found, "win.ini"));
    EXPECT_TRUE(find_in_windows_or_system_folder(found, "kernel32.dll"));
    EXPECT_FALSE(find_in_windows_or_system_folder(found, "no-such-file.dll"));

    // The hook's lambda captures nothing, so the counter is static. It is set to 0 by hand because
    // it would keep its value if the test ran again.
    static int closed;
    closed = 0;
    g_coffer.hooks.close_archive = [] { closed++; };
    EXPECT_EQ(chdir_to_folder_of((base + "\\gone\\a.zip").c_str(), false), 0);
    EXPECT_EQ(closed, 1) << "the archive is closed after message 312";
    // The same recorder already holds the two boxes from above, so this message is the third, at
    // index 2.
    EXPECT_EQ(boxes.boxes().size(), 3u);
    EXPECT_NE(boxes.boxes()[2].text.find("No puedo cambiar a "), std::string::npos);
    EXPECT_EQ(chdir_to_folder_of(file.c_str(), true), 1);
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    EXPECT_EQ(lstrcmpiA(current, folder.c_str()), 0);
    // Leaves the long-named folder, since Windows does not delete a folder while it is a process's
    // current one.
    change_dir(base.c_str());
}

TEST_F(PathsTest, TemporaryPrefixFromTheFirstUsableCandidate)
{
    std::string usable = scratch_folder("coffer_tmp_usable");
    char saved[4][MAX_PATH];
    const char *names[] = {"CYTMP", "TMP", "TEMP", "ZIVAZ"};
    DWORD lengths[4];
    // A length of 0 marks a variable that was not set, so that it is removed again at the end
    // rather than set to an empty text.
    for (int i = 0; i < 4; i++)
        lengths[i] = GetEnvironmentVariableA(names[i], saved[i], MAX_PATH);
    SetEnvironmentVariableA("CYTMP", "relative\\not a drive path");
    SetEnvironmentVariableA("TMP", usable.c_str());
    strcpy(g_folders.temp_dir, "q:\\missing drive");
    // The configured folder is on a missing drive and CYTMP is not a full path, so both are passed
    // over and TMP is the first usable candidate.
    init_temp_folders();
    EXPECT_EQ(std::string(g_coffer.temp_prefix), usable + "\\");
    EXPECT_EQ(std::string(g_coffer.zip_temp), usable) << "the zip folder defaults to the temporary one";

    // TMP is removed, so this result can come from the configured folder and no longer from the
    // variable that supplied it before.
    strcpy(g_folders.temp_dir, usable.c_str());
    SetEnvironmentVariableA("TMP", nullptr);
    choose_temp_prefix();
    EXPECT_EQ(std::string(g_coffer.temp_prefix), usable + "\\") << "the configured folder first";
    for (int i = 0; i < 4; i++)
        SetEnvironmentVariableA(names[i], lengths[i] ? saved[i] : nullptr);
    g_folders = folder_settings();
}

TEST_F(PathsTest, ExternalArchiverMustBeInstalledForItsArchiveTypes)
{
    ScratchSettings store("external");
    std::string folder = scratch_folder("coffer_arj");
    make_file(folder + "\\ARJ.EXE");
    settings_write_string("Programs", "arj", (folder + "\\ARJ.EXE").c_str(), kSettingsFile);
    // Both programs have a setting, but only ARJ.EXE was created. A stored path is therefore not
    // enough: type 3 passes and type 2 is refused because the file is absent.
    settings_write_string("Programs", "lha", (folder + "\\LHA.EXE").c_str(), kSettingsFile);
    struct Case {
        int type;
        bool passes;
        const char *message;
    } cases[] = {
        {1, true, nullptr},   // zip needs no external program
        {3, true, nullptr},
        {2, false, "Con los archivos LZH la operaci\xf3n \"Extract\" necesita el programa externo LHA."},
        {0, true, nullptr},
    };
    for (const Case &c : cases) {
        g_coffer.open_archive_type = c.type;
        PromptRecorder boxes;
        // The operation's name is passed in only to appear in the message.
        EXPECT_EQ(check_external_archiver("Extract"), c.passes) << c.type;
        if (c.message) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text.rfind(c.message, 0), 0u) << boxes.boxes()[0].text;
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
        }
    }
}
