// The VST editor frame: a skinned title strip (close box, name, input / output count, patch
// label, bypass and menu buttons) above a child window that the plug-in builds its editor in,
// the editor menu (MIDI input, multi-outs, disabling an instrument, programs, preset files, the
// topmost band, the reported latency) and sending the state to a network host.
//
//   Frame: open, close, layout
//   Drawing
//   Window procedure
//   Menus and their actions
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "fxhost/fx_property_strip.h"
#include "fxhost/vst_host.h"
#include "links/links.h"
#include "links/midi_control.h"

namespace {

// Both the frame and the child window inside it are created with this class, so one window
// procedure receives the messages of both and tells them apart by looking up which window a slot
// has stored as its frame.
constexpr const char* kFrameClass = "Tarnel_VstPropertyPage";
constexpr int kSbClient = SkinSlot("Mixer_DirX_PropPage_Client_Y");
constexpr int kSbFace = SkinSlot("Mixer_DirX_PropPage_Btn_Bar_Y");
constexpr int kSbBypass = SkinSlot("Mixer_DirX_PropPage_Bypass");
constexpr int32_t kEditorLimit = 4096;  // a plug-in's editor rectangle beyond is not believed
constexpr int32_t kGetFxStateRequest = 30418;  // the remote's request for an instance's state

void Warn(const char* text) { ShowMessageBox(nullptr, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1); }

// TPM_RETURNCMD makes the call return the picked item's id, or 0 when the menu is dismissed,
// instead of posting it to the owner as a command. That is why the frame's WM_COMMAND case has
// nothing to do.
int TrackMenu(HMENU menu, int x, int y, HWND owner) {
  return static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, x, y, 0,
                                         owner, nullptr));
}

// Takes ownership of the menu: it is destroyed here whatever the user picks, so callers must not
// touch the handle afterwards. A null menu counts as a dismissed one and gives 0. gPopupMenuOpen
// is raised for exactly the time the tracking call blocks.
int RunMenu(HMENU menu, int x, int y, HWND owner) {
  if (menu == nullptr) return 0;
  gPopupMenuOpen = 1;
  const int chosen = gVstTrackMenu(menu, x, y, owner);
  gPopupMenuOpen = 0;
  DestroyMenu(menu);
  FlushMouseInput();
  return chosen;
}

// The face's size; the strip's rectangles when no skin is loaded.
SIZE FaceSize() {
  // The bitmap height may be negative, so its absolute value is used.
  if (SkinHandle(kSbFace) != nullptr) return {SkinInfo(kSbFace).bmWidth, std::abs(SkinInfo(kSbFace).bmHeight)};
  return {440, 40};
}

// A linear search over the slots by frame handle. Closed slots hold a null frame, so without the
// null test on the window a null handle would match the first closed slot. A child window is not
// stored as a frame and gives -1.
int32_t SlotOf(HWND window) {
  for (int32_t s = 0; s < VST_MAX_INSTANCES; ++s)
    if (gVstInstances[s].frame == window && window != nullptr) return s;
  return -1;
}

POINT CursorPlus(int d) {
  POINT p{0, 0};
  GetCursorPos(&p);
  p.x += d;
  p.y += d;
  return p;
}

}  // namespace

// RunMenu reaches the system menu through this pointer, so the tracking can be exchanged at run
// time. A replacement must keep the contract: block until the choice is made, return the item id
// or 0, and leave the menu alive, since RunMenu destroys it.
int (*gVstTrackMenu)(HMENU menu, int x, int y, HWND owner) = TrackMenu;

void InvalidateVstEditorWindows() {
  for (const VstInstance& s : gVstInstances)
    if (s.frame != nullptr) InvalidateRect(s.frame, nullptr, FALSE);
}

// True for a slot's frame whose user cancelled the always-on-top status. A window that is no
// slot's frame gives false.
bool VstEditorLeftOutOfTopmost(HWND window) {
  const int32_t slot = SlotOf(window);
  return slot >= 0 && gVstInstances[slot].notTopmost != 0;
}

