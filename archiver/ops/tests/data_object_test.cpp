// The OLE drag-out objects in process: the data object's interfaces and formats, the extract on
// the first request for names (once), the exact DROPFILES bytes, the shell's item-id array, the
// failures; the drop source's answers.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "ops_test_support.h"
#include "whole_archive.h"

namespace {

struct ProviderLog {
    int extracts = 0;
    int marked = 0;
    bool destroyed = false;
};

// Files made in a scratch folder on extract (or a failure).
class FakeProvider : public DragProvider {
public:
    FakeProvider(ProviderLog *log, std::vector<std::string> names, bool fail)
        : m_log(log), m_names(std::move(names)), m_fail(fail)
    {
    }
    ~FakeProvider() override { m_log->destroyed = true; }
    int count(void) override { return m_extracted ? int(m_names.size()) : 0; }
    bool extracted(void) override { return m_extracted; }
    bool extract(void) override
    {
        m_log->extracts++;
        if (m_fail)
            return false;
        for (const std::string &n : m_names)
            opstest::write_file(n, "x");
        return m_extracted = true;
    }
    const char *name(int index) override { return m_names[size_t(index)].c_str(); }
    void mark_used(void) override { m_log->marked++; }

private:
    ProviderLog *m_log;
    std::vector<std::string> m_names;
    bool m_fail;
    bool m_extracted = false;
};

FORMATETC format(CLIPFORMAT cf, DWORD tymed = TYMED_HGLOBAL)
{
    return FORMATETC{cf, nullptr, DVASPECT_CONTENT, -1, tymed};
}

CLIPFORMAT idlist()
{
    return CLIPFORMAT(RegisterClipboardFormatA(CFSTR_SHELLIDLIST));
}

class OleObjects : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    void TearDown() override { OleUninitialize(); }
};

}  // namespace

