// The DirectX property window: a skinned title strip (bypass, page title, page counter and
// selector, patch label, preset button, close box) above the effect's own property page, the
// page and preset menus, built-in presets, ".dxp" preset files and sending the state to a
// network host.
//
//   Open, close, layout
//   Drawing
//   Window procedure
//   Menus and their actions
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "fxhost/dirx_host.h"
#include "fxhost/fx_property_strip.h"
#include "links/links.h"
#include "links/net_host.h"

namespace {

// Runs one reusable popup window per instance slot, with a skinned strip on top and the effect's
// page below. Opening creates a CPropSite for each listed page and LayOut activates the current
// one; closing releases the sites but keeps the hidden window for the next time. Clicks on the
// strip lead to menus, whose chosen command returns to the window procedure as WM_COMMAND. The
// slot number in the window's extra bytes ties a window to its DirXInstance, and faceOffset shifts
// both drawing and hit tests, so the two stay in line.
constexpr int kSbClient = SkinSlot("Mixer_DirX_PropPage_Client_Y");
constexpr int kSbFace = SkinSlot("Mixer_DirX_PropPage_Btn_Bar_Y");
constexpr int kSbBypass = SkinSlot("Mixer_DirX_PropPage_Bypass");

void Warn(const char* text) { ShowMessageBox(nullptr, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1); }

int TrackMenu(HMENU menu, int x, int y, HWND owner) {
  // TPM_RETURNCMD makes the call return the chosen command, or 0 when the menu is dismissed,
  // instead of posting WM_COMMAND to the owner.
  return static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, x, y, 0,
                                         owner, nullptr));
}

// Takes over the menu and destroys it, so callers must not use the handle afterwards. A null menu
// counts as nothing chosen. gPopupMenuOpen is set just while the menu is up.
int RunMenu(HMENU menu, int x, int y, HWND owner) {
  if (menu == nullptr) return 0;
  gPopupMenuOpen = 1;
  const int chosen = gDirXTrackMenu(menu, x, y, owner);
  gPopupMenuOpen = 0;
  DestroyMenu(menu);
  FlushMouseInput();
  return chosen;
}

SIZE FaceSize() {
  // A bitmap's height can be negative, hence the abs. Without the skin bitmap the strip still gets
  // a size, so layout goes on working.
  if (SkinHandle(kSbFace) != nullptr) return {SkinInfo(kSbFace).bmWidth, std::abs(SkinInfo(kSbFace).bmHeight)};
  return {440, 40};
}

int32_t SlotOf(HWND window) {
  if (window == nullptr) return -1;
  const auto slot = static_cast<int32_t>(GetWindowLongPtr(window, 0));
  // The slot must also point back at this window. While CreateWindowEx runs, the extra bytes still
  // read 0 and the instance does not have the handle yet, so early messages are not taken for slot
  // 0's.
  return slot >= 0 && slot < DIRX_MAX_INSTANCES && gDirXInstances[slot].window == window ? slot : -1;
}

// Lets go of every site (each page holds its site until then).
void ReleaseSites(DirXInstance& s) {
  for (CPropSite*& site : s.sites) {
    if (site == nullptr) continue;
    // Detach has to come before Release: while the page holds the site, giving up this reference
    // alone would not free it.
    site->Detach();
    site->Release();
    site = nullptr;
  }
}

RECT PageRect(const DirXInstance& s) {
  const SIZE face = FaceSize();
  const int32_t w = s.pageWidth[s.currentPage], h = s.pageHeight[s.currentPage];
  // A page narrower than the strip is centred under it: with a strip of 440 and a page of 300, x
  // is 70 and the page spans 70 to 370. A wider page starts at 0.
  const int32_t x = w < face.cx ? (face.cx - w) / 2 : 0;
  return RECT{x, face.cy, x + w, face.cy + h};
}

