// The transfer operation base and its sink: message dispatch, Finish once however many
// WM_FINISH are queued, the progress and closing timers, the closing steps by message when no
// timer is used, the drag-and-drop wait of a prompt, and the statistics before any data.
#include "ops_test_support.h"

#include "common/recording_observer.h"
#include "tests/common/loopback_support.h"
#include "transfer_operation.h"

using namespace opstest;

namespace {

// An operation that records which steps ran; a closing step posts WM_FINISH after `closeSteps`.
class StepOperation : public TransferOperationBase {
public:
    std::vector<std::string> steps;
    int closeSteps = 0, closeStepsToFinish = 3;

    BOOL Start() override { return StartProgress(); }
    void Cancel() override
    {
        m_cancelling = TRUE;
        BeginClosing();
    }
    void OnNextItem(LPARAM a) override { steps.push_back("next " + std::to_string(a)); }
    void OnEnterDirectory(LPARAM a) override { steps.push_back("enter " + std::to_string(a)); }
    void EndListing() override {}
    void OnStartFile(LPARAM a) override { steps.push_back("start " + std::to_string(a)); }
    void EndTransfers() override {}
    void Finish() override
    {
        steps.push_back("finish");
        ReportFinished(m_request);
    }
    void OnCloseStep() override
    {
        if (++closeSteps == closeStepsToFinish)
            PostStep(WM_FINISH);
    }
    // The closing steps by message, as when no timer can be had.
    void CloseByMessages()
    {
        m_cancelling = TRUE;
        BeginClosingByMessages();
    }
    using TransferOperationBase::PostStep;
    using TransferOperationBase::WaitForDragToEnd;
    // Timers that cannot be had (ids as bits).
    UINT refusedTimers = 0;
    BOOL SetSinkTimer(UINT_PTR id) override
    {
        return (refusedTimers & (1u << id)) ? FALSE : TransferOperationBase::SetSinkTimer(id);
    }
};

class TransferOperationTest : public AppTest {};

TransferOperationRequest Request()
{
    TransferOperationRequest r;
    r.text = "kept";
    return r;
}

}  // namespace

// The sink forwards its messages with their arguments; three queued WM_FINISH end the
// operation once; the rebuilt record keeps the text; deleting the operation from inside
// OperationFinished is safe.
TEST_F(TransferOperationTest, SinkDispatchAndFinishOnce)
{
    RecordingObserver observer;
    StepOperation *op = new StepOperation;
    ASSERT_TRUE(op->Create(Request()));
    op->SetObserver(&observer);
    EXPECT_EQ(op->GetBytesPerSecond(), 0.0);   // no data yet: no division
    EXPECT_EQ(op->GetTransferMode(), 3);
    op->PostStep(TransferOperationBase::WM_NEXT_ITEM, 5);
    op->PostStep(TransferOperationBase::WM_ENTER_DIRECTORY, 6);
    op->PostStep(TransferOperationBase::WM_START_FILE, 1024);
    for (int i = 0; i < 3; ++i)
        op->PostStep(TransferOperationBase::WM_FINISH);
    bool deleted = false;
    std::vector<std::string> steps;
    observer.onFinished = [&] {
        steps = op->steps;
        delete op;
        deleted = true;
    };
    ASSERT_TRUE(testenv::pump_until([&] { return deleted; }, 5000));
    testenv::pump_for(200);
    EXPECT_EQ(steps, (std::vector<std::string>{"next 5", "enter 6", "start 1024", "finish"}));
    EXPECT_EQ(observer.results, std::vector<int>{0});
    EXPECT_EQ(std::string(observer.finished.text), "kept");
}

// Timer 1 reports the elapsed time; a cancel while it runs closes on its ticks without timer 2;
// a cancel before the start closes on timer 2; both end cancelled, once.
TEST_F(TransferOperationTest, ProgressAndClosingTimers)
{
    for (bool started : {true, false}) {
        SCOPED_TRACE(started ? "started" : "not started");
        RecordingObserver observer;
        StepOperation op;
        ASSERT_TRUE(op.Create(Request()));
        op.SetObserver(&observer);
        if (started) {
            ASSERT_TRUE(op.Start());
            ASSERT_TRUE(testenv::pump_until([&] { return observer.elapsed >= 1; }, 5000));
        }
        op.Cancel();
        EXPECT_TRUE(op.IsClosing());
        EXPECT_EQ(op.IsTimerRunning(TransferOperationBase::TIMER_CLOSING), !started);
        ASSERT_TRUE(testenv::pump_until([&] { return !observer.results.empty(); }, 10000));
        testenv::pump_for(1200);   // further ticks would show as more steps
        EXPECT_EQ(op.closeSteps, 3);
        EXPECT_EQ(observer.results, std::vector<int>{1});
        EXPECT_FALSE(op.IsTimerRunning(TransferOperationBase::TIMER_PROGRESS));
        EXPECT_FALSE(op.IsTimerRunning(TransferOperationBase::TIMER_CLOSING));
    }
}

