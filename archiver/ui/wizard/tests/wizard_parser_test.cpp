// The page loader's template reader: the program's compiled pages and hand-made templates (menu
// and class fields as ordinals and strings, with and without the font flag, creation data, long
// captions and class names cut to what is kept, malformed and cut-short templates refused).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "archiver/core/coffer.h"
#include "wizard_internal.h"

namespace {

// Builds a plain dialog template the way the resource compiler lays it out.
class TemplateBuilder {
public:
    std::vector<BYTE> bytes;
    void word(WORD w) { bytes.push_back(BYTE(w)); bytes.push_back(BYTE(w >> 8)); }
    void dword(DWORD d) { word(WORD(d)); word(WORD(d >> 16)); }
    void text(const std::string &s) { for (unsigned char c : s) word(c); word(0); }
    void ordinal(WORD o) { word(0xFFFF); word(o); }
    void align() { while (bytes.size() % 4) bytes.push_back(0); }
    // The header; `menu` and `cls` are "#n" for an ordinal, "" for none, else a string.
    void header(DWORD style, WORD count, const std::string &menu, const std::string &cls, const std::string &caption)
    {
        dword(style);
        dword(0);
        word(count);
        for (int i = 0; i < 4; i++)
            word(10);
        field(menu);
        field(cls);
        text(caption);
        if (style & DS_SETFONT) {
            word(8);
            text("MS Sans Serif");
        }
    }
    void field(const std::string &f)
    {
        if (f.empty())
            word(0);
        else if (f[0] == '#')
            ordinal(WORD(std::stoi(f.substr(1))));
        else
            text(f);
    }
    void item(WORD id, const std::string &cls, const std::string &title, const std::vector<BYTE> &data = {})
    {
        align();
        dword(WS_CHILD | WS_VISIBLE);
        dword(0);
        word(1); word(2); word(30); word(10);
        word(id);
        field(cls);
        field(title);
        word(WORD(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
};

TEST(WizardPageParser, HandMadeTemplates)
{
    const std::string long_caption(300, 'c');
    const std::string long_class(100, 'k');
    struct Case {
        const char *name;
        DWORD style;
        std::string menu, cls, caption;
        std::string item_class, item_title;
        std::vector<BYTE> data;
        const char *want_class;
        std::string want_title, want_caption;
    } cases[] = {
        {"ordinal fields, no font", WS_CHILD, "#7", "#32770", "Pagina", "#130", "#5", {}, "static", "#5", "Pagina"},
        {"string fields, font", DS_SETFONT | WS_CHILD, "MENU1", "MiClase", "Pagina", "Edit", "Hola", {}, "Edit",
         "Hola", "Pagina"},
        {"no menu or class, font, odd caption length", DS_SETFONT | WS_CHILD, "", "", "abc", "#128", "Si", {}, "BUTTON",
         "Si", "abc"},
        {"creation data", WS_CHILD, "", "", "x", "#131", "", {1, 2, 3, 4, 5}, "LISTBOX", "", "x"},
        {"long texts kept to 257 and 81", DS_SETFONT | WS_CHILD, "", "", long_caption, long_class, long_caption, {},
         nullptr, long_caption.substr(0, 257), long_caption.substr(0, 257)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TemplateBuilder b;
        b.header(c.style, 2, c.menu, c.cls, c.caption);
        b.item(8202, c.item_class, c.item_title, c.data);
        b.item(8203, "#133", "fin");
        page_template page;
        ASSERT_TRUE(parse_page_template(b.bytes.data(), b.bytes.size(), &page));
        EXPECT_EQ(page.caption, c.want_caption);
        ASSERT_EQ(page.items.size(), 2u);
        const page_item &first = page.items[0];
        EXPECT_EQ(first.id, 8202);
        EXPECT_EQ(first.x, 1);
        EXPECT_EQ(first.cy, 10);
        EXPECT_EQ(std::string(first.class_name), c.want_class ? c.want_class : long_class.substr(0, 81));
        EXPECT_EQ(first.title, c.want_title);
        EXPECT_EQ(first.creation_size, c.data.size());
        if (!c.data.empty()) {
            ASSERT_NE(first.creation_data, nullptr);
            EXPECT_EQ(first.creation_data[0], 1);
            EXPECT_EQ(first.creation_data[4], 5);
        } else {
            EXPECT_EQ(first.creation_data, nullptr);
        }
        // The second item is found after the first's data, aligned.
        EXPECT_EQ(page.items[1].id, 8203);
        EXPECT_STREQ(page.items[1].class_name, "COMBOBOX");
        EXPECT_STREQ(page.items[1].title, "fin");
    }
}

// Cut short anywhere, or with a class ordinal outside the six predefined classes, a template
// is refused rather than read past its end.
TEST(WizardPageParser, MalformedTemplatesAreRefused)
{
    TemplateBuilder b;
    b.header(DS_SETFONT | WS_CHILD, 2, "", "", "Pagina");
    b.item(1, "#130", "uno", {9, 9, 9});
    b.item(2, "Edit", "dos");
    page_template page;
    ASSERT_TRUE(parse_page_template(b.bytes.data(), b.bytes.size(), &page));
    for (size_t cut = 0; cut < b.bytes.size(); cut++)
        EXPECT_FALSE(parse_page_template(b.bytes.data(), cut, &page)) << "cut at " << cut;

    TemplateBuilder bad;
    bad.header(WS_CHILD, 1, "", "", "x");
    bad.item(1, "#137", "fuera de la tabla");
    EXPECT_FALSE(parse_page_template(bad.bytes.data(), bad.bytes.size(), &page));

    TemplateBuilder too_much;   // creation data running past the end
    too_much.header(WS_CHILD, 1, "", "", "x");
    too_much.item(1, "#130", "t");
    too_much.bytes[too_much.bytes.size() - 2] = 40;
    EXPECT_FALSE(parse_page_template(too_much.bytes.data(), too_much.bytes.size(), &page));
}

// The resource compiler's output: the program's pages and the tests' string-field template.
TEST(WizardPageParser, CompiledTemplates)
{
    g_coffer.instance = GetModuleHandleA(nullptr);
    page_template page;
    ASSERT_TRUE(load_page_template("WIZ_TEST_STRINGS", &page));
    EXPECT_STREQ(page.caption, "Plantilla de prueba");
    ASSERT_EQ(page.items.size(), 4u);
    EXPECT_STREQ(page.items[0].class_name, "static");
    EXPECT_STREQ(page.items[0].title, "Texto");
    EXPECT_EQ(page.items[0].x, 110);
    EXPECT_EQ(lstrcmpiA(page.items[1].class_name, "SysListView32"), 0);
    EXPECT_EQ(page.items[2].id, 8104);
    EXPECT_STREQ(page.items[3].class_name, "BUTTON");

    for (const char *name : {"WIZ_WELCOME", "WIZ_GETFILE", "WIZ_EXTRACT1", "WIZ_INSTALL1", "WIZ_GENERIC"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(load_page_template(name, &page));
        EXPECT_FALSE(page.items.empty());
    }
    EXPECT_FALSE(load_page_template("WIZ_NO_SUCH_PAGE", &page));
}

}  // namespace
