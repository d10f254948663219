// DirectX instance state: the filter's persistent state through IPersistStream, the state blobs
// of one instance or of all instances of a choice that travel in the console's files and over
// the network, and the ".dxp" preset files. Every reader checks the whole input before it
// changes anything.
//
//   Filter state
//   State blobs: writing
//   State blobs: reading and applying
//   Preset files
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "fxhost/dirx_host.h"
#include "fxhost/fx_property_strip.h"
#include "links/links.h"

// Turns a live filter's state into bytes and back, for two blob forms and for preset files.
// Writing goes from SaveFilterState through a bounds-checked Writer into the caller's buffer.
// Reading first parses into sParsed, whose records point into the caller's data, and then applies
// them to gDirXInstances. The 32-byte tag tells the blob forms apart, and the parser's fixed
// offsets must match what the writer lays down. Blob and preset writing share sStateScratch, so
// two writes must not run at once.
const char kDirXBlobAllTag[32] = "DIRECTX PRESETS 001            ";
const char kDirXBlobOneTag[32] = "DIRECTX PRESET 001             ";
const char kDirXPresetTag[32] = "DIRECTX PRESET                ";

namespace {

void Warn(const char* text) { ShowMessageBox(nullptr, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1); }

int32_t Read32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}
void Write32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// One block for a filter's state while a blob or preset is written.
uint8_t sStateScratch[DIRX_STATE_LIMIT];

}  // namespace

// ============================================================================================
// Filter state
// ============================================================================================
int32_t SaveFilterState(IBaseFilter* filter, uint8_t* out) {
  // Returns the bytes put in out, or 0 when there is no filter, no IPersistStream, no stream, or a
  // size of zero or above DIRX_STATE_LIMIT. No capacity is passed in, so out needs room for
  // DIRX_STATE_LIMIT bytes.
  if (filter == nullptr || out == nullptr) return 0;
  IPersistStream* persist = nullptr;
  if (FAILED(filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist))) || persist == nullptr)
    return 0;
  ULARGE_INTEGER size{};
  int32_t result = 0;
  if (SUCCEEDED(persist->GetSizeMax(&size)) && size.QuadPart > 0 && size.QuadPart <= static_cast<ULONGLONG>(DIRX_STATE_LIMIT)) {
    const auto s = static_cast<int32_t>(size.QuadPart);
    if (IStream* stream = SHCreateMemStream(nullptr, 0)) {
      persist->Save(stream, TRUE);
      // The block is S bytes whatever the filter wrote: what it left out reads as zeros.
      std::memset(out, 0, static_cast<size_t>(s));
      LARGE_INTEGER origin{};
      // Save leaves the position behind the bytes it wrote; without going back to the start, Read
      // would find nothing.
      stream->Seek(origin, STREAM_SEEK_SET, nullptr);
      ULONG read = 0;
      stream->Read(out, static_cast<ULONG>(s), &read);
      stream->Release();
      // The count is the size the filter announced: one that announces 100 bytes and writes 60
      // gives 100, the last 40 of them zero.
      result = s;
    }
  }
  persist->Release();
  return result;
}

int32_t LoadFilterState(IBaseFilter* filter, const uint8_t* data, int32_t n) {
  if (filter == nullptr) return 1;
  IPersistStream* persist = nullptr;
  if (FAILED(filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist))) || persist == nullptr)
    return 1;
  // SHCreateMemStream copies the bytes, so data is not needed after the return. A negative n
  // becomes an empty stream.
  if (IStream* stream = SHCreateMemStream(data, static_cast<UINT>(std::max(0, n)))) {
    persist->Load(stream);
    stream->Release();
  }
  persist->Release();
  return 0;
}

