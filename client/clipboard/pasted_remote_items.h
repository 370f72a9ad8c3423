// Remote items pasted or dropped anywhere in the program (on the local window, or on another
// remote window): the "FilePropertyList" block read and checked, the document that wrote it
// found, and the items a transfer can take picked out. Refusals are shown as message boxes.
#pragma once

#include <windows.h>

#include <vector>

#include "ftp/fileobject.h"

class CDocument;

// Reads the block and finds the live remote document that wrote it, which the items are to be
// transferred from. A block of another process, a damaged block and a closed source session are
// refused with their message and give null (items then empty or not to be used).
CDocument* ReadPastedRemoteItems(HGLOBAL block, std::vector<FileObject>& items);

// Moves the items into sources, leaving out links whose target kind is unknown (they cannot be
// transferred): the user is warned at each one and may give up the whole paste. FALSE when the
// user gave up or sources is left empty (nothing to transfer).
BOOL TakeTransferableItems(std::vector<FileObject>& items, std::vector<FileObject>& sources);