// Closing steps by message go on step after step until the operation has finished, then stop;
// without a closing timer they keep its pace (posted again at once, they took the thread for
// nothing: three steps in a few milliseconds).
TEST_F(TransferOperationTest, ClosingStepsByMessageStopAtTheEnd)
{
    for (bool timerRefused : {false, true}) {
        SCOPED_TRACE(timerRefused ? "no closing timer" : "closing timer taken after the first step");
        RecordingObserver observer;
        StepOperation op;
        ASSERT_TRUE(op.Create(Request()));
        op.SetObserver(&observer);
        if (timerRefused)
            op.refusedTimers = 1u << TransferOperationBase::TIMER_CLOSING;
        ULONGLONG start = GetTickCount64();
        op.CloseByMessages();
        ASSERT_TRUE(testenv::pump_until([&] { return !observer.results.empty(); }, 10000));
        ULONGLONG took = GetTickCount64() - start;
        op.PostStep(TransferOperationBase::WM_CLOSE_STEP);   // late: ignored once finished
        testenv::pump_for(1200);
        EXPECT_EQ(op.closeSteps, 3);
        EXPECT_EQ(observer.results, std::vector<int>{1});
        // Three steps, the first at once: two periods at the least.
        EXPECT_GE(took, 2 * TransferOperationBase::TimerPeriod - 50);
    }
}

// A prompt that would wait for a drag and drop whose wait timer cannot start is shown at once:
// nothing would ever end the wait.
TEST_F(TransferOperationTest, PromptIsShownWhenTheDragWaitCannotStart)
{
    RecordingObserver observer;
    StepOperation op;
    ASSERT_TRUE(op.Create(Request()));
    op.SetObserver(&observer);
    op.refusedTimers = 1u << TransferOperationBase::TIMER_DRAG_WAIT;
    m_app->m_dragInProgress = 1;
    EXPECT_FALSE(op.WaitForDragToEnd(TransferOperationBase::PROMPT_TRANSFER_TYPE, 77));
    m_app->m_dragInProgress = 0;
    EXPECT_EQ(op.GetPendingPrompt(), TransferOperationBase::PROMPT_NONE);
    EXPECT_EQ(observer.attention, 0);
}

// A prompt needed during a drag and drop waits: the frame flashes on every tick while the drag
// flag is set, and once it clears the flashing stops and the transfer-type prompt is entered
// again (WM_START_FILE with its argument).
TEST_F(TransferOperationTest, PromptWaitsForTheDragToEnd)
{
    RecordingObserver observer;
    StepOperation op;
    ASSERT_TRUE(op.Create(Request()));
    op.SetObserver(&observer);
    m_app->m_dragInProgress = 0;
    EXPECT_FALSE(op.WaitForDragToEnd(TransferOperationBase::PROMPT_TRANSFER_TYPE, 77));
    m_app->m_dragInProgress = 1;
    EXPECT_TRUE(op.WaitForDragToEnd(TransferOperationBase::PROMPT_TRANSFER_TYPE, 77));
    EXPECT_EQ(op.GetPendingPrompt(), TransferOperationBase::PROMPT_TRANSFER_TYPE);
    ASSERT_TRUE(testenv::pump_until([&] { return observer.attention >= 3; }, 5000));
    EXPECT_TRUE(op.steps.empty());   // not shown while the drag runs
    m_app->m_dragInProgress = 0;
    ASSERT_TRUE(testenv::pump_until([&] { return !op.steps.empty(); }, 5000));
    EXPECT_EQ(op.steps, std::vector<std::string>{"start 77"});
    EXPECT_EQ(observer.attentionStops, 1);
    EXPECT_FALSE(op.IsTimerRunning(TransferOperationBase::TIMER_DRAG_WAIT));
    EXPECT_EQ(op.GetPendingPrompt(), TransferOperationBase::PROMPT_NONE);
}