// QueryInterface, QueryGetData, the two formats of the enumerator, the operations it does not
// offer; the last Release frees the provider.
TEST_F(OleObjects, InterfacesAndFormats)
{
    ProviderLog log;
    IDataObject *data = create_drag_data_object(new FakeProvider(&log, {}, false));
    ASSERT_NE(data, nullptr);
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(data->QueryInterface(IID_IDropSource, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(data->QueryInterface(IID_IDataObject, nullptr), E_POINTER);
    IUnknown *unknown = nullptr;
    ASSERT_EQ(data->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown)), S_OK);
    EXPECT_EQ(unknown->Release(), 1u);

    const struct {
        FORMATETC f;
        HRESULT expected;
    } queries[] = {
        {format(CF_HDROP), S_OK},
        {format(idlist()), S_OK},
        {format(CF_TEXT), S_FALSE},
        {format(CF_HDROP, TYMED_ISTREAM), S_FALSE},
    };
    for (auto q : queries)
        EXPECT_EQ(data->QueryGetData(&q.f), q.expected) << q.f.cfFormat << " " << q.f.tymed;

    IEnumFORMATETC *formats = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    FORMATETC got[3] = {};
    ULONG fetched = 0;
    EXPECT_EQ(formats->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].cfFormat, CF_HDROP);
    EXPECT_EQ(got[1].cfFormat, idlist());
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(got[i].tymed, DWORD(TYMED_HGLOBAL));
        EXPECT_EQ(got[i].dwAspect, DWORD(DVASPECT_CONTENT));
        EXPECT_EQ(got[i].lindex, -1);
    }
    EXPECT_EQ(formats->Reset(), S_OK);
    EXPECT_EQ(formats->Skip(1), S_OK);
    IEnumFORMATETC *clone = nullptr;
    ASSERT_EQ(formats->Clone(&clone), S_OK);
    EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(got[0].cfFormat, idlist()) << "the clone keeps the position";
    clone->Release();
    formats->Release();

    STGMEDIUM medium = {};
    FORMATETC f = format(CF_HDROP);
    EXPECT_EQ(data->GetDataHere(&f, &medium), E_NOTIMPL);
    EXPECT_EQ(data->SetData(&f, &medium, FALSE), E_NOTIMPL);
    FORMATETC canonical = {};
    EXPECT_EQ(data->GetCanonicalFormatEtc(&f, &canonical), DATA_S_SAMEFORMATETC);
    DWORD connection = 0;
    EXPECT_EQ(data->DAdvise(&f, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(data->DUnadvise(0), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(data->EnumDAdvise(nullptr), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(log.extracts, 0) << "no format question extracts";
    EXPECT_EQ(data->Release(), 0u);
    EXPECT_TRUE(log.destroyed);
}

// CF_HDROP extracts on the first request only and hands out a fresh copy of the exact drop list
// each time; "Shell IDList Array" is the shell's array for the same files; other formats give
// E_INVALIDARG and "FileNameMap" is noted.
TEST_F(OleObjects, GetDataExtractsOnceAndReturnsTheDropList)
{
    std::string dir = opstest::scratch_dir("ole-get");
    const std::vector<std::string> names = {dir + "\\uno.txt", dir + "\\dos archivos.txt"};
    ProviderLog log;
    IDataObject *data = create_drag_data_object(new FakeProvider(&log, names, false));

    std::string expected(20, '\0');
    expected[0] = 20;   // pFiles; the point, the non-client and wide flags are 0
    for (const std::string &n : names)
        expected += n + '\0';
    expected += '\0';
    HGLOBAL first = nullptr;
    for (int round = 0; round < 2; round++) {
        FORMATETC f = format(CF_HDROP);
        STGMEDIUM medium = {};
        ASSERT_EQ(data->GetData(&f, &medium), S_OK);
        ASSERT_EQ(medium.tymed, DWORD(TYMED_HGLOBAL));
        EXPECT_EQ(medium.pUnkForRelease, nullptr);
        ASSERT_GE(GlobalSize(medium.hGlobal), expected.size());
        std::string bytes(static_cast<const char *>(GlobalLock(medium.hGlobal)), expected.size());
        GlobalUnlock(medium.hGlobal);
        EXPECT_EQ(bytes, expected);
        EXPECT_NE(medium.hGlobal, first) << "a copy each time";
        char name[MAX_PATH];
        EXPECT_EQ(DragQueryFileA(static_cast<HDROP>(medium.hGlobal), 0xFFFFFFFF, nullptr, 0), 2u);
        DragQueryFileA(static_cast<HDROP>(medium.hGlobal), 1, name, MAX_PATH);
        EXPECT_EQ(std::string(name), names[1]);
        if (round == 0)
            first = medium.hGlobal;
        else
            ReleaseStgMedium(&medium);
    }
    GlobalFree(first);
    EXPECT_EQ(log.extracts, 1);

    FORMATETC f = format(idlist());
    STGMEDIUM medium = {};
    ASSERT_EQ(data->GetData(&f, &medium), S_OK);
    const CIDA *cida = static_cast<const CIDA *>(GlobalLock(medium.hGlobal));
    EXPECT_EQ(cida->cidl, 2u);
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    EXPECT_EQ(log.extracts, 1);

    f = format(CF_TEXT);
    EXPECT_EQ(data->GetData(&f, &medium), E_INVALIDARG);
    EXPECT_EQ(data->GetData(&f, &medium), HRESULT(0x80070057));
    f = format(CLIPFORMAT(RegisterClipboardFormatA("FileNameMap")));
    data->GetData(&f, &medium);
    EXPECT_EQ(log.marked, 1);
    data->Release();
}

// A failed extract gives E_FAIL, and so does every later request, without a second attempt.
TEST_F(OleObjects, AFailedExtractIsNotTriedAgain)
{
    ProviderLog log;
    IDataObject *data = create_drag_data_object(new FakeProvider(&log, {"C:\\nada.txt"}, true));
    for (CLIPFORMAT cf : {CLIPFORMAT(CF_HDROP), idlist()}) {
        FORMATETC f = format(cf);
        STGMEDIUM medium = {};
        EXPECT_EQ(data->GetData(&f, &medium), E_FAIL);
    }
    EXPECT_EQ(log.extracts, 1);
    data->Release();
}

// The drop source: Escape cancels, a held button goes on, a release drops unless the program
// says a drop is not allowed now.
namespace {
bool s_allowed;
bool allowed_now()
{
    return s_allowed;
}
}  // namespace

TEST_F(OleObjects, DropSourceAnswers)
{
    IDropSource *source = create_drop_source(allowed_now);
    ASSERT_NE(source, nullptr);
    void *out = nullptr;
    EXPECT_EQ(source->QueryInterface(IID_IDataObject, &out), E_NOINTERFACE);
    s_allowed = true;
    const struct {
        BOOL escape;
        DWORD keys;
        bool allowed;
        HRESULT expected;
    } cases[] = {
        {TRUE, MK_LBUTTON, true, DRAGDROP_S_CANCEL},
        {FALSE, MK_LBUTTON, true, S_OK},
        {FALSE, MK_RBUTTON, false, S_OK},
        {FALSE, 0, true, DRAGDROP_S_DROP},
        {FALSE, MK_SHIFT, false, DRAGDROP_S_CANCEL},
    };
    for (const auto &c : cases) {
        s_allowed = c.allowed;
        EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.expected) << c.escape << " " << c.keys;
    }
    EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
    EXPECT_EQ(source->Release(), 0u);
}

// Each object (data object, its format enumerator, drop source) answers IUnknown and its own
// interface with itself, counting the reference, and refuses another; the last Release ends it.
TEST_F(OleObjects, EachObjectAnswersItsOwnInterface)
{
    ProviderLog log;
    IDataObject *data = create_drag_data_object(new FakeProvider(&log, {}, false));
    ASSERT_NE(data, nullptr);
    IEnumFORMATETC *formats = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    IDropSource *source = create_drop_source(nullptr);
    ASSERT_NE(source, nullptr);
    const struct {
        const char *name;
        IUnknown *object;
        const IID &own;
        const IID &other;
    } rows[] = {
        {"data object", data, IID_IDataObject, IID_IDropSource},
        {"format enumerator", formats, IID_IEnumFORMATETC, IID_IDataObject},
        {"drop source", source, IID_IDropSource, IID_IEnumFORMATETC},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        for (const IID *iid : {&IID_IUnknown, &row.own}) {
            void *out = nullptr;
            ASSERT_EQ(row.object->QueryInterface(*iid, &out), S_OK);
            EXPECT_EQ(out, static_cast<void *>(row.object));
            EXPECT_EQ(row.object->Release(), 1u) << "the answer counted one reference";
        }
        void *out = reinterpret_cast<void *>(1);
        EXPECT_EQ(row.object->QueryInterface(row.other, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(row.object->QueryInterface(row.own, nullptr), E_POINTER);
        EXPECT_EQ(row.object->Release(), 0u);
    }
    EXPECT_TRUE(log.destroyed);
}
