// VST instance state: the plug-in's own state (a chunk, or its program name, program and
// parameters), the state blobs of one instance or of all instances of a choice that travel in
// the console's files and over the network, and the ".vsp" preset files. Every reader checks
// the whole input before it changes anything.
//
//   Plug-in state
//   State blobs: writing
//   State blobs: reading and applying
//   Preset files
#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "fxhost/fx_property_strip.h"
#include "fxhost/vst_host.h"
#include "links/links.h"
#include "links/midi_control.h"

// Readers compare both blob tags over all 32 bytes, so the padding spaces and the ending zero
// belong to the format.
const char kVstBlobAllTag[32] = "VST PRESETS 001                ";
const char kVstBlobOneTag[32] = "VST PRESET 001                 ";
const char kVstPresetTag[32] = "VST PRESET                    ";

namespace {

void Warn(const char* text) { ShowMessageBox(nullptr, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1); }

// Copies the bytes because a field may lie at any address: plug-in states have any length, so the
// record after one need not be aligned to 4.
int32_t Read32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}
void Write32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// The slot must be in use: effect is read without a check.
bool HasChunks(int32_t slot) { return (gVstInstances[slot].effect->flags & VST_FLAG_PROGRAM_CHUNKS) != 0; }

// One block for a plug-in's state while a blob is written.
uint8_t sStateScratch[VST_STATE_LIMIT];

}  // namespace

// ============================================================================================
// Plug-in state
// ============================================================================================
int32_t GetVstPluginState(int32_t slot, uint8_t* out, int32_t capacity) {
  // A state larger than capacity gives -1; an unused slot, an empty chunk or one above
  // VST_CHUNK_LIMIT gives 0. PutPluginState and SaveVstPresetToPath store an empty state for both.
  if (!VstSlotUsed(slot) || out == nullptr || capacity < 0) return 0;
  VstEffect* e = gVstInstances[slot].effect;
  if (HasChunks(slot)) {
    void* data = nullptr;
    // The plug-in points data at memory of its own, so the bytes are copied out before anything
    // else is asked of it. Index 0 asks for the whole bank, matching the index in
    // SetVstPluginState.
    const intptr_t n = VstDispatch(slot, VST_EFF_GET_CHUNK, 0, 0, &data, 0.0f);
    if (n <= 0 || n > VST_CHUNK_LIMIT || data == nullptr) return 0;
    if (n > capacity) return -1;
    std::memcpy(out, data, static_cast<size_t>(n));
    return static_cast<int32_t>(n);
  }
  // (524288 - 264) / 4 = 131006 parameters, so the longest parameter form is exactly
  // VST_STATE_LIMIT bytes. Ten parameters take 264 + 40 = 304.
  const int32_t limit = (VST_STATE_LIMIT - VST_PARAM_STATE_HEADER) / 4;
  const int32_t params = std::clamp(e->numParams, 0, limit);
  const int32_t n = VST_PARAM_STATE_HEADER + 4 * params;
  if (n > capacity) return -1;
  // The plug-in may write a longer name than the buffer's end: it gets more room than is kept.
  char name[VST_NAME_BYTES + 64] = {};
  VstDispatch(slot, VST_EFF_GET_PROGRAM_NAME, 0, 0, name, 0.0f);
  // Cuts the name to 255 characters, so the copy below leaves a zero inside the 256 bytes, which
  // CheckVstParameterState demands.
  name[VST_NAME_BYTES - 1] = '\0';
  std::memset(out, 0, VST_NAME_BYTES);
  std::memcpy(out, name, std::strlen(name));
  Write32(out + 256, static_cast<int32_t>(VstDispatch(slot, VST_EFF_GET_PROGRAM, 0, 0, nullptr, 0.0f)));
  Write32(out + 260, params);
  for (int32_t i = 0; i < params; ++i) {
    // A plug-in without getParameter still gets its full count of values, all 0.
    const float v = e->getParameter != nullptr ? e->getParameter(e, i) : 0.0f;
    std::memcpy(out + VST_PARAM_STATE_HEADER + 4 * i, &v, 4);
  }
  return n;
}

// The name must end inside its 256 bytes because it is handed on as a string. The parameter count
// is held against the bytes present: 304 bytes allow at most 10. Dividing the bytes, not
// multiplying the count, keeps a huge count from overflowing. Spare bytes behind the parameters
// are accepted.
int CheckVstParameterState(const uint8_t* data, int32_t n) {
  if (data == nullptr || n < VST_PARAM_STATE_HEADER || n > VST_STATE_LIMIT) return 1;
  if (std::memchr(data, '\0', VST_NAME_BYTES) == nullptr) return 1;
  const int32_t params = Read32(data + 260);
  if (params < 0 || params > (n - VST_PARAM_STATE_HEADER) / 4) return 1;
  return 0;
}

