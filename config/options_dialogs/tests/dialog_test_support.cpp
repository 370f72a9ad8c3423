// Shared fixtures of the dialog tests: see dialog_test_support.h.
#include "dialog_test_support.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <ole2.h>

#include <cstring>

#include "config/mime_type_manager.h"
#include "framework/commdialogs.h"

namespace dlgtest {

namespace {

// Creates the key with any missing parents and writes one string value; a null name sets the key's
// default value. A key that cannot be created is skipped silently.
void SetRegString(HKEY root, const std::string& path, const char* name, const std::string& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(key);
}

}  // namespace

// Gives each test its own registry area, named after process and test, and points
// HKEY_CLASSES_ROOT at a private key for this process. This has to happen before the application
// object exists, so that it does not see the machine's real file types.
void AppTest::SetUp()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_company = "OptDlgTest-" + std::to_string(GetCurrentProcessId()) + "-" + info->name();
    // Names of parameterized tests contain a slash, and a backslash would split the key path:
    // "Opens/0" becomes "Opens_0".
    for (char& c : m_company)
        if (c == '/' || c == '\\')
            c = '_';
    RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + m_company).c_str());
    m_classesPath = "Software\\" + m_company + "-Classes";
    RegCreateKeyExA(HKEY_CURRENT_USER, m_classesPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_classes,
                    nullptr);
    // Must hold before the next call, because a null key there would restore the real
    // HKEY_CLASSES_ROOT instead of replacing it.
    ASSERT_NE(m_classes, nullptr);
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, m_classes), ERROR_SUCCESS);
    OleInitialize(nullptr);  // the shell's folder browser needs it
    m_app = std::make_unique<ClientApp>("Quillon");
    m_app->SetRegistryKey(m_company.c_str());
    ASSERT_TRUE(m_app->CreateGlobalConfiguration());
}

// Undoes SetUp in reverse: the application goes while the private classes are still in place, then
// the mapping is lifted, and only then is the key closed and deleted. It also runs after a failed
// assertion in SetUp, hence the null check.
void AppTest::TearDown()
{
    m_app.reset();
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    if (m_classes != nullptr)
        RegCloseKey(m_classes);
    RegDeleteTreeA(HKEY_CURRENT_USER, m_classesPath.c_str());
    // Removes the key itself should the tree deletion have left it; if it is already gone, the
    // call just fails.
    RegDeleteKeyA(HKEY_CURRENT_USER, m_classesPath.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + m_company).c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\" + m_company).c_str());
}

// Registers a file type the way Windows does: the extension's key names the class, and the class
// key holds the description, open command and icon. Pass the extension without its dot. An empty
// command or icon leaves its key out, for testing types that lack one.
void AppTest::PlantClass(const std::string& extension, const std::string& className, const std::string& description,
                         const std::string& command, const std::string& icon)
{
    SetRegString(m_classes, "." + extension, nullptr, className);
    SetRegString(m_classes, className, nullptr, description);
    if (!command.empty())
        SetRegString(m_classes, className + "\\shell\\open\\command", nullptr, command);
    if (!icon.empty())
        SetRegString(m_classes, className + "\\DefaultIcon", nullptr, icon);
}

void AppTest::LoadFileTypes()
{
    // A failed assertion leaves only this method, so the calling test goes on unless it checks for
    // the failure.
    ASSERT_TRUE(m_app->CreateMIMETypeManager());
    // The standard icons are the program's own resources, which a test binary lacks: the lists are
    // made all the same, and the file types' icons go after them.
    m_app->RebuildImageLists();
}

// The handler captures this, so the object must stay at its address while installed.
PromptRouter::PromptRouter()
{
    m_previous = SetPromptHandler([this](const PromptRequest& request) { return Handle(request); });
}

// Puts back the handler found at construction, so nested routers must end in reverse order.
PromptRouter::~PromptRouter()
{
    SetPromptHandler(std::move(m_previous));
}

