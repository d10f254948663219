// The editor frame of a plug-in library: its window classes and drawing objects, the borderless
// topmost editor popup painted from the face bitmap, and its placement on screen.
#include <cstring>

#include "plugin_framework.h"

extern const unsigned char gPluginResourceArchive[];
extern const std::size_t gPluginResourceArchiveSize;

HMODULE gPluginModule = nullptr;
PluginUiResources gUi = {};

namespace {

HDC gEditorDc = nullptr;

// The frame's own procedure until an effect supplies one: the face, nothing else.
LRESULT CALLBACK FaceOnlyEditorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // BeginPaint and EndPaint validate the update region; without them Windows would keep sending
  // WM_PAINT.
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    PaintEditorFace(ps.hdc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Finds the module that contains this function's own address, which is the library even when
// another program loaded it. The reference count is left unchanged, so no FreeLibrary is owed.
void FindPluginModule() {
  gPluginModule = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&FindPluginModule), &gPluginModule);
  if (gPluginModule == nullptr) gPluginModule = GetModuleHandle(nullptr);  // linked into a program
}

// Both sizes come back as 0 when the bitmap is null or cannot be queried.
void BitmapSize(HBITMAP bitmap, int32_t& width, int32_t& height) {
  BITMAP b = {};
  width = height = 0;
  if (bitmap != nullptr && GetObject(bitmap, sizeof b, &b) != 0) {
    width = b.bmWidth;
    height = b.bmHeight;
  }
}

}  // namespace

void InitPluginUi() {
  FindPluginModule();
  // Linked into a program (its tests) the pictures join the program's own resources.
  if (gPluginModule != nullptr && gPluginModule == GetModuleHandle(nullptr))
    KuvRegisterProgramResources(gPluginResourceArchive, gPluginResourceArchiveSize);
  else if (gPluginModule != nullptr)
    KuvRegisterModuleResources(gPluginModule, gPluginResourceArchive, gPluginResourceArchiveSize);
  // One structure serves both registrations, since RegisterClass copies it. The module handle and
  // the arrow cursor carry over to the second class; style, procedure, background and name are
  // replaced.
  WNDCLASSA wc = {};
  wc.style = CS_BYTEALIGNCLIENT | CS_SAVEBITS;
  wc.lpfnWndProc = gEditorInfo.messageProc != nullptr ? gEditorInfo.messageProc : MessageWindowProc;
  wc.hInstance = gPluginModule;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = gEditorInfo.messageClass;
  RegisterClass(&wc);
  // CS_OWNDC gives the editor window one device context for its whole life, so the font and
  // background mode chosen in OpenEditorWindow stay in force between drawings.
  wc.style = CS_BYTEALIGNCLIENT | CS_OWNDC;
  wc.lpfnWndProc = gEditorInfo.editorProc != nullptr ? gEditorInfo.editorProc : FaceOnlyEditorProc;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
  wc.lpszClassName = gEditorInfo.editorClass;
  RegisterClass(&wc);
  gUi.face = LoadBitmap(gPluginModule, gEditorInfo.faceBitmap);
  gUi.latch = LoadBitmap(gPluginModule, gEditorInfo.latchBitmap);
  gUi.tapLight = gEditorInfo.tapLightBitmap != nullptr ? LoadBitmap(gPluginModule, gEditorInfo.tapLightBitmap) : nullptr;
  // The face sets the editor's size: OpenEditorWindow uses these numbers for a window that has not
  // been placed yet.
  BitmapSize(gUi.face, gUi.faceWidth, gUi.faceHeight);
  gUi.blackBrush = CreateSolidBrush(0x000000);
  gUi.greyBrush = CreateSolidBrush(0xC0C0C0);
  for (HPEN& pen : gUi.handlePens) pen = CreatePen(PS_SOLID, 1, PLUGIN_LABEL_COLOUR);
  gUi.whitePen = CreatePen(PS_SOLID, 1, 0xFFFFFF);
  gPlusMinusCursor = LoadCursor(gPluginModule, "PlusMinusCursor");
}

