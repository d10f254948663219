// The VST host: the plug-in folder scan, loading a plug-in into one of 128 instance slots, the
// FX commands the dispatcher hands it, the host callback every plug-in calls and the shared time
// information.
//
//   Tables and plane blocks
//   Folder scan
//   Loading, create, destroy
//   Start, reset, sample rate, windows, bypass commands
//   Host callback and time information
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "fxhost/vst_host.h"
#include "links/links.h"
#include "links/midi_control.h"

// ============================================================================================
// Tables and plane blocks
// ============================================================================================
VstInstance gVstInstances[VST_MAX_INSTANCES];
int32_t gVstInstanceCount = 0;
int32_t gVstHostEnabled = 0;
VstEntry gVstChoiceEntry[FX_MAX_CHOICES];
// The plane arrays point into blocks owned by sPlaneBlocks and must not be freed on their own.
float* gVstInputPlanes[VST_PLANES];
float* gVstOutputPlanes[VST_PLANES];
float* gVstMultiOutPlanes[VST_PLANES];
// The two tables are longer than the plane arrays, because a plug-in indexes them by its own input
// and output counts. Entries past VST_PLANES lead to a shared spare plane.
float* gVstInputTable[VST_MAX_PLANE_POINTERS];
float* gVstOutputTable[VST_MAX_PLANE_POINTERS];
VstTimeInfo gVstTimeInfo;
int32_t gVstScanNoticeMs = 400;

float* gVstOutputBuffers[VST_OUTPUT_BUFFERS];
int32_t gVstOutputPending[VST_OUTPUT_BUFFERS];
VstOutputRoute gVstOutputRouting[FX_MIXERS][FX_INPUTS];

