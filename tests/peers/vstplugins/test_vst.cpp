// Test plug-ins for the VST host, one library per variant (compile definitions below). The
// default is a stereo gain effect: 2 inputs, 2 outputs, 3 parameters (gain 0-1 gives 0-2 times,
// two spare), named programs, a replacing and an accumulating process and an editor that a drag
// changes the gain with. Variants:
//   TV_OUTPUTS=n        outputs (1: mono output)
//   TV_ACCUMULATE       no replacing process
//   TV_NO_EDITOR        flags bit 0 clear
//   TV_CHUNKS           state as a chunk of a settable size
//   TV_PROGRAMS=n       number of programs (default 5)
//   TV_WANTS_MIDI       answers 1 to "receiveVstMidiEvent"
//   TV_SYNTH            an instrument with 8 outputs; each note-on starts a level that decays
//                       (unless TestVstSetDecay(0)); output k carries level x (k + 1) / 8
//   TV_MONO_FIRST       output 0 answers mono in its properties, the others stereo
//   TV_NO_ENTRY         no entry point
//   TV_ENTRY_UPPER      the entry is named "Main"
// The exports named TestVst* let tests read what the plug-in saw and change its behaviour.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vst_plugin.h"
#include "win32.h"

#ifndef TV_OUTPUTS
#ifdef TV_SYNTH
// An instrument gets eight outputs unless the build sets TV_OUTPUTS itself. Run scales output k by
// (k + 1) / 8, so with eight of them the last one carries the full level.
#define TV_OUTPUTS 8
#else
#define TV_OUTPUTS 2
#endif
#endif
#ifndef TV_PROGRAMS
#define TV_PROGRAMS 5
#endif

