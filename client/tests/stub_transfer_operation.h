// A transfer operation whose steps do nothing, for tests that only read the figures and counts
// an operation reports (the getters are the test's to override or the base's to answer).
#pragma once

#include <windows.h>

#include "ftp/ops/transfer_operation.h"

class StubTransferOperation : public TransferOperationBase
{
public:
    BOOL Start() override { return FALSE; }
    void Cancel() override {}

protected:
    void OnNextItem(LPARAM) override {}
    void OnEnterDirectory(LPARAM) override {}
    void EndListing() override {}
    void OnStartFile(LPARAM) override {}
    void EndTransfers() override {}
    void Finish() override {}
    void OnCloseStep() override {}
};
