// OLE data transfer: data sources, received data objects and the drag source.
#include "oledata.h"

#include <cstring>

// Moves data between programs through the OLE clipboard and drag and drop. A COleDataSource keeps
// a list of formats, each with its data or a promise to render it on request, and answers OLE's
// IDataObject calls from that list. A COleDataObject is the receiving side: it holds an
// IDataObject pointer and asks it for formats and data. A source given to the clipboard is deleted
// by its last Release, while one used just for dragging stays with its maker.
IMPLEMENT_DYNAMIC(COleDropSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)

namespace {

// The data source of this process on the clipboard now (cleared when it goes).
COleDataSource* g_clipboardSource = nullptr;

// The tymed argument counts only when lpFormatEtc is null; otherwise the caller's own tymed is
// kept, which is why code that needs one medium type overwrites the field afterwards. cfFormat
// replaces the format number in lpFormatEtc.
FORMATETC MakeFormat(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc, DWORD tymed)
{
    if (lpFormatEtc != nullptr) {
        FORMATETC format = *lpFormatEtc;
        format.cfFormat = cfFormat;
        format.ptd = nullptr;  // target devices are not kept
        return format;
    }
    return FORMATETC{ cfFormat, nullptr, DVASPECT_CONTENT, -1, tymed };
}

// A copy of a global memory block; null when it cannot be made.
HGLOBAL CopyGlobal(HGLOBAL source)
{
    const SIZE_T size = GlobalSize(source);
    const void* from = GlobalLock(source);
    if (from == nullptr)
        return nullptr;
    // A movable block of zero bytes is created as discarded and cannot be locked, so at least one
    // byte is requested.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, size != 0 ? size : 1);
    void* to = copy != nullptr ? GlobalLock(copy) : nullptr;
    if (to == nullptr) {
        GlobalUnlock(source);
        if (copy != nullptr)
            GlobalFree(copy);
        return nullptr;
    }
    std::memcpy(to, from, size);
    GlobalUnlock(copy);
    GlobalUnlock(source);
    return copy;
}

// A copy of a medium for a reader: HGLOBAL blocks are copied, interfaces shared.
HRESULT CopyMedium(const STGMEDIUM& source, STGMEDIUM* out)
{
    *out = STGMEDIUM{};
    switch (source.tymed) {
    case TYMED_HGLOBAL: {
        HGLOBAL copy = CopyGlobal(source.hGlobal);
        if (copy == nullptr)
            return E_OUTOFMEMORY;
        out->tymed = TYMED_HGLOBAL;
        out->hGlobal = copy;
        return S_OK;
    }
    case TYMED_ISTREAM:
    case TYMED_ISTORAGE:
        *out = source;
        if (source.pstm != nullptr)
            source.pstm->AddRef();  // pstg shares the slot of the union
        // With pUnkForRelease null, ReleaseStgMedium calls Release on the interface itself, which
        // balances the AddRef above.
        out->pUnkForRelease = nullptr;
        return S_OK;
    // Other media, such as files or bitmaps, are refused; the output was cleared above, so the
    // caller has nothing to release.
    default:
        return DV_E_TYMED;
    }
}

// A fixed list of formats, handed out by EnumFormatEtc.
class FormatEnumerator : public IEnumFORMATETC
{
public:
    // The reference count starts at zero, so whoever creates an enumerator must call AddRef before
    // handing it out.
    FormatEnumerator(std::vector<FORMATETC> formats, size_t position)
        : m_formats(std::move(formats)), m_position(position)
    {
    }

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (ppv == nullptr)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumFORMATETC)) {
            *ppv = static_cast<IEnumFORMATETC*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHOD_(ULONG, Release)() override
    {
        const LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }
    STDMETHOD(Next)(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) override
    {
        // Without pceltFetched the caller could not learn how many formats arrived, so it may be
        // null only when at most one is requested.
        if (rgelt == nullptr || (celt > 1 && pceltFetched == nullptr))
            return E_POINTER;
        ULONG fetched = 0;
        while (fetched < celt && m_position < m_formats.size())
            rgelt[fetched++] = m_formats[m_position++];
        if (pceltFetched != nullptr)
            *pceltFetched = fetched;
        // With three formats and the position at 2, Next(5) copies one, moves to 3 and returns
        // S_FALSE.
        return fetched == celt ? S_OK : S_FALSE;
    }
    STDMETHOD(Skip)(ULONG celt) override
    {
        // Comparing with what is left keeps the position within the list: with two left, Skip(5)
        // moves to the end and returns S_FALSE.
        const size_t left = m_formats.size() - m_position;
        m_position += celt < left ? celt : left;
        return celt <= left ? S_OK : S_FALSE;
    }
    STDMETHOD(Reset)() override
    {
        m_position = 0;
        return S_OK;
    }
    // The clone starts at the current position and owns its copy of the list, so the two then
    // advance independently.
    STDMETHOD(Clone)(IEnumFORMATETC** ppenum) override
    {
        if (ppenum == nullptr)
            return E_POINTER;
        *ppenum = new FormatEnumerator(m_formats, m_position);
        (*ppenum)->AddRef();
        return S_OK;
    }

private:
    virtual ~FormatEnumerator() = default;

    std::vector<FORMATETC> m_formats;
    size_t m_position;
    LONG m_refs = 0;
};

}  // namespace

