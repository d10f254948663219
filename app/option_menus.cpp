// The option operations the frame owns: CPU and priority options, the solo-bus options of the
// Mixer menu with their popups, the screen-resolution override and the touch-screen mode.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "engine/mix/mix.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

// Carries out the menu choices for processor use, solo monitoring, screen size and touch layout. A
// typical solo option changes the live global, copies it to gPrefs, refreshes the menu ticks, then
// fills gNetArgs and passes the change on through Propagate; SetSoloMode differs in that a remote
// only asks and changes nothing itself. The popup choices build a menu, hand it to RunOptionPopup,
// which also destroys it, and turn the returned id back into a value by subtracting
// OPTION_POPUP_FIRST_ID. When set, the two hooks replace the on-screen popup and the text prompt.
UINT (*gOptionPopupHook)(HMENU menu) = nullptr;
// Returns 0 when the user accepts; text holds the preload on entry and the answer on return.
int (*gOptionPromptHook)(const RECT& rect, const char* hint, char* text, int maxLength) = nullptr;

namespace {
// Indexed directly by solo mode, so the order must follow the mode values; SetSoloMode checks the
// range before each lookup.
constexpr UINT kSoloModeItems[5] = {40334, 40335, 40336, 40388, 40392};
constexpr int OUT_PAIRS_PER_COLUMN = 24;
constexpr int LEVELS_PER_COLUMN = 20;

// Remote: the host decides (unless this is the host's own change being applied here).
bool AskingHost() { return gNetworkMode == NET_MODE_REMOTE && !gApplyingHostChange; }

// Overwrites all four arguments, so values left from an earlier message never go out with this
// one. Call it before sending.
void SetArgs(int32_t a, int32_t b = 0, int32_t c = 0, int32_t d = 0) {
  gNetArgs.A = a;
  gNetArgs.B = b;
  gNetArgs.C = c;
  gNetArgs.D = d;
}

// Remote: ask the host with the request; host: tell every remote (SendToRemotes sends only
// with a remote connected).
void Propagate(int32_t request, int32_t message) {
  // A remote that is applying the host's change takes neither branch, which keeps the change from
  // echoing back.
  if (AskingHost())
    SendToHost(request);
  else if (gNetworkMode == NET_MODE_HOST)
    SendToRemotes(message, 0, NET_DEST_ALL, 0);
}

// A number of at most 4 digits; false when cancelled or empty.
bool AskNumber(const RECT& rect, const char* hint, int32_t preload, int32_t* value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", static_cast<int>(preload));
  if (gOptionPromptHook != nullptr) {
    if (gOptionPromptHook(rect, hint, text, 4) != 0) return false;
  } else {
    SetNoticeText("", hint);
    std::snprintf(gPromptText, sizeof(gPromptText), "%s", text);
    if (PromptForText(&rect, gMainWindow, 4, 1) != PR_ACCEPTED) return false;
    std::snprintf(text, sizeof(text), "%.15s", gPromptText);
  }
  // A hook may fill the buffer without a terminator, so one is forced before strlen runs. The
  // limit of 4 digits keeps the result at 9999 or less.
  text[sizeof(text) - 1] = '\0';
  if (text[0] == '\0' || std::strlen(text) > 4) return false;
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  // A screen size of 0 would leave no window room: taken as no answer.
  const int32_t number = std::atoi(text);
  if (number <= 0) return false;
  *value = number;
  return true;
}

// Gives 0 for the FOH bus, 1 for the MON bus and -1 when the rights cover neither. Holding both
// rights selects 1.
int BusOfLocalRights() {
  if (gNetworkMode == NET_MODE_OFF || gLocalRights == UR_FOH) return 0;
  if (gLocalRights == UR_MON || gLocalRights == UR_MON_FOH) return 1;
  return -1;
}

void StoreSoloLevels() {
  gPrefs.fohSoloLevel = gSoloBusLevel[0];
  gPrefs.monSoloLevel = gSoloBusLevel[1];
}
}  // namespace

