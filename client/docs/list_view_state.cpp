// ListViewState (see list_view_state.h).
#include "list_view_state.h"

#include "config/profile_settings.h"

// Copies a list pane's layout from its stored setting and back; both directions must pair the view
// words with the same fields, and those pairs do not follow the fields' numbering.
void ListViewState::Load(const ProfileListViewState& stored, bool attributesColumn)
{
    *this = ListViewState();
    words[0] = stored.m_view3;
    words[1] = static_cast<unsigned long>(stored.m_view1);
    words[2] = static_cast<unsigned long>(stored.m_view2);
    words[3] = static_cast<unsigned long>(stored.m_view4);
    columnCount = attributesColumn ? 5 : 4;
    const int storedColumns = static_cast<int>(stored.m_columns.GetSize());
    // The view words and columnCount set above remain; only order and width fall back.
    if (stored.m_columnCount < 4 || storedColumns < 4)
        return;  // too few to trust: the defaults
    // Both counts must reach 5: a stored count of 5 with four array entries takes 4.
    const int taken = stored.m_columnCount >= 5 && storedColumns >= 5 ? 5 : 4;
    for (int i = 0; i < taken; ++i) {
        const ListViewColumn& column = stored.m_columns[i];
        columns[i].order = column.m_third;
        columns[i].width = column.m_width;
    }
}

void ListViewState::Store(ProfileListViewState& stored) const
{
    stored.m_view3 = words[0];
    stored.m_view1 = static_cast<int>(words[1]);
    stored.m_view2 = static_cast<int>(words[2]);
    stored.m_view4 = static_cast<int>(words[3]);
    // Every column is written, whatever columnCount says, so a hidden column keeps its width and
    // order.
    stored.m_columnCount = kColumns;
    stored.m_columns.SetSize(kColumns);
    for (int i = 0; i < kColumns; ++i) {
        ListViewColumn column;
        column.m_width = columns[i].width;
        column.m_second = 1;
        column.m_third = columns[i].order;
        stored.m_columns[i] = column;
    }
}
