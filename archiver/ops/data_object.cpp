/* The OLE drag-out: a data object that extracts the dragged entries on the first request for
 * their names (CF_HDROP or "Shell IDList Array"), its format enumerator, and the drop source. */
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "archiver/core/common/common.h"
#include "whole_archive.h"

namespace {

// Supplies the COM objects and memory blocks of a drag out of the archive. DragDataObject offers
// two formats but extracts nothing until GetData is asked for one of them; it then builds a drop
// list once and serves copies of it, or has the shell make an ID list of the extracted files.
// FormatEnumerator lists the same two formats, and DropSource decides when the drag ends. All
// three share the reference counting in Unknown, starting with one reference that belongs to
// whoever created them.
UINT idlist_format(void)
{
    static UINT format = RegisterClipboardFormatA(CFSTR_SHELLIDLIST);
    return format;
}

UINT name_map_format(void)
{
    static UINT format = RegisterClipboardFormatA("FileNameMap");
    return format;
}

// An index of -1 asks for the whole content, and the null target device means the data does not
// depend on one.
FORMATETC format_of(CLIPFORMAT cf)
{
    FORMATETC f = {cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return f;
}

/* IUnknown of an object reached through one interface I: QueryInterface answers IUnknown and I,
 * and the last Release calls destroy() (delete, unless the object was allocated otherwise). */
template <class I>
class Unknown : public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(I))) {
            *out = static_cast<I *>(this);
            // The returned pointer is a reference of its own, which the caller must release.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the object, and m_refs with it, may be gone after
        // destroy().
        LONG left = InterlockedDecrement(&m_refs);
        if (left == 0)
            destroy();
        return ULONG(left);
    }

protected:
    Unknown() = default;
    // Protected, so that outside code has to end an object through Release and cannot delete it.
    virtual ~Unknown() = default;
    virtual void destroy() { delete this; }

private:
    // Starts at 1 for the creator; an AddRef straight after creation would leave the object alive
    // for good.
    LONG m_refs = 1;
};

/* The enumerator of the two formats (allocated through the COM task allocator). */
class FormatEnumerator : public Unknown<IEnumFORMATETC> {
public:
    // Built by placement new in task memory, so it must end through destroy() and not through
    // delete. Null when memory runs out.
    static FormatEnumerator *create(ULONG position)
    {
        void *memory = CoTaskMemAlloc(sizeof(FormatEnumerator));
        return memory ? new (memory) FormatEnumerator(position) : nullptr;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG wanted, FORMATETC *out, ULONG *fetched) override
    {
        // The count may be omitted only when at most one entry is wanted, since the return value
        // then tells enough.
        if (!out || (wanted > 1 && !fetched))
            return E_INVALIDARG;
        ULONG n = 0;
        // Position 0 is CF_HDROP and 1 the ID list. A fresh enumerator asked for 3 fills two,
        // reports 2 and returns S_FALSE.
        while (n < wanted && m_position < 2)
            out[n++] = format_of(m_position++ == 0 ? CLIPFORMAT(CF_HDROP) : CLIPFORMAT(idlist_format()));
        if (fetched)
            *fetched = n;
        return n == wanted ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        // The position may pass the end: Skip(2) from 1 gives 3 and S_FALSE. Next then yields
        // nothing until Reset.
        m_position += count;
        return m_position <= 2 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        m_position = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC **out) override
    {
        if (!out)
            return E_POINTER;
        *out = create(m_position);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

private:
    explicit FormatEnumerator(ULONG position) : m_position(position) {}
    ~FormatEnumerator() override = default;
    void destroy() override
    {
        // The memory did not come from operator new, so the destructor is run by hand and the
        // block goes back to the task allocator.
        this->~FormatEnumerator();
        CoTaskMemFree(this);
    }
    ULONG m_position;
};

class DragDataObject : public Unknown<IDataObject> {
public:
    // Takes ownership of the provider, which the destructor deletes.
    explicit DragDataObject(DragProvider *provider) : m_provider(provider) {}
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC *format, STGMEDIUM *medium) override
    {
        if (!format || !medium)
            return E_INVALIDARG;
        // A request for this format is only noted with the provider; it gets no data and starts no
        // extraction.
        if (format->cfFormat == name_map_format()) {
            m_provider->mark_used();
            return DV_E_FORMATETC;
        }
        bool hdrop = format->cfFormat == CF_HDROP, idlist = format->cfFormat == idlist_format();
        if ((!hdrop && !idlist) || !(format->tymed & TYMED_HGLOBAL))
            return E_INVALIDARG;
        // The extraction runs inside this call, and only after the format has been accepted, so an
        // unsupported request unpacks nothing.
        if (!ensure_extracted())
            return E_FAIL;
        HGLOBAL data = hdrop ? hdrop_copy() : idlist_data();
        if (!data)
            return E_FAIL;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = data;
        // Null hands the memory to the receiver, who frees it. That is why hdrop_copy makes a
        // fresh block each time instead of giving away m_drop_list.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *format) override
    {
        if (!format)
            return E_INVALIDARG;
        bool known = format->cfFormat == CF_HDROP || format->cfFormat == idlist_format();
        // Answered without extracting, so a target can test the formats while the mouse is merely
        // passing over it.
        return known && (format->tymed & TYMED_HGLOBAL) ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *out) override
    {
        if (out)
            out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        *out = FormatEnumerator::create(0);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    ~DragDataObject() override
    {
        if (m_drop_list)
            GlobalFree(m_drop_list);
        delete m_provider;
    }
    /* One extract: a second attempt after a failed one fails too. */
    bool ensure_extracted()
    {
        if (m_extracted)
            return true;
        if (m_tried)
            return false;
        // Set before the work starts, so a request that arrives while extract is still running
        // fails instead of starting a second extraction.
        m_tried = true;
        // A provider whose files are already extracted is not made to extract them again.
        if (!m_provider->extracted() && !m_provider->extract())
            return false;
        m_extracted = true;
        std::vector<std::string> names;
        for (int i = 0; i < m_provider->count(); i++)
            names.push_back(m_provider->name(i));
        m_drop_list = build_drop_list(names, POINT{0, 0}, false);
        return m_drop_list != nullptr;
    }
    HGLOBAL hdrop_copy()
    {
        SIZE_T size = GlobalSize(m_drop_list);
        HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        if (!copy)
            return nullptr;
        memcpy(GlobalLock(copy), GlobalLock(m_drop_list), size);
        GlobalUnlock(m_drop_list);
        GlobalUnlock(copy);
        return copy;
    }
    /* The shell's own "Shell IDList Array" of the extracted files. */
    HGLOBAL idlist_data()
    {
        IShellFolder *desktop = nullptr;
        if (FAILED(SHGetDesktopFolder(&desktop)))
            return nullptr;
        std::vector<LPITEMIDLIST> items;
        for (int i = 0; i < m_provider->count(); i++) {
            const char *name = m_provider->name(i);
            // A length of -1 includes the terminating zero in n, so the wide buffer holds a
            // terminated name.
            int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
            std::wstring wide(size_t(n), L'\0');
            MultiByteToWideChar(CP_ACP, 0, name, -1, &wide[0], n);
            LPITEMIDLIST item = nullptr;
            // A name the shell cannot parse is left out and the others go on; if none is left the
            // result is null and GetData fails.
            if (SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, &wide[0], nullptr, &item, nullptr)) && item)
                items.push_back(item);
        }
        HGLOBAL result = nullptr;
        IDataObject *shell = nullptr;
        if (!items.empty() &&
            SUCCEEDED(desktop->GetUIObjectOf(nullptr, UINT(items.size()), const_cast<LPCITEMIDLIST *>(items.data()),
                                             IID_IDataObject, nullptr, reinterpret_cast<void **>(&shell)))) {
            FORMATETC f = format_of(CLIPFORMAT(idlist_format()));
            STGMEDIUM medium = {};
            if (SUCCEEDED(shell->GetData(&f, &medium)) && medium.tymed == TYMED_HGLOBAL) {
                // A release object means the block still belongs to the shell's side, so it is
                // copied before the medium is released. Without one the block is already ours and
                // passes on as it is.
                if (medium.pUnkForRelease) {
                    SIZE_T size = GlobalSize(medium.hGlobal);
                    result = GlobalAlloc(GMEM_MOVEABLE, size);
                    if (result) {
                        memcpy(GlobalLock(result), GlobalLock(medium.hGlobal), size);
                        GlobalUnlock(medium.hGlobal);
                        GlobalUnlock(result);
                    }
                    ReleaseStgMedium(&medium);
                } else {
                    result = medium.hGlobal;
                }
            }
            shell->Release();
        }
        // The item lists were allocated by the shell for the caller, so they are freed on the
        // failing paths too.
        for (LPITEMIDLIST item : items)
            CoTaskMemFree(item);
        desktop->Release();
        return result;
    }