CLIPFORMAT AfxRegisterClipboardFormat(LPCSTR lpszFormatName)
{
    if (lpszFormatName == nullptr || *lpszFormatName == '\0')
        return 0;
    // Registered format numbers lie between 0xC000 and 0xFFFF, so the cast to 16 bits loses
    // nothing; a failed registration stays 0.
    return static_cast<CLIPFORMAT>(RegisterClipboardFormatA(lpszFormatName));
}

// === COleDropSource ============================================================================

COleDropSource::COleDropSource()
{
    // The button held now is the one whose release drops; the other cancels.
    if (GetKeyState(VK_RBUTTON) < 0 && GetKeyState(VK_LBUTTON) >= 0) {
        // GetKeyState is negative while a button is down. This branch needs the right button
        // alone; with both held, the members keep their defaults.
        m_dwButtonDrop = MK_RBUTTON;
        m_dwButtonCancel = MK_LBUTTON;
    }
}

COleDropSource::~COleDropSource() = default;

HRESULT STDMETHODCALLTYPE COleDropSource::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropSource)) {
        *ppv = static_cast<IDropSource*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE COleDropSource::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_refs));
}

// Never deletes the object, because DoDragDrop uses one on its stack; the maker must keep the
// source alive until the drag ends.
ULONG STDMETHODCALLTYPE COleDropSource::Release()
{
    return static_cast<ULONG>(InterlockedDecrement(&m_refs));
}

