// Parameter files: the set-up of a whole engine from a text file (kr_isam.h).
//
// The file is read as whitespace-separated words, each bounded: a name longer than 255
// characters or a number that is not a plain decimal within -32768..32767 makes its line
// unreadable, so nothing is ever written past a buffer. The grammar: the first line (buffers,
// index files, node sectors, data files), then per data file its line and two further names,
// per index file of it its line, its name and its segment lines, per member its line, its name
// and its segment lines.
#include "kr_isam.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kr_files.h"
#include "kr_instance.h"
#include "kr_int.h"
#include "kr_keys.h"

namespace kr {

namespace {

constexpr size_t kMaxWord = 255;

struct Words {
    std::vector<std::string> words;
    size_t next = 0;
    bool tooLong = false;   // a word over the bound was met (it stands in the list cut short)

    bool AtEnd() const { return next >= words.size(); }
    // The next word as a number: false when there is none or it is not one.
    bool Number(int* out)
    {
        if (AtEnd())
            return false;
        const std::string& w = words[next++];
        if (w.empty() || w.size() > 6)
            return false;
        size_t i = (w[0] == '-' || w[0] == '+') ? 1 : 0;
        if (i == w.size())
            return false;
        long v = 0;
        for (; i < w.size(); ++i) {
            if (w[i] < '0' || w[i] > '9')
                return false;
            v = v * 10 + (w[i] - '0');
        }
        if (w[0] == '-')
            v = -v;
        if (v < -32768 || v > 32767)
            return false;
        *out = static_cast<int>(v);
        return true;
    }
    // The next word as a name: false when there is none or it is over the bound.
    bool Name(std::string* out, bool* overlong)
    {
        if (AtEnd())
            return false;
        const std::string& w = words[next++];
        *overlong = w.size() > kMaxWord;
        *out = w;
        return !*overlong;
    }
};

int ReadWords(const char* path, Words& out)
{
    FILE* f = OpenStream(path, "r", 3);
    if (!f)
        return kErrCannotOpen;
    std::string word;
    int c;
    while ((c = fgetc(f)) != EOF) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty())
                out.words.push_back(word);
            word.clear();
        } else if (word.size() <= kMaxWord) {   // one byte past the bound marks it overlong
            word += static_cast<char>(c);
        }
    }
    if (!word.empty())
        out.words.push_back(word);
    fclose(f);
    return 0;
}

int Fail(int code, int file)
{
    if (EngineState* st = Current()) {
        st->isamErr = code;
        st->isamFile = code ? file : -1;
    }
    return code;
}

// Reads n numbers of one line: 0, the line's unreadable error, or 195 when the file ended first.
int Line(Words& w, int* values, int n, int unreadable)
{
    for (int i = 0; i < n; ++i) {
        if (w.AtEnd())
            return kErrParamEndsEarly;
        if (!w.Number(&values[i]))
            return unreadable;
    }
    return 0;
}

// A file number the line takes: 22 out of range, 46 taken already.
int TakeNumber(int file, std::vector<bool>& taken)
{
    if (file < 0 || file >= static_cast<int>(taken.size()))
        return kErrFileNumber;
    if (taken[static_cast<size_t>(file)])
        return kErrNumberInUse;
    taken[static_cast<size_t>(file)] = true;
    return 0;
}

int Segments(Words& w, int count, std::vector<IsamSegment>& out)
{
    for (int s = 0; s < count; ++s) {
        int v[3];
        if (int rc = Line(w, v, 3, kErrParamSegmentLine))
            return rc;
        out.push_back({v[0], v[1], v[2]});
    }
    return 0;
}

bool Exists(const char* name)
{
    FILE* f = fopen(name, "rb");
    if (f)
        fclose(f);
    return f != nullptr;
}

}  // namespace