namespace {

float* sPlaneBlocks[4];  // inputs, outputs, multi-outs, and the silent and discard planes

void Warn(const char* text) { ShowMessageBox(nullptr, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1); }

// The rate in the host record wins when it is set; the engine's own rate is the fallback when
// there is no record or its rate is not positive.
float ConsoleRate() {
  if (gHostRecord != nullptr && gHostRecord->sampleRate > 0) return static_cast<float>(gHostRecord->sampleRate);
  return static_cast<float>(gEngineRate);
}

void ClearSlot(VstInstance& s) {
  // Everything is wiped, including the effect pointer and window handles, and nothing is released.
  // The slot must already have let go of them. The -1 values are needed because 0 is a valid
  // choice, channel and MIDI port.
  std::memset(&s, 0, sizeof(s));
  s.choice = -1;
  s.channel = -1;
  s.midiPort = -1;
}

// Allocates the blocks that are missing and then sets up every pointer again. On failure it
// returns false with the earlier blocks still held, and InitVstHost calls FreePlanes to give them
// back.
bool AllocatePlanes() {
  for (float*& block : sPlaneBlocks) {
    // The fourth block needs two planes: the first feeds surplus inputs with the zeros from
    // calloc, the second takes surplus outputs. They are separate so that discarded output does
    // not end up as input.
    if (block == nullptr) block = static_cast<float*>(std::calloc(&block == &sPlaneBlocks[3] ? 2 : VST_PLANES, VST_PLANE_BYTES));
    if (block == nullptr) return false;
  }
  for (int j = 0; j < VST_MAX_PLANE_POINTERS; ++j) {
    gVstInputTable[j] = j < static_cast<int>(VST_PLANES) ? sPlaneBlocks[0] + j * VST_PLANE_SAMPLES : sPlaneBlocks[3];
    gVstOutputTable[j] = j < static_cast<int>(VST_PLANES) ? sPlaneBlocks[1] + j * VST_PLANE_SAMPLES : sPlaneBlocks[3] + VST_PLANE_SAMPLES;
  }
  for (uint32_t j = 0; j < VST_PLANES; ++j) {
    gVstInputPlanes[j] = sPlaneBlocks[0] + j * VST_PLANE_SAMPLES;
    gVstOutputPlanes[j] = sPlaneBlocks[1] + j * VST_PLANE_SAMPLES;
    gVstMultiOutPlanes[j] = sPlaneBlocks[2] + j * VST_PLANE_SAMPLES;
    gVstOutputBuffers[j] = gVstMultiOutPlanes[j];
    gVstOutputPending[j] = 1;
  }
  return true;
}

// Pointers into the blocks are cleared before the blocks are freed. StartVstInstance tests the
// first input plane for null to learn that there are no planes. Calling this after a partly failed
// allocation works, since free accepts null.
void FreePlanes() {
  for (uint32_t j = 0; j < VST_PLANES; ++j) {
    gVstInputPlanes[j] = gVstOutputPlanes[j] = gVstMultiOutPlanes[j] = nullptr;
    gVstOutputBuffers[j] = nullptr;
    gVstOutputPending[j] = 1;
  }
  for (float*& p : gVstInputTable) p = nullptr;
  for (float*& p : gVstOutputTable) p = nullptr;
  for (float*& block : sPlaneBlocks) {
    std::free(block);
    block = nullptr;
  }
}

bool ChoiceIsVst(int32_t choice) {
  return choice >= 0 && choice < FX_MAX_CHOICES && choice < gFxChoiceCount && gFxChoiceKind[choice] == FX_KIND_VST;
}

// Instances of one choice share a single loaded library. This tells whether another slot still
// runs code from it, which decides if it may be unloaded.
bool OtherSlotHolds(int32_t choice, int32_t except) {
  for (int32_t s = 0; s < VST_MAX_INSTANCES; ++s)
    if (s != except && gVstInstances[s].choice == choice && gVstInstances[s].effect != nullptr) return true;
  return false;
}

// The entry address points into the library, so it is dropped together with it. LoadVstPlugin then
// loads the library again on the next use.
void ForgetLibrary(int32_t choice) {
  FreeFxLibrary(choice);
  gVstChoiceEntry[choice] = nullptr;
}

// The display name of a file name: up to its last '.', the whole name without one.
void NameOf(const std::string& file, char* out) {
  // Only the last dot counts: "reverb.v2.so" becomes "reverb.v2". Longer names are cut to
  // FX_NAME_CHARS.
  const size_t dot = file.rfind('.');
  const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
  std::snprintf(out, FX_NAME_CHARS, "%s", stem.c_str());
}

// The comparison is case-sensitive, so ".SO" does not match ".so".
bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

// Both conditions are needed, because the two are not set together: during loading the effect is
// stored before the choice, and during destruction the effect is cleared first.
bool VstSlotUsed(int32_t slot) {
  return slot >= 0 && slot < VST_MAX_INSTANCES && gVstInstances[slot].choice >= 0 && gVstInstances[slot].effect != nullptr;
}

intptr_t VstDispatch(int32_t slot, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  // An unused slot answers 0, the same as a plug-in that returns 0. Loading and closing call the
  // dispatcher directly instead, because at those moments the slot does not count as used.
  if (!VstSlotUsed(slot)) return 0;
  VstEffect* e = gVstInstances[slot].effect;
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// ============================================================================================
// Folder scan
// ============================================================================================
int ParseVstPointerFile(const char* bytes, size_t length, char* out, size_t outSize) {
  // Takes the text before the last carriage return within the first 260 bytes and returns 0 when
  // it names an existing file. "/opt/a.so" followed by CR and LF is 11 bytes: the search stops
  // with end at 10, so n is 9. A file without a carriage return is refused.
  if (length > 260) length = 260;
  size_t end = length;
  while (end > 0 && bytes[end - 1] != '\r') --end;
  if (end == 0) return 1;
  const size_t n = end - 1;
  // Empty paths, relative paths and paths that do not fit with their terminating zero are refused.
  if (n == 0 || n + 1 > outSize || bytes[0] != '/') return 1;
  // A zero byte inside the path would end the string early, and the file tested would not be the
  // one written.
  if (std::memchr(bytes, '\0', n) != nullptr) return 1;
  std::memcpy(out, bytes, n);
  out[n] = '\0';
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(out), ec)) return 1;
  return 0;
}