int32_t SetVstPluginState(int32_t slot, const uint8_t* data, int32_t n, int parameterFormOnly) {
  // The result is 0 when the state was handed over and 1 when it was refused; what a plug-in makes
  // of a chunk is not looked at.
  if (!VstSlotUsed(slot) || data == nullptr || n <= 0 || n > VST_STATE_LIMIT) return 1;
  VstEffect* e = gVstInstances[slot].effect;
  // Callers pass parameterFormOnly when the blob or preset carries no mask tag; the bytes are then
  // read as the parameter form even if the plug-in takes chunks.
  if (HasChunks(slot) && !parameterFormOnly) {
    VstDispatch(slot, VST_EFF_SET_CHUNK, 0, n, const_cast<uint8_t*>(data), 0.0f);
    return 0;
  }
  if (CheckVstParameterState(data, n) != 0) {
    Warn("Incorrect Preset Data Format!");
    return 1;
  }
  char name[VST_NAME_BYTES];
  // The dispatcher takes a writable pointer, so the plug-in gets a copy of the name and not the
  // caller's data.
  std::memcpy(name, data, sizeof(name));
  VstDispatch(slot, VST_EFF_SET_PROGRAM_NAME, 0, 0, name, 0.0f);
  VstDispatch(slot, VST_EFF_SET_PROGRAM, 0, Read32(data + 256), nullptr, 0.0f);
  const int32_t params = Read32(data + 260);
  if (params > e->numParams) {
    Warn("Incorrect Preset Data Format!");
    return 1;
  }
  // A state with fewer parameters than the plug-in sets the first ones and leaves the rest as they
  // are.
  for (int32_t i = 0; i < params && e->setParameter != nullptr; ++i) {
    float v;
    std::memcpy(&v, data + VST_PARAM_STATE_HEADER + 4 * i, 4);
    e->setParameter(e, i, v);
  }
  return 0;
}

// ============================================================================================
// State blobs: writing
// ============================================================================================
namespace {

// Hands out consecutive pieces of the buffer. One failed Take makes all later ones fail, so no
// small piece can follow a gap, and callers may go on writing and test overflow once at the end.
// Comparing with capacity - used cannot overflow, since used never passes capacity.
struct Writer {
  uint8_t* buffer;
  int32_t capacity, used;
  bool overflow;
  uint8_t* Take(int32_t n) {
    if (overflow || n > capacity - used) {
      overflow = true;
      return nullptr;
    }
    uint8_t* p = buffer + used;
    used += n;
    return p;
  }
};

// A closed or hidden editor gives 0 for all three values, not the position remembered in windowX
// and windowY.
void WindowPlace(const VstInstance& s, int32_t* visible, int32_t* x, int32_t* y) {
  *visible = *x = *y = 0;
  if (s.frame == nullptr || !IsWindowVisible(s.frame)) return;
  RECT r;
  GetWindowRect(s.frame, &r);
  *visible = 1;
  *x = r.left;
  *y = r.top;
}

// The plug-in state at p (room bytes), its count at countAt; false when it does not fit.
bool PutPluginState(Writer& w, int32_t slot) {
  // The size is known only after the plug-in has answered, so the state goes through the scratch
  // block first. An empty or refused state is stored as count 0 with no bytes.
  const int32_t n = GetVstPluginState(slot, sStateScratch, VST_STATE_LIMIT);
  const int32_t bytes = n > 0 ? n : 0;
  uint8_t* p = w.Take(4 + bytes);
  if (p == nullptr) return false;
  Write32(p, bytes);
  std::memcpy(p + 4, sStateScratch, static_cast<size_t>(bytes));
  return true;
}

// One record of the all-instances form: 39 values in 156 bytes, then the state's count at 156 and
// its bytes from 160. ParseVstStateBlob reads by these offsets.
void PutRecord(Writer& w, int32_t slot) {
  const VstInstance& s = gVstInstances[slot];
  uint8_t* r = w.Take(156);
  if (r == nullptr) return;
  int32_t visible, x, y;
  WindowPlace(s, &visible, &x, &y);
  // The position in this list is the file offset divided by 4: VST_TAG_KSMO is value 8 at byte 32,
  // VST_TAG_GRPC value 13 at byte 52. A new field belongs behind the last one, in place of a -1.
  const int32_t fields[] = {slot,          s.bypassStored, s.channel,
                            s.bytesPerSample, visible,     x,
                            y,             s.midiPort,     static_cast<int32_t>(VST_TAG_KSMO),
                            static_cast<int32_t>(VstRoutedMask(slot)), s.notTopmost, s.synthDisabled,
                            s.ownerMixer,  static_cast<int32_t>(VST_TAG_GRPC),
                            static_cast<int32_t>(VstDispatch(slot, VST_EFF_GET_PROGRAM, 0, 0, nullptr, 0.0f)),
                            s.ownerSoloPatch};
  for (size_t i = 0; i < std::size(fields); ++i) Write32(r + 4 * i, fields[i]);
  for (int i = 16; i < 39; ++i) Write32(r + 4 * i, -1);
  PutPluginState(w, slot);
}

}  // namespace

