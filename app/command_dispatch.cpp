// The main menu's 190 commands: each calls one operation of the subsystem that owns it, after
// the user-rights check where the operation changes the shared console, and with the network
// follow-up of the commands that change every console.
#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

// Stays null unless something installs a hook, and DispatchMenuCommand tests it before the call.
// It is called only once an id has been found and its rights check has passed, so unknown and
// refused commands do not show up here. It returns nothing and cannot stop the operation. A
// command that then does nothing, such as one whose window was never created, is still reported.
void (*gMenuOperationHook)(const MenuCommand& command) = nullptr;

namespace {
// Short forms for the rights column of the table below. N rows skip the check, F rows need
// CheckUserRights(1, 0, 0) to return 0, and FM rows need the same of CheckUserRights(1, 1, 0).
constexpr uint8_t N = MENU_RIGHTS_NONE;
constexpr uint8_t F = MENU_RIGHTS_FOH;
constexpr uint8_t FM = MENU_RIGHTS_FOH_MON;

// Host: tell every remote; remote: ask the host instead of doing it here (false).
bool RunHereOrAskHost(int32_t requestType, int32_t argument) {
  // Only a remote is turned away. A host and a console outside any network both get true and do
  // the work locally, so callers need no separate case for working alone.
  if (gNetworkMode != NET_MODE_REMOTE) return true;
  // The argument travels in the shared gNetArgs and not as a parameter of the send, so it has to
  // be stored before SendToHost is called.
  gNetArgs.A = argument;
  SendToHost(requestType);
  // False makes the caller skip both its local operation and the TellRemotes call after it, so a
  // remote changes nothing itself at this point.
  return false;
}
// The host's half of the follow-up, called after the local operation has run. In any mode but host
// it returns at once, so a console working alone can pass through the same table row without
// sending. It takes the plain message type, while RunHereOrAskHost takes the matching _REQ type;
// swapping the two would send a request to the remotes.
void TellRemotes(int32_t type, int32_t argument) {
  if (gNetworkMode != NET_MODE_HOST) return;
  // Stored before the send for the same reason as in RunHereOrAskHost: SendToRemotes is not handed
  // the argument.
  gNetArgs.A = argument;
  SendToRemotes(type, 0, NET_DEST_ALL, 0);
}

// Serves command 40024. An empty gSessionPath means there is no current session file to write to,
// so the call becomes the same one command 40003 makes: a null path with the second argument 1.
// With a path present, that path is passed on and the second argument is 0.
void SaveToCurrentOrAsk() {
  if (gSessionPath[0] != '\0')
    SaveSession(gSessionPath, 0, SAVE_KIND_USER, -1, -1);
  else
    SaveSession(nullptr, 1, SAVE_KIND_USER, -1, -1);
}

// Loads the F-key file chosen by alternate (0 for command 40026, 1 for 40199) and applies it only
// when LoadFKeyFile returns 0. On any other result neither the layout recall nor the focus change
// is made.
void OpenFKeys(int alternate) {
  if (LoadFKeyFile(0, alternate) == 0) {
    // Record 0 is applied first and the focus moved afterwards, to the window kind that the same
    // record names. Both steps read what the load has just provided, so neither may move ahead of
    // it.
    RecallFKeyLayout(0);
    FocusWindowKind(gFKeyRecords[0].focusKind[0]);
  }
}

// Does not end the program itself: it either shows a notice and stays, or asks the main window to
// close, which leads into the close sequence.
void Exit() {
  // A running engine blocks the exit, except on a remote, which may leave at any time. For
  // example, with gEngineRunning at 1 a host gets the notice, while a remote goes on to WM_CLOSE.
  if (gEngineRunning != 0 && gNetworkMode != NET_MODE_REMOTE) {
    SetNoticeText("", "Engine Is Still Live");
    ShowNotice(-1, -1, 200, 70, 800, -1);
    return;
  }
  // The message is posted, so this command returns before the close sequence starts. The null test
  // matters because PostMessage with a null window posts to the calling thread's queue instead,
  // where no window procedure would receive it.
  if (gMainWindow != nullptr) PostMessage(gMainWindow, WM_CLOSE, 0, 0);
}

// Shows a view or tool window: nothing when it was never created. A view whose skin or
// title size changed while it was hidden is rendered whole first.
void ShowViewWindow(MixerViewState& view, UINT item, bool markShown, void (*renderAll)()) {
  // Returning here also leaves the menu item as it was, so a view without a window does not gain a
  // check mark.
  if (view.window == nullptr) return;
  if (view.fullRenderPending) {
    // Cleared before the rendering and not after it, so that a new request raised while renderAll
    // runs is kept for the next show instead of being wiped out.
    view.fullRenderPending = 0;
    renderAll();
  }
  // Set before ShowWindow, which sends messages to the window before it returns; a handler run by
  // them already finds the view marked visible. The callers in the table all pass true.
  if (markShown) view.visible = 1;
  ShowWindow(view.window, SW_SHOW);
  BringWindowToTop(view.window);
  ActivateWindow(view.window);
  // The item is only ever checked here. Choosing the command again shows and raises the window
  // once more; it does not hide it.
  CheckMainMenuItem(item, true);
}

// For a window that has no MixerViewState, so there is no pending render to catch up on and no
// visible flag to set. The scenes window uses it with activate true.
void ShowToolWindow(HWND window, UINT item, bool activate) {
  if (window == nullptr) return;
  ShowWindow(window, SW_SHOW);
  BringWindowToTop(window);
  // UpdateWindow makes the window paint any invalid area now, without waiting for WM_PAINT to come
  // up in the message queue, so the content is drawn before the activation step.
  UpdateWindow(window);
  if (activate) ActivateWindow(window);
  CheckMainMenuItem(item, true);
}

// Shared by the two touch panels. Unlike ShowToolWindow it makes no BringWindowToTop or
// ActivateWindow call, so the panel gets only what SW_SHOW itself does. A panel without a window
// is skipped and its menu item left alone.
void ShowTouchPanel(HWND window, UINT item) {
  if (window == nullptr) return;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  CheckMainMenuItem(item, true);
}

// Choosing the mode that is already set switches back to mode 0. With gSyncMode at 3, command
// 40169 (mode 3) sets 0, while command 40171 (mode 5) sets 5.
void ChooseSyncMode(int mode) { SetSyncMode(gSyncMode == mode ? 0 : mode); }
}  // namespace