// Cancelling is tested before dropping. In a right-button drag, MK_RBUTTON alone continues,
// MK_RBUTTON with MK_LBUTTON cancels, and neither button drops.
HRESULT STDMETHODCALLTYPE COleDropSource::QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState)
{
    if (fEscapePressed || (grfKeyState & m_dwButtonCancel) != 0)
        return DRAGDROP_S_CANCEL;
    if ((grfKeyState & m_dwButtonDrop) == 0)
        return DRAGDROP_S_DROP;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleDropSource::GiveFeedback(DWORD)
{
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

// === COleDataSource ============================================================================

COleDataSource::COleDataSource() = default;

COleDataSource::~COleDataSource()
{
    // Still on the clipboard (deleted by its maker after all): take it off first, so
    // that OLE holds no pointer to a dead object.
    if (g_clipboardSource == this) {
        g_clipboardSource = nullptr;
        if (OleIsCurrentClipboard(static_cast<IDataObject*>(this)) == S_OK) {
            // With the flag cleared, the Release made by OleSetClipboard cannot delete the object
            // a second time while its destructor runs.
            m_ownedByClipboard = false;
            m_refs += 1;  // OleSetClipboard(null) releases the clipboard's reference
            OleSetClipboard(nullptr);
        }
    }
    Empty();
}

// Returns the first entry that fits. An aspect of 0 or an lindex of -1 in the request matches any
// entry, and tymed is a bit mask: a request for TYMED_HGLOBAL | TYMED_ISTREAM (1 | 4) accepts a
// stream entry (4). The pointer is good only until the list changes.
COleDataSource::Entry* COleDataSource::Find(const FORMATETC& format, bool matchTymed)
{
    for (Entry& entry : m_entries) {
        if (entry.format.cfFormat != format.cfFormat)
            continue;
        if (format.dwAspect != 0 && entry.format.dwAspect != format.dwAspect)
            continue;
        if (format.lindex != -1 && entry.format.lindex != format.lindex)
            continue;
        if (matchTymed && (entry.format.tymed & format.tymed) == 0)
            continue;
        return &entry;
    }
    return nullptr;
}

// Takes over the medium and replaces an entry with the same format, aspect and index. tymed is not
// part of that key, so caching a stream for a format drops the global block cached for it earlier.
void COleDataSource::AddEntry(const FORMATETC& format, const STGMEDIUM& medium, bool delayed)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->format.cfFormat == format.cfFormat && it->format.dwAspect == format.dwAspect &&
            it->format.lindex == format.lindex) {
            // Delayed entries hold an empty medium, so there is nothing to release for them.
            if (!it->delayed)
                ReleaseStgMedium(&it->medium);
            m_entries.erase(it);
            break;
        }
    }
    m_entries.push_back(Entry{ format, medium, delayed });
}

// The source owns hGlobal from here on and frees it when the entry is replaced or emptied, so the
// caller must not free it. A null handle is ignored, leaving an earlier entry in place.
void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc)
{
    if (hGlobal == nullptr)
        return;
    STGMEDIUM medium = {};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = hGlobal;
    FORMATETC format = MakeFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL);
    format.tymed = TYMED_HGLOBAL;
    AddEntry(format, medium, false);
}

// Copies the STGMEDIUM structure but not the data behind it, so ownership passes to the source
// here too.
void COleDataSource::CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc)
{
    if (lpStgMedium == nullptr || lpStgMedium->tymed == TYMED_NULL)
        return;
    FORMATETC format = MakeFormat(cfFormat, lpFormatEtc, lpStgMedium->tymed);
    format.tymed = lpStgMedium->tymed;
    AddEntry(format, *lpStgMedium, false);
}

// Records a promise without data; GetData calls OnRenderGlobalData when a reader asks for the
// format.
void COleDataSource::DelayRenderData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    STGMEDIUM none = {};
    AddEntry(MakeFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL), none, true);
}

void COleDataSource::Empty()
{
    for (Entry& entry : m_entries) {
        if (!entry.delayed)
            ReleaseStgMedium(&entry.medium);
    }
    m_entries.clear();
}

// The base class renders nothing, so requests for delayed formats fail unless a derived class
// overrides this.
BOOL COleDataSource::OnRenderGlobalData(LPFORMATETC, HGLOBAL*)
{
    return FALSE;
}

BOOL COleDataSource::SetClipboard()
{
    // The clipboard's reference keeps the object; the last release deletes it.
    m_ownedByClipboard = true;
    // This reference protects the object during the call. Starting from a count of 0, it goes to
    // 1, to 2 when OLE keeps a reference, and back to 1 after Release; when OLE refuses, it
    // returns to 0 and the object is gone. That is why only the local hr is read afterwards.
    AddRef();
    const HRESULT hr = OleSetClipboard(static_cast<IDataObject*>(this));
    if (SUCCEEDED(hr))
        g_clipboardSource = this;
    Release();  // deletes this when OLE refused
    return SUCCEEDED(hr);
}