// Both forms end with -1. With instance -1 and no slot on the choice, the blob is just the tag and
// that mark, 36 bytes.
int32_t WriteVstStateBlob(int32_t choice, int32_t instance, uint8_t* buffer, int32_t capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  Writer w{buffer, capacity, 0, false};
  if (instance == -1) {
    if (uint8_t* tag = w.Take(32)) std::memcpy(tag, kVstBlobAllTag, 32);
    for (int32_t slot = 0; slot < VST_MAX_INSTANCES; ++slot)
      if (VstSlotUsed(slot) && gVstInstances[slot].choice == choice) PutRecord(w, slot);
  } else {
    if (!VstSlotUsed(instance) || gVstInstances[instance].choice != choice) return 0;
    const VstInstance& s = gVstInstances[instance];
    // 32 bytes of tag, 8 values and 25 fillers make 164; the state's count follows at 164 and its
    // bytes at 168. Slot, channel and owner are not stored, since this form is applied to an
    // instance that already runs.
    uint8_t* r = w.Take(164);
    if (r != nullptr) {
      std::memcpy(r, kVstBlobOneTag, 32);
      const int32_t fields[] = {s.bypassStored, s.midiPort, static_cast<int32_t>(VST_TAG_KSMO),
                                static_cast<int32_t>(VstRoutedMask(instance)), s.notTopmost, s.synthDisabled,
                                static_cast<int32_t>(VST_TAG_GRPC),
                                static_cast<int32_t>(VstDispatch(instance, VST_EFF_GET_PROGRAM, 0, 0, nullptr, 0.0f))};
      for (size_t i = 0; i < std::size(fields); ++i) Write32(r + 32 + 4 * i, fields[i]);
      for (int i = 0; i < 25; ++i) Write32(r + 64 + 4 * i, -1);
      PutPluginState(w, instance);
    }
  }
  // The all-instances reader finds this where the next record's slot would be and stops; the
  // one-instance reader does not look at it.
  if (uint8_t* end = w.Take(4)) Write32(end, -1);
  return w.overflow ? 0 : w.used;
}

// The caller gives the buffer's size in cmdArg2 and finds the count in cmdArg1: 0 when the
// instance is not a live one of this choice, -1 when no blob could be written. Without a host
// record or any instance, cmdArg1 is not touched.
void GetVstState(int32_t choice, int32_t instance, void* buffer) {
  if (gHostRecord == nullptr || gVstInstanceCount == 0) return;
  HostRecord& h = *gHostRecord;
  if (instance != -1 && (!VstSlotUsed(instance) || gVstInstances[instance].choice != choice)) {
    h.cmdArg1 = 0;
    return;
  }
  const int32_t n = WriteVstStateBlob(choice, instance, static_cast<uint8_t*>(buffer), h.cmdArg2 > 0 ? h.cmdArg2 : 0);
  // A blob that does not fit the caller's buffer is reported as no count: the caller warns.
  h.cmdArg1 = n > 0 ? n : -1;
}

