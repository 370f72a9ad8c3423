// Builds a dialog template in memory (DLGTEMPLATE with DS_SETFONT) for tests that
// exercise the in-memory forms of dialogs and property pages.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class DialogTemplateBuilder
{
public:
    // A popup dialog (or, with child set, a property page) in dialog units.
    DialogTemplateBuilder(const char* caption, short cx, short cy, bool child = false)
    {
        const DWORD style = child ? (DS_SETFONT | WS_CHILD | WS_CAPTION | WS_DISABLED)
                                  : (DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
        Put<DWORD>(style);
        Put<DWORD>(0);   // extended style
        Put<WORD>(0);    // item count, patched per item
        Put<short>(0);
        Put<short>(0);
        Put<short>(cx);
        Put<short>(cy);
        Put<WORD>(0);    // no menu
        Put<WORD>(0);    // the dialog class
        PutText(caption);
        Put<WORD>(8);
        PutText("MS Shell Dlg");
    }

    void AddEdit(WORD id, short x, short y, short cx, short cy)
    {
        AddItem(0x0081, "", id, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, x, y, cx, cy);
    }
    void AddButton(WORD id, const char* text, short x, short y, short cx, short cy, bool isDefault)
    {
        AddItem(0x0080, text, id, WS_CHILD | WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x,
                y, cx, cy);
    }
    void AddCheck(WORD id, const char* text, short x, short y, short cx, short cy)
    {
        AddItem(0x0080, text, id, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, x, y, cx, cy);
    }

    LPCDLGTEMPLATEA Get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(m_words.data()); }

private:
    void AddItem(WORD atom, const char* text, WORD id, DWORD style, short x, short y, short cx, short cy)
    {
        while (m_words.size() % 2 != 0)
            m_words.push_back(0);  // items start on a DWORD boundary
        Put<DWORD>(style);
        Put<DWORD>(0);
        Put<short>(x);
        Put<short>(y);
        Put<short>(cx);
        Put<short>(cy);
        Put<WORD>(id);
        Put<WORD>(0xFFFF);
        Put<WORD>(atom);
        PutText(text);
        Put<WORD>(0);  // no creation data
        ++m_words[4];  // cdit: the WORD after style and extended style
    }
    template <class T>
    void Put(T value)
    {
        const WORD* p = reinterpret_cast<const WORD*>(&value);
        for (size_t i = 0; i < sizeof(T) / sizeof(WORD); ++i)
            m_words.push_back(p[i]);
    }
    void PutText(const char* text)
    {
        for (const char* p = text; *p != '\0'; ++p)
            m_words.push_back(static_cast<unsigned char>(*p));
        m_words.push_back(0);
    }

    std::vector<WORD> m_words;
};