// ============================================================================================
// State blobs: writing
// ============================================================================================
namespace {

// Hands out consecutive pieces of a fixed buffer. Once a piece does not fit, Take refuses smaller
// ones too, so nothing is written after a gap and one look at overflow at the end is enough.
struct Writer {
  uint8_t* buffer;
  int32_t capacity, used;
  bool overflow;
  uint8_t* Take(int32_t n) {
    // Comparing with the space left avoids the sum used + n, which could leave the int32_t range.
    // With capacity 100 and used 90, a request for 10 fits and 11 does not.
    if (overflow || n > capacity - used) {
      overflow = true;
      return nullptr;
    }
    uint8_t* p = buffer + used;
    used += n;
    return p;
  }
};

// A hidden or absent window gives 0 for all three values, so the place of a closed window does not
// travel in the blob.
void WindowPlace(const DirXInstance& s, int32_t* visible, int32_t* x, int32_t* y) {
  *visible = *x = *y = 0;
  if (s.window == nullptr || !IsWindowVisible(s.window)) return;
  RECT r;
  GetWindowRect(s.window, &r);
  *visible = 1;
  *x = r.left;
  *y = r.top;
}

void PutClsidText(uint8_t* at, int32_t choice) {
  std::memset(at, 0, DIRX_CLSID_TEXT_BYTES);
  if (choice >= 0 && choice < FX_MAX_CHOICES)
    std::memcpy(at, gDirXClsidText[choice], strnlen(gDirXClsidText[choice], DIRX_CLSID_TEXT_BYTES - 1));
}

// The count and the filter state.
void PutFilterState(Writer& w, int32_t slot) {
  const int32_t n = SaveFilterState(gDirXInstances[slot].effectFilter, sStateScratch);
  uint8_t* p = w.Take(4 + n);
  if (p == nullptr) return;
  Write32(p, n);
  std::memcpy(p + 4, sStateScratch, static_cast<size_t>(n));
}

// A record holds eight numbers at bytes 0 to 31, 31 words of -1 up to 155, the CLSID text from
// 156, then the count and state. The parser reads the count at 220, so DIRX_CLSID_TEXT_BYTES has
// to be 64.
void PutRecord(Writer& w, int32_t slot) {
  const DirXInstance& s = gDirXInstances[slot];
  uint8_t* r = w.Take(156 + DIRX_CLSID_TEXT_BYTES);
  if (r == nullptr) return;
  int32_t visible, x, y;
  WindowPlace(s, &visible, &x, &y);
  const int32_t fields[] = {slot, s.bypassStored, s.channel, s.bytesPerSample, visible, x, y, s.currentPage};
  for (size_t i = 0; i < std::size(fields); ++i) Write32(r + 4 * i, fields[i]);
  for (int i = 0; i < 31; ++i) Write32(r + 32 + 4 * i, -1);
  PutClsidText(r + 156, s.choice);
  PutFilterState(w, slot);
}

}  // namespace

// An instance of -1 selects the all form. Returns the bytes used, 0 when the instance is not a
// live one of this choice, and -1 for a bad buffer or a blob that does not fit. A 100-byte state
// makes a one form of 228 + 4 + 100 + 4 = 336 bytes.
int32_t WriteDirXStateBlob(int32_t choice, int32_t instance, uint8_t* buffer, int32_t capacity) {
  if (buffer == nullptr || capacity <= 0) return -1;
  Writer w{buffer, capacity, 0, false};
  if (instance == -1) {
    if (uint8_t* tag = w.Take(32)) std::memcpy(tag, kDirXBlobAllTag, 32);
    for (int32_t slot = 0; slot < DIRX_MAX_INSTANCES; ++slot)
      if (DirXSlotUsed(slot) && gDirXInstances[slot].choice == choice) PutRecord(w, slot);
  } else {
    if (!DirXSlotUsed(instance) || gDirXInstances[instance].choice != choice) return 0;
    const DirXInstance& s = gDirXInstances[instance];
    uint8_t* r = w.Take(164 + DIRX_CLSID_TEXT_BYTES);
    if (r != nullptr) {
      std::memcpy(r, kDirXBlobOneTag, 32);
      Write32(r + 32, s.bypassStored);
      Write32(r + 36, s.currentPage);
      for (int i = 0; i < 31; ++i) Write32(r + 40 + 4 * i, -1);
      PutClsidText(r + 164, s.choice);
      PutFilterState(w, instance);
    }
  }
  // In the all form the parser meets this -1 where the next slot number would stand, and stops
  // there.
  if (uint8_t* end = w.Take(4)) Write32(end, -1);
  return w.overflow ? -1 : w.used;
}

// cmdArg2 brings the buffer's capacity and cmdArg1 takes the blob's length back. With no instances
// cmdArg1 keeps its earlier value.
void GetDirectXState(int32_t choice, int32_t instance, void* buffer) {
  if (gHostRecord == nullptr || gDirX.instanceCount == 0) return;
  HostRecord& h = *gHostRecord;
  const int32_t n = WriteDirXStateBlob(choice, instance, static_cast<uint8_t*>(buffer), h.cmdArg2 > 0 ? h.cmdArg2 : 0);
  // A blob that does not fit the caller's buffer is reported as no count: the caller warns.
  h.cmdArg1 = n;
}

