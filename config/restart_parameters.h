// ProfileRestartParameters: what is needed to offer resuming an interrupted transfer, stored as
// one text of five lines (a session's "Restart Parameters").
//
//   direction        1 download, 2 upload, 0 nothing to resume
//   transfer type
//   restart offset   one token of printable characters without blanks, at most 11
//   source path      one line, at most 259 characters
//   destination path one line, at most 259 characters
#pragma once

#include "framework/cstring.h"
#include "framework/object.h"

class ProfileRestartParameters : public CObject
{
    DECLARE_SERIAL(ProfileRestartParameters)
public:
    static const int kMaxOffsetLength = 11;
    static const int kMaxPathLength = 259;

    int m_direction = 0;
    int m_transferType = 0;
    CString m_restartOffset;
    CString m_sourcePath;
    CString m_destinationPath;

    ProfileRestartParameters() = default;
    explicit ProfileRestartParameters(LPCSTR text) { Parse(text); }
    ProfileRestartParameters(const ProfileRestartParameters& other) = default;
    ProfileRestartParameters& operator=(const ProfileRestartParameters& other) = default;

    // "%d\n%d\n%s\n%s\n%s" of the five members.
    CString Format() const;
    // Takes the five fields, or resets the record when the text does not give all of them or a
    // field is too long. The line breaks may be any run of white space (CR LF too).
    void Parse(LPCSTR text);
    void Reset();
    bool IsPending() const { return m_direction != 0; }
};