// ---- CPU and priority -------------------------------------------------------------------------
void ToggleForceSingleCpu() {
  gPrefs.forceSingleCpu = gPrefs.forceSingleCpu ? 0 : 1;
  CheckMainMenuItem(40163, gPrefs.forceSingleCpu != 0);
  if (gPrefs.forceSingleCpu) {
    // The CPU-blocking spinners would take the only processor from the mix thread.
    SuspendCpuBlockThreads();
    SetProcessAffinity(1);
  } else {
    // The process mask is widened before the threads are placed, since Windows accepts a thread
    // affinity only within that of its process.
    SetProcessAffinity(gProcessAffinityMask);
    SetThreadAffinities();
  }
}

void ToggleForceCpuBlocking() {
  gPrefs.forceCpuBlocking = gPrefs.forceCpuBlocking ? 0 : 1;
  CheckMainMenuItem(40418, gPrefs.forceCpuBlocking != 0);
  SetMixWorkerAffinities();  // the mixing workers keep off the blocking threads' processors
}

// A non-zero force sets the class as given; otherwise the call toggles. With HIGH_PRIORITY_CLASS
// in force, choosing it again without force gives NORMAL_PRIORITY_CLASS, and both menu items stay
// unticked.
void SetPriorityClassOption(DWORD priorityClass, int force) {
  CheckMainMenuItem(40344, false);
  CheckMainMenuItem(40345, false);
  // Choosing the class in force again returns to the normal class.
  if (!force && gPrefs.priorityClass == priorityClass) priorityClass = NORMAL_PRIORITY_CLASS;
  gPrefs.priorityClass = priorityClass;
  SetPriorityClass(GetCurrentProcess(), priorityClass);
  if (priorityClass == HIGH_PRIORITY_CLASS) CheckMainMenuItem(40344, true);
  if (priorityClass == REALTIME_PRIORITY_CLASS) CheckMainMenuItem(40345, true);
  // The recorder follows the console's priority class.
  if (LinkHeader* header = gLinkActive ? gLinkHeader.load() : nullptr) {
    // The class is stored before the command goes out, so the header already holds the new value
    // when the notification is sent.
    std::atomic_ref<int32_t>(header->result0).store(static_cast<int32_t>(priorityClass));
    SendLinkCommand(LINK_NOTIFY_PRIORITY, 0);
  }
}

// ---- Solo bus options -------------------------------------------------------------------------
void SetSoloMode(int mode) {
  if (mode < SOLO_IN_PLACE || mode > SOLO_BUS_POST_IN_PRE_OUT || mode == gSoloMode) return;
  // A remote leaves its mode, preference and tick alone here; they change when the function runs
  // again with gApplyingHostChange set.
  if (AskingHost()) {
    SetArgs(mode);
    SendToHost(NM_SET_SOLO_MODE_REQ);
    return;
  }
  // The old tick is cleared while gSoloMode still names it. The range test protects the lookup if
  // the current mode is not one of the five.
  if (gSoloMode >= SOLO_IN_PLACE && gSoloMode <= SOLO_BUS_POST_IN_PRE_OUT) CheckMainMenuItem(kSoloModeItems[gSoloMode], false);
  gSoloMode = gPrefs.soloMode = mode;
  CheckMainMenuItem(kSoloModeItems[mode], true);
  if (gNetworkMode == NET_MODE_HOST) {
    SetArgs(mode);
    SendToRemotes(NM_SET_SOLO_MODE, 0, NET_DEST_ALL, 0);
  }
}

// A negative value toggles, 0 switches off and a positive value switches on. The resulting state
// is sent, not the toggle, so -1 with the option on goes out as 0 and a receiver cannot flip the
// wrong way.
void SetSoloTapPostFx(int value) {
  gOutputSoloAtPostFx = value < 0 ? !gOutputSoloAtPostFx : (value != 0);
  gPrefs.soloTapPostFx = gOutputSoloAtPostFx;
  CheckMainMenuItem(40394, gOutputSoloAtPostFx != 0);
  SetArgs(gOutputSoloAtPostFx);
  Propagate(NM_SET_OUTPUT_SOLO_TAP_REQ, NM_SET_OUTPUT_SOLO_TAP);
}

