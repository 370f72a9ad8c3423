// ReportPacer: the routine reports may be held back, but none of what the observer must see is
// lost or comes out of order, whatever the clock does between the calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ftp/ops/report_pacer.h"
#include "ftp/ops/transfer_request.h"
#include "common/recording_observer.h"

namespace {

using Recorder = opstest::RecordingObserver;

LineEntry Line(const char *text, int kind)
{
    LineEntry line;
    line.text = text;
    line.length = -1;
    line.kind = kind;
    return line;
}

}  // namespace

// Two files' routine reports, then a failure's status and the end: every log line in order with
// its side and kind, the latest paths, type and routine status before the failure's status, and
// the progress before the end.
TEST(ReportPacer, KeepsEveryLineAndTheLatestOfTheRestInOrder)
{
    Recorder recorder;
    ReportPacer pacer;
    pacer.SetTarget(&recorder);
    pacer.RoutineTransferType(-1);
    pacer.RoutineItemPaths("/a/one", "C:\\one");
    pacer.RoutineStatus("Changing directories ...");
    pacer.RoutineLogLine(Line("opening one", 1), 1);
    pacer.RoutineTransferType(2);
    pacer.RoutineProgress(TRUE);
    pacer.RoutineLogLine(Line("one done", 2), 1);
    pacer.RoutineItemPaths("/a/two", nullptr);
    pacer.RoutineStatus("Transferring ...");
    pacer.RoutineLogLine(Line("opening two", 1), 2);
    pacer.SetStatusText("Failed to open file: two");
    pacer.RoutineProgress(FALSE);
    pacer.OperationFinished(TransferOperationRequest(), 2);

    EXPECT_EQ(recorder.Of("log"), (std::vector<std::string>{ "log1 opening one 1", "log1 one done 2", "log2 opening two 1" }));
    ASSERT_GE(recorder.statuses.size(), 2u);
    EXPECT_EQ(recorder.statuses[recorder.statuses.size() - 2], "Transferring ...");
    EXPECT_EQ(recorder.statuses.back(), "Failed to open file: two");
    const int failure = recorder.IndexOf("status Failed to open file: two");
    // What was kept came before the failure's status: the second file's source (its destination
    // left as it was), the type 2.
    const std::vector<std::string> paths = recorder.Of("paths");
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.back().rfind("paths /a/two ", 0), 0u) << paths.back();
    EXPECT_LT(recorder.IndexOf(paths.back()), failure);
    const int type = recorder.IndexOf("type 2");
    ASSERT_GE(type, 0);
    EXPECT_LT(type, failure);
    EXPECT_LT(recorder.IndexOf("log2 opening two 1"), failure);
    // The last progress and then the end, nothing after it.
    ASSERT_GE(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[recorder.calls.size() - 2], "progress");
    EXPECT_EQ(recorder.calls.back(), "finished 2");
}

// A report made from inside the observer (a cancel from a progress report) comes after what was
// kept; a new observer gets nothing meant for the old one; without one, nothing is told.
TEST(ReportPacer, ReentryAndTargets)
{
    Recorder first, second;
    ReportPacer pacer;
    pacer.SetTarget(&first);
    first.onProgress = [&] { pacer.SetStatusText("Transfer aborted."); };
    pacer.RoutineStatus("Transferring ...");
    pacer.RoutineProgress(TRUE);
    pacer.RoutineLogLine(Line("kept", 1), 1);
    pacer.Flush();
    EXPECT_EQ(first.statuses.back(), "Transfer aborted.");
    EXPECT_EQ(first.Of("log"), std::vector<std::string>{ "log1 kept 1" });

    pacer.RoutineStatus("Checking file ...");
    pacer.SetTarget(&second);
    EXPECT_EQ(first.statuses.back(), "Checking file ...") << "handed to the observer it was meant for";
    EXPECT_TRUE(second.calls.empty());
    pacer.SetTarget(nullptr);
    pacer.RoutineLogLine(Line("nobody", 1), 1);
    pacer.UpdateElapsed();
    EXPECT_TRUE(second.calls.empty());
    EXPECT_EQ(first.Of("log").size(), 1u);
}
