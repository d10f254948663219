// The main window's two-row head (title strip with its system buttons, network indicator and
// session path; button bar with the engine lamp, load readout, solo indicator, channel-kind
// buttons, sync lamp and current-mixer caption), its click routes, and the one-row title bar
// of every other window.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"
#include "views/views.h"

// Paints the main window's title strip, button bar and lamps, turns clicks on them into actions,
// and paints the title bars of other windows. The height gTitleBarHeight is also the offset of the
// second row, and while it is 0 the strip painters draw nothing. PaintMainTitleStrip sets the
// drag, caption and network rectangles, and OnTitleStripLeftClick tests against them, so clicks
// depend on the last paint. Lamps are drawn over the bar bitmap and put out by copying that part
// of the bitmap back.
int32_t gTitleBarHeight = 0;
int32_t gMainStripBottom = 0;
RECT gMainDragRect{}, gSessionCaptionRect{}, gHostIndicatorRect{}, gRemoteIndicatorRect{};
// The path now on the strip. Empty means it has to be drawn, whatever gSessionPath holds.
char gLastSessionCaption[MAX_PATH] = "";
// Becomes 1 at the first right click on a kind's button and returns to 0 when the button of
// another kind is used.
int32_t gKindRightClicks[CHANNEL_KIND_COUNT] = {};

