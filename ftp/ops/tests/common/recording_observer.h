// An operation observer that records everything an operation reports, for the operations'
// tests: every call as one line of text in order, and each kind of report on its own.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ftp/ops/operation_observer.h"
#include "ftp/ops/transfer_request.h"

namespace opstest {

class RecordingObserver : public OperationObserver {
public:
    struct Line {
        int side;
        std::string text;
        int kind;
    };

    // Every call, one line each: "paths S D", "type N", "statistics N", "status TEXT",
    // "logSIDE TEXT KIND", "progress" or "progress detail", "elapsed", "attention", "finished N".
    std::vector<std::string> calls;
    std::vector<std::string> statuses;
    std::vector<Line> lines;
    std::vector<int> statistics;   // ShowFileStatistics flags
    std::vector<int> results;      // one a finish
    int result = -1;               // the latest finish's
    TransferOperationRequest finished;   // the request of the latest finish
    int elapsed = 0, attention = 0, attentionStops = 0;
    // Run on each progress report and each finish (a test cancels or ends its wait there).
    std::function<void()> onProgress, onFinished;

    void SetItemPaths(LPCSTR source, LPCSTR destination) override
    {
        calls.push_back(std::string("paths ") + (source ? source : "-") + " " + (destination ? destination : "-"));
    }
    void SetTransferType(int type) override { calls.push_back("type " + std::to_string(type)); }
    void ShowFileStatistics(BOOL show) override
    {
        statistics.push_back(show ? 1 : 0);
        calls.push_back("statistics " + std::to_string(statistics.back()));
    }
    void SetStatusText(LPCSTR text) override
    {
        statuses.push_back(text ? text : "");
        calls.push_back("status " + statuses.back());
    }
    void LogLines(const LineEntry *entries, int count, int side) override
    {
        for (int i = 0; i < count; ++i) {
            lines.push_back({side, std::string(entries[i].text, size_t(entries[i].length)), entries[i].kind});
            calls.push_back("log" + std::to_string(side) + " " + lines.back().text + " " +
                            std::to_string(entries[i].kind));
        }
    }
    void UpdateProgress(BOOL detail) override
    {
        calls.push_back(detail ? "progress detail" : "progress");
        if (onProgress)
            onProgress();
    }
    void UpdateElapsed() override
    {
        ++elapsed;
        calls.push_back("elapsed");
    }
    void RequestAttention(BOOL flash) override
    {
        flash ? ++attention : ++attentionStops;
        calls.push_back("attention");
    }
    void OperationFinished(const TransferOperationRequest &request, int r) override
    {
        finished = request;
        results.push_back(r);
        result = r;
        calls.push_back("finished " + std::to_string(r));
        if (onFinished)
            onFinished();
    }

    bool Ended() const { return !results.empty(); }

    // The calls of one kind (their text's first word), in order; a call's place, or -1.
    std::vector<std::string> Of(const std::string &kind) const
    {
        std::vector<std::string> out;
        for (const std::string &call : calls)
            if (call.compare(0, kind.size(), kind) == 0)
                out.push_back(call);
        return out;
    }
    int IndexOf(const std::string &call) const
    {
        auto at = std::find(calls.begin(), calls.end(), call);
        return at == calls.end() ? -1 : int(at - calls.begin());
    }

    bool HasStatus(const std::string &text) const
    {
        return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
    }

    // The operation's own prefix of its log lines ("Name(%08X): "), made from this observer.
    std::string Prefix(const char *format) const
    {
        char text[64];
        snprintf(text, sizeof text, format, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(this)));
        return text;
    }
    bool Logged(int side, const std::string &text) const
    {
        for (const Line &line : lines)
            if (line.side == side && line.text == text)
                return true;
        return false;
    }
    // A line of the side whose text after the prefix starts with `start`.
    bool LoggedStarting(int side, const std::string &prefix, const std::string &start) const
    {
        for (const Line &line : lines)
            if (line.side == side && line.text.rfind(prefix + start, 0) == 0)
                return true;
        return false;
    }

    // The log lines of either side without a transfer's "Transfer(XXXXXXXX): " prefix.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const Line &line : lines)
            out.push_back(line.text.size() > 20 && line.text.compare(0, 9, "Transfer(") == 0 ? line.text.substr(20)
                                                                                            : line.text);
        return out;
    }
    bool Logged(const std::string &text) const
    {
        std::vector<std::string> texts = Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    int CountLogged(const std::string &prefix) const
    {
        int n = 0;
        for (const std::string &t : Texts())
            n += t.rfind(prefix, 0) == 0;
        return n;
    }

    std::string Describe() const
    {
        std::string out;
        for (int r : results)
            out += "result " + std::to_string(r) + "\n";
        for (const std::string &s : statuses)
            out += "  status " + s + "\n";
        for (const Line &line : lines)
            out += "  log " + std::to_string(line.side) + " " + line.text.substr(0, 160) + "\n";
        return out;
    }
};

}  // namespace opstest