// ============================================================================================
// State blobs: reading and applying
// ============================================================================================
int ParseVstStateBlob(const uint8_t* data, int32_t size, int32_t instance, VstParsedBlob* out) {
  // The records' state pointers point into data, which must outlive them. On 1 the records may be
  // half filled and must not be used.
  if (data == nullptr || out == nullptr || size < 32) return 1;
  out->count = 0;
  if (std::memcmp(data, kVstBlobAllTag, 32) == 0) {
    out->allForm = 1;
    int32_t pos = 32;
    // Reading ends at the -1 mark, after 128 records or with fewer than 4 bytes left, so a blob
    // without its mark is still accepted.
    while (out->count < VST_MAX_INSTANCES && size - pos >= 4) {
      const int32_t slot = Read32(data + pos);
      if (slot == -1) break;
      if (slot < 0 || slot >= VST_MAX_INSTANCES || size - pos < 160) return 1;
      const uint8_t* r = data + pos;
      const int32_t n = Read32(r + 156);
      // With size 400 and pos 32, a state may have up to 208 bytes. The earlier test ensures 160
      // bytes are there, so the subtraction stays at 0 or above.
      if (n < 0 || n > VST_STATE_LIMIT || n > size - pos - 160) return 1;
      VstBlobRecord& b = out->records[out->count++];
      b.slot = slot;
      b.bypass = Read32(r + 4);
      b.channel = Read32(r + 8);
      b.bytesPerSample = Read32(r + 12);
      b.windowVisible = Read32(r + 16);
      b.windowX = Read32(r + 20);
      b.windowY = Read32(r + 24);
      b.midiPort = Read32(r + 28);
      // Without the tag the mask is ignored, and the state is later applied in parameter form
      // only.
      b.hasMask = static_cast<uint32_t>(Read32(r + 32)) == VST_TAG_KSMO;
      b.mask = Read32(r + 36);
      b.notTopmost = Read32(r + 40);
      b.synthDisabled = Read32(r + 44);
      b.ownerMixer = Read32(r + 48);
      // The program number counts only behind its own tag; -1 makes TakeProgram do nothing.
      b.program = static_cast<uint32_t>(Read32(r + 52)) == VST_TAG_GRPC ? Read32(r + 56) : -1;
      // -1 is the filler of unused values and is read as not a solo patch.
      b.ownerSoloPatch = Read32(r + 60) == -1 ? 0 : Read32(r + 60);
      b.state = r + 160;
      b.stateBytes = n;
      pos += 160 + n;
    }
    return 0;
  }
  if (std::memcmp(data, kVstBlobOneTag, 32) == 0) {
    // The slot comes from the caller because this form does not store one. 168 bytes are the fixed
    // part with its count.
    if (instance < 0 || instance >= VST_MAX_INSTANCES || size < 168) return 1;
    const int32_t n = Read32(data + 164);
    if (n < 0 || n > VST_STATE_LIMIT || n > size - 168) return 1;
    out->allForm = 0;
    out->count = 1;
    VstBlobRecord& b = out->records[0];
    // SetVstState reuses its record storage, and this form fills in no channel, window or owner,
    // so values of an earlier blob must go first.
    b = VstBlobRecord{};
    b.slot = instance;
    b.bypass = Read32(data + 32);
    b.midiPort = Read32(data + 36);
    b.hasMask = static_cast<uint32_t>(Read32(data + 40)) == VST_TAG_KSMO;
    b.mask = Read32(data + 44);
    b.notTopmost = Read32(data + 48);
    b.synthDisabled = Read32(data + 52);
    b.program = static_cast<uint32_t>(Read32(data + 56)) == VST_TAG_GRPC ? Read32(data + 60) : -1;
    b.state = data + 168;
    b.stateBytes = n;
    return 0;
  }
  return 1;
}