// Everything InitPluginUi made is gone before the library is unmapped, the classes included, so
// a reload registers them afresh.
void ShutdownPluginUi() {
  for (HBITMAP* b : {&gUi.face, &gUi.latch, &gUi.tapLight})
    if (*b != nullptr) DeleteObject(*b), *b = nullptr;
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(gUi.blackBrush), static_cast<HGDIOBJ>(gUi.greyBrush),
                    static_cast<HGDIOBJ>(gUi.handlePens[0]), static_cast<HGDIOBJ>(gUi.handlePens[1]),
                    static_cast<HGDIOBJ>(gUi.whitePen)})
    if (o != nullptr) DeleteObject(o);
  // Clears the handles just deleted, so a second call finds nothing left to delete.
  gUi = {};
  if (gPlusMinusCursor != nullptr) DestroyCursor(gPlusMinusCursor);
  gPlusMinusCursor = nullptr;
  // Windows refuses to unregister a class that still has a window, so the editor must be closed
  // before this point.
  UnregisterClass(gEditorInfo.editorClass, gPluginModule);
  UnregisterClass(gEditorInfo.messageClass, gPluginModule);
}

// The rectangle includes its right and bottom edges, hence the + 1: {10, 20, 19, 29} copies 10 by
// 10 pixels. Source and target use the same coordinates, so the bitmap must be laid out like the
// editor itself. A null bitmap or device context draws nothing.
void BlitBitmapRect(const RECT& rect, HBITMAP bitmap, HDC dc) {
  if (bitmap == nullptr || dc == nullptr) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(dc, rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1, source, rect.left, rect.top,
         SRCCOPY);
  // The bitmap has to leave the memory context, because it can be selected into only one at a time
  // and cannot be deleted while selected.
  SelectObject(source, old);
  DeleteDC(source);
}

void PaintEditorFace(HDC dc) { BlitBitmapRect({0, 0, gUi.faceWidth - 1, gUi.faceHeight - 1}, gUi.face, dc); }

HDC EditorDc() { return gEditorDc; }

// =============================================================================================
// Opening and closing
// =============================================================================================
void OpenEditorWindow(HWND parent) {
  // An editor that is already open is repainted where it stands rather than created again.
  if (gEditorWindow != nullptr) {
    RepaintEditorWindow();
    return;
  }
  if (gEditorRect.right == 0) {
    // editorRect holds left, top, width, height; a width of 0 means never placed.
    int32_t width = gUi.faceWidth, height = gUi.faceHeight, left, top;
    RECT pr;
    if (parent != nullptr && GetWindowRect(parent, &pr)) {
      left = pr.left + 40;
      top = pr.top + 40;
    } else {
      left = (gScreenWidth - width) / 2;
      top = 80;
    }
    gHost->reqText = 0;
    // The host gets the addresses of left and top, so it can replace the proposed position, while
    // width and height go by value. gEditorRect is filled after the request returns.
    gHost->reqCaption = reinterpret_cast<uintptr_t>(&left);
    gHost->reqHint = reinterpret_cast<uintptr_t>(&top);
    gHost->reqArg4 = width;
    gHost->reqArg5 = height;
    SendHostRequest(FXREQ_PLACE_WINDOW, 0);
    // These fields held addresses of local variables, which must not outlive this block.
    gHost->reqCaption = gHost->reqHint = 0;
    gEditorRect = {left, top, width, height};
  }
  // Kept on screen at the right and bottom; the left and top edges are left as they are.
  if (gEditorRect.left + gEditorRect.right > gScreenWidth) gEditorRect.left = gScreenWidth - gEditorRect.right - 4;
  if (gEditorRect.top + gEditorRect.bottom > gScreenHeight) gEditorRect.top = gScreenHeight - gEditorRect.bottom - 4;
  HWND w = CreateWindowEx(WS_EX_TOPMOST, gEditorInfo.editorClass, "", WS_POPUP | WS_CLIPCHILDREN, gEditorRect.left,
                          gEditorRect.top, gEditorRect.right, gEditorRect.bottom, gRequestWindow, nullptr,
                          gPluginModule, nullptr);
  // On failure gEditorWindow stays null, so a later call tries again with the position already
  // worked out.
  if (w == nullptr) return;
  gEditorWindow = w;
  // The device context is set up before the window is shown, because UpdateWindow paints at once
  // and drawing code may fetch it through EditorDc.
  gEditorDc = GetDC(w);
  SetBkMode(gEditorDc, TRANSPARENT);
  if (gHostUiFont != nullptr) SelectObject(gEditorDc, gHostUiFont);
  ShowWindow(w, SW_SHOW);
  UpdateWindow(w);
  SetFocus(w);
}