// Rows are looked up by id, so their order only groups them by menu; the numbers need not ascend.
// The first row with an id wins, and a second row with the same id would never run. The name is a
// label and not a key: several rows share one, such as the three SaveSession rows. The lambdas
// capture nothing, which lets them convert to the plain function pointer in run. Rows named "none"
// accept their id and do nothing.
const MenuCommand gMenuCommands[] = {
    // Top level
    {40375, N, "SwitchToLinkedProgram", [](int) { SwitchToLinkedProgram(); }},
    // File
    {40002, FM, "OpenSession", [](int) { OpenSession(nullptr, 1); }},
    {40023, FM, "CloseSession", [](int) { if (RunHereOrAskHost(NM_CLOSE_SESSION_REQ, 0)) CloseSession(0, 1, 1); }},
    {40045, FM, "ShowRecentSessionMenu", [](int) { ShowRecentSessionMenu(); }},
    {40402, FM, "OpenLastAutoSave", [](int) { OpenLastAutoSave(); }},
    {40024, FM, "SaveSession", [](int) { SaveToCurrentOrAsk(); }},
    {40003, FM, "SaveSession", [](int) { SaveSession(nullptr, 1, SAVE_KIND_USER, -1, -1); }},
    {40021, FM, "SaveSession", [](int) { SaveSession(nullptr, 0, SAVE_KIND_USER, -1, -1); }},
    {40009, FM, "OpenMixTemplate", [](int) { OpenMixTemplate(nullptr); }},
    {40008, FM, "SaveMixTemplate", [](int) { SaveMixTemplate(nullptr); }},
    {40012, FM, "SaveDefaultMixTemplate", [](int) { SaveDefaultMixTemplate(); }},
    {40013, FM, "DeleteDefaultMixTemplate", [](int) { DeleteDefaultMixTemplate(); }},
    {40174, N, "OpenMidiControlTemplate", [](int) { OpenMidiControlTemplate(nullptr); }},
    {40175, N, "SaveMidiControlTemplate", [](int) { SaveMidiControlTemplate(nullptr); }},
    {40176, N, "ClearMidiControlTemplate", [](int) { ClearMidiControlTemplate(); }},
    {40026, N, "LoadFKeyFile", [](int) { OpenFKeys(0); }},
    {40199, N, "LoadFKeyFile", [](int) { OpenFKeys(1); }},
    {40025, N, "SaveFKeyFile", [](int) { SaveFKeyFile(0, 0); }},
    {40200, N, "SaveFKeyFile", [](int) { SaveFKeyFile(0, 1); }},
    {40010, N, "SaveFKeyFile", [](int) { SaveDefaultFKeyFiles(); }},
    {40027, N, "ClearDefaultFKeyFiles", [](int) { ClearDefaultFKeyFiles(); }},
    {40040, N, "ReopenPreferences", [](int) { ReopenPreferences(); }},
    {40041, N, "SavePreferences", [](int) { SavePreferences(0); }},
    {40042, N, "SavePreferences", [](int) { SavePreferences(1); }},
    {40043, N, "ClearDefaultPreferences", [](int) { ClearDefaultPreferences(); }},
    {40157, N, "OpenShades", [](int) { OpenShades(0); }},
    {40160, N, "OpenShades", [](int) { OpenShades(1); }},
    {40001, N, "Exit", [](int) { Exit(); }},
    // Mixer
    {40360, N, "SetSampleRate", [](int) { SetSampleRate(44100); }},
    {40359, N, "SetSampleRate", [](int) { SetSampleRate(48000); }},
    {40361, N, "SetSampleRate", [](int) { SetSampleRate(88200); }},
    {40362, N, "SetSampleRate", [](int) { SetSampleRate(96000); }},
    {40366, N, "PromptCustomSampleRate", [](int) { PromptCustomSampleRate(); }},
    {40363, N, "SetBitDepth", [](int) { SetBitDepth(16); }},
    {40364, N, "SetBitDepth", [](int) { SetBitDepth(20); }},
    {40365, N, "SetBitDepth", [](int) { SetBitDepth(24); }},
    {40408, N, "SetDither", [](int) { SetDither(gPrefs.dither ? 0 : 1); }},
    {40011, F, "ClearAllMixersToDefault", [](int) {
       // The order is ask, run, tell. A remote sends the request and stops, a host clears and then
       // informs every remote, and a console working alone only clears. The argument -1 stands for
       // all mixers, where the single-mixer command below sends an index with the same message
       // types.
       if (RunHereOrAskHost(NM_CLEAR_TO_DEFAULT_REQ, -1)) { ClearAllMixersToDefault(1); TellRemotes(NM_CLEAR_TO_DEFAULT, -1); }
     }},
    {40329, FM, "ClearMixer", [](int) {
       // gCurrentMixer is read again for the clear and for the message, so both name the same
       // mixer only while ClearMixer leaves that variable unchanged. On a remote, the value sent
       // is the remote's own current mixer.
       if (RunHereOrAskHost(NM_CLEAR_TO_DEFAULT_REQ, gCurrentMixer)) { ClearMixer(gCurrentMixer, 1); TellRemotes(NM_CLEAR_TO_DEFAULT, gCurrentMixer); }
     }},
    {40039, F, "ClearAllLabels", [](int) {
       // Same sequence as for clearing the mixers, with the label messages; -1 again means every
       // mixer.
       if (RunHereOrAskHost(NM_CLEAR_LABELS_REQ, -1)) { ClearAllLabels(1); TellRemotes(NM_CLEAR_LABELS, -1); }
     }},
    {40397, F, "ClearMixerLabels", [](int) {
       // Sends an index where the command above sends -1, so the receiver can tell one mixer from
       // all of them under the same message type.
       if (RunHereOrAskHost(NM_CLEAR_LABELS_REQ, gCurrentMixer)) { ClearMixerLabels(gCurrentMixer, 1); TellRemotes(NM_CLEAR_LABELS, gCurrentMixer); }
     }},
    {40060, N, "ToggleMeterActive", [](int) { ToggleMeterActive(0); }},
    {40061, N, "ToggleMeterActive", [](int) { ToggleMeterActive(1); }},
    {40052, N, "SetPeakHoldMode", [](int) { SetPeakHoldMode(1); }},
    {40053, N, "SetPeakHoldMode", [](int) { SetPeakHoldMode(2); }},
    {40054, N, "SetPeakHoldMode", [](int) { SetPeakHoldMode(100); }},
    {40055, N, "SetPeakHoldMode", [](int) { SetPeakHoldMode(50); }},
    {40056, F, "SetMeterDecay", [](int) { SetMeterDecay(1); }},
    {40057, F, "SetMeterDecay", [](int) { SetMeterDecay(2); }},
    {40058, F, "SetMeterDecay", [](int) { SetMeterDecay(3); }},
    {40368, F, "SetInputMeterTap", [](int) { SetInputMeterTap(1); }},
    {40369, F, "SetInputMeterTap", [](int) { SetInputMeterTap(2); }},
    {40370, F, "SetInputMeterTap", [](int) { SetInputMeterTap(3); }},
    {40379, F, "SetOutputMeterTap", [](int) { SetOutputMeterTap(1); }},
    {40380, F, "SetOutputMeterTap", [](int) { SetOutputMeterTap(2); }},
    {40381, F, "SetOutputMeterTap", [](int) { SetOutputMeterTap(3); }},
    {40192, N, "SetFaderLaw", [](int) { SetFaderLaw(0, 1); }},
    {40195, N, "SetFaderLaw", [](int) { SetFaderLaw(1, 1); }},
    {40196, N, "SetFaderLaw", [](int) { SetFaderLaw(2, 1); }},
    {40193, N, "SetFaderLaw", [](int) { SetFaderLaw(3, 1); }},
    {40194, N, "SetFaderLaw", [](int) { SetFaderLaw(4, 1); OpenCustomTaperEditor(); }},
    {40102, N, "ToggleViewLinkMenu", [](int) { ToggleViewLinkMenu(1); }},
    {40187, N, "ToggleViewLinkMenu", [](int) { ToggleViewLinkMenu(2); }},
    {40382, N, "ToggleViewLinkMenu", [](int) { ToggleViewLinkMenu(3); }},
    {40383, N, "ToggleViewLinkMenu", [](int) { ToggleViewLinkMenu(4); }},
    {40415, N, "ToggleViewLinkMenu", [](int) { ToggleViewLinkMenu(5); }},
    {40435, N, "ToggleViewLinkMenu", [](int) { ToggleViewLinkMenu(6); }},
    {40197, N, "ToggleViewLinkMenu", [](int) { ToggleViewLinkMenu(10); }},
    {40384, N, "ToggleViewLinkMenu", [](int) { ToggleViewLinkMenu(11); }},
    {40385, N, "ToggleViewLinkMenu", [](int) { ToggleViewLinkMenu(12); }},
    {40386, N, "ToggleViewLinkMenu", [](int) { ToggleViewLinkMenu(13); }},
    {40416, N, "ToggleViewLinkMenu", [](int) { ToggleViewLinkMenu(14); }},
    {40181, N, "SetFullMixerLabelPosition", [](int) { SetFullMixerLabelPosition(0); }},
    {40182, N, "SetFullMixerLabelPosition", [](int) { SetFullMixerLabelPosition(1); }},
    {40183, N, "SetFullMixerLabelPosition", [](int) { SetFullMixerLabelPosition(2); }},
    {40409, N, "ToggleDefaultValueSnap", [](int) { ToggleDefaultValueSnap(); }},
    {40291, F, "ShowPreFxRoutingMenu", [](int) { ShowPreFxRoutingMenu(); }},
    {40292, F, "ShowDynBeforeEqMenu", [](int) { ShowDynBeforeEqMenu(); }},
    {40389, F, "SetLinkTapPoint", [](int) { SetLinkTapPoint(0); }},
    {40390, F, "SetLinkTapPoint", [](int) { SetLinkTapPoint(1); }},
    {40391, F, "SetLinkTapPoint", [](int) { SetLinkTapPoint(4); }},
    {40334, F, "SetSoloMode", [](int) { SetSoloMode(0); }},
    {40335, F, "SetSoloMode", [](int) { SetSoloMode(1); }},
    {40336, F, "SetSoloMode", [](int) { SetSoloMode(2); }},
    {40388, F, "SetSoloMode", [](int) { SetSoloMode(3); }},
    {40392, F, "SetSoloMode", [](int) { SetSoloMode(4); }},
    {40394, N, "SetSoloTapPostFx", [](int) { SetSoloTapPostFx(-1); }},
    {40337, F, "ChooseSoloBusOutDevice", [](int) { ChooseSoloBusOutDevice(0); }},
    {40371, FM, "ChooseSoloBusOutDevice", [](int) { ChooseSoloBusOutDevice(1); }},
    {40338, FM, "ChooseSoloBusLevel", [](int) { ChooseSoloBusLevel(-1); }},
    {40420, FM, "ChooseSoloBusLevel", [](int) { ChooseSoloBusLevel(-1); }},
    {40393, N, "ClearSoloMasterOffset", [](int) { ClearSoloMasterOffset(0); }},
    {40421, N, "ClearSoloMasterOffset", [](int) { ClearSoloMasterOffset(1); }},
    {40396, N, "SetTouchScreenMode", [](int) { SetTouchScreenMode(0); }},
    {40417, N, "SetTouchScreenMode", [](int) { SetTouchScreenMode(1); }},
    // View
    {40004, N, "ShowFullMixer", [](int) { ShowFullMixerWindow(); }},
    {40005, N, "ShowZoomMixer", [](int) { ShowViewWindow(gZoomView, 40005, true, [] { RefreshZoomMixer(1, 0); }); }},
    {40414, N, "ShowTouchMixer", [](int) { ShowViewWindow(gTouchView, 40414, true, [] { RefreshTouchMixer(1, 0); }); }},
    {40434, N, "ShowMonFMixer", [](int) {
       // The refresh is wrapped in a lambda because ShowViewWindow takes a function without
       // parameters. It runs only if a full render was left pending while the view was hidden.
       ShowViewWindow(gMonFView, 40434, true, [] { RefreshMonFMixer(0); });
       // A remote also sends the host a view request for its current mixer. The window is tested
       // again because ShowViewWindow returns nothing to say that it gave up on a null window;
       // without the test a request would go out for a view that is not on screen.
       if (gNetworkMode == NET_MODE_REMOTE && gMonFView.window != nullptr) { gNetArgs.A = gCurrentMixer; SendToHost(NM_VIEW_MIXER_REQ); }
     }},
    {40433, N, "ShowIoihMixer", [](int) { ShowIoihMixerWindow(); }},
    {40131, N, "ShowWideMixer", [](int) { if (gWideView.window != nullptr) ShowWideMixer(-1); }},
    {40109, N, "ShowFxChoices", [](int) { ShowFxChoicesWindow(); }},
    {40110, N, "ShowFxPrePatches", [](int) { ShowFxPrePatchesWindow(); }},
    {40111, N, "ShowFxPostPatches", [](int) { ShowFxPostPatchesWindow(); }},
    {40387, N, "ShowFxSoloPatches", [](int) { ShowFxSoloPatchesWindow(); }},
    {40357, N, "ShowScenes", [](int) { ShowToolWindow(gScenesWindow, 40357, true); }},
    {40398, N, "ShowTouchPanel", [](int) { ShowTouchPanel(gTouchPanelWindow, 40398); }},
    {40412, N, "ShowTouchPanelLrg", [](int) { ShowTouchPanel(gTouchPanelLrgWindow, 40412); }},
    {40399, N, "ToggleTouchPanelDefault", [](int) {
       // Flips only the stored preference; the panel's window is neither shown nor hidden here,
       // which is the work of command 40398. The negation leaves exactly 0 or 1, whatever non-zero
       // value was stored before.
       gPrefs.touchPanelShown = !gPrefs.touchPanelShown;
       // Must follow the flip, since the mark is taken from the new value: a preference of 0
       // becomes 1 and the item is checked.
       CheckMainMenuItem(40399, gPrefs.touchPanelShown != 0);
     }},
    {40413, N, "ToggleTouchPanelLrgDefault", [](int) {
       // The large panel has its own preference, so both defaults can be on, or off, at the same
       // time.
       gPrefs.touchPanelLrgShown = !gPrefs.touchPanelLrgShown;
       // Uses the value just flipped, as for the smaller panel.
       CheckMainMenuItem(40413, gPrefs.touchPanelLrgShown != 0);
     }},
    {40358, N, "none", [](int) {}},
    {40256, N, "none", [](int) {}},
    // Smpte/Midi
    {40116, F, "SetSyncFrameFormat", [](int) { SetSyncFrameFormat(1); }},
    {40117, F, "SetSyncFrameFormat", [](int) { SetSyncFrameFormat(2); }},
    {40118, F, "SetSyncFrameFormat", [](int) { SetSyncFrameFormat(3); }},
    {40119, F, "SetSyncFrameFormat", [](int) { SetSyncFrameFormat(4); }},
    {40120, F, "SetSyncFrameFormat", [](int) { SetSyncFrameFormat(5); }},
    {40121, F, "SetSyncFrameFormat", [](int) { SetSyncFrameFormat(6); }},
    {40325, F, "SetSyncFrameFormat", [](int) { SetSyncFrameFormat(8); }},
    {40167, F, "SetSyncMode", [](int) { ChooseSyncMode(1); }},
    {40168, F, "SetSyncMode", [](int) { ChooseSyncMode(2); }},
    {40169, F, "SetSyncMode", [](int) { ChooseSyncMode(3); }},
    {40170, F, "SetSyncMode", [](int) { ChooseSyncMode(4); }},
    {40171, F, "SetSyncMode", [](int) { ChooseSyncMode(5); }},
    {40172, F, "SetSyncMode", [](int) { ChooseSyncMode(6); }},
    {40173, F, "SetSyncMode", [](int) { ChooseSyncMode(7); }},
    {40204, F, "PromptSyncTriggerAdvance", [](int) { PromptSyncTriggerAdvance(); }},
    {40205, F, "PromptSyncDelayFrames", [](int) { PromptSyncDelayFrames(); }},
    {40203, F, "PromptSyncLatencyAdjust", [](int) { PromptSyncLatencyAdjust(); }},
    {40206, F, "ToggleSyncAutoFormatDetect", [](int) { ToggleSyncAutoFormatDetect(); }},
    {40214, F, "ToggleSyncAutoStopDetect", [](int) { ToggleSyncAutoStopDetect(); }},
    {40207, N, "none", [](int) {}},
    {40180, F, "PromptSmpteStartOffset", [](int) { PromptSmpteStartOffset(); }},
    {40088, N, "ToggleMidiControlIn", [](int) { ToggleMidiControlIn(); }},
    {40089, N, "ToggleMidiControlOut", [](int) { ToggleMidiControlOut(); }},
    {40137, N, "ToggleMidiControlFilter", [](int) { ToggleMidiControlFilter(0, 1); }},
    {40138, N, "ToggleMidiControlFilter", [](int) { ToggleMidiControlFilter(0, 2); }},
    {40139, N, "ToggleMidiControlFilter", [](int) { ToggleMidiControlFilter(0, 3); }},
    {40411, N, "ToggleMidiControlFilter", [](int) { ToggleMidiControlFilter(0, 4); }},
    {40134, N, "ToggleMidiControlFilter", [](int) { ToggleMidiControlFilter(1, 1); }},
    {40135, N, "ToggleMidiControlFilter", [](int) { ToggleMidiControlFilter(1, 2); }},
    {40136, N, "ToggleMidiControlFilter", [](int) { ToggleMidiControlFilter(1, 3); }},
    // Options
    {40035, N, "OpenAudioDeviceSetup", [](int) { OpenAudioDeviceSetup(); }},
    {40036, N, "OpenMidiDeviceSetup", [](int) { OpenMidiDeviceSetup(); }},
    {40037, F, "OpenSyncDeviceSetup", [](int) { OpenSyncDeviceSetup(); }},
    {40038, N, "OpenPathSetup", [](int) { OpenPathSetup(); }},
    {40403, N, "OpenColorSetup", [](int) { OpenColorSetup(); }},
    {40423, N, "ToggleIoInterfaceControl", [](int) { ToggleIoInterfaceControl(); }},
    {40429, N, "PromptIoInterfaceHost", [](int) { PromptIoInterfaceHost(); }},
    {40430, N, "PromptIoInterfacePort", [](int) { PromptIoInterfacePort(); }},
    {40410, N, "ToggleMicroTouch", [](int) { ToggleMicroTouch(); }},
    {40405, N, "PromptMicroTouchResolution", [](int) { PromptMicroTouchResolution(); }},
    {40406, N, "PromptMicroTouchXOffset", [](int) { PromptMicroTouchXOffset(); }},
    {40407, N, "PromptMicroTouchYOffset", [](int) { PromptMicroTouchYOffset(); }},
    {40419, N, "ToggleWin8Touch", [](int) { ToggleWin8Touch(); }},
    {40436, N, "ToggleTouchFlickReverse", [](int) { ToggleTouchFlickReverse(); }},
    {40219, N, "SelectStandardMme", [](int) { SelectStandardMme(); }},
    {40048, N, "ToggleHiPerformanceMme", [](int) { ToggleHiPerformanceMme(); }},
    {40270, N, "ToggleWdm24Format", [](int) { ToggleWdm24Format(); }},
    {40049, N, "TogglePilvoProtocol", [](int) { TogglePilvoProtocol(); }},
    {40266, N, "SelectAsioDriver", [](int) { ShowAsioDriverMenu(); }},
    {40277, N, "OpenAsioControlPanel", [](int) { OpenAsioControlPanel(); }},
    {40211, N, "ToggleHostMode", [](int) { ToggleHostMode(1); }},
    {40269, N, "ToggleHostMode", [](int) { ToggleHostMode(2); }},
    {40372, N, "ShowUserRightsMenu", [](int) { ShowUserRightsMenu(); }},
    {40213, N, "PromptNetworkPort", [](int) { PromptNetworkPort(); }},
    {40212, N, "PromptHostName", [](int) { PromptHostName(); }},
    {40400, N, "ToggleShutdownSessionAutoRecall", [](int) { ToggleShutdownSessionAutoRecall(); }},
    {40401, N, "PromptAutoSaveDelay", [](int) { PromptAutoSaveDelay(); }},
    {40163, N, "ToggleForceSingleCpu", [](int) { ToggleForceSingleCpu(); }},
    {40418, N, "ToggleForceCpuBlocking", [](int) { ToggleForceCpuBlocking(); }},
    {40344, N, "SetPriorityClassOption", [](int) { SetPriorityClassOption(HIGH_PRIORITY_CLASS, 0); }},
    {40345, N, "SetPriorityClassOption", [](int) { SetPriorityClassOption(REALTIME_PRIORITY_CLASS, 0); }},
    {40243, N, "SetDialogPosition", [](int id) { SetDialogPosition(id - 40243); }},
    {40244, N, "SetDialogPosition", [](int id) { SetDialogPosition(id - 40243); }},
    {40245, N, "SetDialogPosition", [](int id) { SetDialogPosition(id - 40243); }},
    {40246, N, "SetDialogPosition", [](int id) { SetDialogPosition(id - 40243); }},
    {40247, N, "SetDialogPosition", [](int id) { SetDialogPosition(id - 40243); }},
    {40248, N, "SetDialogPosition", [](int id) { SetDialogPosition(id - 40243); }},
    {40249, N, "SetDialogPosition", [](int id) { SetDialogPosition(id - 40243); }},
    {40250, N, "SetDialogPosition", [](int id) { SetDialogPosition(id - 40243); }},
    {40251, N, "SetDialogPosition", [](int id) { SetDialogPosition(id - 40243); }},
    {40252, N, "SetDialogPosition", [](int id) { SetDialogPosition(id - 40243); }},
    {40258, N, "SetMonitorConfiguration", [](int) { SetMonitorConfiguration(0); }},
    {40259, N, "SetMonitorConfiguration", [](int) { SetMonitorConfiguration(1); }},
    {40260, N, "SetMonitorConfiguration", [](int) { SetMonitorConfiguration(2); }},
    {40346, N, "ToggleResolutionOverride", [](int) { ToggleResolutionOverride(); }},
    // Info
    {40007, N, "OpenHelp", [](int) { OpenHelp(); }},
    {40087, N, "ShowReleaseNotes", [](int) { ShowReleaseNotes(); }},
    {40006, N, "ShowAboutBox", [](int) { ShowAboutBox(); }},
    // Without a menu item: the MIDI-control system commands' undo and redo.
    {40125, N, "UndoSteps", [](int) { UndoSteps(1); }},
    {40126, N, "RedoSteps", [](int) { RedoSteps(1); }},
};
// Worked out from the array itself, so adding or removing a row needs no second edit. It has to be
// computed here, after the initialiser, because the header declares the array without a size and
// sizeof cannot be applied to it there.
const int gMenuCommandCount = static_cast<int>(sizeof(gMenuCommands) / sizeof(gMenuCommands[0]));