namespace {

void TakeMidiPort(int32_t slot, int32_t port) {
  VstInstance& s = gVstInstances[slot];
  if (port < 0 || port >= PLUGIN_MIDI_DEVICES) port = -1;
  // Taking the same port again would close and reopen the device and skip the records waiting in
  // its ring.
  if (s.midiPort == port) return;
  if (s.midiPort >= 0) CloseVstMidiPort(slot);
  s.midiPort = -1;
  // A plug-in that takes no MIDI just remembers the port number; the device is not opened for it.
  if (port >= 0 && (s.synth || s.wantsMidi)) OpenVstMidiPort(slot, port);
  else s.midiPort = port;
}

// Selects the program only when the plug-in is on another one, since selecting can replace the
// parameter values just restored.
void TakeProgram(int32_t slot, int32_t program) {
  if (program < 0) return;
  if (VstDispatch(slot, VST_EFF_GET_PROGRAM, 0, 0, nullptr, 0.0f) != program)
    VstDispatch(slot, VST_EFF_SET_PROGRAM, 0, program, nullptr, 0.0f);
}

// Fills free slots only. Each record's fields are set before LoadVstPlugin runs and taken back if
// it fails; a failed record does not stop the others.
void ApplyAll(int32_t choice, const VstParsedBlob& blob) {
  for (int32_t k = 0; k < blob.count; ++k) {
    const VstBlobRecord& b = blob.records[k];
    VstInstance& s = gVstInstances[b.slot];
    // A slot in use keeps its plug-in: the record is not for it.
    if (s.choice >= 0 || s.effect != nullptr) continue;
    s.bypassEngaged = s.bypassShown = s.bypassStored = b.bypass;
    s.channel = b.channel;
    s.bytesPerSample = b.bytesPerSample;
    s.windowX = b.windowX;
    s.windowY = b.windowY;
    if (b.notTopmost != -1) s.notTopmost = b.notTopmost;
    if (b.synthDisabled != -1) s.synthDisabled = b.synthDisabled;
    s.ownerMixer = b.ownerMixer >= 0 && b.ownerMixer < FX_MIXERS ? b.ownerMixer : 0;
    s.ownerSoloPatch = b.ownerSoloPatch != 0 ? 1 : 0;
    // A number left in the slot would make TakeMidiPort close a port this instance never opened,
    // or skip the opening if the numbers match.
    s.midiPort = -1;
    if (LoadVstPlugin(choice, b.slot) != 0) {
      const int32_t x = s.windowX, y = s.windowY;
      std::memset(&s, 0, sizeof(s));
      // Zero is a valid choice, channel and port, so after the clearing a free slot needs -1 in
      // these three. The window position is kept.
      s.choice = -1, s.channel = -1, s.midiPort = -1, s.windowX = x, s.windowY = y;
      continue;
    }
    s.choice = choice;
    if (b.stateBytes > 0) SetVstPluginState(b.slot, b.state, b.stateBytes, !b.hasMask);
    if (b.windowVisible && gNetworkMode != NET_MODE_REMOTE) OpenVstEditorWindow(choice, b.slot, reinterpret_cast<HWND>(-1));
    TakeMidiPort(b.slot, b.midiPort);
    if (b.hasMask) ApplyRoutedOutputMask(b.slot, static_cast<uint32_t>(b.mask));
    // The program comes after the state, because setting a state can change the current program.
    TakeProgram(b.slot, b.program);
    ++gVstInstanceCount;
  }
}

int32_t ApplyOne(int32_t choice, const VstBlobRecord& b) {
  // The record is for a live instance of this choice only.
  if (!VstSlotUsed(b.slot) || gVstInstances[b.slot].choice != choice) return 1;
  VstInstance& s = gVstInstances[b.slot];
  // Engaged, shown and stored bypass change together, so the button, the processing and the next
  // saved blob agree.
  s.bypassEngaged = s.bypassShown = s.bypassStored = b.bypass;
  if (b.notTopmost != -1) s.notTopmost = b.notTopmost;
  if (b.synthDisabled != -1) s.synthDisabled = b.synthDisabled;
  if (b.stateBytes > 0) SetVstPluginState(b.slot, b.state, b.stateBytes, !b.hasMask);
  TakeMidiPort(b.slot, b.midiPort);
  if (b.hasMask) ApplyRoutedOutputMask(b.slot, static_cast<uint32_t>(b.mask));
  TakeProgram(b.slot, b.program);
  if (s.frame != nullptr && IsWindowVisible(s.frame)) DrawVstBypassButton(b.slot, s.bypassShown);
  return 0;
}

// Holds one blob at a time; its state pointers are good only while SetVstState's caller keeps the
// data.
VstParsedBlob sParsed;

}  // namespace

// The result goes to cmdArg2: 1 is set first, so each early return below it reports failure. An
// all-instances blob gives 0 once parsed, even if records were passed over or failed to load; a
// one-instance blob gives ApplyOne's result.
void SetVstState(int32_t choice, int32_t instance, int32_t size, const void* data) {
  if (gHostRecord == nullptr) return;
  HostRecord& h = *gHostRecord;
  h.cmdArg2 = 1;
  if (!gVstHostEnabled || size <= 0 || data == nullptr) return;
  if (ParseVstStateBlob(static_cast<const uint8_t*>(data), size, instance, &sParsed) != 0) return;
  if (sParsed.allForm) {
    ApplyAll(choice, sParsed);
    h.cmdArg2 = 0;
  } else {
    h.cmdArg2 = ApplyOne(choice, sParsed.records[0]);
  }
}