int StartFromParameterFile(const char* path)
{
    Words w;
    if (int rc = ReadWords(path, w))
        return rc;
    int first[4];
    int rc = Line(w, first, 4, kErrParamFirstLine);
    if (rc)
        return rc == kErrParamEndsEarly ? kErrParamFirstLine : rc;
    const int buffers = first[0], indexFiles = first[1], sectors = first[2], dataFiles = first[3];
    if (buffers < 0 || indexFiles < 0 || sectors < 1 || dataFiles < 0)
        return kErrParamFirstLine;
    const int files = indexFiles + dataFiles;
    if ((rc = StartIsamEngine(buffers, files, sectors, buffers)) != 0)
        return rc;
    Fail(0, -1);
    std::vector<bool> taken(static_cast<size_t>(files + 3), false);
    // A failure stops the engine again (closing what was opened), so nothing stays half set up;
    // the result tells what failed.
    auto failAndStop = [&](int code, int /*file*/) {
        StopEngine();
        return code;
    };

    for (int d = 0; d < dataFiles; ++d) {
        int v[6];
        std::string name, extra[2];
        bool overlong = false;
        if (w.AtEnd())
            return failAndStop(kErrParamEndsEarly, -1);
        if (!w.Number(&v[0]) || !w.Name(&name, &overlong))
            return failAndStop(kErrParamDataLine, -1);
        if ((rc = Line(w, v + 1, 4, kErrParamDataLine)) != 0)
            return failAndStop(rc, v[0]);
        const int dataNo = v[0], recLen = v[1], ext = v[2], mode = v[3], indexes = v[4];
        if (indexes < 0 || indexes > 32)
            return failAndStop(kErrTooManyIndexes, dataNo);
        if ((rc = TakeNumber(dataNo, taken)) != 0 || ((mode & 0x200) && (rc = TakeNumber(dataNo + 1, taken)) != 0))
            return failAndStop(rc, dataNo);
        for (std::string& e : extra) {
            if (w.AtEnd())
                return failAndStop(kErrParamDataNames, dataNo);
            if (!w.Name(&e, &overlong))
                return failAndStop(kErrParamDataLine, dataNo);
        }
        const int fileMode = (mode & ~0x200) | kFilePermanent;
        rc = Exists(name.c_str()) ? OpenFile(dataNo, name.c_str(), fileMode)
                                  : CreateDataFile(dataNo, name.c_str(), recLen, static_cast<uint32_t>(ext), fileMode);
        if (rc)
            return failAndStop(rc, dataNo);
        FileControl* dfc = GetFileControl(dataNo);
        dfc->texts[0] = extra[0];
        dfc->texts[1] = extra[1];
        dfc->texts[2] = path;
        dfc->parameterFile = true;

        std::vector<IsamIndexDef> defs;
        for (int i = 0; i < indexes; ++i) {
            int x[11];
            if (w.AtEnd())
                return failAndStop(kErrParamEndsEarly, dataNo);
            if (!w.Number(&x[0]) || !w.Name(&name, &overlong))
                return failAndStop(kErrParamIndexLine, dataNo);
            if ((rc = Line(w, x + 1, 9, kErrParamIndexLine)) != 0)
                return failAndStop(rc, x[0]);
            const int indexNo = x[0], keyLen = x[1], keyType = x[2], dups = x[3], members = x[4], iext = x[5],
                      imode = x[6], empty = x[7], nullKey = x[8], segments = x[9];
            if (segments < 1 || segments > 12)
                return failAndStop(kErrTooManySegments, indexNo);
            if (members < 0 || members > 31)
                return failAndStop(kErrParamIndexLine, indexNo);
            for (int k = 0; k <= members; ++k)
                if ((rc = TakeNumber(indexNo + k, taken)) != 0)
                    return failAndStop(rc, indexNo + k);
            std::string text;
            if (w.AtEnd())
                return failAndStop(kErrParamIndexName, indexNo);
            if (!w.Name(&text, &overlong))
                return failAndStop(kErrParamIndexLine, indexNo);
            IsamIndexDef def;
            def.file = indexNo;
            def.empty = static_cast<uint8_t>(empty);
            def.nullKey = nullKey != 0;
            if ((rc = Segments(w, segments, def.segments)) != 0)
                return failAndStop(rc, indexNo);
            bool create = !Exists(name.c_str());
            rc = create ? CreateIndexFile(indexNo, name.c_str(), keyLen, keyType, dups, members,
                                          static_cast<uint32_t>(iext), imode | kFilePermanent)
                        : OpenFile(indexNo, name.c_str(), imode | kFilePermanent);
            if (rc)
                return failAndStop(rc, indexNo);
            // An index opened as it stands must have the members the lines that follow describe.
            if (!create && GetFileControl(indexNo)->members.size() != static_cast<size_t>(members))
                return failAndStop(kErrMember, indexNo);
            GetFileControl(indexNo)->texts[0] = text;
            GetFileControl(indexNo)->texts[2] = path;
            GetFileControl(indexNo)->parameterFile = true;
            defs.push_back(def);
            for (int k = 1; k <= members; ++k) {
                int m[7];
                if (w.AtEnd())
                    return failAndStop(kErrParamEndsEarly, indexNo);
                if ((rc = Line(w, m, 7, kErrParamMemberLine)) != 0)
                    return failAndStop(rc, indexNo + k);
                if (m[0] != indexNo + k)
                    return failAndStop(kErrParamMemberNumber, m[0]);
                if (m[6] < 1 || m[6] > 12)
                    return failAndStop(kErrTooManySegments, m[0]);
                if (w.AtEnd())
                    return failAndStop(kErrParamMemberName, m[0]);
                if (!w.Name(&text, &overlong))
                    return failAndStop(kErrParamMemberLine, m[0]);
                IsamIndexDef md;
                md.file = m[0];
                md.empty = static_cast<uint8_t>(m[4]);
                md.nullKey = m[5] != 0;
                if ((rc = Segments(w, m[6], md.segments)) != 0)
                    return failAndStop(rc, m[0]);
                if (create && (rc = CreateIndexMember(indexNo, m[1], m[2], m[3], k)) != 0)
                    return failAndStop(rc, m[0]);
                GetFileControl(m[0])->texts[0] = text;
                GetFileControl(m[0])->texts[2] = path;
                GetFileControl(m[0])->parameterFile = true;
                defs.push_back(md);
            }
        }
        if (defs.size() > 32)
            return failAndStop(kErrTooManyIndexes, dataNo);
        if ((rc = DefineIsamSet(dataNo, defs)) != 0)
            return failAndStop(rc, IsamErrorFile());
    }
    return 0;
}

}  // namespace kr