// Sizes and places the window around the current page (at the remembered place, else at the
// corner's + 40) and activates the page in it.
void LayOut(int32_t slot, int32_t rememberedX, int32_t rememberedY, POINT corner) {
  DirXInstance& s = gDirXInstances[slot];
  const SIZE face = FaceSize();
  RECT main{0, 0, gScreenWidth > 0 ? gScreenWidth : 1920, 0};
  if (gMainWindow != nullptr) GetWindowRect(gMainWindow, &main);
  const FxStripLayout l = LayoutFxStrip(s.pageWidth[s.currentPage], s.pageHeight[s.currentPage], face.cx, face.cy,
                                        rememberedX, rememberedY, corner, GetSystemMetrics(SM_CXDLGFRAME),
                                        GetSystemMetrics(SM_CYDLGFRAME), main.right,
                                        gScreenHeight > 0 ? gScreenHeight : 1080);
  // Kept for painting and for the hit tests in the window procedure, which both shift the strip's
  // rectangles by it.
  s.faceOffset = l.faceOffset;
  MoveWindow(s.window, l.frameX, l.frameY, l.frameWidth, l.frameHeight, FALSE);
  const RECT page = PageRect(s);
  if (s.sites[s.currentPage] != nullptr) s.sites[s.currentPage]->ActivatePage(s.window, &page);
}

}  // namespace

// RunMenu calls through this pointer. A replacement must return the chosen command or 0 and leave
// the menu alone, since RunMenu destroys it.
int (*gDirXTrackMenu)(HMENU menu, int x, int y, HWND owner) = TrackMenu;

void InvalidateDirectXPropertyWindows() {
  for (const DirXInstance& s : gDirXInstances)
    if (s.window != nullptr) InvalidateRect(s.window, nullptr, FALSE);
}

// ============================================================================================
// Open, close, layout
// ============================================================================================
void OpenDirectXPropertyWindow(int32_t choice, int32_t slot, HWND parent) {
  // Shows the window of a slot, creating it on first use. An already visible window is left as it
  // is. After a failure past the creation step the window stays hidden and can be used by a later
  // call.
  if (gHostRecord == nullptr || !gDirX.enabled || slot < 0 || slot >= DIRX_MAX_INSTANCES) return;
  DirXInstance& s = gDirXInstances[slot];
  if (s.choice != choice) {
    Warn("Corrupted Data Settings For This Filter\nPlease Reset Parameters!");
    // Another choice's live instance keeps its slot.
    if (s.choice >= 0 || s.effectFilter != nullptr) return;
    // The slot is free here, so the choice can still be given an instance in it, provided the
    // limit on instances is not reached.
    if (gDirX.instanceCount >= DIRX_MAX_INSTANCES || TakeDirectXSlot(choice, slot) != 0) return;
  }
  if (!DirXSlotUsed(slot)) return;
  if (s.window == nullptr) {
    s.window = CreateWindowEx(WS_EX_TOPMOST, DIRX_WINDOW_CLASS, "", WS_POPUP | WS_DLGFRAME, 0, 0, 100, 100,
                              gMainWindow, nullptr, gInstance, nullptr);
    if (s.window == nullptr) return;
    // Together with s.window this lets SlotOf find the instance; before this point messages go to
    // DefWindowProc.
    SetWindowLongPtr(s.window, 0, slot);
    // The context is kept for the window's life and carries the text settings made below.
    // DestroyDirectXPropertyWindow gives it back.
    s.dc = GetDC(s.window);
    SetBkMode(s.dc, TRANSPARENT);
    SetTextAlign(s.dc, TA_LEFT);
    SetTextColor(s.dc, DIRX_TEXT_COLOR);
    if (gSmallUiFont != nullptr) SelectObject(s.dc, gSmallUiFont);
  } else if (IsWindowVisible(s.window)) {
    return;
  }
  ISpecifyPropertyPages* specify = nullptr;
  if (FAILED(s.effectFilter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify))) ||
      specify == nullptr) {
    Warn("This Filter Contains No Property Pages!");
    return;
  }
  CAUUID pages{};
  const HRESULT listed = specify->GetPages(&pages);
  specify->Release();
  // Pages beyond DIRX_MAX_PAGES are dropped, because the per-page arrays of the instance have no
  // room for them.
  const int32_t count = SUCCEEDED(listed) && pages.pElems != nullptr ? static_cast<int32_t>(std::min<ULONG>(pages.cElems, DIRX_MAX_PAGES)) : 0;
  if (count == 0) {
    // Nothing to activate: a filter that lists no page is told as one without pages.
    CoTaskMemFree(pages.pElems);
    Warn("This Filter Contains No Property Pages!");
    return;
  }
  ReleaseSites(s);
  s.pageCount = count;
  // The page may come from a state blob or an earlier opening, so it can lie past the pages listed
  // now.
  if (s.currentPage < 0 || s.currentPage >= s.pageCount) s.currentPage = 0;
  for (int32_t i = 0; i < count; ++i) {
    auto* site = new (std::nothrow) CPropSite(&pages.pElems[i], s.effectFilter);
    const char* failure = nullptr;
    if (site == nullptr) {
      failure = "Trouble Creating PropertySite!";
    } else {
      site->AddRef();
      // The site is stored before CreatePage is tried, so that ReleaseSites also reaches the one
      // that failed.
      s.sites[i] = site;
      if (FAILED(site->CreatePage(slot, i))) failure = "Trouble Accessing PropertyPage!";
    }
    if (failure != nullptr) {
      Warn(failure);
      // The sites made so far go, and no page that was never made is counted.
      ReleaseSites(s);
      s.pageCount = 0;
      CoTaskMemFree(pages.pElems);
      return;
    }
  }
  CoTaskMemFree(pages.pElems);
  POINT corner{0, 0};
  RECT pr;
  // The corner stays 0,0 for a null parent and for -1, which ApplyAll passes when it reopens a
  // window; -1 is no real handle and must not reach GetWindowRect.
  if (parent != nullptr && parent != reinterpret_cast<HWND>(-1) && GetWindowRect(parent, &pr)) corner = {pr.left, pr.top};
  LayOut(slot, s.windowX, s.windowY, corner);
  ShowWindow(s.window, SW_SHOW);
  UpdateWindow(s.window);
  // A remote asks its host for the instance's state as the host has it.
  if (gNetworkMode == NET_MODE_REMOTE) {
    const int32_t host = MapLocalFxToHost(choice);
    // The host numbers its choices on its own; a negative result means that it has no match, and
    // nothing is asked.
    if (host >= 0) {
      gNetArgs.A = host;
      gNetArgs.B = slot;
      SendToHost(NM_GET_FX_STATE_REQ);
    }
  }
}