void CloseEditorWindow() {
  if (gEditorWindow != nullptr) {
    // A drag in progress ends with the window: no step of the worker draws into it any more.
    if (gValueEdit.active) {
      HaltValueDragSteps();
      gValueEdit.parameter = 0;
    }
    if (gValueEdit.active || gSliderDrag.active) ClipCursor(nullptr);
    gSliderDrag.active = 0;
    gSliderDrag.param = -1;
    CloseFrameWindows();
    RECT r;
    // Saved while the window still exists, so the next opening returns to the place the user moved
    // it to. Right and bottom become width and height here.
    if (GetWindowRect(gEditorWindow, &r)) gEditorRect = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    if (gEditorDc != nullptr) ReleaseDC(gEditorWindow, gEditorDc);
    gEditorDc = nullptr;
    HWND w = gEditorWindow;
    // Cleared before DestroyWindow, so code reached by the messages sent during destruction sees
    // the editor as closed.
    gEditorWindow = nullptr;
    DestroyWindow(w);
    gShownInstance = -1;
    if (gEditorInfo.requestUpdateOnClose) SendHostRequest(FXREQ_UPDATE_WINDOWS, 0);
    return;
  }
  gShownInstance = -1;
}

// Hands out the window's long-lived context, or null when no editor is open. ReleaseEditorDc
// therefore does nothing; CloseEditorWindow gives the context back.
HDC AcquireEditorDc() { return gEditorDc; }
void ReleaseEditorDc(HDC) {}

// =============================================================================================
// Commands 102 and 105: redraws of the shown instance's controls
// =============================================================================================
void RedrawChangedControls() {
  if (gEditorWindow == nullptr) return;
  int32_t i = gHost->cmdArg0;
  // An instance of -1 means whichever one is shown and skips the channel test. Any other number
  // must be the shown instance, with a matching channel.
  if (i != -1 && (i != gShownInstance || !ChannelMatches(i, gHost->cmdArg1))) return;
  int32_t s = gShownInstance;
  if (!IsAssigned(s)) return;
  for (int32_t k = 0; k < gEffect.paramCount; k++) {
    int32_t p = gEffect.applyOrder[k];
    // Controls whose value equals the one in previousParams are left alone, which limits the
    // drawing to what changed.
    if (CurrentParam(s, p) != gSlots[s].previousParams[p]) RedrawEffectControl(p, CurrentParam(s, p));
  }
}

void RedrawParamControl() {
  int32_t i = gHost->cmdArg0, p = gHost->cmdArg2;
  if (gEditorWindow == nullptr || !IsAssigned(i) || i != gShownInstance || !ChannelMatches(i, gHost->cmdArg1)) return;
  // The index comes from the command, so it is checked before paramRange uses it.
  if (p < 0 || p >= gEffect.paramCount) return;
  ParamRange r = gEffect.paramRange(i, p);
  int32_t v = gHost->cmdArg4;
  // Draws the value carried by the command, limited to the parameter's range: with a range of 0 to
  // 100, a value of 130 is drawn as 100.
  RedrawCommandControl(p, v < r.minimum ? r.minimum : v > r.maximum ? r.maximum : v);
}

void RepaintEditorWindow() {
  if (gEditorWindow != nullptr) {
    // FALSE skips erasing, so the class's dark background does not flash before the face is
    // painted. UpdateWindow then has the paint done before this function returns.
    InvalidateRect(gEditorWindow, nullptr, FALSE);
    UpdateWindow(gEditorWindow);
  }
}
