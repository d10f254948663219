// Internal interface between the areas of the platform core (not part of the public layer).
#pragma once

#include "win32_base.h"

namespace kuv::core {

// Creates the message queue of a thread when the thread is created (before it first runs), so
// that messages posted to a new thread are kept.
void CreateThreadQueue(DWORD threadId);

// Drops the message queue of a thread that has ended.
void DestroyThreadQueue(DWORD threadId);

// The menu facility's part of DefWindowProc (class menus at creation, the menu bar opened by
// mouse and keyboard); true when it answered the message, with the answer in *result.
bool MenuDefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

}  // namespace kuv::core
