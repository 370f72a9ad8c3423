// ListViewState: the column layout an Explorer document keeps for its list pane, read from the
// stored "Local/Remote ListView State v2" setting when the document is made and written back
// when it closes.
//
// The setting's four view words are kept as its third, first, second and fourth value and
// written back to the same places. Columns: "Name", "Size", "Type", "Date Modified" and
// "Attributes", each {order, width (-1 default), alignment, title}; the fifth is shown only with
// "Display Attributes Column". A stored state of fewer than 4 columns is ignored (defaults); with
// 4, "Attributes" keeps order 4 and the default width. Closing always stores all 5 columns as
// (width, 1, order), so a hidden "Attributes" keeps its place.
#pragma once

#include "framework/cstring.h"

class ProfileListViewState;

struct ListViewState
{
    static constexpr int kColumns = 5;
    static constexpr int kAttributesColumn = 4;  // the one column that may be hidden
    struct Column
    {
        int order;
        int width;
        int alignment;  // 0 left, 1 right
        const char* title;
    };

    // View mode (the list's style word: its low two bits), auto arrange, sort order (0 none,
    // 1 ascending, 2 descending), sort column.
    unsigned long words[4] = { 1, 1, 1, 0 };
    enum Word { kViewMode = 0, kAutoArrange = 1, kSortOrder = 2, kSortColumn = 3 };
    int columnCount = 4;
    Column columns[kColumns] = {
        { 0, -1, 0, "Name" },          { 1, -1, 1, "Size" },         { 2, -1, 0, "Type" },
        { 3, -1, 0, "Date Modified" }, { 4, -1, 0, "Attributes" },
    };

    // From the stored setting; attributesColumn: "Display Attributes Column".
    void Load(const ProfileListViewState& stored, bool attributesColumn);
    // Into the setting: the four words to their places, 5 columns of (width, 1, order).
    void Store(ProfileListViewState& stored) const;
};