// Hides the window and keeps it with its context. The active page is deactivated before its site
// goes, and the position is stored for the next opening.
void CloseDirectXPropertyWindow(int32_t slot) {
  if (slot < 0 || slot >= DIRX_MAX_INSTANCES) return;
  DirXInstance& s = gDirXInstances[slot];
  if (s.window == nullptr || !IsWindowVisible(s.window)) return;
  const int32_t page = std::clamp(s.currentPage, 0, DIRX_MAX_PAGES - 1);
  WinHelp(s.window, s.helpFile[page], HELP_QUIT, 0);
  if (s.sites[page] != nullptr) s.sites[page]->DeactivatePage();
  ReleaseSites(s);
  RECT r;
  if (GetWindowRect(s.window, &r)) s.windowX = r.left, s.windowY = r.top;
  ShowWindow(s.window, SW_HIDE);
}

void DestroyDirectXPropertyWindow(int32_t slot) {
  if (slot < 0 || slot >= DIRX_MAX_INSTANCES) return;
  DirXInstance& s = gDirXInstances[slot];
  ReleaseSites(s);
  if (s.dc != nullptr && s.window != nullptr) ReleaseDC(s.window, s.dc);
  s.dc = nullptr;
  HWND window = s.window;
  // Cleared before DestroyWindow, so that the messages sent during destruction no longer match the
  // slot and get default handling. The context went back earlier, while the window still existed.
  s.window = nullptr;
  if (window != nullptr && IsWindow(window)) DestroyWindow(window);
}

void SelectDirectXPage(int32_t slot, int32_t page) {
  if (slot < 0 || slot >= DIRX_MAX_INSTANCES) return;
  DirXInstance& s = gDirXInstances[slot];
  if (s.window == nullptr || s.pageCount <= 0) return;
  // The old page must be deactivated before currentPage changes, since currentPage is the index
  // that finds its site.
  if (s.sites[s.currentPage] != nullptr) s.sites[s.currentPage]->DeactivatePage();
  s.currentPage = std::clamp(page, 0, s.pageCount - 1);
  InvalidateRect(s.window, nullptr, TRUE);
  RECT r{0, 0, 0, 0};
  GetWindowRect(s.window, &r);
  // The window stays where it is, whichever place the layout picks: the corner lies 40 less than
  // the present position, so a left edge of 300 gives a corner of 260, and 260 + 40 is 300 again.
  LayOut(slot, r.left, r.top, POINT{r.left - 40, r.top - 40});
  UpdateWindow(s.window);
}