// Answers file and folder dialogs from one shared queue of paths, first in first out; an empty
// queue means Cancel. Everything else goes to the active DialogDriver, or to the real prompt when
// there is none.
int PromptRouter::Handle(const PromptRequest& request)
{
    if (request.kind == PromptKind::Dialog) {
        // The cast from void* is valid only if the pointer was stored as a CCmdTarget*; the
        // dynamic_casts below then find the actual dialog class.
        auto* target = static_cast<CCmdTarget*>(request.subject);
        if (auto* file = dynamic_cast<CFileDialog*>(target)) {
            ++fileDialogs;
            // The filter in its "a|b|" form again (the system's form is NUL-separated).
            lastFilter.clear();
            // Walks the strings up to the empty one that ends the list: "Text", "*.txt" becomes
            // "Text|*.txt|". This and the fields below are recorded even if the dialog is then
            // cancelled.
            for (LPCSTR part = file->m_ofn.lpstrFilter; part != nullptr && *part != '\0'; part += strlen(part) + 1)
                lastFilter += std::string(part) + "|";
            lastFileName = file->m_ofn.lpstrFile ? file->m_ofn.lpstrFile : "";
            lastInitialFolder = file->m_ofn.lpstrInitialDir ? file->m_ofn.lpstrInitialDir : "";
            if (m_paths.empty())
                return IDCANCEL;
            file->SetResultPath(m_paths.front().c_str());
            m_paths.pop_front();
            return IDOK;
        }
        if (auto* folder = dynamic_cast<CFolderDialog*>(target)) {
            if (m_paths.empty())
                return IDCANCEL;
            folder->SetResultPath(m_paths.front().c_str());
            m_paths.pop_front();
            return IDOK;
        }
    }
    testenv::DialogDriver* driver = testenv::DialogDriver::Active();
    if (driver == nullptr)
        return kPromptShowReal;
    testenv::DialogDriver::Prompt prompt;
    prompt.text = static_cast<LPCSTR>(request.text);
    prompt.caption = static_cast<LPCSTR>(request.caption);
    prompt.type = request.type;
    prompt.id = request.id;
    prompt.isDialog = request.kind == PromptKind::Dialog;
    const int answer = driver->AnswerPrompt(prompt);
    // The driver and the prompt hook each have their own "show the real one" value, so it is
    // translated; other answers pass through.
    return answer == testenv::DialogDriver::kShowReal ? kPromptShowReal : answer;
}

TempFolder::TempFolder(const std::string& name)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // GetTempPathA returns a path ending in a backslash, so none is added. The process id keeps
    // parallel test runs apart.
    m_path = std::string(temp) + "optdlg-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    CreateDirectoryA(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder()
{
    std::string from = m_path;
    // SHFileOperationA reads a list of paths closed by an extra NUL; this one and the one from
    // c_str() form that ending.
    from.push_back('\0');
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // No confirmation, error or progress window may appear, as it would stall an unattended run.
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationA(&op);
}

// Replaces an existing file and closes it before returning, so the test can open it at once. The
// path is returned even if the file could not be created.
std::string TempFolder::File(const std::string& name, const std::string& content) const
{
    const std::string path = m_path + "\\" + name;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(h, content.data(), DWORD(content.size()), &written, nullptr);
        CloseHandle(h);
    }
    return path;
}

namespace {

// The text of the selected item of the browser's tree ("" when none).
std::string SelectedTreeItem(HWND dialog)
{
    HWND tree = FindWindowExA(dialog, nullptr, "SysTreeView32", nullptr);
    if (tree == nullptr)
        return "";
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (item == nullptr)
        return "";
    char text[MAX_PATH] = "";
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    // The structure carries a pointer to a local buffer, which works only because the dialog
    // belongs to this process. If the call fails, the text stays empty.
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

}  // namespace

void PickFolderInBrowser(testenv::DialogDriver& driver, const std::string& folder)
{
    // The tree shows only the last part of a path: "C:\Temp\abc" gives "abc". The folder must not
    // end in a backslash, or the leaf would be empty and match a tree with no selection.
    const std::string leaf = folder.substr(folder.rfind('\\') + 1);
    driver.WaitDialog("Browse for Folder")
        // Wine's browser may drop a selection asked for while it still reads the drives: ask again.
        .WaitUntil(
            [folder, leaf](testenv::DialogDriver& d) {
                if (SelectedTreeItem(d.Dialog()) == leaf)
                    return true;
                // TRUE says that the last argument is a path string, not an item id list. The
                // result is checked on the next round, so OK is clicked only once the selection
                // has really changed.
                SendMessageA(d.Dialog(), BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
                return false;
            },
            "folder selected")
        .Click(IDOK)
        .ExpectClosed();
}

}  // namespace dlgtest
