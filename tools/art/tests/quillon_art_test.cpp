// Quillon's toolbar strips and icons as the built program holds them: each strip has one cell per
// button of its table (the main frame's command table, the synchronize window's TOOLBAR resource,
// the Connect dialog's eleven buttons), with a colour table the toolbar control can recolour.
#include <gtest/gtest.h>

#include "art_test_support.h"
#include "client/res/resource.h"
#include "client/res/sync_window_ids.h"
#include "config/session_dialogs/session_dialogs_ids.h"
#include "custom_toolbar.h"
#include "framework/toolbar.h"

using namespace arttest;

TEST(ArtResources, QuillonStripsHoldACellPerButton)
{
    ProgramResources quillon("Quillon.exe");
    ASSERT_NE(quillon.module(), nullptr) << "Quillon.exe cannot be read: " << GetLastError();

    int main_buttons = 0;
    for (UINT command : kToolbarCommands)
        main_buttons += command != 0;
    const std::string table = quillon.data(MAKEINTRESOURCEA(IDR_SYNCHRONIZE_TOOLBAR), MAKEINTRESOURCEA(241));
    fw::ToolBarTemplate sync;
    ASSERT_TRUE(fw::ParseToolBarResource(table.data(), DWORD(table.size()), sync)) << "the synchronize window's TOOLBAR";
    int sync_buttons = 0;
    for (UINT id : sync.ids)
        sync_buttons += id != 0;

    const Strip strips[] = {
        {MAKEINTRESOURCEA(IDR_MAINFRAME), "main toolbar", 16, 15, main_buttons, 8},
        {MAKEINTRESOURCEA(IDR_SYNCHRONIZE_TOOLBAR), "synchronize toolbar", sync.imageWidth, sync.imageHeight, sync_buttons, 8},
        // The Connect dialog adds the strip as 11 images (its button table has 11 buttons).
        {MAKEINTRESOURCEA(IDR_CONNECT_TOOLBAR), "Connect dialog toolbar", 16, 15, 11, 8},
    };
    for (const Strip &strip : strips)
        expect_strip(quillon, strip);
    expect_icons_of_both_sizes(quillon, 17);
}