// Sorts the folder's files into two lists first, so that libraries come before pointer files in
// the choice table. No library is loaded here; each choice is registered with a null module, and
// LoadVstPlugin loads it on first use.
void ScanVstFolder() {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::directory_entry> libraries, pointers;
  for (fs::directory_iterator it(gVstPlugInFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (it->is_directory(e2)) continue;
    const std::string name = it->path().filename().string();
    if (EndsWith(name, ".so")) libraries.push_back(*it);
    else if (EndsWith(name, ".ini")) pointers.push_back(*it);
  }
  if (!libraries.empty()) {
    SetNoticeText("", "Initializing VST Plug-Ins");
    ShowNotice(-1, -1, 200, 100, -1, -1);
    Sleep(static_cast<DWORD>(gVstScanNoticeMs));
  }
  for (const fs::directory_entry& f : libraries) {
    if (gFxChoiceCount >= FX_MAX_CHOICES) break;
    const int32_t c = gFxChoiceCount;
    // Folder and file name are joined with nothing between them, so gVstPlugInFolder has to end
    // with its own separator.
    std::snprintf(gFxChoiceSourceLines[c], FX_NAME_CHARS, "%s%s", gVstPlugInFolder, f.path().filename().c_str());
    NameOf(f.path().filename().string(), gFxChoiceNames[c]);
    gFxChoiceKind[c] = FX_KIND_VST;
    gFxChoiceGroupMask[c] = 0;
    gFxChoiceModules[c] = nullptr;
    gVstChoiceEntry[c] = nullptr;
    // The count goes up after the row is filled, so ChoiceIsVst, which tests against the count,
    // does not accept a half-written row.
    ++gFxChoiceCount;
  }
  for (const fs::directory_entry& f : pointers) {
    if (gFxChoiceCount >= FX_MAX_CHOICES) break;
    char text[261] = {};
    std::ifstream in(f.path(), std::ios::binary);
    if (!in) continue;
    in.read(text, 260);
    const size_t got = static_cast<size_t>(in.gcount());
    char path[FX_NAME_CHARS];
    // A pointer file that cannot be read or parsed is passed over without a message, and the scan
    // goes on with the next.
    if (ParseVstPointerFile(text, got, path, sizeof(path)) != 0) continue;
    const int32_t c = gFxChoiceCount;
    std::memcpy(gFxChoiceSourceLines[c], path, sizeof(path));
    // The choice is shown under the pointer file's name, not that of the library it leads to.
    NameOf(f.path().filename().string(), gFxChoiceNames[c]);
    gFxChoiceKind[c] = FX_KIND_VST;
    gFxChoiceGroupMask[c] = 0;
    gFxChoiceModules[c] = nullptr;
    gVstChoiceEntry[c] = nullptr;
    ++gFxChoiceCount;
  }
  if (!libraries.empty()) CloseNotice();
}

void InitVstHost() {
  // A second start (the plug-ins reloaded) first lets go of what the first one holds.
  if (gVstHostEnabled) ReleaseVstHost();
  for (VstEntry& e : gVstChoiceEntry) e = nullptr;
  // The wipe must come after the release above, since it would otherwise lose the effect pointers
  // of running instances.
  for (VstInstance& s : gVstInstances) ClearSlot(s);
  gVstInstanceCount = 0;
  if (!AllocatePlanes()) {
    FreePlanes();
    // Without planes the host stays disabled: no folder is scanned, and CreateVstInstance refuses
    // new instances because gVstHostEnabled is still 0.
    return;
  }
  std::memset(&gVstTimeInfo, 0, sizeof(gVstTimeInfo));
  // Starting values for a plug-in that reads the record early; FillVstTimeInfo later overwrites
  // the fields it is asked for.
  gVstTimeInfo.sampleRate = ConsoleRate();
  gVstTimeInfo.tempo = 120.0;
  gVstTimeInfo.timeSigNumerator = 4;
  gVstTimeInfo.timeSigDenominator = 4;
  gVstTimeInfo.smpteFrameRate = 3;
  ScanVstFolder();
  gVstHostEnabled = 1;
}

// Instances go first, while the planes they may be processing on still exist, and the planes are
// freed after that. The second call in the loop also removes windows left on a slot that has no
// choice.
void ReleaseVstHost() {
  if (!gVstHostEnabled) return;
  for (int32_t s = 0; s < VST_MAX_INSTANCES; ++s) {
    if (gVstInstances[s].choice >= 0) DestroyVstInstance(s);
    DestroyVstEditorWindow(s);
  }
  // Nothing reads the routes of the plug-ins that are gone.
  std::memset(gVstOutputRouting, 0, sizeof(gVstOutputRouting));
  gRoutingChanged = 1;
  FreePlanes();
  gVstHostEnabled = 0;
}

// ============================================================================================
// Loading, create, destroy
// ============================================================================================
int32_t LoadVstPlugin(int32_t choice, int32_t slot) {
  // Returns 0 on success and 1 on failure. The caller sets the slot's choice and raises the
  // instance count afterwards, so a failed load leaves the slot free.
  if (!ChoiceIsVst(choice) || slot < 0 || slot >= VST_MAX_INSTANCES) return 1;
  bool loadedHere = false;
  if (gFxChoiceModules[choice] == nullptr || gVstChoiceEntry[choice] == nullptr) {
    HMODULE m = LoadLibrary(gFxChoiceSourceLines[choice]);
    if (m == nullptr) {
      Warn("Trouble Loading PlugIn!");
      return 1;
    }
    FARPROC entry = nullptr;
    // Entry names are tried in this order and the first one found is used. "VSTPluginMain" is the
    // current name in VST 2, "main" the older one.
    for (const char* name : {"VSTPluginMain", "main", "Main"})
      if ((entry = GetProcAddress(m, name)) != nullptr) break;
    if (entry == nullptr) {
      FreeLibrary(m);
      Warn("Trouble Accessing PlugIn!");
      return 1;
    }
    gFxChoiceModules[choice] = m;
    gVstChoiceEntry[choice] = reinterpret_cast<VstEntry>(reinterpret_cast<void*>(entry));
    loadedHere = true;
  }
  // Undoes a load that this call made, unless another slot runs the same library. A library that
  // was already there is left alone.
  auto drop = [&](const char* message) {
    if (loadedHere && !OtherSlotHolds(choice, slot)) ForgetLibrary(choice);
    Warn(message);
    return 1;
  };
  // The plug-in may call VstHostCallback from inside its entry function, before the slot knows the
  // effect. The callback therefore works from the effect pointer it is given and does not look up
  // a slot.
  VstEffect* e = gVstChoiceEntry[choice](VstHostCallback);
  // A record without a dispatcher, or with more planes than the host's tables carry, cannot run.
  if (e == nullptr || e->dispatcher == nullptr) return drop("Trouble Instantiating PlugIn!");
  if (e->numInputs < 0 || e->numOutputs < 0 || e->numInputs > VST_MAX_PLANE_POINTERS ||
      e->numOutputs > VST_MAX_PLANE_POINTERS) {
    // An effect that was created but is refused is closed before its library may be unloaded,
    // because its code lives there.
    e->dispatcher(e, VST_EFF_CLOSE, 0, 0, nullptr, 0.0f);
    return drop("Trouble Instantiating PlugIn!");
  }
  e->dispatcher(e, VST_EFF_OPEN, 0, 0, nullptr, 0.0f);
  // A plug-in without its own editor is refused, as the frame has no other way to show its
  // parameters.
  if ((e->flags & VST_FLAG_HAS_EDITOR) == 0) {
    e->dispatcher(e, VST_EFF_CLOSE, 0, 0, nullptr, 0.0f);
    return drop("Trouble Accessing PlugIn!");
  }
  VstInstance& s = gVstInstances[slot];
  // From here on nothing fails, so the slot never keeps an effect from a load that returned 1.
  s.effect = e;
  e->dispatcher(e, VST_EFF_SET_PROGRAM, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, VST_EFF_SET_SAMPLE_RATE, 0, 0, nullptr, ConsoleRate());
  e->dispatcher(e, VST_EFF_SET_BLOCK_SIZE, 0, static_cast<intptr_t>(gFramesPerBlock), nullptr, 0.0f);
  // Remembering the size that was sent lets StartVstInstance send it again only when it has
  // changed.
  s.blockSizeSent = static_cast<int32_t>(gFramesPerBlock);
  s.numInputs = e->numInputs;
  s.numOutputs = e->numOutputs;
  const int n = std::min(s.numOutputs, VST_MAX_OUTPUTS);
  std::memset(s.stereoPair, 0, sizeof(s.stereoPair));
  // With two or more outputs each one starts as the left half of a pair and loses the mark only if
  // the plug-in describes the pin and leaves out the stereo flag. A plug-in that does not answer
  // is therefore treated as stereo.
  if (n > 1)
    for (int i = 0; i < n; ++i) {
      s.stereoPair[i] = 1;
      VstPinProperties pin{};
      if (e->dispatcher(e, VST_EFF_GET_OUTPUT_PROPERTIES, i, 0, &pin, 0.0f) == 1 && (pin.flags & VST_PIN_IS_STEREO) == 0)
        s.stereoPair[i] = 0;
    }
  // A pair needs its partner among the tracked outputs.
  for (int i = 0; i < VST_MAX_OUTPUTS; ++i)
    if (i + 1 >= n) s.stereoPair[i] = 0;
  std::memset(s.routed, 0, sizeof(s.routed));
  // The first output, with its partner if it has one, is always routed. It feeds the instance's
  // own channel, which is why the multi-out menu shows that group greyed.
  s.routed[0] = 1;
  if (s.stereoPair[0]) s.routed[1] = 1;
  s.synth = e->dispatcher(e, VST_EFF_GET_CATEGORY, 0, 0, nullptr, 0.0f) == VST_CATEGORY_INSTRUMENT ? 1 : 0;
  s.midiPort = -1;
  // A writable array is used because the dispatcher takes a non-const pointer.
  char canDo[] = "receiveVstMidiEvent";
  s.wantsMidi = e->dispatcher(e, VST_EFF_CAN_DO, 0, 0, canDo, 0.0f) == 1 ? 1 : 0;
  return 0;
}

void CreateVstInstance(int32_t choice) {
  if (gHostRecord == nullptr) return;
  HostRecord& h = *gHostRecord;
  // The result is set to failure first, so every early return below reports -1 to the caller
  // through the host record.
  h.newInstance = -1;
  if (!gVstHostEnabled || gVstInstanceCount >= VST_MAX_INSTANCES) return;
  int32_t slot = -1;
  for (int32_t s = 0; s < VST_MAX_INSTANCES && slot < 0; ++s)
    if (gVstInstances[s].choice < 0 && gVstInstances[s].effect == nullptr) slot = s;
  if (slot < 0) return;
  VstInstance& s = gVstInstances[slot];
  // ClearSlot would wipe the window position and the previous bypass state, so they are carried
  // across it.
  const int32_t windowX = s.windowX, windowY = s.windowY, bypassPrevious = s.bypassPrevious;
  ClearSlot(s);
  s.windowX = windowX, s.windowY = windowY, s.bypassPrevious = bypassPrevious;
  s.bytesPerSample = h.cmdArg0;
  s.channel = h.cmdArg1;
  s.ownerMixer = h.ownerMixer;
  s.ownerSoloPatch = h.ownerSoloPatch;
  if (LoadVstPlugin(choice, slot) != 0) {
    // Nothing leaks in this wipe, because LoadVstPlugin stores the effect only once it can no
    // longer fail.
    ClearSlot(s);
    return;
  }
  s.choice = choice;
  ++gVstInstanceCount;
  h.newInstance = slot;
}

void DestroyVstInstance(int32_t instance) {
  if (instance < 0 || instance >= VST_MAX_INSTANCES) return;
  VstInstance& s = gVstInstances[instance];
  // A slot is skipped only when it has neither a choice nor an effect, so half-filled slots are
  // cleaned up too.
  if (s.choice < 0 && s.effect == nullptr) return;
  const int32_t choice = s.choice;
  if (s.effect != nullptr) {
    // MIDI, routes and editor are shut down while the effect is still in place.
    // CloseVstEditorWindow in particular needs it to pass the editor close call to the plug-in.
    if (s.synth || s.wantsMidi) CloseVstMidiPort(instance);
    if (s.synth) ClearVstRoutes(instance);
    CloseVstEditorWindow(instance);
    {
      // The engine may be inside this plug-in's process call.
      FxScopedLock lock(gFxPatchLock);
      VstEffect* e = s.effect;
      // Once the pointer is cleared, VstDispatch on this slot returns 0, so the close call goes
      // through the saved pointer. Both happen under the lock.
      s.effect = nullptr;
      e->dispatcher(e, VST_EFF_CLOSE, 0, 0, nullptr, 0.0f);
    }
  }
  s.notTopmost = s.synthDisabled = 0;
  s.midiPort = -1;
  // The library may go only after the effect has been closed, since the close call runs its code,
  // and only if no other slot uses the same choice.
  if (choice >= 0 && choice < FX_MAX_CHOICES && !OtherSlotHolds(choice, instance)) ForgetLibrary(choice);
  if (gVstInstanceCount > 0) --gVstInstanceCount;
  s.choice = -1;
  s.channel = -1;
  s.ownerMixer = s.ownerSoloPatch = 0;
  s.synth = s.wantsMidi = 0;
  s.bypassEngaged = s.bypassShown = s.bypassStored = 0;
  // The stored window position is reset, so the next plug-in in this slot does not inherit it.
  s.windowX = s.windowY = 0;
}

int32_t IsVstInstrument(int32_t choice, int32_t instance) {
  return VstSlotUsed(instance) && gVstInstances[instance].choice == choice && gVstInstances[instance].synth ? 1 : 0;
}

// ============================================================================================
// Start, reset, sample rate, windows, bypass commands
// ============================================================================================
void ResetVstProcessing(int32_t slot) {
  // Brings the engaged bypass in line with the button and starts the latency count afresh. A
  // negative reported delay is taken as 0, which keeps it from becoming a huge unsigned number.
  if (!VstSlotUsed(slot)) return;
  VstInstance& s = gVstInstances[slot];
  s.bypassEngaged = s.bypassShown;
  s.pendingDelay = s.effect->initialDelay > 0 ? static_cast<uint32_t>(s.effect->initialDelay) : 0;
  s.droppedFrames = 0;
}

void StartVstInstance(int32_t choice) {
  if (gHostRecord == nullptr || gVstInputPlanes[0] == nullptr) return;
  // For this command the first argument is the slot and the second the bytes per sample. A slot
  // that meanwhile holds another choice is ignored.
  const int32_t slot = gHostRecord->cmdArg0;
  if (!VstSlotUsed(slot) || gVstInstances[slot].choice != choice) return;
  VstInstance& s = gVstInstances[slot];
  // A disabled instrument is not switched on at all: it gets neither the reset nor the mains call.
  if (s.synthDisabled) return;
  if (gHostRecord->cmdArg1 != s.bytesPerSample) {
    s.bytesPerSample = gHostRecord->cmdArg1;
    VstDispatch(slot, VST_EFF_SET_SAMPLE_RATE, 0, 0, nullptr, ConsoleRate());
    gVstTimeInfo.sampleRate = ConsoleRate();
  }
  if (s.blockSizeSent != static_cast<int32_t>(gFramesPerBlock)) {
    VstDispatch(slot, VST_EFF_SET_BLOCK_SIZE, 0, static_cast<intptr_t>(gFramesPerBlock), nullptr, 0.0f);
    s.blockSizeSent = static_cast<int32_t>(gFramesPerBlock);
  }
  ResetVstProcessing(slot);
  // The rate, block size and reset come before the mains call, so the plug-in resumes with its
  // final settings.
  VstDispatch(slot, VST_EFF_MAINS_CHANGED, 0, 1, nullptr, 0.0f);
  s.canReplacing = (s.effect->flags & VST_FLAG_CAN_REPLACE) != 0 ? 1 : 0;
}

// The rate passed in is not used; each instance of the choice gets the one from ConsoleRate.
void OnVstSampleRate(int32_t choice, int32_t) {
  for (int32_t s = 0; s < VST_MAX_INSTANCES; ++s)
    if (VstSlotUsed(s) && gVstInstances[s].choice == choice) VstDispatch(s, VST_EFF_SET_SAMPLE_RATE, 0, 0, nullptr, ConsoleRate());
  gVstTimeInfo.sampleRate = ConsoleRate();
}

void SetVstWindowsEnabled(int32_t choice, int on) {
  for (const VstInstance& s : gVstInstances)
    if (s.choice == choice && s.frame != nullptr && IsWindow(s.frame)) EnableWindow(s.frame, on ? TRUE : FALSE);
}

// Applies one bypass command to the matching slots. The shown value is what the button displays,
// the engaged one what processing takes over, and the previous one lets the "changed" commands see
// a difference. With shown 1 and stored 0, a recall makes previous 1 and shown 0, and the apply
// command then engages 0 and redraws the button.
void HandleVstBypassCommand(int32_t choice, int32_t code) {
  if (gHostRecord == nullptr) return;
  const HostRecord& h = *gHostRecord;
  const bool allowAll = code == FXCMD_PARAM_RECALL || code == FXCMD_PARAM_REDRAW_CHANGED;
  for (int32_t slot = 0; slot < VST_MAX_INSTANCES; ++slot) {
    // A first argument of -1 addresses all slots, but only for the two commands in allowAll; the
    // others skip every slot then. Any other value picks that one slot, whose channel must also
    // match.
    if (h.cmdArg0 == -1 ? !allowAll : slot != h.cmdArg0) continue;
    VstInstance& s = gVstInstances[slot];
    if (s.choice != choice || s.effect == nullptr) continue;
    if (h.cmdArg0 != -1 && h.cmdArg1 != s.channel) continue;
    const bool visible = s.frame != nullptr && IsWindowVisible(s.frame);
    switch (code) {
      case FXCMD_PARAM_RECALL:
        s.bypassPrevious = s.bypassShown;
        s.bypassShown = s.bypassStored;
        break;
      case FXCMD_PARAM_STORE:
        // Bypass is parameter 0 here, so commands for other parameter numbers pass without effect.
        if (h.cmdArg2 == 0) s.bypassShown = h.cmdArg4;
        break;
      case FXCMD_PARAM_REDRAW_CHANGED:
        if (visible && s.bypassPrevious != s.bypassShown) DrawVstBypassButton(slot, s.bypassShown);
        break;
      case FXCMD_PARAM_APPLY_CHANGED:
        if (s.bypassPrevious != s.bypassShown) {
          s.bypassEngaged = s.bypassShown;
          if (visible) DrawVstBypassButton(slot, s.bypassShown);
        }
        break;
      case FXCMD_PARAM_SET_APPLY:
        if (h.cmdArg2 == 0) s.bypassShown = s.bypassEngaged = h.cmdArg4;
        break;
      case FXCMD_PARAM_REDRAW:
        // Draws the value from the command without changing the slot's state.
        if (h.cmdArg2 == 0 && visible) DrawVstBypassButton(slot, h.cmdArg4 != 0);
        break;
      default: break;
    }
  }
}

// ============================================================================================
// Host callback and time information
// ============================================================================================
VstTimeInfo* FillVstTimeInfo(int32_t mask) {
  VstTimeInfo& t = gVstTimeInfo;
  const double rate = static_cast<double>(gEngineRate);
  const double position = static_cast<double>(gSampleTime.load());
  // The setting is in thousandths of a beat per minute, so 120000 gives 120.0. At that tempo and
  // 48000 samples per second, position 96000 is 96000 * 120 / (60 * 48000) = 4 quarter notes.
  const double tempo = gTempoSettings.tempoMilliBpm / 1000.0;
  if (mask & VST_TIME_NANOS_VALID) {
    t.nanoSeconds = 0.0;
    // The field is zeroed and its bit removed from the mask, so the plug-in sees in the returned
    // flags that the value is not valid. Cycle and clock are handled the same way below.
    mask &= ~VST_TIME_NANOS_VALID;
  }
  // The console keeps no tempo map: the position counts quarter notes at the tempo from 0.
  if (mask & VST_TIME_PPQ_VALID) t.ppqPos = tempo > 0.0 && rate > 0.0 ? position * tempo / (60.0 * rate) : 0.0;
  if (mask & VST_TIME_TEMPO_VALID) t.tempo = tempo;
  if (mask & VST_TIME_BARS_VALID) t.barStartPos = 0.0;
  if (mask & VST_TIME_CYCLE_VALID) {
    t.cycleStartPos = t.cycleEndPos = 0.0;
    mask &= ~VST_TIME_CYCLE_VALID;
  }
  if (mask & VST_TIME_SIG_VALID) {
    t.timeSigNumerator = gTempoSettings.timeSigNumerator;
    t.timeSigDenominator = gTempoSettings.timeSigDenominator;
  }
  if (mask & VST_TIME_SMPTE_VALID) {
    t.smpteOffset = 0;
    // The codes follow the VST 2 frame rate numbering, where 3 is 30 frames non-drop and also the
    // default here. 23.976 has no case of its own and is reported as 24.
    switch (gSyncFrameFormat) {
      case TC_FORMAT_30_DROP: t.smpteFrameRate = 5; break;
      case TC_FORMAT_2997_NON_DROP: t.smpteFrameRate = 2; break;
      case TC_FORMAT_2997_DROP: t.smpteFrameRate = 4; break;
      case TC_FORMAT_25: t.smpteFrameRate = 1; break;
      case TC_FORMAT_24:
      case TC_FORMAT_23976_NON_DROP: t.smpteFrameRate = 0; break;
      default: t.smpteFrameRate = 3; break;
    }
  }
  if (mask & VST_TIME_CLOCK_VALID) {
    t.samplesToNextClock = 0;
    mask &= ~VST_TIME_CLOCK_VALID;
  }
  t.samplePos = position;
  t.sampleRate = rate;
  // Of the low eight bits only 0x02 survives, and the request bits above them are returned as far
  // as they were answered: a mask of 0x605 becomes 0x600.
  t.flags = static_cast<int32_t>(static_cast<uint32_t>(mask) & 0xFFFFFF02u);
  return &t;
}

intptr_t VstHostCallback(VstEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float) {
  // A plug-in that asks for the block size again inside its block-size call gets no second call.
  static thread_local int sInBlockSize = 0;
  // Requests without a case get 0, which in VST 2 means the host does not support them.
  switch (opcode) {
    // 2400 stands for VST 2.4.
    case VST_HOST_VERSION: return 2400;
    case VST_HOST_CURRENT_ID: return 0x565354;
    // In VST 2 a result of 0 means connected, so the first two pins are reported as connected and
    // the rest as not.
    case VST_HOST_PIN_CONNECTED: return index > 1 ? 1 : 0;
    case VST_HOST_GET_TIME: return reinterpret_cast<intptr_t>(FillVstTimeInfo(static_cast<int32_t>(value)));
    case VST_HOST_GET_BLOCK_SIZE:
      // The size is delivered by a call back into the plug-in, and the direct answer stays 0. The
      // guard is per thread, so one thread's nested request does not block another thread.
      if (effect != nullptr && effect->dispatcher != nullptr && sInBlockSize == 0) {
        sInBlockSize = 1;
        effect->dispatcher(effect, VST_EFF_SET_BLOCK_SIZE, 0, static_cast<intptr_t>(gFramesPerBlock), nullptr, 0.0f);
        sInBlockSize = 0;
      }
      return 0;
    case 30: return 1;
    case VST_HOST_GET_VENDOR_STRING:
      // The byte count includes the terminating zero: eight characters and the zero make 9.
      if (ptr != nullptr) std::memcpy(ptr, "NUV Labs", 9);
      return 1;
    case VST_HOST_GET_PRODUCT_STRING:
      if (ptr != nullptr) std::memcpy(ptr, "KUV", 4);
      return 1;
    case VST_HOST_GET_VENDOR_VERSION: return 1;
    case VST_HOST_CAN_DO: {
      if (ptr == nullptr) return 0;
      const char* text = static_cast<const char*>(ptr);
      // The match is exact, and every other ability is answered with 0.
      return std::strcmp(text, "sendVstMidiEvent") == 0 || std::strcmp(text, "sendVstTimeInfo") == 0 ? 1 : 0;
    }
    default: return 0;
  }
}
