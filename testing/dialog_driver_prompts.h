// Routes the framework's prompts (message boxes through the prompt seam) to the
// dialog driver running on this thread, for the lifetime of the object.
//
//     testenv::DialogDriver driver;
//     DriverPrompts prompts;   // message boxes now go to driver.ExpectPrompt steps
//
// Modal dialogs offered to the seam are recorded and then shown for real, so
// that the driver can drive them. Without a running driver every prompt is
// shown for real.
#pragma once

#include "testing/dialog_driver.h"
#include "framework/prompt_hook.h"

class DriverPrompts
{
public:
    DriverPrompts()
    {
        m_previous = SetPromptHandler([](const PromptRequest& request) {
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
            return answer == testenv::DialogDriver::kShowReal ? kPromptShowReal : answer;
        });
    }
    ~DriverPrompts() { SetPromptHandler(std::move(m_previous)); }
    DriverPrompts(const DriverPrompts&) = delete;
    DriverPrompts& operator=(const DriverPrompts&) = delete;

private:
    PromptHandler m_previous;
};