// The caller owns the returned menu and normally passes it to RunOptionPopup. A bad bus or a
// failed creation gives nullptr, which RunOptionPopup accepts.
HMENU BuildSoloBusOutMenu(int bus) {
  if (bus < 0 || bus > 1) return nullptr;
  // Pairs in use: the aux masters' and main outputs' destinations (code 1-60 = pair code - 1)
  // and both solo buses.
  bool used[DEVICE_SLOTS] = {};
  // Codes outside the slots, such as 0, mark nothing. Code 5 marks used[4], shown as [09-10].
  auto mark = [&used](int32_t code) {
    if (code >= 1 && code <= DEVICE_SLOTS) used[code - 1] = true;
  };
  if (gChannelParams != nullptr) {
    for (int m = 0; m < MIXER_COUNT; ++m) {
      for (int n = 0; n < RETURN_COUNT; ++n) mark(gChannelParams[m][FIRST_RETURN + n][CP_AUXM_DEST]);
      for (int o = 0; o < 8; ++o) mark(gChannelParams[m][FIRST_OUTPUT + o][CP_OUT_DEST]);
    }
  }
  // These hold zero-based pairs, hence the + 1 to match the codes that mark expects.
  for (int b = 0; b < 2; ++b) mark(gSoloBusOutDevice[b] + 1);

  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return nullptr;
  for (int d = 0; d < DEVICE_SLOTS; ++d) {
    char text[96];
    std::snprintf(text, sizeof(text), "[%02u-%02u]%s\t(Dev %02u) - %s", 2u * d + 1, 2u * d + 2, used[d] ? "*" : " ",
                  d + 1u, OutputPairName(d));
    UINT flags = MF_STRING;
    if (d > 0 && d % OUT_PAIRS_PER_COLUMN == 0) flags |= MF_MENUBARBREAK;
    if (d == gSoloBusOutDevice[bus]) flags |= MF_CHECKED;
    AppendMenu(menu, flags, OPTION_POPUP_FIRST_ID + d, text);
  }
  return menu;
}

// Offers the even gain codes from 200 to 398, which makes 100 entries in five columns. A current
// level that is odd or outside this span gets no tick.
HMENU BuildSoloBusLevelMenu(int bus) {
  if (bus < 0 || bus > 1) return nullptr;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return nullptr;
  for (int i = 0, level = 200; level <= 398; ++i, level += 2) {
    char text[GAIN_TEXT_CHARS + 8];
    std::snprintf(text, sizeof(text), "%s db", gGainText[level]);
    UINT flags = MF_STRING;
    if (i > 0 && i % LEVELS_PER_COLUMN == 0) flags |= MF_MENUBARBREAK;
    if (level == gSoloBusLevel[bus]) flags |= MF_CHECKED;
    AppendMenu(menu, flags, OPTION_POPUP_FIRST_ID + level, text);
  }
  // FALSE makes Windows look the item up by id, not position. Level 320 is entry 60, the top of
  // the fourth column.
  SetMenuDefaultItem(menu, OPTION_POPUP_FIRST_ID + 320, FALSE);
  return menu;
}

// Takes ownership of the menu and destroys it whether or not something was chosen. Returns 0 for a
// null menu or a dismissed popup.
UINT RunOptionPopup(HMENU menu) {
  if (menu == nullptr) return 0;
  UINT chosen = 0;
  gPopupMenuOpen = 1;
  if (gOptionPopupHook != nullptr) {
    chosen = gOptionPopupHook(menu);
  } else {
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending a command message to
    // the window.
    chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, cursor.x, cursor.y, 0,
                            gMainWindow, nullptr);
  }
  gPopupMenuOpen = 0;
  DestroyMenu(menu);
  UpdateAllWindows();
  FlushMouseInput();
  return chosen;
}

