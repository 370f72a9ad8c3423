// Resource and command ids of the sample MDI program.
#pragma once

#define IDR_MAINFRAME 128   // main frame: menu, accelerators, tool bar, title
#define IDR_SAMPLETYPE 129  // the document template: menu, accelerators, document string

#define ID_SAMPLE_MARK 32771       // the document toggles its mark (check mark, tool bar button)
#define ID_SAMPLE_VIEWCMD 32772    // only the list view handles it
#define ID_SAMPLE_FRAMECMD 32773   // only the child frame handles it
#define ID_SAMPLE_APPCMD 32774     // only the application handles it
#define ID_SAMPLE_ORPHAN 32775     // nobody handles it
#define ID_SAMPLE_SHARED 32776     // the list view (when it does not decline) and the document
#define ID_SAMPLE_RENAME 32777     // its menu text names the document
#define ID_SAMPLE_MODE_A 32778     // two radio commands handled as a range
#define ID_SAMPLE_MODE_B 32779
#define ID_SAMPLE_LOCKED 32780     // handled, but disabled while the document is locked
#define ID_SAMPLE_TOGGLE_LOG 32781 // shows or hides the log row of the child frame's splitter
#define ID_SAMPLE_MODIFY 32782     // marks the document modified

#define ID_INDICATOR_MODE 32790    // status pane showing the document's mode
#define IDW_PANE_STATUS 32791      // the child frame's second status bar
