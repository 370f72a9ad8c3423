// The result of one library operation: the worst code met so far.
//
// A run goes on after most per-entry problems (a damaged entry, an unsafe name) and reports
// the worst of them at the end; a stop request always wins, because the program treats it
// differently from a failure.
#pragma once
#include "cy32_api.h"

namespace cy32 {

class Outcome {
public:
    void note(int code)
    {
        if (m_code == CY_STOPPED)
            return;
        if (code == CY_STOPPED || code > m_code)
            m_code = code;
    }
    int code() const { return m_code; }
    bool stopped() const { return m_code == CY_STOPPED; }
    // True once the run must end: stopped, out of memory, or the disk is full.
    bool fatal() const { return m_fatal || stopped(); }
    void set_fatal(int code)
    {
        note(code);
        m_fatal = true;
    }

private:
    int m_code = CY_OK;
    bool m_fatal = false;
};

}  // namespace cy32