void PASCAL COleDataSource::FlushClipboard()
{
    OleFlushClipboard();
}

COleDataSource* PASCAL COleDataSource::GetClipboardOwner()
{
    // Another program may have replaced the clipboard contents since, so the remembered pointer is
    // checked with OLE. The result carries no extra reference.
    if (g_clipboardSource != nullptr && OleIsCurrentClipboard(static_cast<IDataObject*>(g_clipboardSource)) == S_OK)
        return g_clipboardSource;
    return nullptr;
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT, COleDropSource* pDropSource)
{
    COleDropSource defaultSource;
    COleDropSource* source = pDropSource != nullptr ? pDropSource : &defaultSource;
    DWORD effect = DROPEFFECT_NONE;
    // Guard the object against a target that releases it to zero during the drag.
    AddRef();
    const HRESULT hr = ::DoDragDrop(static_cast<IDataObject*>(this), static_cast<IDropSource*>(source), dwEffects,
                                    &effect);
    // A plain decrement replaces Release here so that reaching zero cannot delete the source,
    // which its maker may still use.
    InterlockedDecrement(&m_refs);
    if (hr != DRAGDROP_S_DROP)
        return DROPEFFECT_NONE;
    // Effects that were not offered are masked out: if only DROPEFFECT_COPY (1) was allowed and
    // the target reports DROPEFFECT_MOVE (2), the result is 0, DROPEFFECT_NONE.
    return effect & dwEffects;
}

HRESULT STDMETHODCALLTYPE COleDataSource::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
        *ppv = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE COleDataSource::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_refs));
}

ULONG STDMETHODCALLTYPE COleDataSource::Release()
{
    const LONG refs = InterlockedDecrement(&m_refs);
    // Reaching zero deletes the object only after SetClipboard handed it over; otherwise its maker
    // still owns it. The global pointer is cleared first so that GetClipboardOwner cannot return a
    // dead object.
    if (refs == 0 && m_ownedByClipboard) {
        if (g_clipboardSource == this)
            g_clipboardSource = nullptr;
        m_ownedByClipboard = false;
        delete this;
    }
    // Uses the local count, since the object may have been deleted just above.
    return static_cast<ULONG>(refs > 0 ? refs : 0);
}

HRESULT STDMETHODCALLTYPE COleDataSource::GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium)
{
    if (pformatetcIn == nullptr || pmedium == nullptr)
        return E_POINTER;
    *pmedium = STGMEDIUM{};
    Entry* entry = Find(*pformatetcIn, true);
    // A second search without the medium type tells the reader whether the format is missing or is
    // just offered in another medium.
    if (entry == nullptr)
        return Find(*pformatetcIn, false) != nullptr ? DV_E_TYMED : DV_E_FORMATETC;
    if (entry->delayed) {
        HGLOBAL rendered = nullptr;
        // The rendered block goes straight to the reader, who must free it. It is not cached and
        // the entry stays delayed, so the next request renders again.
        if (!OnRenderGlobalData(&entry->format, &rendered) || rendered == nullptr)
            return DV_E_FORMATETC;
        pmedium->tymed = TYMED_HGLOBAL;
        pmedium->hGlobal = rendered;
        return S_OK;
    }
    // The reader gets its own block or reference and can release it without touching the cached
    // entry.
    return CopyMedium(entry->medium, pmedium);
}