// ============================================================================================
// Frame: open, close, layout
// ============================================================================================
void OpenVstEditorWindow(int32_t choice, int32_t slot, HWND parent) {
  // A slot normally arrives here already loaded with this choice. On a mismatch the user is
  // warned, and an empty slot is then loaded on the spot from the host record. After that the
  // windows are made, the plug-in builds its editor in the child, and the frame is sized around
  // the rectangle it reports.
  if (gHostRecord == nullptr || slot < 0 || slot >= VST_MAX_INSTANCES) return;
  VstInstance& s = gVstInstances[slot];
  if (s.choice != choice) {
    Warn("Corrupted Data Settings For This PlugIn\nPlease Reset Parameters!");
    // Another choice's live instance keeps its slot.
    if (s.choice >= 0 || s.effect != nullptr) return;
    // The owner fields are filled before the load, as CreateVstInstance does it. If the load
    // fails, the channel goes back to -1 and the slot stays free because its choice was never set.
    const HostRecord& h = *gHostRecord;
    s.channel = h.cmdArg1;
    s.ownerMixer = h.ownerMixer;
    s.ownerSoloPatch = h.ownerSoloPatch;
    s.midiPort = -1;
    if (LoadVstPlugin(choice, slot) != 0) {
      s.channel = -1;
      return;
    }
    // LoadVstPlugin sets neither the choice nor the instance count. Without these two lines the
    // slot would hold an effect but fail VstSlotUsed, and the count would be one short when the
    // instance is destroyed.
    s.choice = choice;
    ++gVstInstanceCount;
  }
  if (!VstSlotUsed(slot)) return;
  if (s.frame == nullptr) {
    // The frame starts hidden at a placeholder size of 100 by 100, since the real size is known
    // only after the plug-in has reported its editor rectangle. WS_CLIPCHILDREN keeps the strip's
    // painting off the plug-in's child window.
    s.frame = CreateWindowEx(s.notTopmost ? 0 : WS_EX_TOPMOST, kFrameClass, "", WS_POPUP | WS_CLIPCHILDREN | WS_DLGFRAME,
                             0, 0, 100, 100, gMainWindow, nullptr, gInstance, nullptr);
    if (s.frame == nullptr) return;
    // Index 0 addresses the window's extra bytes, so the class must be registered with room for a
    // pointer-sized value.
    SetWindowLongPtr(s.frame, 0, slot);
    // This device context is kept as long as the frame exists, with the font, colours and
    // background mode set once here. PaintFrame and the bypass button draw through it, and
    // DestroyVstEditorWindow releases it.
    s.dc = GetDC(s.frame);
    SetBkMode(s.dc, TRANSPARENT);
    SetTextAlign(s.dc, TA_LEFT);
    SetTextColor(s.dc, RGB(190, 255, 190));
    if (gSmallUiFont != nullptr) SelectObject(s.dc, gSmallUiFont);
    s.child = CreateWindowEx(0, kFrameClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, s.frame, nullptr, gInstance, nullptr);
    if (s.child != nullptr) SetWindowLongPtr(s.child, 0, slot);
  } else if (IsWindowVisible(s.frame)) {
    // An editor already on screen is just raised and activated. Returning here keeps the plug-in
    // from getting a second open call for the same child window.
    SetWindowPos(s.frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ActivateWindow(s.frame);
    return;
  }
  VstDispatch(slot, VST_EFF_EDIT_OPEN, 0, 0, s.child, 0.0f);
  // The plug-in hands back a pointer to its own rectangle, so nothing is freed here. If the
  // pointer stays null the editor counts as 0 by 0.
  VstRect* rect = nullptr;
  VstDispatch(slot, VST_EFF_EDIT_GET_RECT, 0, 0, &rect, 0.0f);
  s.editorWidth = s.editorHeight = 0;
  if (rect != nullptr) {
    // Clamping covers reversed and oversized rectangles: left 10 and right 5010 give 5000, which
    // becomes 4096, while a right edge smaller than the left gives 0.
    s.editorWidth = std::clamp(rect->right - rect->left, 0, kEditorLimit);
    s.editorHeight = std::clamp(rect->bottom - rect->top, 0, kEditorLimit);
  }
  const SIZE face = FaceSize();
  POINT corner{0, 0};
  RECT pr;
  // A parent of -1 is accepted as "no parent", like null. In both cases, and when the parent's
  // rectangle cannot be read, the corner stays at 0, 0.
  if (parent != nullptr && parent != reinterpret_cast<HWND>(-1) && GetWindowRect(parent, &pr)) corner = {pr.left, pr.top};
  // Defaults in case there is no main window: the known screen width, or 1920 when even that is
  // not set. Otherwise GetWindowRect overwrites the whole rectangle, and its right edge is what
  // the layout receives.
  RECT main{0, 0, gScreenWidth > 0 ? gScreenWidth : 1920, 0};
  if (gMainWindow != nullptr) GetWindowRect(gMainWindow, &main);
  const FxStripLayout l = LayoutFxStrip(s.editorWidth, s.editorHeight, face.cx, face.cy, s.windowX, s.windowY, corner,
                                        GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME), main.right,
                                        gScreenHeight > 0 ? gScreenHeight : 1080);
  // The face may sit shifted inside the frame. The same offset has to be applied when drawing the
  // strip and when testing clicks, or the buttons would answer beside their pictures.
  s.faceOffset = l.faceOffset;
  MoveWindow(s.frame, l.frameX, l.frameY, l.frameWidth, l.frameHeight, FALSE);
  if (s.child != nullptr) MoveWindow(s.child, l.pageX, l.pageY, s.editorWidth, s.editorHeight, FALSE);
  ShowWindow(s.frame, SW_SHOW);
  UpdateWindow(s.frame);
  // The timer drives the plug-in's editor idle call every 50 ms through WM_TIMER. It belongs to
  // the frame and ends when the window is destroyed.
  SetTimer(s.frame, static_cast<UINT_PTR>(slot), 50, nullptr);
  // A remote asks its host for the instance's state as the host has it.
  if (gNetworkMode == NET_MODE_REMOTE) {
    // The local choice number means nothing to the host, so it is mapped first. A negative result
    // means the host has no counterpart, and no request goes out.
    const int32_t host = MapLocalFxToHost(choice);
    if (host >= 0) {
      gNetArgs.A = host;
      gNetArgs.B = slot;
      SendToHost(kGetFxStateRequest);
    }
  }
}

