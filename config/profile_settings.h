// Typed settings: each object holds one value of the application profile (CWinApp's registry
// section), knows its key name and how its value is written as text.
//
// Every class has the same three steps: Load(section, key, default) remembers the key and reads
// the value (or takes the default), Set changes the value in memory, Save(section) writes it
// under the remembered key. Nothing reaches the registry before Save. Reading never creates a
// key (the framework's profile calls). The composite settings (placement, list-view and frame
// state) keep their text in a ProfileString and parse it at Load, format it at Save.
#pragma once

#include <windows.h>

#include "framework/arrays.h"
#include "framework/cstring.h"

// An integer stored as a registry DWORD.
class ProfileInt
{
public:
    CString m_key;
    int m_value = 0;

    void Load(LPCSTR section, LPCSTR key, int defaultValue);
    void Set(int value);
    BOOL Save(LPCSTR section) const;
    operator int() const { return m_value; }
};

// A text stored as itself.
class ProfileString
{
public:
    CString m_value;
    CString m_key;

    virtual ~ProfileString() = default;
    virtual void Load(LPCSTR section, LPCSTR key, LPCSTR defaultValue);
    // Assigns only when the new text differs byte for byte.
    void Set(LPCSTR value);
    void Set(const CString& value) { Set(static_cast<LPCSTR>(value)); }
    virtual BOOL Save(LPCSTR section) const;
    operator LPCSTR() const { return m_value; }
};

// A text held plain in memory and stored scrambled (scrambler.h).
class ProfileScrambledString : public ProfileString
{
public:
    void Load(LPCSTR section, LPCSTR key, LPCSTR defaultValue) override;
    BOOL Save(LPCSTR section) const override;
};

// A window placement stored as "flags,show command,left,top,right,bottom".
class ProfileWindowPlacement
{
public:
    static constexpr const char* kDefaultText = "0,1,0,0,0,0";

    WINDOWPLACEMENT m_placement{};
    ProfileString m_text;

    void Load(LPCSTR section, LPCSTR key, LPCSTR defaultText = kDefaultText);
    BOOL Save(LPCSTR section);
    // Clears the placement (maximised position -4,-4) and reads up to six numbers; fields the
    // text does not reach stay 0.
    void Parse(LPCSTR text);
    CString Format() const;
};

// One column of a list view: width and two values that belong to the view.
struct ListViewColumn
{
    int m_width = -1;
    int m_second = 1;
    int m_third = 0;
};

// A list view's state: four view integers, the column count and one entry per column, stored as
// "%d,%d,%lu,%d,%d" and ",width,second,third" per column.
class ProfileListViewState
{
public:
    int m_view1 = 1;
    int m_view2 = 1;
    unsigned long m_view3 = 1;
    int m_view4 = 0;
    int m_columnCount = 0;
    CArray<ListViewColumn> m_columns;
    ProfileString m_text;

    void Load(LPCSTR section, LPCSTR key, LPCSTR defaultText = "");
    BOOL Save(LPCSTR section);
    // Reads the whole text; a text that fits neither the widths-only nor the three-values form
    // gives the default state (1, 1, 1, 0, no columns).
    void Parse(LPCSTR text);
    CString Format() const;
    void SetDefault();
};

// Three integers of a frame's panes, stored as "%d,%d,%d".
class ProfileFrameState
{
public:
    int m_values[3] = { 0, 0, 0 };
    ProfileString m_text;

    void Load(LPCSTR section, LPCSTR key, LPCSTR defaultText);
    BOOL Save(LPCSTR section);
    // Fields the text does not supply keep their values.
    void Parse(LPCSTR text);
    CString Format() const;
};