    DragProvider *m_provider;
    bool m_extracted = false, m_tried = false;
    HGLOBAL m_drop_list = nullptr;
};

class DropSource : public Unknown<IDropSource> {
public:
    // The callback may be null, and then every release of the buttons is a drop.
    explicit DropSource(bool (*allowed)(void)) : m_allowed(allowed) {}
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        if (escape)
            return DRAGDROP_S_CANCEL;
        // The drag goes on while either button is down. The callback is asked only once both are
        // up, so it can refuse the drop but not the movement before it.
        if (!(keys & (MK_LBUTTON | MK_RBUTTON))) {
            if (m_allowed && !m_allowed()) {
                m_cancelled = true;
                return DRAGDROP_S_CANCEL;
            }
            return DRAGDROP_S_DROP;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    ~DropSource() override = default;
    bool (*m_allowed)(void);
    bool m_cancelled = false;
};

}  // namespace

HGLOBAL build_drop_list(const std::vector<std::string> &names, POINT point, bool nonclient)
{
    // The extra byte is the second zero that ends the list. For "a.txt" and "bc.txt" the size is
    // 20 for the header, 6 and 7 for the names and 1, together 34. An empty name would end the
    // list early for its readers.
    SIZE_T size = sizeof(DROPFILES) + 1;
    for (const std::string &name : names)
        size += name.size() + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block)
        return nullptr;
    DROPFILES *header = static_cast<DROPFILES *>(GlobalLock(block));
    // The offset of the first name from the start of the block, not a pointer, so it stays valid
    // when the memory moves or is copied.
    header->pFiles = sizeof(DROPFILES);
    header->pt = point;
    header->fNC = nonclient;
    // The names are single-byte ANSI text; readers would take them for UTF-16 if this were set.
    header->fWide = FALSE;
    char *p = reinterpret_cast<char *>(header) + sizeof(DROPFILES);
    for (const std::string &name : names) {
        memcpy(p, name.c_str(), name.size() + 1);
        p += name.size() + 1;
    }
    *p = '\0';
    GlobalUnlock(block);
    return block;
}

// Null when memory runs out; the provider then has not been taken over and still belongs to the
// caller.
IDataObject *create_drag_data_object(DragProvider *provider)
{
    return new (std::nothrow) DragDataObject(provider);
}

IDropSource *create_drop_source(bool (*allowed)(void))
{
    return new (std::nothrow) DropSource(allowed);
}