// The order matters: the position is read while the frame still exists, so that the next opening
// can use it, and the plug-in is told to close its editor while its parent window is still alive.
// Only then are the windows destroyed.
void CloseVstEditorWindow(int32_t slot) {
  if (slot < 0 || slot >= VST_MAX_INSTANCES) return;
  VstInstance& s = gVstInstances[slot];
  if (s.frame == nullptr) return;
  RECT r;
  if (GetWindowRect(s.frame, &r)) s.windowX = r.left, s.windowY = r.top;
  ShowWindow(s.frame, SW_HIDE);
  if (s.effect != nullptr) VstDispatch(slot, VST_EFF_EDIT_CLOSE, 0, 0, nullptr, 0.0f);
  DestroyVstEditorWindow(slot);
}

// Tears down the windows without a word to the plug-in, so it also serves slots that hold no
// effect. Repeated calls do nothing, as the handles are null after the first.
void DestroyVstEditorWindow(int32_t slot) {
  if (slot < 0 || slot >= VST_MAX_INSTANCES) return;
  VstInstance& s = gVstInstances[slot];
  if (s.dc != nullptr && s.frame != nullptr) ReleaseDC(s.frame, s.dc);
  s.dc = nullptr;
  // The slot forgets both handles before DestroyWindow runs. Messages sent during the destruction
  // then find no slot and go to DefWindowProc instead of reaching a half-closed editor.
  HWND child = s.child, frame = s.frame;
  s.child = s.frame = nullptr;
  if (child != nullptr && IsWindow(child)) DestroyWindow(child);
  if (frame != nullptr && IsWindow(frame)) DestroyWindow(frame);
}