namespace {

constexpr int kParams = 3;
constexpr int kEditorWidth = 300, kEditorHeight = 200;
const char* const kNames[5] = {"Unity", "Half", "Quiet", "Loud", "Mute"};

// One instance. The host holds only the address of the effect member, whose object field leads
// back here through Of. Make allocates it and VST_EFF_CLOSE deletes it, so the effect pointer is
// dead after that call.
struct Plugin {
  VstEffect effect;
  float params[kParams];
  int32_t program;
  char names[TV_PROGRAMS][32];
  float level;
  HWND editor;
  // Backs the pointer that VST_EFF_GET_CHUNK hands out, which stays good until the next such
  // request or the close.
  std::vector<uint8_t> chunk;
  int32_t suspended;
};

VstHostCallbackProc sHost = nullptr;
// Live instances in order of creation. The exports that take k index this list, so closing one
// instance moves the later ones down by one.
std::vector<Plugin*> sPlugins;
// Shared by all instances and kept when they close. Entries end in a semicolon, so a block size of
// 512 adds the opcode's number and then "block=512;".
std::string sLog;
// These outlive the instances too: a value set before an instance exists applies to it. The -1 in
// sLastChunkSet means that no chunk has been set yet.
int32_t sDelay = 0, sChunkBytes = 64, sDecay = 1, sProcessCalls = 0, sLastChunkSet = -1;
int32_t sLastBlockSize = 0;
float sLastRate = 0.0f;
std::vector<uint32_t> sEvents;  // status | data1 << 8 | data2 << 16 | delta << 24
bool sClassRegistered = false;
const char* const kClass = "TestVstEditorView";

void Log(const char* format, long a) {
  char line[64];
  std::snprintf(line, sizeof(line), format, a);
  sLog += line;
  sLog += ';';
}

Plugin* Of(VstEffect* e) { return e != nullptr ? static_cast<Plugin*>(e->object) : nullptr; }

LRESULT CALLBACK EditorProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // The pointer is stored only after CreateWindowEx returns, so messages sent during creation find
  // null here; the painting and mouse cases check for that.
  auto* p = reinterpret_cast<Plugin*>(GetWindowLongPtr(w, GWLP_USERDATA));
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT all{0, 0, kEditorWidth, kEditorHeight};
      HBRUSH back = CreateSolidBrush(RGB(20, 20, 120));
      FillRect(dc, &all, back);
      DeleteObject(back);
      if (p != nullptr) {
        // The bar's length shows the gain parameter: 0.5 fills 150 of the 300 pixels.
        RECT bar{0, 80, static_cast<LONG>(p->params[0] * kEditorWidth), 120};
        HBRUSH fill = CreateSolidBrush(RGB(240, 200, 0));
        FillRect(dc, &bar, fill);
        DeleteObject(fill);
      }
      EndPaint(w, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // With the capture, moves keep coming when the pointer leaves the window. The press then
      // falls through, so a click without a drag sets the gain as well.
      SetCapture(w);
      [[fallthrough]];
    case WM_MOUSEMOVE:
      if (p != nullptr && (m == WM_LBUTTONDOWN || GetCapture() == w)) {
        // The coordinate is signed and may lie outside the window during a drag, hence the clamp:
        // x = 150 gives 0.5, which Run turns into a gain of 1, and x = -20 gives 0.
        float v = static_cast<float>(GET_X_LPARAM(lp)) / kEditorWidth;
        p->params[0] = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
        // No erase is asked for, since WM_PAINT fills the whole area itself.
        InvalidateRect(w, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == w) ReleaseCapture();
      return 0;
    default: return DefWindowProc(w, m, wp, lp);
  }
}

intptr_t Dispatch(VstEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  Plugin* p = Of(e);
  if (p == nullptr) return 0;
  // Logged before the opcode is handled, so unknown opcodes and the close are recorded as well.
  Log("%ld", opcode);
  switch (opcode) {
    case VST_EFF_OPEN: return 0;
    case VST_EFF_CLOSE: {
      // The window goes first, because its procedure reads the instance through the window's user
      // data.
      if (p->editor != nullptr) DestroyWindow(p->editor);
      for (size_t i = 0; i < sPlugins.size(); ++i)
        if (sPlugins[i] == p) sPlugins.erase(sPlugins.begin() + static_cast<long>(i));
      delete p;
      // The class is shared by the editors of all instances, so it can go only with the last one.
      // Clearing the flag lets a later instance register it again.
      if (sPlugins.empty() && sClassRegistered) {
        UnregisterClass(kClass, nullptr);
        sClassRegistered = false;
      }
      return 0;
    }
    case VST_EFF_SET_PROGRAM:
      // An out-of-range number is ignored; the name opcodes rely on this, as they index names with
      // program unchecked.
      if (value >= 0 && value < TV_PROGRAMS) p->program = static_cast<int32_t>(value);
      return 0;
    case VST_EFF_GET_PROGRAM: return p->program;
    case VST_EFF_SET_PROGRAM_NAME:
      if (ptr != nullptr) std::snprintf(p->names[p->program], sizeof(p->names[0]), "%s", static_cast<const char*>(ptr));
      return 0;
    case VST_EFF_GET_PROGRAM_NAME:
      // The host gets at most 23 characters and the terminator, though up to 31 are stored.
      if (ptr != nullptr) std::snprintf(static_cast<char*>(ptr), 24, "%s", p->names[p->program]);
      return 0;
    case VST_EFF_SET_SAMPLE_RATE: sLastRate = opt; return 0;
    case VST_EFF_SET_BLOCK_SIZE:
      sLastBlockSize = static_cast<int32_t>(value);
      Log("block=%ld", static_cast<long>(value));
      return 0;
    case VST_EFF_MAINS_CHANGED:
      p->suspended = value == 0;
      Log("mains=%ld", static_cast<long>(value));
      return 0;
    case VST_EFF_EDIT_GET_RECT: {
      // Static because the host receives its address and reads it after this call returns. The
      // height stands before the width in the initialiser.
      static VstRect rect{0, 0, kEditorHeight, kEditorWidth};
      if (ptr != nullptr) *static_cast<VstRect**>(ptr) = &rect;
      return 1;
    }
    case VST_EFF_EDIT_OPEN: {
      // Registered at the first opening and then reused. If registration fails the flag stays
      // false and the next opening tries again.
      if (!sClassRegistered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = EditorProc;
        wc.lpszClassName = kClass;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        sClassRegistered = RegisterClass(&wc) != 0;
      }
      p->editor = CreateWindowEx(0, kClass, "", WS_CHILD | WS_VISIBLE, 0, 0, kEditorWidth, kEditorHeight,
                                 static_cast<HWND>(ptr), nullptr, nullptr, nullptr);
      if (p->editor != nullptr) SetWindowLongPtr(p->editor, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p));
      return p->editor != nullptr ? 1 : 0;
    }
    case VST_EFF_EDIT_CLOSE:
      if (p->editor != nullptr) DestroyWindow(p->editor);
      // Cleared so that VST_EFF_CLOSE doesn't destroy the same window again and
      // TestVstEditorWindow reports a closed editor as null.
      p->editor = nullptr;
      return 0;
    case VST_EFF_EDIT_IDLE: return 0;
    case VST_EFF_GET_CHUNK: {
      p->chunk.assign(static_cast<size_t>(sChunkBytes), 0);
      // A pattern that depends on the position, modulo 256: byte 12 is 84 and byte 37 is 3. The
      // three parameters then overwrite the first 12 bytes, unless the chunk is too small to hold
      // them.
      for (size_t i = 0; i < p->chunk.size(); ++i) p->chunk[i] = static_cast<uint8_t>(i * 7);
      if (p->chunk.size() >= sizeof(p->params)) std::memcpy(p->chunk.data(), p->params, sizeof(p->params));
      if (ptr != nullptr) *static_cast<void**>(ptr) = p->chunk.data();
      return sChunkBytes;
    }
    case VST_EFF_SET_CHUNK:
      // The size is recorded even when the data is too short to be applied to the parameters.
      sLastChunkSet = static_cast<int32_t>(value);
      if (ptr != nullptr && value >= static_cast<intptr_t>(sizeof(p->params))) std::memcpy(p->params, ptr, sizeof(p->params));
      return 0;
    case VST_EFF_PROCESS_EVENTS: {
      const auto* list = static_cast<const VstEventList*>(ptr);
      for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
        const VstMidiEvent* ev = list->events[i];
        // A note-on 0x90 with key 60, velocity 127 and offset 5 is stored as 0x057F3C90. Just the
        // low 8 bits of the offset are kept, so 256 reads back as 0.
        sEvents.push_back(ev->midiData[0] | ev->midiData[1] << 8 | ev->midiData[2] << 16 |
                          static_cast<uint32_t>(ev->deltaFrames & 0xFF) << 24);
        // Masking the low four bits accepts any channel. Velocity 0 means note-off in MIDI and
        // leaves the level as it is. Velocity 127 gives 0.5, and a later note-on replaces the
        // level instead of adding to it.
        if ((ev->midiData[0] & 0xF0) == 0x90 && ev->midiData[2] > 0) p->level = ev->midiData[2] / 127.0f * 0.5f;
      }
      return 1;
    }
    case VST_EFF_GET_PROGRAM_NAME_INDEXED:
      if (ptr == nullptr || index < 0 || index >= TV_PROGRAMS) return 0;
      std::snprintf(static_cast<char*>(ptr), 24, "%s", p->names[index]);
      return 1;
    case VST_EFF_GET_OUTPUT_PROPERTIES: {
      if (ptr == nullptr) return 0;
      auto* pin = static_cast<VstPinProperties*>(ptr);
#ifdef TV_MONO_FIRST
      pin->flags = index == 0 ? 0 : VST_PIN_IS_STEREO;
#else
      pin->flags = VST_PIN_IS_STEREO;
#endif
      return 1;
    }
    case VST_EFF_GET_CATEGORY:
#ifdef TV_SYNTH
      return VST_CATEGORY_INSTRUMENT;
#else
      return 1;
#endif
    case VST_EFF_CAN_DO:
#if defined(TV_SYNTH) || defined(TV_WANTS_MIDI)
      return ptr != nullptr && std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0 ? 1 : 0;
#else
      return 0;
#endif
    default: return 0;
  }
}