// ============================================================================================
// Preset files
// ============================================================================================
void BuildVstPresetHeader(uint8_t* header, int32_t stateBytes, const char* displayName, uint32_t mask, int32_t program) {
  // Starts zeroed so that bytes not set below are written as 0; a display name too long for its
  // field is cut and still ends in a zero.
  FxPresetHeader h{};
  h.stateBytes = static_cast<uint32_t>(stateBytes);
  std::memcpy(h.tag, kVstPresetTag, sizeof(kVstPresetTag));
  std::snprintf(h.name, sizeof(h.name), "%s", displayName);
  h.maskTag = VST_TAG_KSMO;
  h.routedMask = mask;
  h.programTag = VST_TAG_GRPC;
  h.program = program;
  std::memcpy(header, &h, sizeof(h));
}

int ParseVstPresetHeader(const uint8_t* header, int64_t fileBytes, const char* displayName, VstPresetInfo* out) {
  if (header == nullptr || out == nullptr || fileBytes < 512) return 2;
  FxPresetHeader h;
  std::memcpy(&h, header, sizeof(h));
  // Tested before the sizes, so a preset of another plug-in is reported as such even when its
  // sizes are wrong too. The bound matters because the name in a file may have no ending zero.
  if (std::strncmp(h.name, displayName, sizeof(h.name)) != 0) return 1;
  // The count is compared unsigned, so one with the top bit set is too large, not negative. A
  // 1000-byte file allows at most 488.
  if (h.stateBytes > static_cast<uint32_t>(VST_STATE_LIMIT) || h.stateBytes > fileBytes - 512) return 2;
  out->stateBytes = static_cast<int32_t>(h.stateBytes);
  out->hasMask = h.maskTag == VST_TAG_KSMO;
  out->mask = h.routedMask;
  out->program = h.programTag == VST_TAG_GRPC ? h.program : -1;
  return 0;
}

int32_t SaveVstPresetToPath(int32_t slot, const char* path) {
  if (!VstSlotUsed(slot)) return 1;
  std::vector<uint8_t> file(512);
  // With no state to store, the preset is the 512-byte header alone, still with the routed mask
  // and program.
  const int32_t n = std::max(0, GetVstPluginState(slot, sStateScratch, VST_STATE_LIMIT));
  BuildVstPresetHeader(file.data(), n, gFxChoiceNames[gVstInstances[slot].choice], VstRoutedMask(slot),
                       static_cast<int32_t>(VstDispatch(slot, VST_EFF_GET_PROGRAM, 0, 0, nullptr, 0.0f)));
  file.insert(file.end(), sStateScratch, sStateScratch + n);
  return KuvWriteFileReplacing(path, file.data(), file.size()) ? 0 : 1;
}

int32_t LoadVstPresetFromPath(int32_t slot, const char* path) {
  if (!VstSlotUsed(slot)) return 1;
  // Opening at the end lets tellg give the file's size; the read position then goes back to the
  // start.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    Warn("Trouble Opening File!\n(File Possibly No Longer Exists)");
    return 1;
  }
  const int64_t fileBytes = static_cast<int64_t>(in.tellg());
  in.seekg(0);
  uint8_t header[512];
  if (fileBytes < 512 || !in.read(reinterpret_cast<char*>(header), 512)) {
    Warn("Trouble Reading File!");
    return 1;
  }
  VstPresetInfo info{};
  const int parsed = ParseVstPresetHeader(header, fileBytes, gFxChoiceNames[gVstInstances[slot].choice], &info);
  if (parsed == 1) {
    Warn("Incorrect Preset Format For This PlugIn!");
    return 1;
  }
  // A damaged header leaves this empty and shares the message with a failed read below.
  std::vector<uint8_t> state(static_cast<size_t>(parsed == 0 ? info.stateBytes : 0));
  if (parsed != 0 || (!state.empty() && !in.read(reinterpret_cast<char*>(state.data()), static_cast<std::streamsize>(state.size())))) {
    Warn("Trouble Reading File!");
    return 1;
  }
  // The file has been read in full by now, so a read error leaves the instance unchanged.
  if (info.hasMask) ApplyRoutedOutputMask(slot, info.mask);
  if (!state.empty()) SetVstPluginState(slot, state.data(), static_cast<int32_t>(state.size()), !info.hasMask);
  // Without a stored number, the program is the one the plug-in reports after its state was set.
  const intptr_t program = info.program >= 0 ? info.program : VstDispatch(slot, VST_EFF_GET_PROGRAM, 0, 0, nullptr, 0.0f);
  VstDispatch(slot, VST_EFF_SET_PROGRAM, 0, program, nullptr, 0.0f);
  return 0;
}
