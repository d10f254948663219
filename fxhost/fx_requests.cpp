// The plug-in request handler: the registered message "ZefFxExecuteFunction" that a native
// plug-in sends to the request window, with its arguments and answers in the request area of
// the host record. What a plug-in hands over is outside input: channels, counts and pointers are
// checked and texts are copied bounded and terminated.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "views/views.h"

namespace {

// Carries out requests from plug-ins, one code per message. HandleFxHostRequest takes the request
// lock and passes the shared host record to the helper for the code, which reads its arguments
// there and writes any answer back into the same record, so the message result is 0 for every
// code. The message itself carries just one number; the rest travels in the record, so two threads
// must not use it at once. Changes meant for other consoles leave through gNetArgs.
constexpr uint32_t kSampleLimit = 0xF0000000u;
// Upper bound for the byte counts a plug-in may give for state and display data.
constexpr int32_t kMaxNetStateBytes = FX_STATE_CAPACITY;

// Remembers in held whether the lock was entered, so the destructor leaves only what the
// constructor took, even if the critical sections come into being in between.
struct RequestLock {
  bool held = CriticalSectionsCreated();
  RequestLock() {
    if (held) EnterCriticalSection(&gFxRequestLock);
  }
  ~RequestLock() {
    if (held) LeaveCriticalSection(&gFxRequestLock);
  }
};

// A plug-in's text into a console buffer: at most size - 1 characters, always terminated.
void CopyText(char* dst, size_t size, uint64_t src) {
  // A null source gives an empty string. With size 8, "Compressor" is cut to "Compres". The caller
  // must pass a size of at least 1, as the terminator is written in every case.
  const char* s = FxPointer<const char>(src);
  size_t n = 0;
  if (s != nullptr)
    while (n + 1 < size && s[n] != '\0') ++n;
  if (n > 0) std::memcpy(dst, s, n);
  dst[n] = '\0';
}

// Stops at zero, so an end request without its begin cannot push the counter negative and upset
// later pairs.
void CountDown(int32_t& counter) {
  if (counter > 0) --counter;
}

// The value selects what is refreshed: 2 copies the timecode and sync settings into the record, 6
// hands over the address of the session path, 7 copies a channel label into the plug-in's own
// buffer. Other values change nothing.
void Refresh(HostRecord& h, int32_t what) {
  if (what == 2) {
    h.startOffsetSubframes = gTcStartOffset[0];
    h.startOffsetFrames = gTcStartOffset[1];
    h.startOffsetSeconds = gTcStartOffset[2];
    h.startOffsetMinutes = gTcStartOffset[3];
    h.startOffsetHours = gTcStartOffset[4];
    h.timecodeFormat = gSyncFrameFormat;
    h.syncMode = gSyncMode;
  } else if (what == 6) {
    h.reqText = FxWord(gCurrentSessionPath);
  } else if (what == 7) {
    const int32_t channel = h.reqArg0;
    char* out = FxPointer<char>(h.reqText);
    const int m = gCurrentMixer;
    if (out == nullptr || channel < 0 || channel >= FX_CHANNELS || m < 0 || m >= FX_MIXERS) return;
    const char* label = gChannelLabels[m][channel];
    size_t n = 0;
    while (n < LABEL_CHARS - 1 && label[n] != '\0') ++n;
    // At most LABEL_CHARS - 1 characters and a terminator are written, so the plug-in's buffer
    // must hold LABEL_CHARS bytes.
    std::memcpy(out, label, n);
    out[n] = '\0';
  }
}

// Caption, hint and initial text go into the console's own buffers, where the prompt works on
// them; the edited text comes back in gPromptText.
void PromptText(HostRecord& h) {
  CopyText(gNoticeCaption, NOTICE_CAPTION_CHARS, h.reqCaption);
  CopyText(gNoticeText, NOTICE_TEXT_CHARS, h.reqHint);
  // The smaller of the two capacities is the limit, because the same text has to fit the console's
  // buffer and the plug-in's.
  CopyText(gPromptText, PROMPT_TEXT_CHARS < FX_REQ_EDIT_TEXT_BYTES ? PROMPT_TEXT_CHARS : FX_REQ_EDIT_TEXT_BYTES, h.reqEditText);
  RECT rect{0, 0, 0, 0};
  if (const RECT* r = FxPointer<const RECT>(h.reqText)) rect = *r;
  int maxLength = h.reqArg1;
  // A length out of range becomes the largest allowed one, so 0 means no tighter limit rather than
  // no input.
  if (maxLength < 1 || maxLength > FX_REQ_EDIT_TEXT_BYTES - 1) maxLength = FX_REQ_EDIT_TEXT_BYTES - 1;
  const int answer = PromptForText(&rect, reinterpret_cast<HWND>(static_cast<uintptr_t>(h.reqOwner)), maxLength, h.reqArg2 != 0 ? 1 : 0);
  if (char* edit = FxPointer<char>(h.reqEditText)) {
    const size_t n = strnlen(gPromptText, FX_REQ_EDIT_TEXT_BYTES - 1);
    // The text is written back whatever the answer was; the plug-in tells the outcome from
    // reqArg3.
    std::memcpy(edit, gPromptText, n);
    edit[n] = '\0';
  }
  UpdateAllWindows();
  h.reqArg3 = answer;
}

void MessageBoxRequest(HostRecord& h) {
  static char text[1024];
  static char caption[NOTICE_CAPTION_CHARS];
  // The box shows copies, with the message cut at 1023 characters if it is longer.
  CopyText(text, sizeof(text), h.reqText);
  CopyText(caption, sizeof(caption), h.reqCaption);
  const int answer = ShowMessageBox(reinterpret_cast<HWND>(static_cast<uintptr_t>(h.reqOwner)), text, caption, static_cast<uint32_t>(h.reqArg1),
                                    h.reqArg2, h.reqArg4, h.reqArg5);
  UpdateAllWindows();
  h.reqArg3 = answer;
}

// The path is converted in a work copy and written back over the plug-in's text. The result can be
// longer than the path that came in, so the buffer must have its full size whatever it holds.
void PathRequest(HostRecord& h, bool toNetwork) {
  char* path = FxPointer<char>(h.reqText);
  if (path == nullptr) return;
  char work[MAX_PATH];
  CopyText(work, sizeof(work), h.reqText);
  if (toNetwork) DrivePathToNetworkPath(work);
  else NetworkPathToDrivePath(work);
  // The plug-in's path buffer holds MAX_PATH bytes.
  const size_t n = strnlen(work, MAX_PATH - 1);
  std::memcpy(path, work, n);
  path[n] = '\0';
}

// Works on the current mixer, with only value 1 meaning on. The parameter is set before the solo
// is registered and the views redrawn, so both follow the new state.
void Solo(HostRecord& h, int32_t value) {
  const int32_t channel = h.soloChannel;
  const int m = gCurrentMixer;
  if (channel < 0 || channel >= FX_CHANNELS || m < 0 || m >= FX_MIXERS) return;
  static constexpr int kSolo[CHANNEL_KIND_COUNT] = {CP_IN_SOLO, CP_RTN_SOLO, CP_OUT_SOLO};
  int kind = gChannelKind[channel];
  if (kind < 0 || kind >= CHANNEL_KIND_COUNT) kind = CK_INPUT;
  const int parameter = kSolo[kind];
  const int32_t on = value == 1 ? 1 : 0;
  SetChannelParam(m, channel, parameter, on, 0);
  const int strip = ChannelToStrip(m, channel);
  // A channel without a strip still gets its parameter and its control output; only the solo
  // registration and the redraw depend on a strip.
  if (strip >= 0) {
    if (on) RegisterSolo(m, strip);
    else UnregisterSolo(m, strip);
    RedrawParamInAllViews(strip, parameter);
  }
  PostControlOut(m, channel, parameter, on);
}

// This is a plain switch, not a counter like the busy and redraw holds: one request with 0 ends
// the modal state however many came before it.
void Modal(int32_t value) {
  if (value != 0) {
    DisableAllWindows();
    gModalUiOpen = 1;
    gFileDialogOpen = 1;
  } else {
    EnableAllWindows();
    gModalUiOpen = 0;
    gFileDialogOpen = 0;
  }
}

// A remote ignores the request. The slot is found by choice and instance together, in the pre
// patch and in the post patch of the channel; source may be -1 or a channel number.
void SideChain(HostRecord& h) {
  if (gNetworkMode == NET_MODE_REMOTE) return;
  const int32_t m = h.reqArg0, c = h.reqArg1, source = h.reqArg4;
  if (m < 0 || m >= FX_MIXERS || c < 0 || c >= FX_CHANNELS) return;
  if (source < -1 || source >= FX_CHANNELS) return;
  // Source and buffer change under the patch lock, so no holder of that lock sees the new source
  // with the old buffer.
  const bool locked = CriticalSectionsCreated();
  if (locked) EnterCriticalSection(&gFxPatchLock);
  // The buffer must hold maxBufferBytes: no block the engine copies into it is larger.
  for (FxPatch* p : {&gFxPrePatches[m][c], &gFxPostPatches[m][c]})
    for (FxSlot& slot : p->slot) {
      if (slot.choice == -1) break;
      if (slot.choice != h.reqArg2 || slot.instance != h.reqArg3) continue;
      slot.sideChainSource = source;
      slot.sideChainBuffer = FxPointer<void>(h.reqText);
      break;
    }
  if (locked) LeaveCriticalSection(&gFxPatchLock);
}

// Parameter and state changes of a plug-in reach the other consoles.
void Forward(HostRecord& h, int32_t hostType, int32_t requestType, bool state) {
  // Only state requests carry a data block, so only they have length and pointer checked. A length
  // of 0 passes without a pointer, while a positive length needs one.
  if (state && (h.reqArg2 < 0 || h.reqArg2 > kMaxNetStateBytes || (h.reqArg2 > 0 && h.reqText == 0))) return;
  gNetArgs.B = h.reqArg1;
  gNetArgs.C = h.reqArg2;
  gNetArgs.D = gNetArgs.V = h.reqArg4;
  gNetArgs.S = state ? FxPointer<const void>(h.reqText) : nullptr;
  // The host sends its own choice number as it is, and only when some remote has been identified.
  if (gNetworkMode == NET_MODE_HOST && gIdentifiedRemotes > 0) {
    gNetArgs.A = h.reqArg0;
    SendToRemotes(hostType, 0, NET_DEST_ALL, 0);
  } else if (gNetworkMode == NET_MODE_REMOTE) {
    // Choice numbers are local to a console, so a remote translates its number into the host's;
    // without a match nothing is sent.
    const int32_t hostChoice = MapLocalFxToHost(h.reqArg0);
    if (hostChoice < 0) return;
    gNetArgs.A = hostChoice;
    SendToHost(requestType);
  }
}

// Display data flows one way, from the host to the remotes.
void DisplayData(HostRecord& h) {
  if (gNetworkMode != NET_MODE_HOST || h.displayData == 0) return;
  if (h.displayLength < 0 || h.displayLength > kMaxNetStateBytes) return;
  gNetArgs.A = h.displayChoice;
  gNetArgs.B = h.displayInstance;
  gNetArgs.C = h.displayLength;
  gNetArgs.S = FxPointer<const void>(h.displayData);
  SendToRemotes(NM_FX_DISPLAY_DATA, 0, NET_DEST_FX_WINDOWS, 0);
}

// The opposite direction to DisplayData: only a remote reports window state, with the choice
// translated to the host's number as in Forward.
void WindowState(HostRecord& h) {
  if (gNetworkMode != NET_MODE_REMOTE) return;
  const int32_t hostChoice = MapLocalFxToHost(h.reqArg0);
  if (hostChoice < 0) return;
  gNetArgs.A = hostChoice;
  gNetArgs.B = h.reqArg1;
  gNetArgs.C = h.reqArg2;
  SendToHost(NM_FX_WINDOW_REQ);
}

}  // namespace