// Serves both process entry points; add chooses between mixing into the output buffers and
// overwriting them. An instrument's level is constant within a call: at 0.5, output 0 carries
// 0.0625 and output 7 carries 0.5.
void Run(VstEffect* e, float** in, float** out, int32_t frames, bool add) {
  Plugin* p = Of(e);
  ++sProcessCalls;
  [[maybe_unused]] const float gain = p->params[0] * 2.0f;
  for (int k = 0; k < TV_OUTPUTS; ++k) {
    float* o = out[k];
#ifdef TV_SYNTH
    (void)in;
    const float v = p->level * static_cast<float>(k + 1) / 8.0f;
    for (int32_t i = 0; i < frames; ++i) o[i] = add ? o[i] + v : v;
#else
    // Outputs after the second repeat the first input, and a mono build uses the first input
    // alone.
    const float* src = in[k < 2 ? k : 0];
    for (int32_t i = 0; i < frames; ++i) o[i] = add ? o[i] + src[i] * gain : src[i] * gain;
#endif
  }
#ifdef TV_SYNTH
  // Done once per call after the outputs are written, so they share one level and the decay
  // depends on the number of calls, not of frames: 0.5, 0.4, 0.32.
  if (sDecay) p->level *= 0.8f;
#endif
}

[[maybe_unused]] void Replace(VstEffect* e, float** in, float** out, int32_t frames) { Run(e, in, out, frames, false); }
void Accumulate(VstEffect* e, float** in, float** out, int32_t frames) { Run(e, in, out, frames, true); }
// A wrong index is ignored. The value is stored as given, without the clamp that the editor
// applies.
void SetParameter(VstEffect* e, int32_t index, float value) {
  if (Plugin* p = Of(e); p != nullptr && index >= 0 && index < kParams) p->params[index] = value;
}
float GetParameter(VstEffect* e, int32_t index) {
  Plugin* p = Of(e);
  return p != nullptr && index >= 0 && index < kParams ? p->params[index] : 0.0f;
}