// A linear search from the top of the table. The result points into the constant table, so it
// stays valid for the whole run and must not be freed. The 16-bit row id is widened to int for the
// comparison, so a negative id or one above 65535 matches nothing instead of wrapping round to a
// real command.
const MenuCommand* FindMenuCommand(int id) {
  for (const MenuCommand& c : gMenuCommands)
    if (c.id == id) return &c;
  // An id without a row gives null, which callers have to test before using the result.
  return nullptr;
}

// The order is lookup, rights check, hook, operation. Network follow-up is not handled here but
// inside the rows that need it, so a new command that changes every console must bring its own
// RunHereOrAskHost and TellRemotes calls.
void DispatchMenuCommand(int id) {
  const MenuCommand* command = FindMenuCommand(id);
  // An unknown id is dropped silently: no rights check is made and the hook is not called.
  if (command == nullptr) return;
  // CheckUserRights returns 0 when the command may go ahead; any other result ends the dispatch
  // before the hook and the operation. Rows with MENU_RIGHTS_NONE match neither this test nor the
  // next and go straight on.
  if (command->rights == MENU_RIGHTS_FOH && CheckUserRights(1, 0, 0) != 0) return;
  if (command->rights == MENU_RIGHTS_FOH_MON && CheckUserRights(1, 1, 0) != 0) return;
  if (gMenuOperationHook) gMenuOperationHook(*command);
  // The id is passed on so that rows can work out their argument from it. The SetDialogPosition
  // rows subtract 40243, so 40243 gives 0, 40246 gives 3 and 40252 gives 9; moving those ids means
  // changing the subtraction as well. The other rows ignore the parameter.
  command->run(id);
}
