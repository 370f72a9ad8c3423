// Shared fixtures of the dialog tests: a ClientApp whose profile lives under a throw-away
// company key (with HKEY_CLASSES_ROOT pointed at a fixture key, so the file-type table is what
// the test planted), and the prompt seam routed to the dialog driver, with file and folder
// dialogs answered from a script.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <memory>
#include <string>

#include "client/client_app.h"
#include "config/global_configuration.h"
#include "framework/prompt_hook.h"
#include "testing/dialog_driver.h"
#include "testing/message_pump.h"

namespace dlgtest {

class AppTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Plants an association under the redirected HKEY_CLASSES_ROOT: ".ext" -> class with its
    // description, open command and icon ("" leaves a value out).
    void PlantClass(const std::string& extension, const std::string& className, const std::string& description,
                    const std::string& command, const std::string& icon = "");
    // Makes the file-type table from what is planted (first run: seeded from the shell).
    void LoadFileTypes();

    ClientApp& App() { return *m_app; }
    GlobalConfiguration& Config() { return *m_app->GetGlobalConfiguration(); }

    std::string m_company;
    std::unique_ptr<ClientApp> m_app;
    HKEY m_classes = nullptr;
    std::string m_classesPath;
};

// Routes the prompt seam: message boxes to the running driver's ExpectPrompt steps; file and
// folder dialogs answered with the next scripted path (IDCANCEL when the script is empty); other
// dialogs shown for real. Restores the previous handler when it goes.
class PromptRouter
{
public:
    PromptRouter();
    ~PromptRouter();
    PromptRouter(const PromptRouter&) = delete;
    PromptRouter& operator=(const PromptRouter&) = delete;

    // The next file or folder dialog answers IDOK with this path.
    void AnswerPath(const std::string& path) { m_paths.push_back(path); }
    // What the file dialogs were asked: title, filter and initial name of the last one.
    std::string lastFilter;
    std::string lastFileName;
    std::string lastInitialFolder;
    int fileDialogs = 0;

private:
    int Handle(const PromptRequest& request);
    std::deque<std::string> m_paths;
    PromptHandler m_previous;
};

// A fresh folder under the temporary folder, removed with its content at the end.
class TempFolder
{
public:
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    const std::string& path() const { return m_path; }
    std::string File(const std::string& name, const std::string& content = "x") const;

private:
    std::string m_path;
};

// Steps that pick the folder in the shell's folder browser (which does not go through the prompt
// seam) and press OK; the driver's current dialog is the browser until it has closed.
void PickFolderInBrowser(testenv::DialogDriver& driver, const std::string& folder);


}  // namespace dlgtest
