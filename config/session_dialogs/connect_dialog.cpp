// ConnectDialog: see connect_dialog.h.
#include "connect_dialog.h"


#include <algorithm>
#include <cstring>
#include <vector>

#include "appcontext/app_context.h"
#include "config/global_configuration.h"
#include "config/session_database.h"
#include "framework/commdialogs.h"
#include "framework/imagelist.h"
#include "framework/module_state.h"
#include "framework/oledata.h"
#include "framework/prompt_hook.h"
#include "framework/wait_cursor.h"
#include "new_session_wizard.h"
#include "session_configuration_dlg.h"
#include "session_dialogs_ids.h"
#include "shortcut_name_dialog.h"
#include "site_file_importer.h"

// Shows the saved sessions and folders as a tree in which the user connects to, picks, creates,
// edits, moves, copies, imports or deletes them. Folders are read into the tree at opening, a
// folder's sessions when it is first expanded. Toolbar and menu commands arrive in OnCommand, tree
// events in OnNotify, and drags in the drop target, which hands them to the dialog. Tree items
// carry database key ids. The code here opens the database in short blocks that end before another
// dialog runs, and m_busy mutes selection handling while code changes the tree.
IMPLEMENT_DYNAMIC(ConnectDialog, CDialog)

namespace {

constexpr UINT_PTR kExpandTimerId = 2;
// Milliseconds the pointer has to rest on an item during a drag before WM_TIMER expands it.
constexpr UINT kExpandDelay = 750;
// Height in pixels of the strips at the top and bottom of the tree in which a drag scrolls it. In
// a tree 200 pixels high these are the points with y below 10 or above 190.
constexpr int kScrollZone = 10;
constexpr DWORD kHelpContext = 0x18003;
// Numbers from WM_APP up are left to the application, so this one cannot clash with a message of
// Windows or of the common controls.
constexpr UINT kRenameMessage = WM_APP + 1;

// Control id in the low word, anchor flags in the high word: 1 move right, 2 move down,
// 4 stretch right, 8 stretch down.
const DWORD kLayout[] = {
    MAKELONG(IDR_CONNECT_TOOLBAR, 5), MAKELONG(IDC_SESSION_TREE, 12), MAKELONG(IDC_SHOW_DETAILS, 2),
    MAKELONG(IDC_SHOW_ON_STARTUP, 2), MAKELONG(IDC_CONNECT, 3),       MAKELONG(IDCANCEL, 3),
};

// The toolbar's button table, 0 a separator; images 0-10 in this order.
const int kToolButtons[17] = { 2000, 0, 2001, 0, 2003, 2004, 2005, 0, 2006, 2002, 0, 2007, 0, 2008, 2009, 0, 2010 };

int IconIndex(int kind)
{
    const AppContext* context = GetAppContext();
    return context != nullptr ? context->GetStandardIconIndex(kind) : -1;
}

void Warn(LPCSTR text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// --- Drop target ----------------------------------------------------------------------------

DROPEFFECT ConnectDropTarget::OnDragEnter(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    // Entering and moving are handled alike: DragOver works from the current point and the members
    // it keeps, so a drag needs no separate start step.
    return m_dialog->DragOver(pDataObject, dwKeyState, point);
}

DROPEFFECT ConnectDropTarget::OnDragOver(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    return m_dialog->DragOver(pDataObject, dwKeyState, point);
}

void ConnectDropTarget::OnDragLeave(CWnd*)
{
    m_dialog->DragLeave();
}

BOOL ConnectDropTarget::OnDrop(CWnd*, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point)
{
    return m_dialog->Drop(pDataObject, dropEffect, point);
}

// MFC calls this before OnDragOver and goes on to OnDragOver when the result lacks
// DROPEFFECT_SCROLL, so scrolling does not stop the highlight and the effect from being updated.
DROPEFFECT ConnectDropTarget::OnDragScroll(CWnd*, DWORD, CPoint point)
{
    return m_dialog->DragScroll(point);
}

// --- Construction and opening ---------------------------------------------------------------

ConnectDialog::ConnectDialog(SessionConfiguration& result, CWnd* pParent)
    : CDialog(IDD_CONNECT, pParent), m_result(result)
{
    // The template holds a tree view; the toolbar is made at opening.
    INITCOMMONCONTROLSEX controls = { sizeof controls, ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES };
    ::InitCommonControlsEx(&controls);
}

// The target was unregistered in WM_DESTROY, while the tree window still existed, so here just its
// memory is freed.
ConnectDialog::~ConnectDialog()
{
    delete m_dropTarget;
}

// Has to be called before the dialog opens: OnInitDialog, CreateToolBar and Preselect read these
// two members while the window is set up. A null path is kept as an empty one.
void ConnectDialog::SetPickMode(LPCSTR path, BOOL pick)
{
    m_pickMode = pick != FALSE;
    m_pickPath = path != nullptr ? path : "";
}

// The order of the steps matters. m_tree comes first because the item helpers send their messages
// to it, the toolbar exists before commands are enabled or disabled, the template's size is
// recorded before the window is resized, and the tree is filled before Preselect walks it.
BOOL ConnectDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_tree = ::GetDlgItem(m_hWnd, IDC_SESSION_TREE);
    m_dropTarget = new ConnectDropTarget(this);
    CreateToolBar();
    (m_treeWnd.SubclassWindow)(m_tree);
    // The tree has to be subclassed first, as Register needs a CWnd that has its window. The
    // points handed to the drop target are then client coordinates of the tree, which is what
    // TreeView_HitTest expects.
    m_dropTarget->Register(&m_treeWnd);
    // Windows gives the same number for the same format name in every process, so DragOver also
    // recognizes an item dragged from another run of the program.
    m_format = AfxRegisterClipboardFormat(kFolderTreeFormat);
    m_accelerators = ::LoadAcceleratorsA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDR_CONNECT_ACCELERATORS));
    AppContext* context = GetAppContext();
    if (context != nullptr && context->GetSmallImageList()->GetSafeHandle() != nullptr)
        TreeView_SetImageList(m_tree, context->GetSmallImageList()->GetSafeHandle(), TVSIL_NORMAL);

    // Size: the saved placement's size, else 230 x 225 dialog units; the minimum track size.
    RECT defaultSize = { 0, 0, 230, 225 };
    MapDialogRect(&defaultSize);
    int width = defaultSize.right, height = defaultSize.bottom;
    GlobalConfiguration* global = AppGlobalConfiguration();
    if (global != nullptr) {
        const RECT& saved = global->m_connectDialogSize.m_placement.rcNormalPosition;
        // A placement without width or height counts as not saved, and the default size stays. The
        // saved position is not used: the SetWindowPos call below has SWP_NOMOVE.
        if (saved.right - saved.left != 0 && saved.bottom - saved.top != 0) {
            width = saved.right - saved.left;
            height = saved.bottom - saved.top;
        }
    }
    RECT minimum = { 0, 0, 230, 125 };
    RECT margin = { 0, 0, 16, 0 };
    MapDialogRect(&minimum);
    MapDialogRect(&margin);
    auto widthOf = [&](int id) {
        RECT r = {};
        ::GetWindowRect(::GetDlgItem(m_hWnd, id), &r);
        return static_cast<int>(r.right - r.left);
    };
    // The bottom row must fit: the startup box, both buttons and 16 dialog units of margin, but at
    // least 230 units. If 230 units are 345 pixels and the row needs 24 + 140 + 75 + 75 = 314, the
    // minimum is 345.
    m_minTrack.cx = std::max<int>(minimum.right, margin.right + widthOf(IDC_SHOW_ON_STARTUP) + widthOf(IDC_CONNECT)
                                                     + widthOf(IDCANCEL));
    m_minTrack.cy = minimum.bottom;

    // Pick mode uses the same two buttons under other labels. The startup box is hidden, and the
    // details box moves to its place so that the row has no gap.
    if (m_pickMode) {
        SetDlgItemText(IDC_CONNECT, "OK");
        SetDlgItemText(IDCANCEL, "Cancel");
        HWND startup = ::GetDlgItem(m_hWnd, IDC_SHOW_ON_STARTUP);
        HWND details = ::GetDlgItem(m_hWnd, IDC_SHOW_DETAILS);
        RECT r = {};
        ::GetWindowRect(startup, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        ::ShowWindow(startup, SW_HIDE);
        ::SetWindowPos(details, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    // The layout follows every size change from the template's size on.
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    // These are the base for the resize that follows, whose WM_SIZE reaches Resize. With a
    // template client width of 345 and a new one of 500, the anchored controls move or grow by
    // 155.
    m_lastWidth = client.right;
    m_lastHeight = client.bottom;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);

    BuildTree();
    if (global != nullptr) {
        CheckDlgButton(IDC_SHOW_ON_STARTUP, static_cast<int>(global->m_connectDialogOnStartup) ? BST_CHECKED : 0);
        CheckDlgButton(IDC_SHOW_DETAILS, static_cast<int>(global->m_showDetailOnTooltip) ? BST_CHECKED : 0);
        m_showDetails = static_cast<int>(global->m_showDetailOnTooltip) != 0;
    }
    Preselect();
    ::SetFocus(m_tree);
    // FALSE tells the dialog manager that the focus has been set here; with TRUE it would move the
    // focus from the tree to the first control.
    return FALSE;
}

// TB_BUTTONSTRUCTSIZE has to reach the toolbar before bitmaps and buttons, since it tells the
// control which layout of TBBUTTON the caller uses. TB_AUTOSIZE comes last, when button size and
// buttons are known.
void ConnectDialog::CreateToolBar()
{
    m_toolBar = ::CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                                  WS_CHILD | WS_VISIBLE | WS_BORDER | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP,
                                  0, 0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(IDR_CONNECT_TOOLBAR),
                                  AfxGetInstanceHandle(), nullptr);
    ::SendMessageA(m_toolBar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBADDBITMAP bitmap = { AfxGetInstanceHandle(), IDR_CONNECT_TOOLBAR };
    ::SendMessageA(m_toolBar, TB_ADDBITMAP, 11, reinterpret_cast<LPARAM>(&bitmap));
    std::vector<TBBUTTON> buttons;
    // Pick mode starts at entry 2, which leaves out command 2000 and the separator behind it.
    for (int i = m_pickMode ? 2 : 0; i < 17; ++i) {
        TBBUTTON b = {};
        if (kToolButtons[i] == 0) {
            b.fsStyle = TBSTYLE_SEP;
        } else {
            b.idCommand = kToolButtons[i];
            b.fsState = TBSTATE_ENABLED;
            b.fsStyle = TBSTYLE_BUTTON;
        }
        buttons.push_back(b);
    }
    // Images follow the table's button order, whatever was left out.
    int image = 0;
    // Image numbers count through the whole table, not through the buttons shown. In pick mode
    // command 2001 is the first button but still gets image 1, because the skipped 2000 uses up
    // image 0. Separators use up no number.
    for (int i = 0; i < 17; ++i) {
        if (kToolButtons[i] == 0)
            continue;
        for (TBBUTTON& b : buttons)
            if (b.idCommand == kToolButtons[i])
                b.iBitmap = image;
        ++image;
    }
    ::SendMessageA(m_toolBar, TB_SETBUTTONSIZE, 0, MAKELONG(26, 22));
    ::SendMessageA(m_toolBar, TB_ADDBUTTONS, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    ::SendMessageA(m_toolBar, TB_AUTOSIZE, 0, 0);
    // Stays disabled until CutOrCopy has put an item on the clipboard.
    EnableCommand(kPaste, false);
}

// The key id goes into lParam, where KeyOf reads it back. The child flag is set explicitly because
// a folder must show its expand button before its sessions have been loaded. TVI_LAST keeps the
// order in which the database lists the items. Null means the tree refused the item.
HTREEITEM ConnectDialog::AddItem(HTREEITEM parent, const CString& name, DWORD keyId, bool folder, bool hasChildren)
{
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    insert.item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(name));
    insert.item.lParam = static_cast<LPARAM>(keyId);
    insert.item.iImage = IconIndex(folder ? 7 : 13);
    insert.item.iSelectedImage = IconIndex(folder ? 8 : 13);
    insert.item.cChildren = hasChildren ? 1 : 0;
    return reinterpret_cast<HTREEITEM>(::SendMessageA(m_tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// Adds the folders below folderKey with all their levels, but no sessions; those come from
// LoadSessions when a folder is first expanded.
void ConnectDialog::AddFolderSubtree(HTREEITEM parentItem, DWORD folderKey)
{
    std::vector<std::pair<SessionFolder, bool>> folders;
    {
        // The folders are collected and the database is closed before the recursion starts,
        // because each level opens its own and opens are exclusive. A nested open would fail and
        // the deeper folders would be missing.
        SessionDatabase db;
        SessionTreeIterator it(db, folderKey);
        SessionFolder folder;
        while (it.NextFolder(folder))
            folders.emplace_back(folder, db.HasChildren(folder.m_keyId) != FALSE);
    }
    for (const auto& f : folders) {
        HTREEITEM item = AddItem(parentItem, f.first.m_name, f.first.m_keyId, true, f.second);
        AddFolderSubtree(item, f.first.m_keyId);
    }
}

// The root item stands for "FTP Sites" and is given an expand button without a look at the
// database, so it can be expanded even when it holds nothing but sessions. The guard mutes the
// selection notifications caused by emptying and refilling the tree.
void ConnectDialog::BuildTree()
{
    BusyCounterGuard busy(&m_busy);
    TreeView_DeleteAllItems(m_tree);
    const DWORD root = ConnectModel::RootId();
    HTREEITEM rootItem = AddItem(TVI_ROOT, SessionDatabase::kRootName, root, true, true);
    AddFolderSubtree(rootItem, root);
}

// Runs from TVN_ITEMEXPANDING when ChildrenLoaded is still false for the folder. It does not look
// for items that are already there, so a second run would show the sessions twice.
void ConnectDialog::LoadSessions(HTREEITEM folderItem)
{
    std::vector<std::pair<CString, DWORD>> sessions;
    {
        SessionDatabase db;
        SessionTreeIterator it(db, KeyOf(folderItem));
        SessionConfiguration session(0);
        while (it.NextSession(session))
            sessions.emplace_back(session.m_name, session.m_keyId);
    }
    for (const auto& s : sessions)
        AddItem(folderItem, s.first, s.second, false, false);
}

// Selects the item given by the pick path or by the path stored when the dialog was last closed,
// written like "/Work/Box". The last callback expands a folder, which makes the tree load its
// sessions; without it a session at the end of the path would not be among the children that the
// first callback lists.
void ConnectDialog::Preselect()
{
    GlobalConfiguration* global = AppGlobalConfiguration();
    const CString path = m_pickMode ? m_pickPath : (global != nullptr ? CString(global->m_connectDialogExpandPath) : CString());
    HTREEITEM root = TreeView_GetRoot(m_tree);
    HTREEITEM found = ConnectModel::WalkPath<HTREEITEM>(
        path, root,
        [this](HTREEITEM item) {
            std::vector<std::pair<CString, HTREEITEM>> children;
            for (HTREEITEM c = TreeView_GetChild(m_tree, item); c != nullptr; c = TreeView_GetNextSibling(m_tree, c))
                children.emplace_back(TextOf(c), c);
            return children;
        },
        [this](HTREEITEM item) { return IsFolderItem(item); },
        [this](HTREEITEM item) { TreeView_Expand(m_tree, item, TVE_EXPAND); });
    TreeView_SelectItem(m_tree, found);
    // Called directly as well, because the tree sends no notification when the item was already
    // selected, and the buttons would keep their initial state.
    OnSelectionChanged();
}

// --- Items ----------------------------------------------------------------------------------

DWORD ConnectDialog::KeyOf(HTREEITEM item) const
{
    TVITEMA tv = {};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    // A null item gives 0 without asking the tree. DeleteItem and UpdateSession refuse that id,
    // and LoadSession answers it with an empty record.
    return item != nullptr && ::SendMessageA(m_tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))
               ? static_cast<DWORD>(tv.lParam)
               : 0;
}

CString ConnectDialog::TextOf(HTREEITEM item) const
{
    char text[512] = "";
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    ::SendMessageA(m_tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

// The root is recognized by its place in the tree; for other items the model is asked about the
// key id, not the icon.
bool ConnectDialog::IsFolderItem(HTREEITEM item) const
{
    return item != nullptr && (item == TreeView_GetRoot(m_tree) || ConnectModel::IsFolder(KeyOf(item)));
}

HTREEITEM ConnectDialog::Selected() const
{
    return TreeView_GetSelection(m_tree);
}

// Gives the folder that new items go into: the selected folder itself, or the folder around the
// selected session. The root counts as a folder, so a session has a parent item here.
HTREEITEM ConnectDialog::FolderItemFor(HTREEITEM item) const
{
    return IsFolderItem(item) ? item : TreeView_GetParent(m_tree, item);
}

// The tree view's "expanded once" state doubles as the mark that a folder's sessions are in the
// tree. It survives collapsing, and while it is set an expansion made by code sends no
// TVN_ITEMEXPANDING, so code that relies on that loading must run before the mark is set.
bool ConnectDialog::ChildrenLoaded(HTREEITEM item) const
{
    return (TreeView_GetItemState(m_tree, item, TVIS_EXPANDEDONCE) & TVIS_EXPANDEDONCE) != 0;
}

void ConnectDialog::SetChildButton(HTREEITEM item, bool on)
{
    TVITEMA tv = {};
    tv.mask = TVIF_CHILDREN;
    tv.hItem = item;
    tv.cChildren = on ? 1 : 0;
    ::SendMessageA(m_tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
}

// Depth first: an item is tested, then what lies below it, then its next sibling. A null start
// means the whole tree, so passing the first child of an empty folder searches everything.
// Sessions of a folder that has not been expanded yet are not in the tree and give nullptr.
HTREEITEM ConnectDialog::FindItem(DWORD keyId, HTREEITEM start) const
{
    for (HTREEITEM item = start != nullptr ? start : TreeView_GetRoot(m_tree); item != nullptr;
         item = TreeView_GetNextSibling(m_tree, item)) {
        if (KeyOf(item) == keyId)
            return item;
        if (HTREEITEM child = TreeView_GetChild(m_tree, item)) {
            if (HTREEITEM found = FindItem(keyId, child))
                return found;
        }
        if (start == nullptr)
            break;  // only one root
    }
    return nullptr;
}

// Expanding comes before the search: if the folder's sessions were not loaded yet, this loads
// them, including a session that PlaceCopy left for this moment.
void ConnectDialog::SelectNewItem(HTREEITEM folderItem, DWORD newKey)
{
    TreeView_Expand(m_tree, folderItem, TVE_EXPAND);
    for (HTREEITEM c = TreeView_GetChild(m_tree, folderItem); c != nullptr; c = TreeView_GetNextSibling(m_tree, c)) {
        if (KeyOf(c) == newKey) {
            TreeView_SelectItem(m_tree, c);
            break;
        }
    }
    OnSelectionChanged();
}

void ConnectDialog::EnableCommand(int id, bool enable)
{
    if (m_toolBar != nullptr)
        ::SendMessageA(m_toolBar, TB_ENABLEBUTTON, id, MAKELONG(enable ? TRUE : FALSE, 0));
}

// Cut, copy and delete work on an item other than the root; connect, edit and shortcut need a
// session. No selection counts as a folder, which switches these commands off. Code that changes
// the tree under m_busy has to call this itself afterwards.
void ConnectDialog::OnSelectionChanged()
{
    HTREEITEM item = Selected();
    m_selectionIsRoot = item != nullptr && item == TreeView_GetRoot(m_tree);
    for (int id : { kCut, kCopy, kDelete })
        EnableCommand(id, item != nullptr && !m_selectionIsRoot);
    m_selectionIsFolder = item == nullptr || IsFolderItem(item);
    const bool session = !m_selectionIsFolder;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CONNECT), session ? TRUE : FALSE);
    for (int id : { kConnect, kEdit, kShortcut })
        EnableCommand(id, session);
}

// --- Commands -------------------------------------------------------------------------------

void ConnectDialog::OnOK()
{
    // Enter and the default button connect (or pick).
    Connect();
}

void ConnectDialog::Connect()
{
    HTREEITEM item = Selected();
    if (item == nullptr || IsFolderItem(item))
        return;
    {
        // The block closes the database files before EndDialog lets the caller go on, which may
        // open them again. The caller finds the chosen session in m_result.
        SessionDatabase db;
        db.LoadSession(KeyOf(item), m_result);
    }
    EndDialog(IDOK);
}

// Asks for the values first, then expands the folder and stores the session last. If the session
// were stored before the expansion, LoadSessions would read it from the database and AddItem below
// would show it a second time.
void ConnectDialog::NewSession()
{
    HTREEITEM selected = Selected();
    if (selected == nullptr)
        return;
    HTREEITEM folderItem = FolderItemFor(selected);
    const DWORD folder = KeyOf(folderItem);
    SessionConfiguration record(0);
    record.m_parentKeyId = folder;
    GlobalConfiguration* global = AppGlobalConfiguration();
    if (global != nullptr && static_cast<int>(global->m_newSessionUsesWizard)) {
        NewSessionWizard wizard(record, this);
        // A property sheet run as a wizard ends with ID_WIZFINISH, while the plain sheet below
        // ends with IDOK.
        if (wizard.DoModal() != ID_WIZFINISH)
            return;
    } else {
        record.m_name = "New Session";
        record.m_anonymous = 1;
        SessionConfigurationDlg sheet(record, "New Session", this, SessionConfigurationDlg::LastActivePage());
        if (sheet.DoModal() != IDOK)
            return;
    }
    BusyCounterGuard busy(&m_busy);
    TVITEMA tv = {};
    tv.mask = TVIF_CHILDREN;
    tv.hItem = folderItem;
    ::SendMessageA(m_tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    const bool hadButton = tv.cChildren != 0;
    // A folder without a button has nothing to load. Marking it as expanded once keeps the
    // expansion from reading the database and makes ChildrenLoaded true, so the new session is
    // added by hand further down.
    if (!hadButton) {
        SetChildButton(folderItem, true);
        TreeView_SetItemState(m_tree, folderItem, TVIS_EXPANDEDONCE, TVIS_EXPANDEDONCE);
    }
    TreeView_Expand(m_tree, folderItem, TVE_EXPAND);
    const DWORD key = ConnectModel::NewSession(folder, record);
    if (key == 0) {
        // Nothing was stored and the folder is still empty, so the button shown for the new
        // session is taken away again. A folder that had a button before keeps it.
        if (!hadButton) {
            TreeView_Expand(m_tree, folderItem, TVE_COLLAPSE);
            SetChildButton(folderItem, false);
        }
        return;
    }
    // Read back from the database so that the item shows the name under which the session was
    // stored, not the one that was entered.
    SessionConfiguration stored(0);
    {
        SessionDatabase db;
        db.LoadSession(key, stored);
    }
    if (ChildrenLoaded(folderItem)) {
        HTREEITEM item = AddItem(folderItem, stored.m_name, key, false, false);
        TreeView_SelectItem(m_tree, item);
    } else {
        TreeView_SelectItem(m_tree, folderItem);
    }
    OnSelectionChanged();
}

// Works on a copy of the record, so leaving the sheet with Cancel changes nothing. The database is
// closed while the sheet is open and opened again for the update. The session keeps its key, so
// the tree item needs a new text and nothing else.
void ConnectDialog::Edit()
{
    HTREEITEM item = Selected();
    if (item == nullptr || IsFolderItem(item))
        return;
    SessionConfiguration record(0);
    {
        SessionDatabase db;
        db.LoadSession(KeyOf(item), record);
    }
    SessionConfigurationDlg sheet(record, record.m_name, this, SessionConfigurationDlg::LastActivePage());
    if (sheet.DoModal() != IDOK)
        return;
    int ok = 0;
    {
        SessionDatabase db;
        ok = db.UpdateSession(record);
    }
    if (!ok) {
        Warn("ERROR: unable make changes to the session database");
        return;
    }
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(record.m_name));
    ::SendMessageA(m_tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
}

// Stores the folder under a provisional name and then opens the label for editing. The name typed
// there takes the usual way of a rename, through TVN_ENDLABELEDITA and EndLabelEdit.
void ConnectDialog::NewFolder()
{
    HTREEITEM selected = Selected();
    if (selected == nullptr)
        return;
    HTREEITEM folderItem = FolderItemFor(selected);
    const DWORD key = ConnectModel::NewFolder(KeyOf(folderItem));
    if (key == 0)
        return;
    HTREEITEM item;
    {
        BusyCounterGuard busy(&m_busy);
        SetChildButton(folderItem, true);
        TreeView_Expand(m_tree, folderItem, TVE_EXPAND);
        item = FindItem(key, TreeView_GetChild(m_tree, folderItem));
        // Expanding loads sessions, not folders, so the new folder is usually missing and is added
        // here. The search before it keeps it from being added twice.
        if (item == nullptr)
            item = AddItem(folderItem, "New Folder", key, true, false);
    }
    TreeView_SelectItem(m_tree, item);
    OnSelectionChanged();
    ::SetFocus(m_tree);
    // A tree view edits a label only while it has the focus, hence the SetFocus before this.
    TreeView_EditLabel(m_tree, item);
}

void ConnectDialog::DeleteSelected()
{
    HTREEITEM item = Selected();
    if (item == nullptr || item == TreeView_GetRoot(m_tree))
        return;
    const bool folder = IsFolderItem(item);
    if (AfxMessageBox(folder ? "Are you sure you want to delete this folder and all of its contents?"
                             : "Are you sure you want to delete this session?",
                      MB_YESNO | MB_ICONEXCLAMATION)
        != IDYES)
        return;
    CWaitCursor wait;
    // The database comes first. When the deletion is refused, the item stays in the tree and both
    // still agree.
    if (!ConnectModel::DeleteItem(KeyOf(item)))
        return;
    // The next selection is chosen while the item still exists, since its handle cannot be used
    // after the deletion. The order is next sibling, previous sibling, parent: deleting the last
    // of three items selects the second, deleting a folder's single item selects the folder.
    HTREEITEM next = TreeView_GetNextSibling(m_tree, item);
    if (next == nullptr)
        next = TreeView_GetPrevSibling(m_tree, item);
    if (next == nullptr)
        next = TreeView_GetParent(m_tree, item);
    if (next == nullptr)
        next = TreeView_GetRoot(m_tree);
    {
        // Deleting the selected item makes the tree move the selection by itself. The guard keeps
        // the buttons from following that move before the item chosen above is selected.
        BusyCounterGuard busy(&m_busy);
        TreeView_DeleteItem(m_tree, item);
    }
    TreeView_SelectItem(m_tree, next);
    OnSelectionChanged();
}

void ConnectDialog::ClearCutMark()
{
    // Found again by its key: the item (or a folder holding it) may have gone from the tree since.
    if (m_cutKey != 0) {
        if (HTREEITEM item = FindItem(m_cutKey))
            TreeView_SetItemState(m_tree, item, 0, TVIS_CUT);
    }
    m_cutKey = 0;
}

// The clipboard receives a small record that names the item by its key id. A cut changes nothing
// in the database; the item is just drawn as cut until Paste carries out the move.
void ConnectDialog::CutOrCopy(bool cut)
{
    HTREEITEM item = Selected();
    if (item == nullptr || item == TreeView_GetRoot(m_tree))
        return;
    // One key is remembered as cut, so the mark of an earlier cut has to go before it is replaced.
    ClearCutMark();
    FolderTreeRecord record;
    record.itemNumber = m_nextItemNumber++;
    record.keyId = KeyOf(item);
    record.parentKeyId = KeyOf(TreeView_GetParent(m_tree, item));
    record.isFolder = IsFolderItem(item) ? 1 : 0;
    record.moveFlag = cut ? 1 : 0;
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, sizeof record);
    void* data = block != nullptr ? ::GlobalLock(block) : nullptr;
    if (data == nullptr) {
        // Not yet handed to a data source, so the block still has to be freed here.
        if (block != nullptr)
            ::GlobalFree(block);
        Warn("ERROR: Unable to copy item to clipboard");
        return;
    }
    memcpy(data, &record, sizeof record);
    ::GlobalUnlock(block);
    COleDataSource* source = new COleDataSource;
    // From here on the data source owns the block, and this function must not free it. The source
    // itself is on the heap because the clipboard goes on using it after this function has
    // returned.
    source->CacheGlobalData(m_format, block);
    if (!source->SetClipboard()) {
        Warn("ERROR: Unable to copy item to clipboard");
        return;
    }
    if (cut) {
        TreeView_SetItemState(m_tree, item, TVIS_CUT, TVIS_CUT);
        m_cutKey = KeyOf(item);
    }
    m_clipboardLoaded = true;
    EnableCommand(kPaste, true);
}

// Puts an item that the model has already stored into the tree. A session whose folder has not
// been expanded yet is not added: SelectNewItem expands the folder afterwards and so loads the
// session from the database, and an item added here as well would show it twice.
bool ConnectDialog::PlaceCopy(HTREEITEM targetItem, DWORD newKey)
{
    HTREEITEM folderItem = FolderItemFor(targetItem);
    BusyCounterGuard busy(&m_busy);
    if (ConnectModel::IsFolder(newKey)) {
        SessionFolder folder;
        bool hasChildren = false;
        {
            SessionDatabase db;
            db.LoadFolder(newKey, folder);
            hasChildren = db.HasChildren(newKey) != FALSE;
        }
        if (ChildrenLoaded(folderItem) || TreeView_GetChild(m_tree, folderItem) != nullptr) {
            HTREEITEM item = AddItem(folderItem, folder.m_name, newKey, true, hasChildren);
            if (item == nullptr) {
                Warn("ERROR: Could not add a new Folder to the tree.");
                ConnectModel::DeleteItem(newKey);
                return false;
            }
            // Brings in the copied folder's subfolders; its sessions follow when it is expanded.
            AddFolderSubtree(item, newKey);
        }
    } else if (ChildrenLoaded(folderItem)) {
        SessionConfiguration session(0);
        {
            SessionDatabase db;
            db.LoadSession(newKey, session);
        }
        if (AddItem(folderItem, session.m_name, newKey, false, false) == nullptr) {
            Warn("ERROR: Could not add a new session to the tree.");
            ConnectModel::DeleteItem(newKey);
            return false;
        }
    }
    SetChildButton(folderItem, true);
    return true;
}

void ConnectDialog::Paste()
{
    // Says that this dialog filled the clipboard, not that its data is still there. Another
    // program may have replaced it since, so the data is looked up and its size checked below.
    if (!m_clipboardLoaded)
        return;
    HTREEITEM target = Selected();
    if (target == nullptr)
        return;
    COleDataObject data;
    FolderTreeRecord record;
    bool read = false;
    if (data.AttachClipboard()) {
        if (HGLOBAL block = data.GetGlobalData(m_format)) {
            // GlobalSize may report more bytes than were asked for, so a larger block is accepted;
            // a smaller one would be read beyond its end.
            if (::GlobalSize(block) >= sizeof record) {
                if (const void* p = ::GlobalLock(block)) {
                    memcpy(&record, p, sizeof record);
                    ::GlobalUnlock(block);
                    read = true;
                }
            }
            ::GlobalFree(block);
        }
    }
    if (!read)
        return;
    DWORD newKey = 0;
    {
        // The model's message boxes run while it holds the database: the tree keeps still.
        BusyCounterGuard busy(&m_busy);
        newKey = ConnectModel::Paste(record, KeyOf(target));
    }
    // After a failed move the source item stays in the tree and must lose its cut look. After a
    // successful one the item itself is removed below, so forgetting its key is enough.
    if (record.moveFlag) {
        if (newKey == 0)
            ClearCutMark();
        m_cutKey = 0;
    }
    // One cut or copy serves one paste, whether the paste worked or not. When the clipboard could
    // not be read, the function has returned earlier and Paste stays available.
    m_clipboardLoaded = false;
    EnableCommand(kPaste, false);
    if (newKey == 0)
        return;
    // The old item goes before PlaceCopy adds the new one, so this search by key id cannot meet
    // the new item.
    if (record.moveFlag) {
        BusyCounterGuard busy(&m_busy);
        if (HTREEITEM source = FindItem(record.keyId))
            TreeView_DeleteItem(m_tree, source);
    }
    if (PlaceCopy(target, newKey))
        SelectNewItem(FolderItemFor(target), newKey);
}

void ConnectDialog::Import()
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       "CuteFTP Files, WS_FTP Files|*.dat; *.ini||", this);
    if (::GetFileAttributesA("C:\\Program Files") != INVALID_FILE_ATTRIBUTES)
        dialog.SetInitialFolder("C:\\Program Files");
    if (dialog.DoModal() != IDOK)
        return;
    HTREEITEM selected = Selected();
    if (selected == nullptr)
        return;
    CWaitCursor wait;
    const CString path = dialog.GetPathName();
    if (::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return;
    HTREEITEM folderItem = FolderItemFor(selected);
    int result = -1;
    DWORD folder = 0;
    {
        BusyCounterGuard busy(&m_busy);
        folder = ConnectModel::Import(KeyOf(folderItem), path, result);
    }
    if (folder == 0)
        return;
    BusyCounterGuard busy(&m_busy);
    // Loads the folder's own sessions before the imported folder is added behind them. The
    // imported folder is in the database by now but is not shown twice, because LoadSessions
    // passes over folders.
    TreeView_Expand(m_tree, folderItem, TVE_EXPAND);
    SessionFolder info;
    {
        SessionDatabase db;
        db.LoadFolder(folder, info);
    }
    HTREEITEM item = AddItem(folderItem, info.m_name, folder, true, true);
    if (item == nullptr) {
        CString message;
        message.Format("ERROR: Import of %s failed - unable to insert into tree view", static_cast<LPCSTR>(info.m_name));
        Warn(message);
        ConnectModel::DeleteItem(folder);
        return;
    }
    // Subfolders are added after a completed import; after another result the imported folder is
    // shown without them. The sessions appear when the item is expanded below.
    if (result == SiteFileImporter::kDone)
        AddFolderSubtree(item, folder);
    SetChildButton(folderItem, true);
    SetChildButton(item, true);
    TreeView_SelectItem(m_tree, item);
    TreeView_Expand(m_tree, item, TVE_EXPAND);
    OnSelectionChanged();
}

void ConnectDialog::CreateShortcut()
{
    HTREEITEM item = Selected();
    if (item == nullptr || IsFolderItem(item))
        return;
    CString label = TextOf(item);
    ShortcutNameDialog dialog(label, "Create Desktop Shortcut", this);
    if (dialog.DoModal() != IDOK)
        return;
    ConnectModel::CreateDesktopShortcut(KeyOf(item), label);
}

// The point is in screen coordinates and is not used for a call from the keyboard. Without an item
// under the pointer, or without a selection for the keyboard, no menu appears.
void ConnectDialog::ShowContextMenu(CPoint screen, bool keyboard)
{
    HTREEITEM item = nullptr;
    if (keyboard) {
        // Shift+F10 or the menu key: the selected item's menu, below its label.
        item = Selected();
        RECT label = {};
        if (item == nullptr || !TreeView_GetItemRect(m_tree, item, &label, TRUE))
            return;
        POINT corner = { label.left, label.bottom };
        ::ClientToScreen(m_tree, &corner);
        screen = CPoint(corner.x, corner.y);
    } else {
        TVHITTESTINFO hit = {};
        hit.pt = screen;
        ::ScreenToClient(m_tree, &hit.pt);
        item = TreeView_HitTest(m_tree, &hit);
    }
    if (item == nullptr)
        return;
    // The commands work on the selection, not on the item that was clicked, so the item is
    // selected before the menu opens.
    TreeView_SelectItem(m_tree, item);
    OnSelectionChanged();
    HMENU menu = ::LoadMenuA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDR_CONNECT_MENU));
    if (menu == nullptr)
        return;
    const bool folder = IsFolderItem(item);
    // The menu resource holds the session menu at position 0 and the folder menu at position 1.
    HMENU popup = ::GetSubMenu(menu, folder ? 1 : 0);
    if (folder && item == TreeView_GetRoot(m_tree)) {
        // The root can be neither deleted, renamed, cut nor copied. Rename is listed without the
        // offset because OnCommand tests its id before the offset is taken off.
        for (int id : { int(kDelete) + kMenuOffset, int(kRename), int(kCut) + kMenuOffset, int(kCopy) + kMenuOffset })
            ::EnableMenuItem(popup, id, MF_BYCOMMAND | MF_GRAYED);
    }
    // Both deletions use position 0, because the separator moves up to it once the first entry is
    // gone.
    if (!folder && m_pickMode) {
        ::DeleteMenu(popup, 0, MF_BYPOSITION);  // Connect
        ::DeleteMenu(popup, 0, MF_BYPOSITION);  // and the separator behind it
    }
    ::EnableMenuItem(popup, kPaste + kMenuOffset, MF_BYCOMMAND | (m_clipboardLoaded ? MF_ENABLED : MF_GRAYED));
    // The menu closes when the user clicks elsewhere only while its owner is in the foreground.
    ::SetForegroundWindow(m_hWnd);
    ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
    ::DestroyMenu(menu);
}

BOOL ConnectDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == IDC_SHOW_ON_STARTUP && code == BN_CLICKED) {
        // The setting is stored at the click, so it holds even when the dialog is then left with
        // Cancel.
        if (GlobalConfiguration* global = AppGlobalConfiguration())
            global->m_connectDialogOnStartup.Set(IsDlgButtonChecked(IDC_SHOW_ON_STARTUP) == BST_CHECKED ? 1 : 0);
        return TRUE;
    }
    if (id == IDC_SHOW_DETAILS && code == BN_CLICKED) {
        // Kept in a member too, which the tooltip code in OnNotify reads, so the choice takes
        // effect at once and also without a configuration.
        m_showDetails = IsDlgButtonChecked(IDC_SHOW_DETAILS) == BST_CHECKED;
        if (GlobalConfiguration* global = AppGlobalConfiguration())
            global->m_showDetailOnTooltip.Set(m_showDetails ? 1 : 0);
        return TRUE;
    }
    if (id == IDC_CONNECT) {
        Connect();
        return TRUE;
    }
    if (id == kRename) {
        if (HTREEITEM item = Selected()) {
            ::SetFocus(m_tree);
            TreeView_EditLabel(m_tree, item);
        }
        return TRUE;
    }
    // Menu ids are the toolbar's ids plus kMenuOffset. Taking the offset off lets one switch serve
    // both, so a new command has to lie between kConnect and kHelp to be reached from the menu.
    if (id >= kConnect + kMenuOffset && id <= kHelp + kMenuOffset)
        id -= kMenuOffset;
    switch (id) {
    case kConnect: Connect(); return TRUE;
    case kNewSession: NewSession(); return TRUE;
    case kEdit: Edit(); return TRUE;
    case kCut: CutOrCopy(true); return TRUE;
    case kCopy: CutOrCopy(false); return TRUE;
    case kPaste: Paste(); return TRUE;
    case kDelete: DeleteSelected(); return TRUE;
    case kNewFolder: NewFolder(); return TRUE;
    case kImport: Import(); return TRUE;
    case kShortcut: CreateShortcut(); return TRUE;
    case kHelp: ::WinHelpA(m_hWnd, "Quillon.hlp", HELP_CONTEXT, kHelpContext); return TRUE;
    default: break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// --- Notifications --------------------------------------------------------------------------

BOOL ConnectDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    // The toolbar's tooltip asks for its text with the command id in idFrom, and the string
    // resource of the same number is the answer. Both the ANSI and the wide form are served, as
    // the tooltip control may send either.
    if (header->code == TTN_GETDISPINFOA || header->code == TTN_GETDISPINFOW) {
        const UINT id = static_cast<UINT>(header->idFrom);
        char text[80] = "";
        ::LoadStringA(AfxGetInstanceHandle(), id, text, sizeof text);  // at most 79 characters
        if (header->code == TTN_GETDISPINFOA) {
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            lstrcpynA(info->szText, text, sizeof info->szText);
        } else {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            MultiByteToWideChar(CP_ACP, 0, text, -1, info->szText, 80);
        }
        *pResult = 0;
        return TRUE;
    }
    if (header->hwndFrom != m_tree)
        return CDialog::OnNotify(wParam, lParam, pResult);
    *pResult = 0;
    switch (header->code) {
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW:
        // Ignored while code changes the tree, since the selection then passes through items that
        // are about to change; the functions concerned call OnSelectionChanged when they are done.
        if (m_busy == 0)
            OnSelectionChanged();
        return TRUE;
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW: {
        auto* info = reinterpret_cast<NMTREEVIEWA*>(lParam);
        if (info->action & TVE_EXPAND) {
            // Sessions are loaded at the first expansion. The mark is set before the loading, so
            // that a later expansion finds ChildrenLoaded true and does not read the database
            // again.
            if (!ChildrenLoaded(info->itemNew.hItem)) {
                BusyCounterGuard busy(&m_busy);
                TreeView_SetItemState(m_tree, info->itemNew.hItem, TVIS_EXPANDEDONCE, TVIS_EXPANDEDONCE);
                LoadSessions(info->itemNew.hItem);
            }
        }
        return TRUE;
    }
    // Result 1 for a session stops the tree's own handling of the double click. For a folder the
    // result stays 0, and the tree expands or collapses it as usual.
    case NM_DBLCLK: {
        HTREEITEM item = Selected();
        if (item != nullptr && !IsFolderItem(item)) {
            Connect();
            *pResult = 1;
        }
        return TRUE;
    }
    case TVN_KEYDOWN:
        if (reinterpret_cast<NMTVKEYDOWN*>(lParam)->wVKey == VK_DELETE)
            DeleteSelected();
        return TRUE;
    case NM_RCLICK: {
        // Where the right button went up (the tree notifies while it handles that message); the
        // tree then sends no WM_CONTEXTMENU.
        const DWORD at = ::GetMessagePos();
        ShowContextMenu(CPoint(static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))), false);
        *pResult = 1;
        return TRUE;
    }
    case TVN_BEGINLABELEDITA: {
        auto* info = reinterpret_cast<NMTVDISPINFOA*>(lParam);
        if (info->item.hItem == TreeView_GetRoot(m_tree)) {
            *pResult = 1;  // the root keeps its name
            return TRUE;
        }
        // Until the edit ends, this keeps accelerators from taking the typed keys and tooltips
        // from appearing.
        m_editingLabel = true;
        return TRUE;
    }
    case TVN_ENDLABELEDITA: {
        // The tree may end an edit twice (a message box takes the focus from its edit field):
        // only the first end counts, and the rename runs after the edit has gone.
        auto* info = reinterpret_cast<NMTVDISPINFOA*>(lParam);
        // The text is null when the edit was cancelled. Otherwise it is copied into a member,
        // because the tree's pointer holds only during this notification and the rename runs
        // later.
        if (m_editingLabel && info->item.pszText != nullptr) {
            m_renameItem = info->item.hItem;
            m_renameText = info->item.pszText;
            ::PostMessageA(m_hWnd, kRenameMessage, 0, 0);
        }
        m_editingLabel = false;
        *pResult = 0;  // the item keeps its text until the rename is done
        return TRUE;
    }
    case TVN_BEGINDRAGA:
    case TVN_BEGINDRAGW: {
        auto* info = reinterpret_cast<NMTREEVIEWA*>(lParam);
        HTREEITEM item = info->itemNew.hItem;
        if (item == nullptr || item == TreeView_GetRoot(m_tree))
            return TRUE;
        // Kept in members so that DragOver can judge a target without unpacking the dragged data
        // at each mouse move.
        m_dragSourceKey = KeyOf(item);
        m_dragSourceParentKey = KeyOf(TreeView_GetParent(m_tree, item));
        FolderTreeRecord record;
        record.itemNumber = m_nextItemNumber++;
        record.keyId = m_dragSourceKey;
        record.parentKeyId = m_dragSourceParentKey;
        record.isFolder = IsFolderItem(item) ? 1 : 0;
        // Marks a move, but Drop does not look at it: there the effect agreed on during the drag
        // decides between move and copy.
        record.moveFlag = 1;
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, sizeof record);
        if (block == nullptr)
            return TRUE;
        memcpy(::GlobalLock(block), &record, sizeof record);
        ::GlobalUnlock(block);
        // A drag can start on an item that is not the selected one. It is then drawn as selected
        // for the time of the drag, without changing the real selection or sending a notification.
        const bool marked = item != Selected();
        if (marked)
            TreeView_SetItemState(m_tree, item, TVIS_SELECTED, TVIS_SELECTED);
        COleDataSource source;
        source.CacheGlobalData(m_format, block);
        BeginDragImage(item, CPoint(info->ptDrag.x, info->ptDrag.y));
        // Returns when the drag is over; until then DragOver, DragLeave and Drop run inside this
        // call. The drag image therefore has to begin before it and end after it.
        source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
        EndDragImage();
        if (marked)
            TreeView_SetItemState(m_tree, item, 0, TVIS_SELECTED);
        // With 0 here DragOver takes the source from the dragged data, so a later drag from
        // another run is not mistaken for this item.
        m_dragSourceKey = m_dragSourceParentKey = 0;
        return TRUE;
    }
    case TVN_GETINFOTIPA: {
        auto* info = reinterpret_cast<NMTVGETINFOTIPA*>(lParam);
        if (!m_showDetails || m_busy > 0 || m_editingLabel || m_dragging || info->cchTextMax <= 0)
            return TRUE;
        const DWORD key = static_cast<DWORD>(info->lParam);
        if (ConnectModel::IsFolder(key))
            return TRUE;
        SessionConfiguration session(0);
        {
            SessionDatabase db;
            db.LoadSession(key, session);
        }
        CString tip = "Host Address: " + session.m_hostAddress;
        if (!session.m_description.IsEmpty()) {
            const CString full = tip + "\r\nDescription: " + session.m_description;
            // Strictly less, to leave room for the terminating zero: 1023 characters fit into 1024
            // places. A longer text falls back to the host address alone instead of being cut in
            // the description.
            if (full.GetLength() < info->cchTextMax)
                tip = full;
        }
        lstrcpynA(info->pszText, tip, info->cchTextMax);
        return TRUE;
    }
    default:
        break;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