void ChooseSoloBusOutDevice(int bus) {
  if (bus < 0 || bus > 1) return;
  const UINT chosen = RunOptionPopup(BuildSoloBusOutMenu(bus));
  if (chosen < OPTION_POPUP_FIRST_ID || chosen >= OPTION_POPUP_FIRST_ID + DEVICE_SLOTS) return;
  const int pair = static_cast<int>(chosen - OPTION_POPUP_FIRST_ID);
  gSoloBusOutDevice[bus] = pair;
  (bus == 0 ? gPrefs.fohSoloOutDevice : gPrefs.monSoloOutDevice) = pair;
  UpdateSoloBusOutMenus();
  SetArgs(pair, bus);
  Propagate(NM_SET_SOLO_BUS_DEVICE_REQ, NM_SET_SOLO_BUS_DEVICE);
  gRoutingChanged = 1;
}

// Level -1 asks through the popup; another value is applied directly if it lies within 200 to 398.
// The bus follows from the local rights.
void ChooseSoloBusLevel(int level) {
  const int bus = BusOfLocalRights();
  if (bus < 0) return;
  if (level == -1) {
    if (gPriorActiveWindow != nullptr && gPriorActiveWindow != gMainWindow) ActivateWindow(gPriorActiveWindow);
    const UINT chosen = RunOptionPopup(BuildSoloBusLevelMenu(bus));
    if (chosen < OPTION_POPUP_FIRST_ID + 200 || chosen > OPTION_POPUP_FIRST_ID + 398) return;
    level = static_cast<int>(chosen - OPTION_POPUP_FIRST_ID);
  }
  if (level < 200 || level > 398 || level == gSoloBusLevel[bus]) return;
  gSoloBusLevel[bus] = level;
  StoreSoloLevels();
  UpdateSoloBusLevelMenus();
  // Both levels go out though one changed, in the same layout that SetSoloBusLevels sends.
  SetArgs(gSoloBusLevel[0], gSoloBusLevel[1]);
  Propagate(NM_SET_SOLO_LEVEL_REQ, NM_SET_SOLO_LEVEL);
}

// Accepts the whole range of gGainText, wider than the popup offers. One invalid level rejects
// both, so the pair is never half applied.
void SetSoloBusLevels(int fohLevel, int monLevel) {
  auto valid = [](int level) { return level >= 0 && level < GAIN_TEXT_COUNT; };
  if (!valid(fohLevel) || !valid(monLevel)) return;
  gSoloBusLevel[0] = fohLevel;
  gSoloBusLevel[1] = monLevel;
  StoreSoloLevels();
  UpdateSoloBusLevelMenus();
  SetArgs(fohLevel, monLevel);
  Propagate(NM_SET_SOLO_LEVEL_REQ, NM_SET_SOLO_LEVEL);
}

void ClearSoloMasterOffset(int bus) {
  if (bus < 0 || bus > 1) return;
  gSoloChaseOutput[bus][0] = gSoloChaseOutput[bus][1] = -1;
  if (bus == 0) gPrefs.fohSoloOffsetMixer = gPrefs.fohSoloOffsetChannel = -1;
  UpdateSoloMasterOffsetMenus();
  SetArgs(gSoloChaseOutput[0][0], gSoloChaseOutput[0][1], gSoloChaseOutput[1][0], gSoloChaseOutput[1][1]);
  Propagate(NM_SET_SOLO_CHASE_REQ, NM_SET_SOLO_CHASE);
}

