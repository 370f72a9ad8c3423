// Text helpers for labels: see text_utils.h.
#include "text_utils.h"

#include <string>
#include <vector>

// Prepares text for labels and shortens paths until they fit a given width. CompactPathToControl
// supplies a callback that measures text in the control's device context, and CompactPathToWidth
// tries shorter and shorter forms against it. The path is cut apart once, by SplitForCompacting,
// and each form is rebuilt from those parts. While this happens separators are backslashes; if the
// input had a "/", every separator becomes "/" again before a form is measured or returned.
void ReplaceChar(CString& text, char ch, char replacement)
{
    text.Replace(ch, replacement);
}

CString EscapeAmpersands(LPCSTR text)
{
    CString out;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        out += *p;
        if (*p == '&')
            out += '&';
    }
    return out;
}

namespace {

struct PathParts
{
    std::string head;                 // "C:", "\\server\" or ""
    std::vector<std::string> levels;  // directory levels between head and file name
    bool rooted = false;              // the directory starts with "\"
    std::string fileName;             // base name and extension
};

// "C:\a\b\f.txt" gives head "C:", rooted true, levels "a" and "b", and file name "f.txt". In
// "\\server\share\f.txt" the head already includes its closing separator, so rooted stays false
// and "share" is the first level.
PathParts SplitForCompacting(const std::string& path)
{
    PathParts parts;
    size_t pos = 0;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        // A network path keeps "\\server\" as its head.
        size_t end = path.find('\\', 2);
        if (end == std::string::npos) {
            parts.fileName = path;
            return parts;
        }
        parts.head = path.substr(0, end + 1);
        pos = end + 1;
    } else if (path.size() >= 2 && path[1] == ':') {
        parts.head = path.substr(0, 2);
        pos = 2;
    }
    const size_t lastSep = path.rfind('\\');
    // The last separator can belong to the head, as in "\\server\f.txt"; without this test lastSep
    // - pos would wrap around.
    if (lastSep == std::string::npos || lastSep < pos) {
        parts.fileName = path.substr(pos);
        return parts;
    }
    parts.fileName = path.substr(lastSep + 1);
    std::string directory = path.substr(pos, lastSep - pos);
    if (!directory.empty() && directory[0] == '\\') {
        parts.rooted = true;
        directory.erase(0, 1);
    }
    size_t start = 0;
    // An empty directory, as in "C:\f.txt", must give no levels; without the second condition the
    // first pass would push an empty one.
    while (start <= directory.size() && !directory.empty()) {
        size_t sep = directory.find('\\', start);
        if (sep == std::string::npos)
            sep = directory.size();
        parts.levels.push_back(directory.substr(start, sep - start));
        start = sep + 1;
    }
    return parts;
}

}  // namespace

CString CompactPathToWidth(LPCSTR path, int width, const std::function<int(const CString&)>& measure)
{
    CString full(path != nullptr ? path : "");
    if (measure(full) <= width)
        return full;
    const bool slashes = full.Find('/') >= 0;
    full.Replace('/', '\\');
    auto finish = [&](const std::string& text) {
        CString result(text);
        if (slashes)
            result.Replace('\\', '/');
        return result;
    };
    auto fits = [&](const std::string& text) { return measure(finish(text)) <= width; };

    const PathParts parts = SplitForCompacting(std::string(full));
    const std::string head = parts.head + (parts.rooted ? "\\" : "");
    if (parts.levels.size() >= 2) {
        const std::string first = head + parts.levels[0] + "\\...\\";
        // With levels a, b and c after "C:\", the tries are "C:\a\...\c\f.txt" and then
        // "C:\a\...\f.txt".
        for (size_t drop = 1; drop < parts.levels.size(); ++drop) {
            std::string candidate = first;
            for (size_t i = drop + 1; i < parts.levels.size(); ++i)
                candidate += parts.levels[i] + "\\";
            candidate += parts.fileName;
            if (fits(candidate))
                return finish(candidate);
        }
    }
    // A "\\server\" head drops its closing separator because the first form below adds its own.
    std::string trimmedHead = parts.head;
    if (!trimmedHead.empty() && trimmedHead.back() == '\\')
        trimmedHead.pop_back();
    const std::string candidates[] = {
        trimmedHead + "\\...\\" + parts.fileName,
        "...\\" + parts.fileName,
        parts.fileName,
    };
    for (const std::string& c : candidates)
        if (fits(c))
            return finish(c);
    return finish(parts.fileName);
}

CString CompactPathToControl(LPCSTR path, HWND control)
{
    RECT client = {};
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    // WM_GETFONT returns null when the control uses the system font; the DC then keeps the font it
    // already has.
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    auto measure = [dc](const CString& text) {
        SIZE size = {};
        GetTextExtentPoint32A(dc, text, text.GetLength(), &size);
        return static_cast<int>(size.cx);
    };
    CString result = CompactPathToWidth(path, client.right - client.left, measure);
    // The previous font goes back before the DC is released, and measure must not run after that
    // because it holds dc.
    if (old != nullptr)
        SelectObject(dc, old);
    ReleaseDC(control, dc);
    return result;
}