// Each new instance replaces sHost, so the latest callback serves them all. Plugin{} zeroes what
// isn't set below, which leaves processReplacing null under TV_ACCUMULATE, with its flag clear to
// match.
[[maybe_unused]] VstEffect* Make(VstHostCallbackProc host) {
  sHost = host;
  auto* p = new Plugin{};
  VstEffect& e = p->effect;
  e.dispatcher = Dispatch;
  e.process = Accumulate;
#ifndef TV_ACCUMULATE
  e.processReplacing = Replace;
  e.flags |= VST_FLAG_CAN_REPLACE;
#endif
#ifndef TV_NO_EDITOR
  e.flags |= VST_FLAG_HAS_EDITOR;
#endif
#ifdef TV_CHUNKS
  e.flags |= VST_FLAG_PROGRAM_CHUNKS;
#endif
  e.setParameter = SetParameter;
  e.getParameter = GetParameter;
  e.numPrograms = TV_PROGRAMS;
  e.numParams = kParams;
#ifdef TV_SYNTH
  e.numInputs = 0;
#else
  e.numInputs = 2;
#endif
  e.numOutputs = TV_OUTPUTS;
  e.initialDelay = sDelay;
  e.object = p;
  p->params[0] = 0.5f;
  p->params[1] = 0.25f;
  p->params[2] = 0.75f;
  for (int i = 0; i < TV_PROGRAMS; ++i) {
    // Only five names exist; a sixth program is called "Program 6".
    if (i < 5) std::snprintf(p->names[i], sizeof(p->names[0]), "%s", kNames[i]);
    else std::snprintf(p->names[i], sizeof(p->names[0]), "Program %d", i + 1);
  }
  sPlugins.push_back(p);
  return &e;
}

}  // namespace

extern "C" {
#ifndef TV_NO_ENTRY
#ifdef TV_ENTRY_UPPER
__attribute__((visibility("default"))) VstEffect* Main(VstHostCallbackProc host) { return Make(host); }
#else
__attribute__((visibility("default"))) VstEffect* VSTPluginMain(VstHostCallbackProc host) { return Make(host); }
#endif
#endif

// The pointer is good only until the log next changes, so a caller that needs the text longer must
// copy it.
__attribute__((visibility("default"))) const char* TestVstLog() { return sLog.c_str(); }
__attribute__((visibility("default"))) void TestVstClearLog() { sLog.clear(); }
// Changes the live instances as well as the value that Make gives to later ones. The host isn't
// told.
__attribute__((visibility("default"))) void TestVstSetDelay(int32_t frames) {
  sDelay = frames;
  for (Plugin* p : sPlugins) p->effect.initialDelay = frames;
}
__attribute__((visibility("default"))) void TestVstSetChunkBytes(int32_t n) { sChunkBytes = n; }
__attribute__((visibility("default"))) int32_t TestVstLastChunkSet() { return sLastChunkSet; }
__attribute__((visibility("default"))) void TestVstSetDecay(int32_t on) { sDecay = on; }
__attribute__((visibility("default"))) int32_t TestVstProcessCalls() { return sProcessCalls; }
__attribute__((visibility("default"))) int32_t TestVstLastBlockSize() { return sLastBlockSize; }
__attribute__((visibility("default"))) float TestVstLastRate() { return sLastRate; }
__attribute__((visibility("default"))) int32_t TestVstEventCount() { return static_cast<int32_t>(sEvents.size()); }
__attribute__((visibility("default"))) uint32_t TestVstEvent(int32_t i) {
  return i >= 0 && i < static_cast<int32_t>(sEvents.size()) ? sEvents[static_cast<size_t>(i)] : 0;
}
// Calls the host in the name of the newest live instance, or with a null effect when there is
// none. The result is 0 if no host callback has been given yet.
__attribute__((visibility("default"))) intptr_t TestVstHostCall(int32_t opcode, int32_t index, intptr_t value, void* ptr) {
  return sHost != nullptr ? sHost(sPlugins.empty() ? nullptr : &sPlugins.back()->effect, opcode, index, value, ptr, 0.0f) : 0;
}
__attribute__((visibility("default"))) HWND TestVstEditorWindow(int32_t k) {
  return k >= 0 && k < static_cast<int32_t>(sPlugins.size()) ? sPlugins[static_cast<size_t>(k)]->editor : nullptr;
}
// Gives -1 when there is no instance k, to tell that from 0, which means running or not yet
// switched.
__attribute__((visibility("default"))) int32_t TestVstSuspended(int32_t k) {
  return k >= 0 && k < static_cast<int32_t>(sPlugins.size()) ? sPlugins[static_cast<size_t>(k)]->suspended : -1;
}
}