// ============================================================================================
// Drawing
// ============================================================================================
void DrawVstBypassButton(int32_t slot, int lit) {
  if (slot < 0 || slot >= VST_MAX_INSTANCES) return;
  const VstInstance& s = gVstInstances[slot];
  // A closed editor has no device context, so callers may change the bypass state and call this
  // without checking for a window first.
  if (s.dc == nullptr) return;
  // The lit state takes its picture from the bypass bitmap. The unlit state has none of its own
  // and is made by copying the same area of the face back over it.
  if (lit) PressBitmapButton(&kFxStripBypass, SkinHandle(kSbFace), SkinHandle(kSbBypass), s.dc, s.frame, 1, s.faceOffset, 0);
  else BlitBitmapRegion(&kFxStripBypass, SkinHandle(kSbFace), s.dc, s.faceOffset, 0);
}

namespace {

// Paints from back to front: the client tile across the width, the face at its offset, the three
// texts, then the lit bypass button and the red cross, which must come last to stay on top of the
// face.
void PaintFrame(int32_t slot, HDC dc) {
  const VstInstance& s = gVstInstances[slot];
  RECT client;
  GetClientRect(s.frame, &client);
  const SIZE face = FaceSize();
  if (HBITMAP tile = SkinHandle(kSbClient)) {
    const BITMAP& b = SkinInfo(kSbClient);
    // The rectangles name their last pixel, not the one after it, hence the minus one: a tile 32
    // pixels wide runs from 0 to 31.
    const RECT whole{0, 0, b.bmWidth - 1, std::abs(b.bmHeight) - 1};
    // The width test inside the loop condition is needed because a width of 0 would never advance
    // x.
    for (int x = 0; b.bmWidth > 0 && x < client.right; x += b.bmWidth) BlitBitmapRegion(&whole, tile, dc, x, 0);
  }
  if (HBITMAP f = SkinHandle(kSbFace)) {
    const RECT whole{0, 0, face.cx - 1, face.cy - 1};
    BlitBitmapRegion(&whole, f, dc, s.faceOffset, 0);
  }
  const char* name = "";
  if (gNetworkMode == NET_MODE_REMOTE) {
    const int32_t host = MapLocalFxToHost(s.choice);
    // On a remote without a matching host choice the strip keeps just its background: the name,
    // the counts, the label, the lit bypass button and the red cross are all skipped.
    if (host < 0 || host >= gFxChoiceCount) return;
    name = gFxChoiceNames[host];
  } else if (s.choice >= 0 && s.choice < FX_MAX_CHOICES) {
    name = gFxChoiceNames[s.choice];
  }
  // The strip's rectangles are relative to the face, so they move right by the face offset and
  // keep their height.
  auto shifted = [&](const RECT& r) { return RECT{r.left + s.faceOffset, r.top, r.right + s.faceOffset, r.bottom}; };
  RECT nameRect = shifted(kFxStripName);
  DrawText(dc, name, -1, &nameRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  char text[32];
  // A plug-in with two inputs and two outputs shows as "2i/2o".
  std::snprintf(text, sizeof(text), "%ui/%uo", static_cast<unsigned>(s.numInputs), static_cast<unsigned>(s.numOutputs));
  RECT count = shifted(kFxStripCount);
  DrawText(dc, text, -1, &count, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  FormatFxPatchLabel(text, sizeof(text), s.ownerMixer, s.channel, s.ownerSoloPatch);
  RECT label = shifted(kFxStripLabel);
  // The label may be wider than its box: centred on it, it may reach past its edges.
  DrawText(dc, text, -1, &label, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOCLIP);
  if (s.bypassShown) DrawVstBypassButton(slot, 1);
  if (s.synthDisabled) DrawRedCross(dc, &kFxStripMenu, s.faceOffset, 0);
}

}  // namespace

// ============================================================================================
// Window procedure
// ============================================================================================
LRESULT VstPropertyPageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive while the frame is still being created find no slot, because the handle
  // is stored only after CreateWindowEx returns. They get the default handling, and so do those of
  // the plug-in's child window.
  const int32_t slot = SlotOf(window);
  if (slot < 0) return DefWindowProc(window, message, wParam, lParam);
  VstInstance& s = gVstInstances[slot];
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      // The slot's own context is preferred because it carries the font and colours chosen at
      // opening. BeginPaint and EndPaint are still required, since they mark the window as painted
      // and so stop further WM_PAINT messages.
      PaintFrame(slot, s.dc != nullptr ? s.dc : dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_CLOSE: CloseVstEditorWindow(slot); return 0;
    case WM_COMMAND: return 0;
    case WM_SETCURSOR:
      // While a remote is syncing, the wait cursor replaces the normal one. Returning TRUE stops
      // the default handling from setting it back.
      if (gRemoteSyncing) {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_TIMER: VstDispatch(slot, VST_EFF_EDIT_IDLE, 0, 0, nullptr, 0.0f); return 0;
    case WM_LBUTTONDOWN:
      // The click position goes into globals because IsLastClickInRect reads it from there, so
      // both must be written before the tests below.
      gLastClickX = GET_X_LPARAM(lParam);
      gLastClickY = GET_Y_LPARAM(lParam);
      if (IsLastClickInRect(&kFxStripClose, s.faceOffset, 0)) CloseVstEditorWindow(slot);
      else if (IsLastClickInRect(&kFxStripMenu, s.faceOffset, 0)) ShowVstEditorMenu(slot, gLastClickX, gLastClickY);
      else if (IsLastClickInRect(&kFxStripBypass, s.faceOffset, 0)) ToggleVstBypass(slot);
      else {
        // The popup frame has no caption, so a press on the strip outside the three buttons drags
        // the window.
        StartCaptionDrag(window);
        SetFocus(window);
      }
      return 0;
    case WM_RBUTTONDOWN:
      gLastClickX = GET_X_LPARAM(lParam);
      gLastClickY = GET_Y_LPARAM(lParam);
      // A right click on the menu button sends the instance's state to the network host.
      // SendVstStateToHost returns at once when this machine is not a remote.
      if (IsLastClickInRect(&kFxStripMenu, s.faceOffset, 0)) SendVstStateToHost(slot);
      return 0;
    default: break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// ============================================================================================
// Menus and their actions
// ============================================================================================
void ToggleVstBypass(int32_t slot) {
  if (!VstSlotUsed(slot)) return;
  VstInstance& s = gVstInstances[slot];
  const int32_t on = s.bypassShown ? 0 : 1;
  // All three copies change together. A recall copies the stored value into the shown one, and a
  // processing reset copies the shown value into the engaged one, so a copy left behind would undo
  // the toggle later.
  s.bypassShown = s.bypassStored = s.bypassEngaged = on;
  DrawVstBypassButton(slot, on);
}

// Builds the menu without showing it; the caller owns the result. The ids must match the cases in
// ShowVstEditorMenu. An unused slot gives null, which RunMenu takes as nothing chosen.
HMENU BuildVstEditorMenu(int32_t slot) {
  if (!VstSlotUsed(slot)) return nullptr;
  const VstInstance& s = gVstInstances[slot];
  HMENU m = CreatePopupMenu();
  const UINT synthOnly = s.synth ? MF_STRING : MF_STRING | MF_GRAYED;
  // The MIDI port is open to effects that want MIDI as well as to instruments, while the next two
  // items are greyed for anything but an instrument.
  AppendMenu(m, s.synth || s.wantsMidi ? MF_STRING : MF_STRING | MF_GRAYED, 17600, "Set Midi-In Port\t=>>>");
  AppendMenu(m, synthOnly, 17602, "Assign SoftSynth Multi-Out Chans\t=>>>");
  AppendMenu(m, synthOnly | (s.synthDisabled ? MF_CHECKED : 0), 17612, "Disable SoftSynth");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING, 17604, "Built-In Presets");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING, 17606, "Load KUV Presets");
  AppendMenu(m, MF_STRING, 17608, "Save KUV Presets");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING | (s.notTopmost ? MF_CHECKED : 0), 17610, "Cancel 'Always OnTop' Status");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  char latency[96];
  std::snprintf(latency, sizeof(latency), "Initial Plugin Latency \t(Reported: %u Samples)",
                static_cast<unsigned>(s.effect->initialDelay));
  AppendMenu(m, MF_STRING | MF_GRAYED, 17614, latency);
  return m;
}

void ShowVstEditorMenu(int32_t slot, int x, int y) {
  if (!VstSlotUsed(slot)) return;
  VstInstance& s = gVstInstances[slot];
  // The click arrives in client coordinates and the menu needs screen coordinates. The 4 pixels
  // put the menu slightly to the right of the pointer.
  POINT p{x + 4, y};
  if (s.frame != nullptr) ClientToScreen(s.frame, &p);
  switch (RunMenu(BuildVstEditorMenu(slot), p.x, p.y, s.frame)) {
    case 17600: ChooseVstMidiPort(slot); break;
    case 17602: AssignVstMultiOuts(slot); break;
    case 17604: ShowVstPrograms(slot); break;
    case 17606: LoadVstPresetFile(slot); break;
    case 17608: SaveVstPresetFile(slot); break;
    case 17610:
      if (s.notTopmost) {
        s.notTopmost = 0;
        if (s.frame != nullptr) SetWindowPos(s.frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      } else {
        // The flag is set before the popups are dropped and restored, so VstEditorLeftOutOfTopmost
        // already answers true for this frame by then.
        s.notTopmost = 1;
        if (s.frame != nullptr) SetWindowPos(s.frame, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        DropPopupsTopmost();
        RestorePopupsTopmost();
      }
      break;
    case 17612:
      // Turning the flag on does not stop the plug-in here; StartVstInstance reads it and returns
      // early. The repaint makes the red cross appear or vanish.
      s.synthDisabled = s.synthDisabled ? 0 : 1;
      if (s.frame != nullptr) InvalidateRect(s.frame, nullptr, FALSE);
      break;
    default: break;
  }
}

void ChooseVstMidiPort(int32_t slot) {
  if (!VstSlotUsed(slot)) return;
  VstInstance& s = gVstInstances[slot];
  HMENU m = CreatePopupMenu();
  AppendMenu(m, MF_STRING | (s.midiPort < 0 ? MF_CHECKED : 0), 10000, "None");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  // The count is capped at PLUGIN_MIDI_DEVICES. Ids follow from it: 10000 is "None" and device d
  // is 10001 + d, so the third device, number 2, is listed as "03" with id 10003.
  const UINT devices = std::min<UINT>(midiInGetNumDevs(), PLUGIN_MIDI_DEVICES);
  for (UINT d = 0; d < devices; ++d) {
    MIDIINCAPSA caps{};
    // A device whose name cannot be read stays in the list with an empty name, so the ids of the
    // devices after it do not shift.
    if (midiInGetDevCaps(d, &caps, sizeof(caps)) != MMSYSERR_NOERROR) caps.szPname[0] = '\0';
    char text[64];
    std::snprintf(text, sizeof(text), "%02u: %s", d + 1, caps.szPname);
    AppendMenu(m, MF_STRING | (s.midiPort == static_cast<int32_t>(d) ? MF_CHECKED : 0), 10001 + d, text);
  }
  const POINT p = CursorPlus(10);
  const int chosen = RunMenu(m, p.x, p.y, s.frame);
  // Dismissing the menu gives 0, which falls below the range and leaves the current port open.
  if (chosen < 10000 || chosen > 10000 + static_cast<int>(devices)) return;
  // The old port is closed before the new one is opened, even when the same device is picked
  // again.
  CloseVstMidiPort(slot);
  if (chosen >= 10001) OpenVstMidiPort(slot, chosen - 10001);
  else s.midiPort = -1;
  gRoutingChanged = 1;
}

// Lists one line per output group, a group being a stereo pair or a single output. Group g feeds
// the channel g places after the instance's own: with the instance on channel index 4, group 2 is
// shown as "To Chan 7".
HMENU BuildVstMultiOutMenu(int32_t slot) {
  if (!VstSlotUsed(slot)) return nullptr;
  const VstInstance& s = gVstInstances[slot];
  HMENU m = CreatePopupMenu();
  AppendMenu(m, MF_STRING, 10000, "None");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  int32_t first[VST_MAX_OUTPUTS];
  const int groups = VstOutputGroups(slot, first, VST_MAX_OUTPUTS);
  for (int g = 0; g < groups; ++g) {
    const int32_t channel = s.channel + g;
    // Groups beyond the input channels have no channel to feed.
    if (g > 0 && (s.ownerSoloPatch || channel >= VST_FIRST_RETURN)) break;
    const unsigned out = static_cast<unsigned>(first[g] + 1);
    char text[64];
    if (s.stereoPair[first[g]]) std::snprintf(text, sizeof(text), "Out %u/%u: \tTo Chan %u", out, out + 1, static_cast<unsigned>(channel + 1));
    else std::snprintf(text, sizeof(text), "Out %u: \tTo Chan %u", out, static_cast<unsigned>(channel + 1));
    UINT flags = MF_STRING;
    // The first group is fixed to the instance's own channel, so it is shown checked and cannot be
    // picked.
    if (g == 0) flags |= MF_CHECKED | MF_GRAYED;
    else if (s.routed[first[g]]) flags |= MF_CHECKED;
    AppendMenu(m, flags, 10001 + g, text);
  }
  return m;
}

void AssignVstMultiOuts(int32_t slot) {
  // The menu is rebuilt and shown again after each choice, so several groups can be switched in a
  // row with fresh check marks. Dismissing it or picking "None" ends the loop.
  for (;;) {
    const POINT p = CursorPlus(10);
    const int chosen = RunMenu(BuildVstMultiOutMenu(slot), p.x, p.y, VstSlotUsed(slot) ? gVstInstances[slot].frame : nullptr);
    if (chosen < 10000) return;
    ApplyVstMultiOutCommand(slot, chosen);
    gRoutingChanged = 1;
    if (chosen == 10000) return;
  }
}

HMENU BuildVstProgramsMenu(int32_t slot) {
  if (!VstSlotUsed(slot)) return nullptr;
  const VstInstance& s = gVstInstances[slot];
  // The cap of 270 fixes the id range 17720 to 17989, which ShowVstPrograms tests for. A plug-in
  // without programs gives no menu.
  const int32_t programs = std::min(s.effect->numPrograms, 270);
  if (programs <= 0) return nullptr;
  const intptr_t current = VstDispatch(slot, VST_EFF_GET_PROGRAM, 0, 0, nullptr, 0.0f);
  HMENU m = CreatePopupMenu();
  for (int32_t p = 0; p < programs; ++p) {
    // The buffer has 64 bytes to spare for plug-ins that write more than the nominal length, and
    // the name is then cut at that length. Zeroing it first makes an unanswered call read as
    // empty, which is shown as "Init".
    char name[VST_NAME_BYTES + 64] = {};
    VstDispatch(slot, VST_EFF_GET_PROGRAM_NAME_INDEXED, p, -1, name, 0.0f);
    name[VST_NAME_BYTES - 1] = '\0';
    char text[VST_NAME_BYTES + 32];
    std::snprintf(text, sizeof(text), "Preset# %02u - %s", static_cast<unsigned>(p + 1), name[0] ? name : "Init");
    UINT flags = MF_STRING;
    // Starts a new column every 32 programs, so that long lists are spread across the screen.
    if (p > 0 && p % 32 == 0) flags |= MF_MENUBARBREAK;
    if (p == current) flags |= MF_CHECKED;
    AppendMenu(m, flags, 17720 + p, text);
  }
  return m;
}

void ShowVstPrograms(int32_t slot) {
  HMENU m = BuildVstProgramsMenu(slot);
  if (m == nullptr) return;
  const POINT p = CursorPlus(10);
  const int chosen = RunMenu(m, p.x, p.y, gVstInstances[slot].frame);
  // The program number travels in the value argument, not the index: id 17725 selects program 5,
  // listed as "Preset# 06".
  if (chosen >= 17720 && chosen < 17720 + 270) VstDispatch(slot, VST_EFF_SET_PROGRAM, 0, chosen - 17720, nullptr, 0.0f);
}

namespace {

// The choice's preset folder, made when missing; false after its message.
bool PresetFolder(int32_t slot, char* out, size_t size) {
  // The folder is named after the choice, so its instances share one set of preset files. The slot
  // must be in use, since its choice indexes the name table.
  if (MakePresetFolder(gVstPresetFolder, gFxChoiceNames[gVstInstances[slot].choice], out, size)) return true;
  Warn("Trouble Creating Folder!");
  return false;
}

}  // namespace

void SaveVstPresetFile(int32_t slot) {
  if (!VstSlotUsed(slot)) return;
  char folder[MAX_PATH + FX_NAME_CHARS + 2];
  if (!PresetFolder(slot, folder, sizeof(folder))) return;
  std::snprintf(gDialogTitle, sizeof(gDialogTitle), "%s", "Save Preset FileName");
  if (!ShowSaveFileDialog("", folder, gFileFilterList, FILEFILTER_VST_PRESET, ".vsp", 1, gVstInstances[slot].frame, 1, -1, -1))
    return;
  if (SaveVstPresetToPath(slot, gSaveDialogPath) != 0)
    Warn("Trouble Creating Or Opening File For Write Operation!\nCheck Track Label For Illegal FileName Characters.\n"
         "Make Sure There Is Enough Disk Space For The Operation.");
}

void LoadVstPresetFile(int32_t slot) {
  if (!VstSlotUsed(slot)) return;
  char folder[MAX_PATH + FX_NAME_CHARS + 2];
  if (!PresetFolder(slot, folder, sizeof(folder))) return;
  std::snprintf(gDialogTitle, sizeof(gDialogTitle), "%s", "Load Preset FileName");
  const int chosen = ShowOpenFileDialog("", folder, gFileFilterList, FILEFILTER_VST_PRESET, ".vsp", 0, gVstInstances[slot].frame, 1);
  UpdateAllWindows();
  // The windows are updated before the preset is loaded, whether or not a file was chosen.
  if (chosen) LoadVstPresetFromPath(slot, gDialogPath);
}

void SendVstStateToHost(int32_t slot) {
  if (gNetworkMode != NET_MODE_REMOTE || gHostRecord == nullptr || !VstSlotUsed(slot)) return;
  const VstInstance& s = gVstInstances[slot];
  const int32_t host = MapLocalFxToHost(s.choice);
  if (host < 0) return;
  // The buffer leaves 256 bytes beyond the state limit. It belongs to this function, so the
  // pointer placed in gNetArgs.S is valid only until the return.
  std::vector<uint8_t> blob(static_cast<size_t>(VST_STATE_LIMIT) + 256);
  const int32_t n = WriteVstStateBlob(s.choice, slot, blob.data(), static_cast<int32_t>(blob.size()));
  // Zero or a negative length means there is no state to send, and the host is not contacted.
  if (n <= 0) return;
  gNetArgs.A = host;
  gNetArgs.B = slot;
  gNetArgs.C = n;
  gNetArgs.S = blob.data();
  SendToHost(NM_FX_STATE_REQ);
  SetNoticeText("", "Host Updated Succesfully");
  RECT r{0, 0, 0, 0};
  if (s.frame != nullptr) GetWindowRect(s.frame, &r);
  // Half the notice's 200 by 100 size is taken off the frame's centre: a frame from x 300 to 740
  // has its centre at 520, so the notice starts at 420.
  ShowNotice((r.left + r.right) / 2 - 100, (r.top + r.bottom) / 2 - 50, 200, 100, 800, -1);
}