// ============================================================================================
// State blobs: reading and applying
// ============================================================================================
int ParseDirXStateBlob(const uint8_t* data, int32_t size, int32_t instance, DirXParsedBlob* out) {
  // After a return of 1, out may be partly filled and must not be used. The state pointers lead
  // into data, which has to outlive the records.
  if (data == nullptr || out == nullptr || size < 32) return 1;
  out->count = 0;
  if (std::memcmp(data, kDirXBlobAllTag, 32) == 0) {
    out->allForm = 1;
    int32_t pos = 32;
    while (out->count < DIRX_MAX_INSTANCES && size - pos >= 4) {
      const int32_t slot = Read32(data + pos);
      if (slot == -1) break;
      if (slot < 0 || slot >= DIRX_MAX_INSTANCES || size - pos < DIRX_RECORD_BYTES) return 1;
      const uint8_t* r = data + pos;
      const int32_t n = Read32(r + 220);
      // The check above made sure that a whole fixed part is present, so the subtraction cannot go
      // negative and n is held to bytes that exist.
      if (n < 0 || n > DIRX_STATE_LIMIT || n > size - pos - DIRX_RECORD_BYTES) return 1;
      DirXBlobRecord& b = out->records[out->count++];
      b.slot = slot;
      b.bypass = Read32(r + 4) != 0 ? 1 : 0;
      b.channel = Read32(r + 8);
      b.bytesPerSample = Read32(r + 12);
      b.windowVisible = Read32(r + 16);
      b.windowX = Read32(r + 20);
      b.windowY = Read32(r + 24);
      b.currentPage = Read32(r + 28);
      b.state = r + DIRX_RECORD_BYTES;
      b.stateBytes = n;
      pos += DIRX_RECORD_BYTES + n;
    }
    // One slot named twice would build two graphs into it.
    for (int32_t i = 0; i < out->count; ++i)
      for (int32_t j = i + 1; j < out->count; ++j)
        if (out->records[i].slot == out->records[j].slot) return 1;
    return 0;
  }
  if (std::memcmp(data, kDirXBlobOneTag, 32) == 0) {
    // This form carries no slot number: the caller's instance names the target. The all form
    // ignores instance.
    if (instance < 0 || instance >= DIRX_MAX_INSTANCES || size < DIRX_ONE_BYTES) return 1;
    const int32_t n = Read32(data + 228);
    if (n < 0 || n > DIRX_STATE_LIMIT || n > size - DIRX_ONE_BYTES) return 1;
    out->allForm = 0;
    out->count = 1;
    DirXBlobRecord& b = out->records[0];
    // SetDirectXState reuses one parsed blob, so the fields this form does not carry, such as the
    // channel, are cleared of earlier values.
    b = DirXBlobRecord{};
    b.slot = instance;
    b.bypass = Read32(data + 32) != 0 ? 1 : 0;
    b.currentPage = Read32(data + 36);
    b.state = data + DIRX_ONE_BYTES;
    b.stateBytes = n;
    return 0;
  }
  return 1;
}

namespace {

// A page of -1 keeps the current one, and another value out of range, such as -2, becomes 0.
// OpenDirectXPropertyWindow later checks the result against the pages the effect really has.
int32_t PageOrKeep(int32_t page, int32_t current) {
  if (page == -1) return current;
  return page >= 0 && page < DIRX_MAX_PAGES ? page : 0;
}

void ApplyAll(int32_t choice, const DirXParsedBlob& blob) {
  for (int32_t k = 0; k < blob.count; ++k) {
    const DirXBlobRecord& b = blob.records[k];
    DirXInstance& s = gDirXInstances[b.slot];
    // A slot in use keeps its filter: the record is not for it.
    if (s.choice >= 0 || s.effectFilter != nullptr || gDirX.instanceCount >= DIRX_MAX_INSTANCES) continue;
    s.bypassShown = s.bypassStored = s.bypassEngaged = b.bypass;
    // Values from the blob are forced into range here: a sample size of 3, for example, becomes 4.
    s.channel = std::clamp(b.channel, 0, FX_CHANNELS - 1);
    s.bytesPerSample = b.bytesPerSample == 2 ? 2 : 4;
    s.windowX = b.windowX;
    s.windowY = b.windowY;
    s.currentPage = PageOrKeep(b.currentPage, s.currentPage);
    if (AttachDirectXSlot(choice, b.slot) != 0) continue;
    // The slot had no filter before the attach, so the state can go in only now. It goes in ahead
    // of the window, whose pages are then made for a filter that already has its settings.
    if (b.stateBytes > 0) LoadFilterState(s.effectFilter, b.state, b.stateBytes);
    if (b.windowVisible && gNetworkMode != NET_MODE_REMOTE)
      OpenDirectXPropertyWindow(choice, b.slot, reinterpret_cast<HWND>(-1));
  }
}

int32_t ApplyOne(int32_t choice, const DirXBlobRecord& b) {
  // The record is for a live instance of this choice only.
  if (!DirXSlotUsed(b.slot) || gDirXInstances[b.slot].choice != choice) return 1;
  DirXInstance& s = gDirXInstances[b.slot];
  s.bypassShown = s.bypassStored = s.bypassEngaged = b.bypass;
  s.currentPage = PageOrKeep(b.currentPage, s.currentPage);
  if (b.stateBytes > 0) LoadFilterState(s.effectFilter, b.state, b.stateBytes);
  if (s.window != nullptr && IsWindowVisible(s.window)) DrawDirectXBypassButton(b.slot, s.bypassShown);
  return 0;
}

DirXParsedBlob sParsed;

}  // namespace