HRESULT STDMETHODCALLTYPE COleDataSource::GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium)
{
    if (pformatetc == nullptr || pmedium == nullptr)
        return E_POINTER;
    // Here the reader supplies the memory, so it must pass an allocated global block; streams and
    // storages are not filled.
    if (pmedium->tymed != TYMED_HGLOBAL || pmedium->hGlobal == nullptr)
        return DV_E_TYMED;
    Entry* entry = Find(*pformatetc, true);
    if (entry == nullptr)
        return DV_E_FORMATETC;
    if (entry->delayed) {
        HGLOBAL target = pmedium->hGlobal;
        return OnRenderGlobalData(&entry->format, &target) ? S_OK : DV_E_FORMATETC;
    }
    if (entry->medium.tymed != TYMED_HGLOBAL)
        return DV_E_TYMED;
    // Only into a block that is large enough.
    const SIZE_T size = GlobalSize(entry->medium.hGlobal);
    // The block is never enlarged: 100 bytes of data for a 64-byte block give STG_E_MEDIUMFULL and
    // copy nothing.
    if (GlobalSize(pmedium->hGlobal) < size)
        return STG_E_MEDIUMFULL;
    const void* from = GlobalLock(entry->medium.hGlobal);
    void* to = GlobalLock(pmedium->hGlobal);
    if (from != nullptr && to != nullptr)
        std::memcpy(to, from, size);
    if (to != nullptr)
        GlobalUnlock(pmedium->hGlobal);
    if (from != nullptr)
        GlobalUnlock(entry->medium.hGlobal);
    return from != nullptr && to != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE COleDataSource::QueryGetData(FORMATETC* pformatetc)
{
    if (pformatetc == nullptr)
        return E_POINTER;
    if (Find(*pformatetc, true) != nullptr)
        return S_OK;
    return Find(*pformatetc, false) != nullptr ? DV_E_TYMED : DV_E_FORMATETC;
}

HRESULT STDMETHODCALLTYPE COleDataSource::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* pformatetcOut)
{
    if (pformatetcOut != nullptr)
        pformatetcOut->ptd = nullptr;
    // Says that the output equals the input apart from the null ptd, so callers need not treat
    // formats for different target devices as distinct.
    return DATA_S_SAMEFORMATETC;
}

HRESULT STDMETHODCALLTYPE COleDataSource::SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease)
{
    // Drop targets leave notes here ("Performed DropEffect" and the like).
    if (pformatetc == nullptr || pmedium == nullptr)
        return E_POINTER;
    STGMEDIUM kept = {};
    // With fRelease the source takes over the caller's medium; without it the caller keeps its
    // own, so a copy is stored. On failure nothing is stored and the caller still owns the medium.
    if (fRelease) {
        kept = *pmedium;
    } else {
        const HRESULT hr = CopyMedium(*pmedium, &kept);
        if (FAILED(hr))
            return hr;
    }
    FORMATETC format = *pformatetc;
    format.ptd = nullptr;
    // The stored format names the one medium actually held, even if the caller's mask listed
    // several.
    format.tymed = kept.tymed;
    AddEntry(format, kept, false);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleDataSource::EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc)
{
    if (ppenumFormatEtc == nullptr)
        return E_POINTER;
    *ppenumFormatEtc = nullptr;
    if (dwDirection != DATADIR_GET)
        return E_NOTIMPL;
    // The enumerator gets a snapshot, so entries added or removed later do not disturb an
    // enumeration in progress. Delayed formats are listed as well.
    std::vector<FORMATETC> formats;
    for (const Entry& entry : m_entries)
        formats.push_back(entry.format);
    *ppenumFormatEtc = new FormatEnumerator(std::move(formats), 0);
    (*ppenumFormatEtc)->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleDataSource::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT STDMETHODCALLTYPE COleDataSource::DUnadvise(DWORD)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT STDMETHODCALLTYPE COleDataSource::EnumDAdvise(IEnumSTATDATA**)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

// === COleDataObject ============================================================================

COleDataObject::~COleDataObject()
{
    Release();
}

// Lets go of the previous object first. No AddRef is made: with bAutoRelease set, the caller's
// reference passes to this object.
void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease)
{
    Release();
    m_lpDataObject = lpDataObject;
    m_bAutoRelease = bAutoRelease;
}