namespace {
bool SamePathIgnoringCase(const char* a, const char* b) {
  // The casts matter because tolower is undefined for negative values, which a plain char can hold
  // for accented letters.
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // At least one string has ended here, so they match only if both have; a path that merely begins
  // with the other is different.
  return *a == *b;
}

// Whole-bitmap copy at (x, y).
void DrawPiece(HDC dc, HBITMAP bitmap, int x, int y, int width, int height) {
  if (dc == nullptr || bitmap == nullptr || width <= 0 || height <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  GuardedBitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}
void DrawPiece(HDC dc, const SkinBitmap& piece, int x, int y) {
  DrawPiece(dc, piece.handle, x, y, piece.info.bmWidth, piece.info.bmHeight);
}
// Tiles a piece from x0 to x1 (exclusive).
void TilePiece(HDC dc, const SkinBitmap& piece, int x0, int x1, int y) {
  // A piece without width would leave x where it is and the loop would not end.
  if (piece.info.bmWidth <= 0) return;
  // The limit applies to where a tile starts, so the last one may reach past x1 and is cut off
  // only by the DC's own clipping.
  for (int x = x0; x < x1; x += piece.info.bmWidth) DrawPiece(dc, piece, x, y);
}

int ClientWidth() {
  RECT client{};
  if (gMainWindow == nullptr || !GetClientRect(gMainWindow, &client)) return 0;
  return client.right;
}
// Painting and hit testing both take the position from here, so the system buttons stay clickable
// where they are drawn after the window is resized.
int SysLeft() { return ClientWidth() - gTitleBar[TITLE_MAIN_SYS].info.bmWidth; }

// A rectangle of the active set moved by (dx, dy).
RECT Shifted(int which, int dx, int dy) {
  // The stored rectangles are relative to their own bitmap. The shift is made on a copy, which
  // leaves the active set as it was.
  RECT r = gTitleStripRects[which];
  OffsetRect(&r, dx, dy);
  return r;
}

// Needs the offset the piece was drawn with: (SysLeft(), 0) for the system buttons and (0,
// gTitleBarHeight) for the button bar.
bool ClickIn(int which, int dx, int dy) { return IsLastClickInRect(&gTitleStripRects[which], dx, dy) != 0; }

// The DC the strips draw into outside WM_PAINT.
struct MainDc {
  HDC dc;
  bool own;
  // Uses gMainDC when there is one and otherwise borrows a DC for the life of the object. With
  // neither a DC nor a window, dc stays null, which is why most users test it.
  MainDc() : dc(gMainDC), own(false) {
    if (dc == nullptr && gMainWindow != nullptr) {
      dc = GetDC(gMainWindow);
      own = true;
    }
  }
  ~MainDc() {
    // Only a borrowed DC is given back; gMainDC outlives this object.
    if (own) ReleaseDC(gMainWindow, dc);
  }
};

void DrawBoxText(HDC dc, const RECT& box, const char* text) {
  RECT r{box.left + 2, box.top + 2, box.right, box.bottom};
  DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// The network boxes right to left, ending 20 pixels left of the system bitmap; returns the
// left edge of the last box.
int DrawNetworkIndicator(HDC dc, int sysLeft) {
  const SkinBitmap& lamp = gTitleBar[gNetConnected ? TITLE_MAIN_NET_ON : TITLE_MAIN_NET_OFF];
  // With sysLeft 900, a lamp 30 wide goes to 850. Boxes 100 wide then start at 750, 650 and 550,
  // and a host's fourth at 450, which is the value returned.
  int x = sysLeft - 20 - lamp.info.bmWidth;
  DrawPiece(dc, lamp, x, 0);
  const SkinBitmap& box = gTitleBar[TITLE_MAIN_NET_MODE_VIEW];
  char first[32], rights[64];
  FormatUserRights(gOwnRights, rights, sizeof(rights));
  const bool host = gNetworkMode == NET_MODE_HOST;
  if (host)
    std::snprintf(first, sizeof(first), "Host/Master");
  else if (gRemoteSlot > 0)
    std::snprintf(first, sizeof(first), "Remote - %u", static_cast<unsigned>(gRemoteSlot));
  else
    first[0] = '\0';
  // A remote shows the first three texts, so rights stands third for it. A host has its address
  // third and its rights fourth.
  const char* texts[4] = {first, gComputerName, host ? gLocalAddress : rights, rights};
  const int count = host ? 4 : 3;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, gInactiveCaptionColor);
  // Drawn right to left: the last text sits nearest the lamp.
  for (int i = count - 1; i >= 0; --i) {
    x -= box.info.bmWidth;
    DrawPiece(dc, box, x, 0);
    RECT r{x, 0, x + box.info.bmWidth, box.info.bmHeight};
    DrawBoxText(dc, r, texts[i]);
    // Only the leftmost box takes clicks. The rectangle of the other role stays empty, as
    // PaintMainTitleStrip left it.
    if (i == 0) (host ? gHostIndicatorRect : gRemoteIndicatorRect) = RECT{r.left, r.top, r.right - 1, r.bottom - 1};
  }
  return x;
}

// Press feedback of a button-bar button.
void FlashBarButton(int which) {
  MainDc main;
  FlashBitmapRegion(&gTitleStripRects[which], gTitleBar[TITLE_MAIN_BTN_BAR].handle, main.dc, 0, gTitleBarHeight);
}

void KindButton(int kind, bool right) {
  // Indexed by channel kind, so the order here must follow the CK_ values.
  static constexpr int kButtons[CHANNEL_KIND_COUNT] = {TSR_INPUT, TSR_RETURN, TSR_OUTPUT};
  FlashBarButton(kButtons[kind]);
  if (right) {
    // First right click: the channel of that kind visited last; then the next one each time.
    if (gKindRightClicks[kind] == 0) {
      gKindRightClicks[kind] = 1;
      // The latch must be set before JumpToChannelKind runs below; a left click sets neither
      // latch.
      gAltLatch = 1;
    } else {
      gShiftLatch = 1;
    }
  }
  // Only the other kinds are reset. A left click on the same button keeps its count, so the next
  // right click there still moves on to the next channel.
  for (int k = 0; k < CHANNEL_KIND_COUNT; ++k)
    if (k != kind) gKindRightClicks[k] = 0;
  JumpToChannelKind(kind);
}
}  // namespace

// =============================================================================================
// Painting
// =============================================================================================
void TileMainBackground(HDC dc) {
  RECT client;
  if (dc == nullptr || gMainWindow == nullptr || !GetClientRect(gMainWindow, &client)) return;
  const int slot = SB_MAIN_BKGRND;
  const int w = SkinInfo(slot).bmWidth, h = SkinInfo(slot).bmHeight;
  // Besides providing the plain fill, this keeps a zero size away from the loops below, which
  // would not advance.
  if (SkinHandle(slot) == nullptr || w <= 0 || h <= 0) {
    if (gDarkBrush != nullptr) FillRect(dc, &client, gDarkBrush);
    return;
  }
  for (int y = 0; y < client.bottom; y += h)
    for (int x = 0; x < client.right; x += w) DrawPiece(dc, SkinHandle(slot), x, y, w, h);
}

void PaintMainTitleStrip(HDC dc) {
  if (gTitleBarHeight == 0 || dc == nullptr) return;
  const int width = ClientWidth(), sysLeft = SysLeft();
  const SkinBitmap& begin = gTitleBar[TITLE_MAIN_BEG];
  DrawPiece(dc, begin, 0, 0);
  // The tiles run the full width, under the system buttons too, so the system bitmap has to be
  // drawn after them.
  TilePiece(dc, gTitleBar[TITLE_MAIN_TILE], begin.info.bmWidth, width, 0);
  DrawPiece(dc, gTitleBar[TITLE_MAIN_SYS], sysLeft, 0);
  // Covers the network boxes as well, which is why the click handler tests those first.
  gMainDragRect = RECT{0, 0, sysLeft, gTitleBarHeight};
  gSessionCaptionRect = RECT{CAPTION_INSET, 0, sysLeft, gTitleBarHeight - 2};
  // Emptied on each paint, so boxes that are no longer drawn stop taking clicks.
  gHostIndicatorRect = gRemoteIndicatorRect = RECT{};
  if (gNetworkMode == NET_MODE_HOST || gNetworkMode == NET_MODE_REMOTE)
    gSessionCaptionRect.right = DrawNetworkIndicator(dc, sysLeft) - 8;
  gLastSessionCaption[0] = '\0';  // the path goes on the fresh strip again
}

void UpdateMainTitleStrip(int force) {
  if (gMainWindow == nullptr || !IsWindowVisible(gMainWindow) || gTitleBarHeight == 0) return;
  const char* path = gSessionPath;
  // An unchanged path needs no drawing, even if its letter case differs. Activation does not
  // change the path, so a caller that wants the new caption colour must pass force.
  if (!force && path[0] != '\0' && SamePathIgnoringCase(path, gLastSessionCaption)) return;
  MainDc main;
  if (main.dc == nullptr) return;
  // Repainting the whole strip wipes the old path. It also empties gLastSessionCaption, so the new
  // path can be stored only after this call.
  PaintMainTitleStrip(main.dc);
  if (path[0] == '\0') return;  // not remembered: every call repaints while none is open
  char text[MAX_PATH + 8];
  std::snprintf(text, sizeof(text), "[ %s ]", path);
  SetBkMode(main.dc, TRANSPARENT);
  SetTextColor(main.dc, gActiveWindow == gMainWindow ? gActiveCaptionColor : gInactiveCaptionColor);
  HGDIOBJ oldFont = gUiFont != nullptr ? SelectObject(main.dc, gUiFont) : nullptr;
  RECT r = gSessionCaptionRect;
  // A path too long for the space is shortened in its middle, so the file name at the end is kept
  // as far as possible.
  DrawText(main.dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS);
  if (oldFont != nullptr) SelectObject(main.dc, oldFont);
  std::snprintf(gLastSessionCaption, sizeof(gLastSessionCaption), "%s", path);
}

void PaintMainButtonBar(HDC dc) {
  if (gTitleBarHeight == 0 || dc == nullptr) return;
  const SkinBitmap& bar = gTitleBar[TITLE_MAIN_BTN_BAR];
  // The bitmap covers any lit lamps and the mixer caption, so both have to be drawn again after
  // this.
  DrawPiece(dc, bar, 0, gTitleBarHeight);
  const SkinBitmap client{SkinHandle(SB_MAIN_CLIENT), SkinInfo(SB_MAIN_CLIENT)};
  TilePiece(dc, client, bar.info.bmWidth, ClientWidth(), gTitleBarHeight);
}

void DrawCurrentMixerCaption(HDC dc) {
  if (gTitleBarHeight == 0 || dc == nullptr) return;
  // The text is drawn transparently, so the bare bar is copied back first; otherwise the new name
  // would lie on top of the old one.
  BlitBitmapRegion(&gTitleStripRects[TSR_MIXER_CAPTION], gTitleBar[TITLE_MAIN_BTN_BAR].handle, dc, 0, gTitleBarHeight);
  const int m = gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0;
  // The 4 spare characters are the space, the two braces and the terminating NUL around two
  // full-length names.
  char text[MIXER_NAME_CHARS + LABEL_CHARS + 4];
  const char* label = gChannelLabels[m][FIRST_OUTPUT];
  if (m > 0 && label[0] != '\0')
    std::snprintf(text, sizeof(text), "%.*s {%.*s}", MIXER_NAME_CHARS, MixerNames[m], LABEL_CHARS, label);
  else
    std::snprintf(text, sizeof(text), "%.*s", MIXER_NAME_CHARS, MixerNames[m]);
  RECT r = Shifted(TSR_MIXER_CAPTION, 0, gTitleBarHeight);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, gActiveCaptionColor);
  DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void PaintMainIndicators() {
  if (gTitleBarHeight == 0) return;
  MainDc main;
  if (main.dc == nullptr) return;
  auto lamp = [&](int slot, int where) {
    // With noCapture set, PressBitmapButton only draws and leaves the record of a pressed button
    // alone, so no restore bitmap or window is needed.
    PressBitmapButton(&gTitleStripRects[where], nullptr, SkinHandle(slot), main.dc, nullptr, 1, 0, gTitleBarHeight);
  };
  if (gEngineStarted) lamp(SB_MAIN_LIVE_LAMP, TSR_ENGINE_LAMP);
  if (gSoloFollow) lamp(SB_MAIN_SOLO_LAMP, TSR_SOLO_IMAGE);
  // Shares its place with the lamp above, so when both conditions hold this later picture is the
  // one seen.
  if (gDefaultSoloCount != 0 || gSoloIndicatorLit) lamp(SB_MAIN_LIVE_LAMP, TSR_SOLO_IMAGE);
}

void DrawSoloLamp(int lit) {
  if (gTitleBarHeight == 0) return;
  MainDc main;
  if (main.dc == nullptr) return;
  if (lit)
    PressBitmapButton(&gTitleStripRects[TSR_SOLO_IMAGE], nullptr,
                      SkinHandle(gSoloFollow ? SB_MAIN_SOLO_LAMP : SB_MAIN_LIVE_LAMP), main.dc, nullptr, 1, 0,
                      gTitleBarHeight);
  else
    BlitBitmapRegion(&gTitleStripRects[TSR_SOLO_IMAGE], gTitleBar[TITLE_MAIN_BTN_BAR].handle, main.dc, 0,
                     gTitleBarHeight);
}

void DrawSyncLamp(int image) {
  if (gTitleBarHeight == 0) return;
  MainDc main;
  if (main.dc == nullptr) return;
  // 0 puts the lamp out, 1 shows the waiting picture and any other value the locked one.
  if (image != 0)
    PressBitmapButton(&gTitleStripRects[TSR_SYNC], nullptr, SkinHandle(image == 1 ? SB_MAIN_SYNC_WAIT : SB_MAIN_SYNC_LOCK),
                      main.dc, nullptr, 1, 0, gTitleBarHeight);
  else
    BlitBitmapRegion(&gTitleStripRects[TSR_SYNC], gTitleBar[TITLE_MAIN_BTN_BAR].handle, main.dc, 0, gTitleBarHeight);
}

void RedrawCurrentMixerCaption() {
  MainDc main;
  DrawCurrentMixerCaption(main.dc);
}

void DrawEngineLamp(int lit) {
  if (gTitleBarHeight == 0) return;
  MainDc main;
  if (main.dc == nullptr) return;
  if (lit)
    PressBitmapButton(&gTitleStripRects[TSR_ENGINE_LAMP], nullptr, SkinHandle(SB_MAIN_LIVE_LAMP), main.dc, nullptr, 1, 0,
                      gTitleBarHeight);
  else
    BlitBitmapRegion(&gTitleStripRects[TSR_ENGINE_LAMP], gTitleBar[TITLE_MAIN_BTN_BAR].handle, main.dc, 0,
                     gTitleBarHeight);
}

void PaintMainWindow(HDC dc) {
  PaintMainTitleStrip(dc);
  // The strip painter has just emptied gLastSessionCaption, so an open session's path is drawn
  // here even without force.
  UpdateMainTitleStrip(0);
  PaintMainButtonBar(dc);
  DrawCurrentMixerCaption(dc);
  // Comes after the button bar, which would otherwise paint over the lit lamps.
  PaintMainIndicators();
  if (gEngineRunning)
    DrawCpuLoadReadout();
  else
    ResetCpuLoadReadout();
}

// =============================================================================================
// Clicks
// =============================================================================================
void OnTitleStripLeftClick() {
  const int sysLeft = SysLeft();
  static constexpr int kSystem[3] = {TSR_MINIMISE, TSR_MAXIMISE, TSR_CLOSE};
  for (int button : kSystem) {
    if (!ClickIn(button, sysLeft, 0)) continue;
    // Closing is refused at once while the devices run, unless a host runs them.
    if (button == TSR_CLOSE && gEngineRunning && gNetworkMode != NET_MODE_REMOTE) {
      SetNoticeText("", "Engine Is Still Live");
      ShowNotice(-1, -1, 200, 70, 800, -1);
      return;
    }
    if (!WaitForMessage(1000, WM_LBUTTONUP)) return;  // held too long: nothing
    {
      // The block ends the life of the DC before the window is minimised, resized or closed.
      MainDc main;
      FlashBitmapRegion(&gTitleStripRects[button], gTitleBar[TITLE_MAIN_SYS].handle, main.dc, sysLeft, 0);
    }
    if (button == TSR_MINIMISE) {
      // Set before ShowWindow, which sends its size messages before it returns, so their handlers
      // already see the flag.
      gSelfMinimised = 1;
      ShowWindow(gMainWindow, SW_SHOWMINNOACTIVE);
    } else if (button == TSR_MAXIMISE) {
      ShowWindow(gMainWindow, IsZoomed(gMainWindow) ? SW_RESTORE : SW_SHOWMAXIMIZED);
    } else {
      // Posted rather than sent, so this handler has returned before the close is dealt with.
      PostMessage(gMainWindow, WM_CLOSE, 0, 0);
    }
    return;
  }
  // A box that is not drawn has a right edge of 0, and the second test keeps such an empty
  // rectangle from taking a click at the corner.
  if (IsLastClickInRect(&gHostIndicatorRect, 0, 0) && gHostIndicatorRect.right > 0) {
    ShowConnectedRemotesMenu();
    return;
  }
  if (IsLastClickInRect(&gRemoteIndicatorRect, 0, 0) && gRemoteIndicatorRect.right > 0) {
    ShowRemoteSessionMenu();
    return;
  }
  if (IsLastClickInRect(&gMainDragRect, 0, 0)) {
    // A maximised window is not dragged, and the click ends here without moving the activation.
    if (IsZoomed(gMainWindow)) return;
    StartCaptionDrag(gMainWindow);
  }
  ActivateWindow(gLastFocusWindow);
}

void OnTitleStripRightClick() {}

void OnSecondStripLeftClick() {
  if (gRemoteWaitCursor) return;
  const int dy = gTitleBarHeight;
  if (ClickIn(TSR_SOLO, 0, dy)) {
    if (gNetworkMode == NET_MODE_REMOTE && gOwnRights == UR_NO_ACCESS) return;
    // Any solo already active is cleared, whether or not Alt is held; the key matters only when
    // none is.
    if (gSoloIndicatorLit || gSoloFollow || gDefaultSoloCount != 0)
      ClearAllSolos(1);
    else if (IsKeyDown(VK_MENU))
      EnableSoloFollow();
    else
      EngageDefaultOutputSolo(gCurrentMixer);
  } else if (ClickIn(TSR_INPUT, 0, dy)) {
    KindButton(CK_INPUT, false);
  } else if (ClickIn(TSR_RETURN, 0, dy)) {
    KindButton(CK_RETURN, false);
  } else if (ClickIn(TSR_OUTPUT, 0, dy)) {
    KindButton(CK_OUTPUT, false);
  } else if (ClickIn(TSR_SYNC, 0, dy)) {
    ToggleSyncFromLamp(1);
  } else if (ClickIn(TSR_MIXER_CAPTION, 0, dy)) {
    ShowMixerSelectMenu();
  } else if (ClickIn(TSR_ENGINE, 0, dy)) {
    // A plain click only stops the blinking. Shift is needed to start the engine, and a remote
    // asks the host instead of restarting its own.
    if (!IsKeyDown(VK_SHIFT))
      StopEngineLampBlink();
    else if (gNetworkMode == NET_MODE_REMOTE)
      SendToHost(NM_START_ENGINE_REQ);
    else
      RestartEngine();
  } else if (ClickIn(TSR_LOAD, 0, dy)) {
    char text[160];
    std::snprintf(text, sizeof(text),
                  "%u Slipped Input Buffers Have Occurred And Been Corrected!\n\n%u Slipped Output Buffers Have "
                  "Occurred And Been Corrected!",
                  static_cast<unsigned>(gInSlipCount), static_cast<unsigned>(gOutSlipCount));
    SetNoticeText("", text);
    // The rectangle is relative to the bar, so dy makes it a client position and ClientToScreen a
    // screen one. An image at left 300, top 4 under a 24-pixel strip gives client (350, 108).
    POINT at{gTitleStripRects[TSR_LOAD_IMAGE].left + 50, gTitleStripRects[TSR_LOAD_IMAGE].top + dy + 80};
    if (gMainWindow != nullptr) ClientToScreen(gMainWindow, &at);
    ShowNotice(at.x, at.y, 266, 132, 1200, -1);
  }
}

void OnSecondStripRightClick() {
  if (gRemoteWaitCursor) return;
  const int dy = gTitleBarHeight;
  if (ClickIn(TSR_SOLO, 0, dy)) {
    if (CheckUserRights(1, 1, 0) == 0 && gSoloMode != 0) ChooseSoloBusLevel(-1);
  } else if (ClickIn(TSR_ENGINE, 0, dy)) {
    // A result of 0 is what lets the command go ahead, here as for the solo level above.
    if (CheckUserRights(1, 0, 0) == 0) {
      // Both MTC functions are stopped before the toggle, whichever way the engine is about to go.
      StopMtcTrigger();
      StopMtcChase();
      ToggleEngine();
    }
  } else if (ClickIn(TSR_MIXER_CAPTION, 0, dy)) {
    ShowMixerCopyMenu();
  } else if (ClickIn(TSR_INPUT, 0, dy)) {
    KindButton(CK_INPUT, true);
  } else if (ClickIn(TSR_RETURN, 0, dy)) {
    KindButton(CK_RETURN, true);
  } else if (ClickIn(TSR_OUTPUT, 0, dy)) {
    KindButton(CK_OUTPUT, true);
  }
}

// =============================================================================================
// Title bar of the other windows
// =============================================================================================
void PaintTitleBar(HWND window, HDC dc, int showClose, int showOk) {
  if (gTitleBarHeight == 0 || window == nullptr || dc == nullptr) return;
  RECT client;
  if (!GetClientRect(window, &client)) return;
  // Stays -1 for a window that is not a view. Such a window gets the normal look, and lockable is
  // then false, so -1 never indexes gViewStrips.
  int view = -1;
  for (int v = 0; v < VN_COUNT; ++v)
    if (ViewState(v).window == window) view = v;
  const bool monMixer = gCurrentMixer != MIXER_FOH;
  const bool touch = view == VN_TOUCH || view == VN_TOUCH_SECTION;
  // The Exploded view shows a mixer of its own.
  const bool mon = view == VN_MONF || (view == VN_EPLD && gEpldView.viewMixer != MIXER_FOH) ||
                   (monMixer && (view == VN_FULL || view == VN_ZOOM || view == VN_WIDE || touch));
  // The begin piece always takes the active begin size.
  const SkinBitmap& normalBegin = gTitleBar[TITLE_BEG];
  HBITMAP begin = normalBegin.handle;
  // Only the handle changes. The size below is still that of the normal begin piece, so a larger
  // bitmap is cut to it and the tiles start at the same x.
  if (mon) begin = touch ? SkinHandle(SB_TITLE_MON_BEG_LRG) : gTitleBar[TITLE_MON_BEG].handle;
  DrawPiece(dc, begin, 0, 0, normalBegin.info.bmWidth, normalBegin.info.bmHeight);
  TilePiece(dc, gTitleBar[mon ? TITLE_MON_TILE : TITLE_TILE], normalBegin.info.bmWidth, client.right, 0);
  const SkinBitmap& close = gTitleBar[TITLE_CLOSE];
  // The close button's width is left free even when showClose is 0: a client 400 wide with close
  // 20 and OK 30 puts OK at 350.
  if (showOk) DrawPiece(dc, gTitleBar[TITLE_OK], client.right - close.info.bmWidth - gTitleBar[TITLE_OK].info.bmWidth, 0);
  if (showClose) {
    const bool lockable = view == VN_FULL || view == VN_ZOOM || view == VN_WIDE || view == VN_EPLD ||
                          view == VN_TOUCH || view == VN_MONF;
    // Any nonzero lock shows the lock piece in place of the close piece.
    const int lock = lockable ? gViewStrips[view].lock : 0;
    const SkinBitmap& piece = gTitleBar[lock ? TITLE_LOCK : TITLE_CLOSE];
    // Measured from the piece actually chosen, so either one ends at the right edge whatever its
    // width.
    const int x = client.right - piece.info.bmWidth;
    DrawPiece(dc, piece, x, 0);
    if (view == VN_ZOOM && lock == 2) {
      // Drawn one pixel in from the piece's left edge because the pen is 2 wide: with x 380 and
      // width 20 the bars stand at 381 and 399.
      const RECT bars{x + 1, 0, x + piece.info.bmWidth - 1, piece.info.bmHeight - 1};
      DrawRedSideBars(dc, &bars, 0, 0);
    }
  }
}