// ---- Screen resolution override ---------------------------------------------------------------
void ToggleResolutionOverride() {
  if (CloseSession(0, 1, 1) != 0) return;
  if (gPrefs.resolutionOverride) {
    gPrefs.resolutionOverride = 0;
    CheckMainMenuItem(40346, false);
  } else {
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    RECT rect{cursor.x + 10, cursor.y + 10, cursor.x + 370, cursor.y + 90};
    int x = 0, y = 0;
    KeepOffMonitorSeam(&rect, x, y, 0, 0);
    // Shifts the 360 by 80 prompt back on screen: at a width of 1920 with the left edge at 1810,
    // it moves to 1560 through 1920.
    if (rect.right > gScreenWidth) {
      rect.left = gScreenWidth - 360;
      rect.right = gScreenWidth;
    }
    if (rect.bottom > gScreenHeight) {
      rect.top = gScreenHeight - 80;
      rect.bottom = gScreenHeight;
    }
    int32_t width = 0, height = 0;
    if (!AskNumber(rect, "Set Horizontal Resolution...", gScreenWidth, &width)) return;
    if (!AskNumber(rect, "Set Vertical Resolution...", gScreenHeight, &height)) return;
    // Below the size start-up asks for, the main window and its menus no longer fit.
    if (width < MIN_SCREEN_WIDTH || height < MIN_SCREEN_HEIGHT) {
      char text[160];
      std::snprintf(text, sizeof(text), "Resolution %d x %d Is Too Small!\nThe Minimum Is %d x %d.",
                    static_cast<int>(width), static_cast<int>(height), MIN_SCREEN_WIDTH, MIN_SCREEN_HEIGHT);
      ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICON_EXCLAMATION_BOX, MBB_OK, -1, -1);
      return;
    }
    // Reached only after both answers pass, so cancelling the second prompt leaves the stored
    // width untouched too.
    gPrefs.overrideWidth = width;
    gPrefs.overrideHeight = height;
    gPrefs.resolutionOverride = 1;
    CheckMainMenuItem(40346, true);
    UpdateAllWindows();
  }
  ApplyScreenSize();
}

void ApplyScreenSize() {
  if (gPrefs.resolutionOverride && gPrefs.overrideWidth >= MIN_SCREEN_WIDTH &&
      gPrefs.overrideHeight >= MIN_SCREEN_HEIGHT) {
    gScreenWidth = gPrefs.overrideWidth;
    gScreenHeight = gPrefs.overrideHeight;
  } else {
    gScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    gScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    RECT work{0, 0, gScreenWidth, gScreenHeight};
    if (SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) {
      // Uses the primary monitor's height, so it must precede the switch to virtual-screen size
      // below. A height of 1080 with a work area of 1040 gives 40.
      gTaskBarHeight = gScreenHeight - (work.bottom - work.top);
      if (gTaskBarHeight < 0) gTaskBarHeight = 0;
    }
    // GetSystemMetrics returns 0 on failure, in which case the primary monitor's size stays.
    if (int w = GetSystemMetrics(SM_CXVIRTUALSCREEN)) gScreenWidth = w;
    if (int h = GetSystemMetrics(SM_CYVIRTUALSCREEN)) gScreenHeight = h;
  }
  UnloadFxPlugins();
  LoadFxPlugins();
  // The windows are rebuilt after the size globals are final, and the F-key files are loaded
  // before their layout is recalled.
  DestroyAllMixerWindows();
  CreateAllMixerWindows();
  LoadFKeyFile(1, 0);
  LoadFKeyFile(1, 1);
  RecallFKeyLayout(0);
  UpdateResolutionOverrideMenu();
  gDisplayTakeDcRequest = 1;
}

// ---- Touch-screen mode ------------------------------------------------------------------------
void SetTouchScreenMode(int which) {
  // A reference into gPrefs, so the assignments below change the preference itself. Modes 1 and 2
  // exclude each other: in mode 2, which = 0 gives mode 1, and repeating it gives 0.
  int32_t& mode = gPrefs.touchScreenMode;
  if (which == 0)
    mode = mode == 1 ? 0 : 1;
  else
    mode = mode == 2 ? 0 : 2;
  CheckMainMenuItem(40396, mode == 1);
  CheckMainMenuItem(40417, mode == 2);
  RelayoutForTitleBarSize();
}