LRESULT HandleFxHostRequest(WPARAM code, LPARAM lValue) {
  RequestLock lock;
  if (gHostRecord == nullptr) return 0;
  HostRecord& h = *gHostRecord;
  const int32_t value = static_cast<int32_t>(lValue);
  switch (static_cast<int32_t>(code)) {
    case FXREQ_BUSY_BEGIN: ++gRecallBusy; break;
    case FXREQ_BUSY_END: CountDown(gRecallBusy); break;
    case FXREQ_UNDO_POINT:
      // With value 0 the undo point gets a fixed name and reqText is not read.
      if (value != 0) CopyText(gUndoPointName, UNDO_POINT_NAME_CHARS, h.reqText);
      else std::snprintf(gUndoPointName, UNDO_POINT_NAME_CHARS, "%s", "_FX_Function");
      AddUndoPoint(0, value);
      break;
    case FXREQ_UNDO: UndoSteps(1); break;
    case FXREQ_REFRESH: Refresh(h, value); break;
    case FXREQ_SESSION_MODIFIED: gSessionModified = 1; break;
    case FXREQ_UPDATE_WINDOWS: UpdateAllWindows(); break;
    case FXREQ_REDRAW_LOCK: ++gViewRedrawHold; break;
    case FXREQ_REDRAW_UNLOCK: CountDown(gViewRedrawHold); break;
    case FXREQ_FRAMES_TO_SAMPLES: {
      const uint64_t samples = FramesToSamples(static_cast<uint32_t>(value), gEngineRate);
      // -1 reports an overflow. Counts up to the limit are stored as their 32-bit pattern, so
      // 0x80000000 looks negative and must be read back as unsigned; -1 is 0xFFFFFFFF, above the
      // limit, and so cannot be mistaken for a count.
      h.reqArg0 = samples > kSampleLimit ? -1 : static_cast<int32_t>(static_cast<uint32_t>(samples));
      break;
    }
    case FXREQ_SAMPLES_TO_FRAMES: {
      // The incoming number is read as unsigned again, which makes counts from 0x80000000 up to
      // the limit usable here too.
      const uint32_t samples = static_cast<uint32_t>(value);
      h.reqArg0 = samples > kSampleLimit ? -1 : static_cast<int32_t>(SamplesToFrames(samples, gEngineRate));
      break;
    }
    case FXREQ_PROMPT_TEXT: PromptText(h); break;
    case FXREQ_MESSAGE_BOX: MessageBoxRequest(h); break;
    case FXREQ_PATH_TO_NETWORK: PathRequest(h, true); break;
    case FXREQ_PATH_FROM_NETWORK: PathRequest(h, false); break;
    case FXREQ_SOLO: Solo(h, value); break;
    case FXREQ_MODAL: Modal(value); break;
    case FXREQ_SIDECHAIN: SideChain(h); break;
    case FXREQ_PARAM_CHANGED: Forward(h, NM_FX_FUNCTION, NM_FX_FUNCTION_REQ, false); break;
    case FXREQ_STATE_CHANGED: Forward(h, NM_FX_STATE, NM_FX_STATE_REQ, true); break;
    case FXREQ_DISPLAY_DATA: DisplayData(h); break;
    case FXREQ_WINDOW_STATE: WindowState(h); break;
    case FXREQ_FORGET_ALT: gAltTapped = 0; break;
    default: break;
  }
  return 0;
}
