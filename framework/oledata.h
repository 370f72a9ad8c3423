// OLE data transfer: the data a program offers (COleDataSource), the data it
// receives (COleDataObject), and the drag source that decides when a drag ends
// (COleDropSource). The drop side is in droptarget.h.
//
// A data source caches blocks of global memory under clipboard formats and
// serves them through IDataObject: every GetData hands out a copy, so readers
// may keep or free what they get. It is put on the OLE clipboard with
// SetClipboard (the clipboard then owns it: it must have been made with new and
// is deleted when the clipboard lets go of it) or dragged with DoDragDrop (the
// caller keeps it).
//
// Private formats are registered by name (AfxRegisterClipboardFormat); their
// numbers are 16-bit and valid in every process that registers the same name.
// Data left on the clipboard when the program ends is rendered into the system
// clipboard by AfxOleTerm (OleFlushClipboard), so it outlives the process.
//
// OLE must be initialised on the thread (AfxOleInit) before any of this is used.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <vector>

#include "cmdtarget.h"

// OLE's drop effects as one type (DROPEFFECT_NONE, _COPY, _MOVE, _LINK, _SCROLL).
typedef DWORD DROPEFFECT;

// Registers a clipboard format by name; 0 when it cannot be registered.
CLIPFORMAT AfxRegisterClipboardFormat(LPCSTR lpszFormatName);

// --- COleDropSource ---------------------------------------------------------------------------

// Decides, while a drag runs, whether it goes on, drops or is cancelled, and which
// cursor shows. The default: Escape or a second mouse button cancels; releasing the
// button that started the drag drops; the system's cursors.
class COleDropSource : public CCmdTarget, public IDropSource
{
    DECLARE_DYNAMIC(COleDropSource)
public:
    COleDropSource();
    ~COleDropSource() override;

    // The button (MK_LBUTTON or MK_RBUTTON) whose release drops; set from the
    // button held when the source is made.
    DWORD m_dwButtonDrop = MK_LBUTTON;
    // The button that cancels when pressed too.
    DWORD m_dwButtonCancel = MK_RBUTTON;

    // IUnknown (the object lives as long as its owner; counts are not ownership).
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    // IDropSource, the overridable part: S_OK to go on, DRAGDROP_S_DROP or
    // DRAGDROP_S_CANCEL; DRAGDROP_S_USEDEFAULTCURSORS or S_OK after setting a cursor.
    STDMETHOD(QueryContinueDrag)(BOOL fEscapePressed, DWORD grfKeyState) override;
    STDMETHOD(GiveFeedback)(DWORD dwEffect) override;

private:
    LONG m_refs = 0;
};

// --- COleDataSource ---------------------------------------------------------------------------

class COleDataSource : public CCmdTarget, public IDataObject
{
    DECLARE_DYNAMIC(COleDataSource)
public:
    COleDataSource();
    ~COleDataSource() override;
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // Offers the block under the format (HGLOBAL storage); the source owns it from now
    // on. A second block for the same format replaces the first.
    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = nullptr);
    // Offers any storage medium; the source owns it (releases it with ReleaseStgMedium).
    void CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
    // Offers the format without data: OnRenderGlobalData makes it when asked.
    void DelayRenderData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
    // Drops every offered format.
    void Empty();
    // The number of formats offered.
    int GetFormatCount() const { return static_cast<int>(m_entries.size()); }

    // Puts the source on the OLE clipboard; the clipboard owns it from now on (it is
    // deleted when replaced). FALSE when OLE refused (the source is then deleted too).
    BOOL SetClipboard();
    // Renders the clipboard's OLE data into the system clipboard (the data then
    // outlives the source and the program).
    static void PASCAL FlushClipboard();
    // The data source of this process that is on the clipboard now, or null.
    static COleDataSource* PASCAL GetClipboardOwner();

    // Runs a drag of this data allowing the effects in dwEffects; returns the effect
    // the target performed, DROPEFFECT_NONE when cancelled or refused. A null
    // pDropSource uses a default COleDropSource. lpRectStartDrag is not used: drags
    // start at once (begin-drag notifications already wait for movement).
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                          LPCRECT lpRectStartDrag = nullptr, COleDropSource* pDropSource = nullptr);

    // Makes the data of a delayed format: a new block in *phGlobal (owned by the
    // caller), or when *phGlobal is given, fills that block. FALSE: no data.
    virtual BOOL OnRenderGlobalData(LPFORMATETC lpFormatEtc, HGLOBAL* phGlobal);

    // IUnknown / IDataObject.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(GetData)(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
    STDMETHOD(GetDataHere)(FORMATETC* pformatetc, STGMEDIUM* pmedium) override;
    STDMETHOD(QueryGetData)(FORMATETC* pformatetc) override;
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) override;
    STDMETHOD(SetData)(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) override;
    STDMETHOD(EnumFormatEtc)(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override;
    STDMETHOD(DAdvise)(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) override;
    STDMETHOD(DUnadvise)(DWORD dwConnection) override;
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA** ppenumAdvise) override;

private:
    struct Entry
    {
        FORMATETC format;
        STGMEDIUM medium;  // tymed TYMED_NULL for a delayed format
        bool delayed;
    };

    Entry* Find(const FORMATETC& format, bool matchTymed);
    void AddEntry(const FORMATETC& format, const STGMEDIUM& medium, bool delayed);

    std::vector<Entry> m_entries;
    LONG m_refs = 0;
    bool m_ownedByClipboard = false;
};

// --- COleDataObject ---------------------------------------------------------------------------

// A received IDataObject (the clipboard's, or the one a drop brings).
class COleDataObject
{
public:
    COleDataObject() = default;
    ~COleDataObject();
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    // bAutoRelease: Release (or the destructor) releases the interface.
    void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
    LPDATAOBJECT Detach();
    void Release();
    // The clipboard's current data; FALSE when it cannot be had.
    BOOL AttachClipboard();
    BOOL IsAttached() const { return m_lpDataObject != nullptr; }
    // The interface, with a reference added when asked.
    LPDATAOBJECT GetIDataObject(BOOL bAddRef);

    // TRUE when the data can be had in the format (HGLOBAL unless lpFormatEtc says otherwise).
    BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
    // The data as a block of global memory the caller owns (GlobalFree); null when
    // it is not available.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
    // The data in any medium; the caller releases it with ReleaseStgMedium. FALSE
    // when it is not available.
    BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);

    // The formats offered, one by one.
    void BeginEnumFormats();
    BOOL GetNextFormat(LPFORMATETC lpFormatEtc);

private:
    LPDATAOBJECT m_lpDataObject = nullptr;
    BOOL m_bAutoRelease = TRUE;
    IEnumFORMATETC* m_lpEnumerator = nullptr;
};