void SetDirectXState(int32_t choice, int32_t instance, int32_t size, const void* data) {
  if (gHostRecord == nullptr) return;
  HostRecord& h = *gHostRecord;
  // cmdArg2 is the answer. It starts as 1 so that the early returns report failure; the all form
  // sets 0 even if some records were passed over.
  h.cmdArg2 = 1;
  if (!gDirX.enabled || size <= 0 || data == nullptr || choice < 0 || choice >= gFxChoiceCount) return;
  if (ParseDirXStateBlob(static_cast<const uint8_t*>(data), size, instance, &sParsed) != 0) return;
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
void BuildDirXPresetHeader(uint8_t* header, int32_t stateBytes, const char* displayName) {
  FxPresetHeader h{};
  h.stateBytes = static_cast<uint32_t>(stateBytes);
  std::memcpy(h.tag, kDirXPresetTag, sizeof(kDirXPresetTag));
  std::snprintf(h.name, sizeof(h.name), "%s", displayName);
  std::memcpy(header, &h, sizeof(h));
}

int ParseDirXPresetHeader(const uint8_t* header, int64_t fileBytes, const char* displayName, int32_t* stateBytes) {
  if (header == nullptr || stateBytes == nullptr || fileBytes < 512) return 2;
  FxPresetHeader h;
  std::memcpy(&h, header, sizeof(h));
  if (std::strncmp(h.name, displayName, sizeof(h.name)) != 0) return 1;
  // The state must fit behind the 512-byte header: a file of 1000 bytes allows at most 488.
  if (h.stateBytes > static_cast<uint32_t>(DIRX_STATE_LIMIT) || h.stateBytes > fileBytes - 512) return 2;
  *stateBytes = static_cast<int32_t>(h.stateBytes);
  return 0;
}

int32_t SaveDirXPresetToPath(int32_t slot, const char* path) {
  if (!DirXSlotUsed(slot)) return 1;
  std::vector<uint8_t> file(512);
  const int32_t n = SaveFilterState(gDirXInstances[slot].effectFilter, sStateScratch);
  BuildDirXPresetHeader(file.data(), n, gFxChoiceNames[gDirXInstances[slot].choice]);
  file.insert(file.end(), sStateScratch, sStateScratch + n);
  return KuvWriteFileReplacing(path, file.data(), file.size()) ? 0 : 1;
}

int32_t LoadDirXPresetFromPath(int32_t slot, const char* path) {
  if (!DirXSlotUsed(slot)) return 1;
  // Opening at the end makes tellg give the file's size; the seek to 0 must come before the header
  // is read.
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
  int32_t n = 0;
  const int parsed = ParseDirXPresetHeader(header, fileBytes, gFxChoiceNames[gDirXInstances[slot].choice], &n);
  if (parsed == 1) {
    Warn("Incorrect Preset Format For This Filter!");
    return 1;
  }
  if (parsed != 0) {
    Warn("Trouble Reading File!");
    return 1;
  }
  if (n == 0) return 0;
  // The state is read completely before the filter gets it, so a short read leaves the filter's
  // settings as they were.
  std::vector<uint8_t> state(static_cast<size_t>(n));
  if (!in.read(reinterpret_cast<char*>(state.data()), static_cast<std::streamsize>(state.size()))) {
    Warn("Trouble Reading File!");
    return 1;
  }
  LoadFilterState(gDirXInstances[slot].effectFilter, state.data(), n);
  return 0;
}