// ============================================================================================
// Drawing
// ============================================================================================
void DrawDirectXBypassButton(int32_t slot, int lit) {
  // Draws straight to the window's kept context, so a change shows without waiting for WM_PAINT.
  // The unlit state is the plain piece of the strip copied back over the button.
  if (slot < 0 || slot >= DIRX_MAX_INSTANCES) return;
  const DirXInstance& s = gDirXInstances[slot];
  if (s.dc == nullptr) return;
  if (lit) PressBitmapButton(&kFxStripBypass, SkinHandle(kSbFace), SkinHandle(kSbBypass), s.dc, s.window, 1, s.faceOffset, 0);
  else BlitBitmapRegion(&kFxStripBypass, SkinHandle(kSbFace), s.dc, s.faceOffset, 0);
}

namespace {

void PaintWindow(int32_t slot, HDC dc) {
  const DirXInstance& s = gDirXInstances[slot];
  RECT client;
  GetClientRect(s.window, &client);
  const SIZE face = FaceSize();
  if (HBITMAP tile = SkinHandle(kSbClient)) {
    const BITMAP& b = SkinInfo(kSbClient);
    const RECT whole{0, 0, b.bmWidth - 1, std::abs(b.bmHeight) - 1};
    // Repeats the tile across the client width: a tile of 64 in a width of 200 is drawn at 0, 64,
    // 128 and 192. The test for a positive width keeps a missing size from looping forever.
    for (int x = 0; b.bmWidth > 0 && x < client.right; x += b.bmWidth) BlitBitmapRegion(&whole, tile, dc, x, 0);
  }
  if (HBITMAP f = SkinHandle(kSbFace)) {
    const RECT whole{0, 0, face.cx - 1, face.cy - 1};
    BlitBitmapRegion(&whole, f, dc, s.faceOffset, 0);
  }
  auto shifted = [&](const RECT& r) { return RECT{r.left + s.faceOffset, r.top, r.right + s.faceOffset, r.bottom}; };
  const int32_t page = std::clamp(s.currentPage, 0, DIRX_MAX_PAGES - 1);
  RECT title = shifted(kFxStripName);
  DrawText(dc, s.pageTitle[page], -1, &title, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  char text[32];
  // Pages are counted from 0 inside and from 1 on screen, so the second of five shows as [2:5].
  std::snprintf(text, sizeof(text), "[%u:%u]", static_cast<unsigned>(s.currentPage + 1), static_cast<unsigned>(s.pageCount));
  RECT count = shifted(kFxStripCount);
  DrawText(dc, text, -1, &count, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  FormatFxPatchLabel(text, sizeof(text), s.ownerMixer, s.channel, s.ownerSoloPatch);
  RECT label = shifted(kFxStripLabel);
  DrawText(dc, text, -1, &label, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOCLIP);
  // The unlit button needs no drawing, because the strip painted above already shows it.
  if (s.bypassShown) DrawDirectXBypassButton(slot, 1);
}

}  // namespace

// ============================================================================================
// Window procedure
// ============================================================================================
LRESULT DirXPropertyPageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const int32_t slot = SlotOf(window);
  if (slot < 0) return DefWindowProc(window, message, wParam, lParam);
  DirXInstance& s = gDirXInstances[slot];
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      // The kept context has the font, colour and background mode set at creation, which the one
      // from BeginPaint may lack. BeginPaint and EndPaint are still needed, or Windows would go on
      // sending WM_PAINT.
      PaintWindow(slot, s.dc != nullptr ? s.dc : dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_CLOSE: CloseDirectXPropertyWindow(slot); return 0;
    case WM_ERASEBKGND:
      // Set while ShowDirectXBuiltInPresets swaps the page out and in. Returning 1 claims that the
      // background is erased, which avoids a flash.
      if (s.eraseSuppressed) return 1;
      break;
    case WM_SETCURSOR:
      if (gRemoteSyncing) {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_COMMAND: {
      const int command = LOWORD(wParam);
      // The page commands form a range: the menu adds the page index to DIRX_CMD_PAGE and this
      // takes it off again.
      if (command >= DIRX_CMD_PAGE && command < DIRX_CMD_PAGE + DIRX_MAX_PAGES) SelectDirectXPage(slot, command - DIRX_CMD_PAGE);
      else if (command == DIRX_CMD_LOAD) LoadDirectXPresetFile(slot);
      else if (command == DIRX_CMD_SAVE) SaveDirectXPresetFile(slot);
      else if (command == DIRX_CMD_HELP) {
        const int32_t page = std::clamp(s.currentPage, 0, DIRX_MAX_PAGES - 1);
        WinHelp(window, s.helpFile[page], HELP_CONTEXT, static_cast<ULONG_PTR>(s.helpContext[page]));
      } else if (command == DIRX_CMD_PRESETS) {
        ShowDirectXBuiltInPresets(slot);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      gLastClickX = GET_X_LPARAM(lParam);
      gLastClickY = GET_Y_LPARAM(lParam);
      if (IsLastClickInRect(&kFxStripClose, s.faceOffset, 0)) CloseDirectXPropertyWindow(slot);
      else if (IsLastClickInRect(&kFxStripMenu, s.faceOffset, 0)) ShowDirectXPresetMenu(slot, gLastClickX, gLastClickY);
      else if (IsLastClickInRect(&kFxStripCount, s.faceOffset, 0)) ShowDirectXPageMenu(slot, gLastClickX, gLastClickY);
      else if (IsLastClickInRect(&kFxStripBypass, s.faceOffset, 0)) ToggleDirectXBypass(slot);
      else {
        // The window has no caption bar, so a press on the strip outside its buttons moves it
        // instead.
        StartCaptionDrag(window);
        SetFocus(window);
      }
      return 0;
    case WM_RBUTTONDOWN:
      gLastClickX = GET_X_LPARAM(lParam);
      gLastClickY = GET_Y_LPARAM(lParam);
      if (IsLastClickInRect(&kFxStripMenu, s.faceOffset, 0)) SendDirectXStateToHost(slot);
      return 0;
    default: break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// ============================================================================================
// Menus and their actions
// ============================================================================================
void ToggleDirectXBypass(int32_t slot) {
  if (!DirXSlotUsed(slot)) return;
  DirXInstance& s = gDirXInstances[slot];
  // The three bypass flags are set together, as the state blobs do on loading, with bypassShown
  // deciding the new value. Nothing is sent to a host from here.
  const int32_t on = s.bypassShown ? 0 : 1;
  s.bypassShown = s.bypassStored = s.bypassEngaged = on;
  DrawDirectXBypassButton(slot, on);
}

// Returns null when no pages are known, which RunMenu takes as no choice. The caller owns the
// menu.
HMENU BuildDirectXPageMenu(int32_t slot) {
  if (slot < 0 || slot >= DIRX_MAX_INSTANCES || gDirXInstances[slot].pageCount <= 0) return nullptr;
  const DirXInstance& s = gDirXInstances[slot];
  HMENU m = CreatePopupMenu();
  for (int32_t p = 0; p < s.pageCount && p < DIRX_MAX_PAGES; ++p)
    AppendMenu(m, MF_STRING | (p == s.currentPage ? MF_CHECKED : 0), DIRX_CMD_PAGE + p, s.pageTitle[p]);
  return m;
}

void ShowDirectXPageMenu(int32_t slot, int x, int y) {
  if (slot < 0 || slot >= DIRX_MAX_INSTANCES) return;
  HWND window = gDirXInstances[slot].window;
  POINT p{x + 4, y};
  if (window != nullptr) ClientToScreen(window, &p);
  const int chosen = RunMenu(BuildDirectXPageMenu(slot), p.x, p.y, window);
  // The menu returns its command rather than sending it, so it is passed on here to the same
  // WM_COMMAND code.
  if (chosen != 0 && window != nullptr) SendMessage(window, WM_COMMAND, static_cast<WPARAM>(chosen), 0);
}

namespace {
// The effect's presets interface (a reference) and its count; null without it.
IFilterPresets* Presets(int32_t slot, ULONG* count) {
  *count = 0;
  if (!DirXSlotUsed(slot)) return nullptr;
  IFilterPresets* presets = nullptr;
  if (FAILED(gDirXInstances[slot].effectFilter->QueryInterface(IID_IFilterPresets, reinterpret_cast<void**>(&presets))))
    return nullptr;
  // A failed count leaves the interface usable but reports 0 presets. The caller must release a
  // non-null result even then.
  if (presets != nullptr && FAILED(presets->GetPresetCount(count))) *count = 0;
  return presets;
}
}  // namespace

HMENU BuildDirectXPresetMenu(int32_t slot) {
  if (!DirXSlotUsed(slot)) return nullptr;
  ULONG count = 0;
  // The interface is needed just for the count, which decides whether the built-in entry is
  // greyed.
  if (IFilterPresets* presets = Presets(slot, &count)) presets->Release();
  HMENU m = CreatePopupMenu();
  AppendMenu(m, count == 0 ? MF_STRING | MF_GRAYED : MF_STRING, DIRX_CMD_PRESETS, "Built-In Presets");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING, DIRX_CMD_LOAD, "Load KUV Presets");
  AppendMenu(m, MF_STRING, DIRX_CMD_SAVE, "Save KUV Presets");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING, DIRX_CMD_HELP, "Help");
  return m;
}

void ShowDirectXPresetMenu(int32_t slot, int x, int y) {
  if (!DirXSlotUsed(slot)) return;
  HWND window = gDirXInstances[slot].window;
  POINT p{x + 4, y};
  if (window != nullptr) ClientToScreen(window, &p);
  const int chosen = RunMenu(BuildDirectXPresetMenu(slot), p.x, p.y, window);
  if (chosen != 0 && window != nullptr) SendMessage(window, WM_COMMAND, static_cast<WPARAM>(chosen), 0);
}

HMENU BuildDirectXBuiltInPresetsMenu(int32_t slot) {
  ULONG count = 0;
  IFilterPresets* presets = Presets(slot, &count);
  if (presets == nullptr) return nullptr;
  HMENU m = nullptr;
  if (count > 0) {
    m = CreatePopupMenu();
    // The cap keeps the command numbers inside the range that ShowDirectXBuiltInPresets accepts.
    const ULONG listed = std::min<ULONG>(count, DIRX_MAX_LISTED_PRESETS);
    for (ULONG j = 0; j < listed; ++j) {
      WCHAR wide[257] = {};
      // A preset whose name cannot be read is still listed, with an empty name, so that menu
      // positions keep matching preset indexes.
      if (FAILED(presets->GetPresetName(j, wide))) wide[0] = 0;
      wide[256] = 0;
      char name[512] = {};
      WideCharToMultiByte(CP_ACP, 0, wide, -1, name, sizeof(name), nullptr, nullptr);
      char text[600];
      std::snprintf(text, sizeof(text), "Preset# %02u - %s", static_cast<unsigned>(j + 1), name);
      // A new column starts after 32 entries, at j = 32, 64 and so on. The label counts from 1, so
      // j = 0 reads "Preset# 01".
      AppendMenu(m, MF_STRING | (j > 0 && j % 32 == 0 ? MF_MENUBARBREAK : 0), DIRX_CMD_PRESET_FIRST + j, text);
    }
  }
  presets->Release();
  return m;
}

void ShowDirectXBuiltInPresets(int32_t slot) {
  HMENU m = BuildDirectXBuiltInPresetsMenu(slot);
  if (m == nullptr) return;
  DirXInstance& s = gDirXInstances[slot];
  POINT p{0, 0};
  GetCursorPos(&p);
  const int chosen = RunMenu(m, p.x + 10, p.y + 10, s.window);
  if (chosen < DIRX_CMD_PRESET_FIRST || chosen >= DIRX_CMD_PRESET_FIRST + DIRX_MAX_LISTED_PRESETS) return;
  ULONG count = 0;
  // The menu builder released its reference, so the interface is fetched again, and the choice is
  // checked against the fresh count.
  IFilterPresets* presets = Presets(slot, &count);
  if (presets == nullptr) return;
  if (static_cast<ULONG>(chosen - DIRX_CMD_PRESET_FIRST) < count) presets->SelectPreset(static_cast<ULONG>(chosen - DIRX_CMD_PRESET_FIRST));
  presets->Release();
  // The page shows again, so that it reads the preset's values.
  CPropSite* site = s.pageCount > 0 ? s.sites[s.currentPage] : nullptr;
  if (site == nullptr || s.window == nullptr) return;
  s.eraseSuppressed = 1;
  site->ShowPage(SW_HIDE);
  site->DeactivatePage();
  const RECT page = PageRect(s);
  site->ActivatePage(s.window, &page);
  // Drops the repaint that hiding and showing the page left pending in the window.
  ValidateRect(s.window, nullptr);
  s.eraseSuppressed = 0;
}

namespace {

// The choice's preset folder, made when missing; false after its message.
bool PresetFolder(int32_t slot, char* out, size_t size) {
  if (MakePresetFolder(gDirectXPresetFolder, gFxChoiceNames[gDirXInstances[slot].choice], out, size)) return true;
  Warn("Trouble Creating Folder!");
  return false;
}

}  // namespace

void SaveDirectXPresetFile(int32_t slot) {
  if (!DirXSlotUsed(slot)) return;
  char folder[MAX_PATH + FX_NAME_CHARS + 2];
  if (!PresetFolder(slot, folder, sizeof(folder))) return;
  std::snprintf(gDialogTitle, sizeof(gDialogTitle), "%s", "Save Preset FileName");
  if (!ShowSaveFileDialog("", folder, gFileFilterList, FILEFILTER_DX_PRESET, ".dxp", 1, gDirXInstances[slot].window, 1, -1, -1))
    return;
  // The save dialog leaves its path in gSaveDialogPath, while the open dialog uses gDialogPath.
  // Saving reports failure by its return value, so the message is given here.
  if (SaveDirXPresetToPath(slot, gSaveDialogPath) != 0)
    Warn("Trouble Creating Or Opening File For Write Operation!\nCheck Track Label For Illegal FileName Characters.\n"
         "Make Sure There Is Enough Disk Space For The Operation.");
}

void LoadDirectXPresetFile(int32_t slot) {
  if (!DirXSlotUsed(slot)) return;
  char folder[MAX_PATH + FX_NAME_CHARS + 2];
  if (!PresetFolder(slot, folder, sizeof(folder))) return;
  std::snprintf(gDialogTitle, sizeof(gDialogTitle), "%s", "Load Preset FileName");
  const int chosen = ShowOpenFileDialog("", folder, gFileFilterList, FILEFILTER_DX_PRESET, ".dxp", 0, gDirXInstances[slot].window, 1);
  UpdateAllWindows();
  // The result can be ignored, since LoadDirXPresetFromPath shows its own messages when the file
  // cannot be opened, read or matched.
  if (chosen) LoadDirXPresetFromPath(slot, gDialogPath);
}

void SendDirectXStateToHost(int32_t slot) {
  if (gNetworkMode != NET_MODE_REMOTE || gHostRecord == nullptr || !DirXSlotUsed(slot)) return;
  const DirXInstance& s = gDirXInstances[slot];
  const int32_t host = MapLocalFxToHost(s.choice);
  if (host < 0) return;
  gHostRecord->cmdArg1 = 0;
  // The one form needs 232 bytes before the state and 4 after it, so 512 bytes over the state
  // limit are enough.
  std::vector<uint8_t> blob(static_cast<size_t>(DIRX_STATE_LIMIT) + 512);
  const int32_t n = WriteDirXStateBlob(s.choice, slot, blob.data(), static_cast<int32_t>(blob.size()));
  if (n <= 0) return;
  gNetArgs.A = host;
  gNetArgs.B = slot;
  gNetArgs.C = n;
  // The pointer leads into the local vector and is valid only until this function returns.
  gNetArgs.S = blob.data();
  SendToHost(NM_FX_STATE_REQ);
  SetNoticeText("", "Host Updated Succesfully");
  RECT r{0, 0, 0, 0};
  if (s.window != nullptr) GetWindowRect(s.window, &r);
  // Centres the 200 by 80 notice on the window: edges at 300 and 700 give a middle of 500 and a
  // left edge of 400.
  ShowNotice((r.left + r.right) / 2 - 100, (r.top + r.bottom) / 2 - 40, 200, 80, 800, -1);
}
