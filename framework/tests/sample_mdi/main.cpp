// The sample MDI program: the framework's documents, views, frames, splitters and
// bars in one small window, for looking at and for the GUI tests.
#include <windows.h>

#include "sample_app.h"

SampleApp theApp;

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