void ConnectDialog::EndLabelEdit()
{
    HTREEITEM item = m_renameItem;
    // Cleared before anything else, so that one finished edit leads to one rename.
    m_renameItem = nullptr;
    if (item == nullptr)
        return;
    CString name = m_renameText;
    CString stored = TextOf(item);
    CString trimmed = name;
    trimmed.Trim();
    // Text that equals the label apart from blanks around it is no change: " Box " typed over
    // "Box" ends here without touching the database.
    if (trimmed.Compare(stored) == 0)
        return;
    // If the rename is refused, stored still holds the old label, and the message below writes the
    // same text back.
    if (ConnectModel::Rename(KeyOf(item), name))
        stored = name;
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(stored));
    ::SendMessageA(m_tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
}

// --- Drag and drop --------------------------------------------------------------------------

HIMAGELIST ConnectDialog::MakeDragImage(HTREEITEM item) const
{
    // Whichever way the image is made, the caller receives a list of its own and has to destroy
    // it, as EndDragImage does.
    if (HIMAGELIST image = TreeView_CreateDragImage(m_tree, item))
        return image;
    // Without an image list the tree makes none: the label alone, as the tree draws it selected.
    RECT label = {};
    if (!TreeView_GetItemRect(m_tree, item, &label, TRUE))
        return nullptr;
    const int width = label.right - label.left, height = label.bottom - label.top;
    if (width <= 0 || height <= 0)
        return nullptr;
    HDC screen = ::GetDC(m_tree);
    HDC dc = ::CreateCompatibleDC(screen);
    // Made for the screen DC, not for the new memory DC: a fresh memory DC holds a monochrome
    // bitmap, and one made to match it would lose the highlight colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    ::ReleaseDC(m_tree, screen);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(m_tree, WM_GETFONT, 0, 0)));
    RECT all = { 0, 0, width, height };
    ::FillRect(dc, &all, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
    const CString text = TextOf(item);
    ::DrawTextA(dc, text, text.GetLength(), &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteDC(dc);
    // The bitmap was taken out of its DC above, as ImageList_Add needs one that is not selected
    // anywhere. The list copies the picture, so the bitmap is deleted below whether or not adding
    // it worked.
    HIMAGELIST image = ImageList_Create(width, height, ILC_COLOR24, 1, 0);
    if (image != nullptr && ImageList_Add(image, bitmap, nullptr) < 0) {
        ImageList_Destroy(image);
        image = nullptr;
    }
    ::DeleteObject(bitmap);
    return image;
}

void ConnectDialog::BeginDragImage(HTREEITEM item, CPoint start)
{
    m_dragImage = MakeDragImage(item);
    if (m_dragImage == nullptr)
        return;
    // The image keeps its place under the pointer: the hot spot is where the drag started.
    RECT label = {};
    TreeView_GetItemRect(m_tree, item, &label, TRUE);
    // If the label starts at 40, 60 and the drag at 52, 66, the hot spot is 12, 6. When the drag
    // cannot begin, the list is destroyed, so a non-null m_dragImage means that an image drag is
    // running.
    if (!ImageList_BeginDrag(m_dragImage, 0, start.x - label.left, start.y - label.top)) {
        ImageList_Destroy(m_dragImage);
        m_dragImage = nullptr;
    }
}

void ConnectDialog::MoveDragImage(CPoint point)
{
    if (m_dragImage == nullptr)
        return;
    if (m_dragImageShown) {
        ImageList_DragMove(point.x, point.y);
    } else {
        // The first move over the tree enters it, later ones just shift the image. After
        // HideDragImage the next move enters again, which brings the image back when the pointer
        // returns to the tree.
        m_dragImageShown = ImageList_DragEnter(m_tree, point.x, point.y) != FALSE;
    }
}

void ConnectDialog::HideDragImage()
{
    // The flag pairs each ImageList_DragLeave with one successful ImageList_DragEnter, so calling
    // this twice in a row does nothing the second time.
    if (m_dragImageShown) {
        ImageList_DragLeave(m_tree);
        m_dragImageShown = false;
    }
}

void ConnectDialog::EndDragImage()
{
    if (m_dragImage == nullptr)
        return;
    // Leave, end, destroy: the image list has to exist until the drag that uses it has been ended.
    HideDragImage();
    ImageList_EndDrag();
    ImageList_Destroy(m_dragImage);
    m_dragImage = nullptr;
}

// Runs again and again while the pointer is over the tree. It moves the image, lets the highlight
// follow the pointer, starts or stops the expansion timer and finally answers which effect a drop
// would have here.
DROPEFFECT ConnectDialog::DragOver(COleDataObject* data, DWORD keyState, CPoint point)
{
    if (data == nullptr || !data->IsDataAvailable(m_format))
        return DROPEFFECT_NONE;
    m_dragging = true;
    MoveDragImage(point);
    TVHITTESTINFO hit = {};
    hit.pt = point;
    HTREEITEM item = TreeView_HitTest(m_tree, &hit);
    if (item != m_dropHighlight) {
        // The image is taken off while the tree paints the new highlight, or it leaves a trail.
        ImageList_DragShowNolock(FALSE);
        TreeView_SelectDropTarget(m_tree, item);
        ::UpdateWindow(m_tree);
        ImageList_DragShowNolock(TRUE);
        m_dropHighlight = item;
        // A running timer belongs to the item just left, so it is stopped. A new one starts at the
        // next call that still finds the pointer on the same item.
        if (m_expandTimer != 0) {
            ::KillTimer(m_hWnd, m_expandTimer);
            m_expandTimer = 0;
        }
    } else if (item != nullptr && m_expandTimer == 0) {
        // WM_TIMER carries no position, so the point is kept for its hit test.
        m_expandPoint = point;
        m_expandTimer = ::SetTimer(m_hWnd, kExpandTimerId, kExpandDelay, nullptr);
    }
    if (item == nullptr)
        return DROPEFFECT_NONE;
    // The source of a drag from another run of the dialog is known only from its data.
    DWORD sourceKey = m_dragSourceKey, sourceParent = m_dragSourceParentKey;
    if (sourceKey == 0) {
        if (HGLOBAL block = data->GetGlobalData(m_format)) {
            FolderTreeRecord record;
            if (::GlobalSize(block) >= sizeof record) {
                memcpy(&record, ::GlobalLock(block), sizeof record);
                ::GlobalUnlock(block);
                sourceKey = record.keyId;
                sourceParent = record.parentKeyId;
            }
            ::GlobalFree(block);
        }
    }
    return ConnectModel::DropEffect(keyState, IsFolderItem(item), KeyOf(item), sourceKey, sourceParent);
}

// The pointer has left the tree, but the drag goes on. The image is therefore hidden and not
// destroyed, and DragOver shows it again when the pointer comes back.
void ConnectDialog::DragLeave()
{
    HideDragImage();
    TreeView_SelectDropTarget(m_tree, nullptr);
    m_dropHighlight = nullptr;
    m_dragging = false;
    if (m_expandTimer != 0) {
        ::KillTimer(m_hWnd, m_expandTimer);
        m_expandTimer = 0;
    }
}

BOOL ConnectDialog::Drop(COleDataObject* data, DROPEFFECT effect, CPoint)
{
    // Stopped first, so that no folder expands while the drop is being carried out.
    if (m_expandTimer != 0) {
        ::KillTimer(m_hWnd, m_expandTimer);
        m_expandTimer = 0;
    }
    HideDragImage();
    // The target is the item highlighted by the last DragOver, the one the user saw marked, not a
    // new hit test at the drop point. It is read before the highlight is cleared.
    HTREEITEM target = m_dropHighlight;
    TreeView_SelectDropTarget(m_tree, nullptr);
    m_dropHighlight = nullptr;
    m_dragging = false;
    FolderTreeRecord record;
    HGLOBAL block = data != nullptr ? data->GetGlobalData(m_format) : nullptr;
    if (block == nullptr || target == nullptr)
        return FALSE;
    const bool read = ::GlobalSize(block) >= sizeof record;
    if (read) {
        memcpy(&record, ::GlobalLock(block), sizeof record);
        ::GlobalUnlock(block);
    }
    ::GlobalFree(block);
    if (!read)
        return FALSE;
    DWORD newKey = 0;
    BusyCounterGuard busy(&m_busy);
    // The effect decides, and move is tested first, so it wins if both bits were set.
    if (effect & DROPEFFECT_MOVE) {
        newKey = ConnectModel::MoveItem(record.keyId, KeyOf(target));
        if (newKey != 0) {
            BusyCounterGuard busy(&m_busy);
            // As in Paste, the old item is removed before PlaceCopy adds the new one.
            if (HTREEITEM source = FindItem(record.keyId))
                TreeView_DeleteItem(m_tree, source);
        }
    } else if (effect & DROPEFFECT_COPY) {
        newKey = ConnectModel::CopyItem(record.keyId, KeyOf(target));
    }
    if (newKey == 0)
        return FALSE;
    if (PlaceCopy(target, newKey))
        SelectNewItem(FolderItemFor(target), newKey);
    return TRUE;
}

DROPEFFECT ConnectDialog::DragScroll(CPoint point)
{
    RECT client = {};
    ::GetClientRect(m_tree, &client);
    if (point.y < client.top + kScrollZone) {
        ::SendMessageA(m_tree, WM_VSCROLL, SB_LINEUP, 0);
    } else if (point.y > client.bottom - kScrollZone) {
        ::SendMessageA(m_tree, WM_VSCROLL, SB_LINEDOWN, 0);
    }
    return DROPEFFECT_NONE;  // the drop effect is decided by DragOver
}

// --- Window messages ------------------------------------------------------------------------

BOOL ConnectDialog::PreTranslateMessage(MSG* pMsg)
{
    // Returning FALSE sends the key on without the dialog's own handling, which would take Enter
    // as the default button and Escape as Cancel and close the dialog in the middle of an edit.
    if (m_editingLabel) {
        // Keys go straight to the label's edit field (Enter ends, Escape cancels the edit).
        HWND edit = TreeView_GetEditControl(m_tree);
        if (edit != nullptr && pMsg->hwnd == edit && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_CHAR))
            return FALSE;
    } else if (m_accelerators != nullptr && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        if (::TranslateAcceleratorA(m_hWnd, m_accelerators, pMsg))
            return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Applies the change in size since the last call to the controls in kLayout. Because it works with
// differences, each size has to be recorded even if no control is moved.
void ConnectDialog::Resize(int width, int height)
{
    // The first call has nothing to compare with and just records the size.
    if (m_lastWidth == 0 && m_lastHeight == 0) {
        m_lastWidth = width;
        m_lastHeight = height;
        return;
    }
    const int dx = width - m_lastWidth, dy = height - m_lastHeight;
    m_lastWidth = width;
    m_lastHeight = height;
    for (DWORD entry : kLayout) {
        HWND control = ::GetDlgItem(m_hWnd, LOWORD(entry));
        const int flags = HIWORD(entry);
        if (control == nullptr || flags == 0)
            continue;
        RECT r = {};
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        // Stretching goes before moving. The toolbar's flags are 5, that is 4 and 1, so it is
        // widened and keeps its left edge; the connect button has 3 and moves right and down.
        if (flags & 4)
            r.right += dx;
        else if (flags & 1)
            ::OffsetRect(&r, dx, 0);
        if (flags & 8)
            r.bottom += dy;
        else if (flags & 2)
            ::OffsetRect(&r, 0, dy);
        ::MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);  // moved controls
}

// Runs from WM_DESTROY, so path and size are kept however the dialog was closed. Pick mode leaves
// the remembered path alone, because the path shown there came from the caller. Without a
// selection an empty path is stored.
void ConnectDialog::StoreState()
{
    GlobalConfiguration* global = AppGlobalConfiguration();
    if (global == nullptr)
        return;
    if (!m_pickMode) {
        HTREEITEM item = Selected();
        CString path;
        if (item != nullptr) {
            SessionDatabase db;
            path = db.GetItemPath(KeyOf(item));
        }
        global->m_connectDialogExpandPath.Set(path);
    }
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    // The normal position is the size of the restored window even if it is maximized at this
    // moment, so the next opening does not start with the size of the whole screen.
    if (::GetWindowPlacement(m_hWnd, &placement)) {
        global->m_connectDialogSize.m_placement = placement;
        global->m_connectDialogSize.m_text.Set(global->m_connectDialogSize.Format());
    }
}

LRESULT ConnectDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        // A minimized window reports a size of 0 x 0, which would push the controls over each
        // other.
        if (wParam != SIZE_MINIMIZED)
            Resize(LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // Windows asks for the limits before OnInitDialog has worked them out; until then its
        // defaults are left in place.
        if (m_minTrack.cx > 0) {
            info->ptMinTrackSize.x = m_minTrack.cx;
            info->ptMinTrackSize.y = m_minTrack.cy;
        }
        return 0;
    }
    case WM_TIMER:
        if (wParam == kExpandTimerId) {
            ::KillTimer(m_hWnd, m_expandTimer);
            // The timer counts as used up after one tick, so DragOver can start it again. The item
            // is looked up anew at the remembered point, as the tree may have scrolled meanwhile.
            m_expandTimer = 0;
            TVHITTESTINFO hit = {};
            hit.pt = m_expandPoint;
            if (HTREEITEM item = TreeView_HitTest(m_tree, &hit)) {
                // The image is hidden while the tree repaints, as in DragOver, and shown again
                // once UpdateWindow has finished the painting.
                ImageList_DragShowNolock(FALSE);
                TreeView_Expand(m_tree, item, TVE_EXPAND);
                ::UpdateWindow(m_tree);
                ImageList_DragShowNolock(TRUE);
            }
            return 0;
        }
        break;
    case kRenameMessage:
        EndLabelEdit();
        return 0;
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wParam) == m_tree) {
            // From the keyboard (-1, -1) or a point on the screen.
            const bool keyboard = lParam == -1 || static_cast<DWORD>(lParam) == 0xFFFFFFFFu;
            // Both halves are signed: on a screen to the left of the main one, a low word of
            // 0xFF38 stands for x = -200, not 65336.
            ShowContextMenu(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))), keyboard);
            return 0;
        }
        break;
    case WM_DESTROY:
        // Child windows still exist while their parent handles WM_DESTROY, so the tree's selection
        // can be read and the drop target revoked here; in the destructor it would be too late.
        StoreState();
        if (m_dropTarget != nullptr)
            m_dropTarget->Revoke();
        break;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