// Gives up the pointer without releasing it, so a held reference becomes the caller's to release.
// The enumerator belongs to the old object and goes too.
LPDATAOBJECT COleDataObject::Detach()
{
    if (m_lpEnumerator != nullptr) {
        m_lpEnumerator->Release();
        m_lpEnumerator = nullptr;
    }
    LPDATAOBJECT lpDataObject = m_lpDataObject;
    m_lpDataObject = nullptr;
    return lpDataObject;
}

void COleDataObject::Release()
{
    // Detach clears the member before the reference is dropped, so a repeated Release finds null
    // and does nothing.
    LPDATAOBJECT lpDataObject = Detach();
    if (lpDataObject != nullptr && m_bAutoRelease)
        lpDataObject->Release();
}

BOOL COleDataObject::AttachClipboard()
{
    LPDATAOBJECT lpDataObject = nullptr;
    if (FAILED(OleGetClipboard(&lpDataObject)) || lpDataObject == nullptr)
        return FALSE;
    // OleGetClipboard returns a reference that the caller must release, hence the automatic
    // release.
    Attach(lpDataObject, TRUE);
    return TRUE;
}

LPDATAOBJECT COleDataObject::GetIDataObject(BOOL bAddRef)
{
    if (bAddRef && m_lpDataObject != nullptr)
        m_lpDataObject->AddRef();
    return m_lpDataObject;
}

// Asks only whether the format is offered, without fetching it. Without lpFormatEtc, the question
// is about a global memory block.
BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    if (m_lpDataObject == nullptr)
        return FALSE;
    FORMATETC format = MakeFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL);
    return m_lpDataObject->QueryGetData(&format) == S_OK;
}

// On success the caller owns the medium and must free it with ReleaseStgMedium.
BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc)
{
    if (m_lpDataObject == nullptr || lpStgMedium == nullptr)
        return FALSE;
    FORMATETC format = MakeFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL);
    *lpStgMedium = STGMEDIUM{};
    return m_lpDataObject->GetData(&format, lpStgMedium) == S_OK;
}

// The caller receives a block it must free itself, or null on failure.
HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    STGMEDIUM medium = {};
    FORMATETC format = MakeFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL);
    // Overrides a different medium type in lpFormatEtc, since only a global block can be returned.
    format.tymed = TYMED_HGLOBAL;
    if (!GetData(cfFormat, &medium, &format))
        return nullptr;
    if (medium.tymed != TYMED_HGLOBAL) {
        ReleaseStgMedium(&medium);
        return nullptr;
    }
    // A block somebody else still owns (pUnkForRelease) is copied for the caller.
    if (medium.pUnkForRelease == nullptr)
        return medium.hGlobal;
    HGLOBAL copy = CopyGlobal(medium.hGlobal);
    // Releasing the medium lets its real owner free the original; the copy stays valid.
    ReleaseStgMedium(&medium);
    return copy;
}

// Dropping the old enumerator restarts the list from the beginning. Call this before
// GetNextFormat, which returns FALSE while there is no enumerator.
void COleDataObject::BeginEnumFormats()
{
    if (m_lpEnumerator != nullptr) {
        m_lpEnumerator->Release();
        m_lpEnumerator = nullptr;
    }
    if (m_lpDataObject != nullptr && FAILED(m_lpDataObject->EnumFormatEtc(DATADIR_GET, &m_lpEnumerator)))
        m_lpEnumerator = nullptr;
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC lpFormatEtc)
{
    if (m_lpEnumerator == nullptr || lpFormatEtc == nullptr)
        return FALSE;
    ULONG fetched = 0;
    if (m_lpEnumerator->Next(1, lpFormatEtc, &fetched) != S_OK || fetched != 1)
        return FALSE;
    // The enumerator allocates the target device with the COM task allocator and the receiver must
    // free it. It is cleared so that the caller gets no dangling pointer.
    if (lpFormatEtc->ptd != nullptr) {
        CoTaskMemFree(lpFormatEtc->ptd);
        lpFormatEtc->ptd = nullptr;
    }
    return TRUE;
}
