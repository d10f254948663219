// The DirectX host: registered audio filters as effects, each instance a private graph of the
// linker source, the effect and the linker sink; block processing with its latency rule; the
// notifications and bypass commands of the dispatcher.
//
//   Start-up, enumeration and shut-down
//   Instances: create, graph, connection, destroy
//   Start, stop and notifications
//   Block processing
//   Bypass commands
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "fxhost/dirx_host.h"

// Runs registered DirectX audio filters as insert effects. The registry scan adds them to the
// shared effect choice tables; creating an instance takes a free slot, builds its graph and
// settles a format both linker ends and the effect accept. ProcessDirectXBlock then converts an
// engine block, pushes it through the source and converts what the sink received back into the
// same block. Commands bring their arguments in gHostRecord, and gDirX holds the work buffer and
// received-byte count that all slots share. InitDirectXHost has to run first, since it marks the
// slots free and enables creation.
DirXHostState gDirX{};
DirXInstance gDirXInstances[DIRX_MAX_INSTANCES];
char gDirXClsidText[FX_MAX_CHOICES][DIRX_CLSID_TEXT_BYTES];
CLSID gDirXClsid[FX_MAX_CHOICES];

namespace {

constexpr char kPinTypesAudio[] = "\\Types\\{73647561-0000-0010-8000-00AA00389B71}";
// The highest merit still accepted: a filter at exactly this value is listed, one above it is
// skipped.
constexpr uint32_t kMeritLimit = 0x200000;

void Warn(const char* text) { ShowMessageBox(nullptr, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1); }

// Choice and channel go to -1 because 0 is a valid index. Pointers are wiped without being
// released, so buffers and interfaces must be let go beforehand.
void ClearSlot(DirXInstance& s) {
  std::memset(&s, 0, sizeof(s));
  s.choice = -1;
  s.channel = -1;
}

bool KeyOpens(const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The filter has an audio pin under either spelling of the pin's key.
bool HasAudioPin(const char* clsidText, const char* first, const char* second) {
  char path[512];
  for (const char* pin : {first, second}) {
    std::snprintf(path, sizeof(path), "CLSID\\%s\\Pins\\%s%s", clsidText, pin, kPinTypesAudio);
    if (KeyOpens(path)) return true;
  }
  return false;
}

// A missing key, a missing value or a value of another type counts as merit 0, which passes the
// limit in EnumerateDirectXFilters.
uint32_t FilterMerit(const char* clsidText) {
  char path[512];
  std::snprintf(path, sizeof(path), "CLSID\\%s", clsidText);
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD merit = 0, type = 0, bytes = sizeof(merit);
  if (RegQueryValueEx(key, "Merit", nullptr, &type, reinterpret_cast<BYTE*>(&merit), &bytes) != ERROR_SUCCESS ||
      type != REG_DWORD)
    merit = 0;
  RegCloseKey(key);
  return merit;
}

// The display name: the default value of Filter\N, at most 255 bytes read, 127 characters kept.
bool FilterDisplayName(HKEY filters, const char* clsidText, char* out) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(filters, clsidText, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char text[256] = {};
  // One byte less than the buffer, because registry strings may come without a terminator; the
  // last byte stays zero.
  DWORD type = 0, bytes = 255;
  const LONG r = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_SZ) return false;
  text[255] = '\0';
  std::snprintf(out, FX_NAME_CHARS, "%s", text);
  return true;
}

void ToWide(const char* text, WCHAR* out, int chars) {
  // If the conversion fails, for instance because the text does not fit, bytes are copied one by
  // one and cut at chars - 1. The unsigned cast keeps byte 0xE9 at 0x00E9 instead of
  // sign-extending it to 0xFFE9.
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, out, chars) == 0) {
    int i = 0;
    for (; text[i] != '\0' && i < chars - 1; ++i) out[i] = static_cast<unsigned char>(text[i]);
    out[i] = 0;
  }
}

// Clearing the pointer matters as much as the release: BuildDirectXGraph takes a null member as a
// part still to be made.
template <typename T>
void ReleaseInto(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

// Engine bytes per plug-in byte of the slot's format: 1, 2 or 4.
uint32_t WidthFactor(const DirXInstance& s) {
  // An engine frame is 8 bytes. Stereo 32-bit is also 8, factor 1; stereo 16-bit is 4, factor 2;
  // mono 32-bit is 4, factor 2; mono 16-bit is 2, factor 4.
  const bool pcm16 = s.bytesPerSample == 2 || s.pcm16Fallback;
  return (s.monoFallback ? 2u : 1u) * (pcm16 ? 2u : 1u);
}

// The most plug-in bytes that convert back into maxBlockBytes engine bytes, in whole frames.
uint32_t ReturnLimit(const DirXInstance& s) {
  // A format not yet built has a block align of 0; 1 stands in so that the remainder below does
  // not divide by zero. With 4100 engine bytes and mono 16-bit, 4100 / 4 = 1025, cut to 1024 for
  // whole 2-byte frames.
  const uint32_t align = s.waveFormat.nBlockAlign != 0 ? s.waveFormat.nBlockAlign : 1;
  const uint32_t limit = gDirX.maxBlockBytes / WidthFactor(s);
  return limit - limit % align;
}

}  // namespace

// Both tests are needed: AttachDirectXSlot sets the choice before the effect filter exists.
bool DirXSlotUsed(int32_t slot) {
  return slot >= 0 && slot < DIRX_MAX_INSTANCES && gDirXInstances[slot].choice >= 0 &&
         gDirXInstances[slot].effectFilter != nullptr;
}

// The slot is not range-checked here; callers do that first. The second member is 1 for 16-bit
// samples, whether asked for or fallen back to.
DirXFormat DirXFormatOf(int32_t slot) {
  const DirXInstance& s = gDirXInstances[slot];
  return DirXFormat{s.monoFallback, (s.bytesPerSample == 2 || s.pcm16Fallback) ? 1 : 0};
}

// ============================================================================================
// Start-up, enumeration and shut-down
// ============================================================================================
void InitDirectXHost() {
  for (DirXInstance& s : gDirXInstances) ClearSlot(s);
  gDirX = DirXHostState{};
  gDirX.currentInstance = -1;
  gDirX.workBuffer = static_cast<uint8_t*>(std::calloc(1, DIRX_WORK_BUFFER_BYTES));
  if (gDirX.workBuffer == nullptr) return;
  const int32_t max = gHostRecord != nullptr ? gHostRecord->maxBufferBytes : 0;
  // A missing, zero, negative or too large buffer size falls back to the maximum.
  gDirX.maxBlockBytes = static_cast<uint32_t>(max > 0 && max <= FX_MAX_BUFFER_BYTES ? max : FX_MAX_BUFFER_BYTES);
  // This graph is made only to learn whether DirectX graphs can be created at all, and is released
  // at once.
  IGraphBuilder* probe = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&probe))) ||
      probe == nullptr) {
    std::free(gDirX.workBuffer);
    gDirX.workBuffer = nullptr;
    return;
  }
  probe->Release();
  EnumerateDirectXFilters();
  gDirX.enabled = 1;
}

// Appends to the shared choice list without resetting its count, so a second call would list the
// same filters again.
void EnumerateDirectXFilters() {
  std::memset(gDirXClsidText, 0, sizeof(gDirXClsidText));
  HKEY filters = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "Filter", 0, KEY_READ, &filters) != ERROR_SUCCESS) return;
  // Errors other than the end of the list skip one entry, so the fixed bound keeps a key that goes
  // on failing from looping for ever.
  for (DWORD i = 0; i < 1000000; ++i) {
    char n[256];
    // Set anew on each pass, since RegEnumKeyEx replaces it with the length of the name it
    // returned.
    DWORD chars = sizeof(n);
    const LONG r = RegEnumKeyEx(filters, i, n, &chars, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS) continue;
    if (!HasAudioPin(n, "InPut", "In") || !HasAudioPin(n, "Output", "Out")) continue;
    if (FilterMerit(n) > kMeritLimit) continue;
    char name[FX_NAME_CHARS];
    if (!FilterDisplayName(filters, n, name)) continue;
    // A key that names no class could never be created.
    CLSID clsid;
    if (FAILED(GuidFromText(n, &clsid))) continue;
    if (gFxChoiceCount >= FX_MAX_CHOICES) continue;
    // One index serves the general choice tables and gDirXClsid alike; a slot's choice later finds
    // both the name and the class to create.
    const int32_t c = gFxChoiceCount++;
    std::snprintf(gFxChoiceNames[c], FX_NAME_CHARS, "%s", name);
    gFxChoiceKind[c] = FX_KIND_DIRECTX;
    gFxChoiceGroupMask[c] = 0;
    gFxChoiceSourceLines[c][0] = '\0';
    // A filter has no module or handler functions of its own, so these entries are cleared; the
    // kind set above tells it apart.
    gFxChoiceModules[c] = nullptr;
    gFxChoiceInit[c] = nullptr;
    gFxChoiceMainHandler[c] = nullptr;
    gFxChoiceProcessBuffer[c] = nullptr;
    gFxChoiceChangePosition[c] = nullptr;
    std::memcpy(gDirXClsidText[c], n, KUV_GUID_TEXT_CHARS);  // a parsed CLSID text is 38 characters
    gDirXClsid[c] = clsid;
  }
  RegCloseKey(filters);
}

void ReleaseDirectXHost() {
  if (!gDirX.enabled) return;
  for (int32_t slot = 0; slot < DIRX_MAX_INSTANCES; ++slot) {
    if (gDirXInstances[slot].choice >= 0) DestroyDirectXInstance(slot);
    // Done for free slots too, because FreeDirectXSlot keeps the window handle when it clears a
    // slot.
    DestroyDirectXPropertyWindow(slot);
  }
  std::free(gDirX.workBuffer);
  gDirX.workBuffer = nullptr;
  gDirX.enabled = 0;
  gDirX.instanceCount = 0;
}

// ============================================================================================
// Instances: create, graph, connection, destroy
// ============================================================================================
int32_t TakeDirectXSlot(int32_t choice, int32_t slot) {
  DirXInstance& s = gDirXInstances[slot];
  const HostRecord& h = *gHostRecord;
  s.bytesPerSample = h.cmdArg0 == 2 ? 2 : 4;
  s.channel = h.cmdArg1;
  s.ownerMixer = h.ownerMixer;
  s.ownerSoloPatch = h.ownerSoloPatch;
  return AttachDirectXSlot(choice, slot);
}

// Needs bytesPerSample set already. On failure it returns 1 with the slot free again and the
// instance count unchanged.
int32_t AttachDirectXSlot(int32_t choice, int32_t slot) {
  DirXInstance& s = gDirXInstances[slot];
  s.accumBuffer = static_cast<uint8_t*>(std::malloc(DIRX_ACCUM_BYTES));
  if (s.accumBuffer == nullptr) {
    Warn("Not Enough Memory For DirX Patch!");
    FreeDirectXSlot(slot);
    return 1;
  }
  s.accumSize = static_cast<int32_t>(DIRX_ACCUM_BYTES);
  // The graph is built for this choice; the slot is taken only when it stands.
  s.choice = choice;
  if (BuildDirectXGraph(slot) != 0) {
    // The graph goes first: FreeDirectXSlot zeroes the slot and would lose the interface pointers
    // unreleased.
    ReleaseDirectXGraph(slot);
    FreeDirectXSlot(slot);
    return 1;
  }
  ++gDirX.instanceCount;
  return 0;
}

void FreeDirectXSlot(int32_t slot) {
  DirXInstance& s = gDirXInstances[slot];
  std::free(s.accumBuffer);
  // The window, its device context and its position outlive the instance, so they are carried
  // across the clearing.
  const int32_t x = s.windowX, y = s.windowY;
  HWND window = s.window;
  HDC dc = s.dc;
  ClearSlot(s);
  s.windowX = x, s.windowY = y, s.window = window, s.dc = dc;
}

void CreateDirectXInstance(int32_t choice) {
  if (gHostRecord == nullptr) return;
  // The caller reads the outcome here: -1 stays for any refusal, otherwise it is the slot number.
  gHostRecord->newInstance = -1;
  if (!gDirX.enabled || gDirX.instanceCount >= DIRX_MAX_INSTANCES || choice < 0 || choice >= gFxChoiceCount) return;
  for (int32_t slot = 0; slot < DIRX_MAX_INSTANCES; ++slot) {
    if (gDirXInstances[slot].choice != -1) continue;
    if (TakeDirectXSlot(choice, slot) == 0) gHostRecord->newInstance = slot;
    // Only the first free slot is tried; if its graph cannot be built, the others would meet the
    // same choice.
    return;
  }
}

// Makes only the parts that are missing, so after RemoveDirectXEffectFilter it can reuse the
// graph, source and sink and add a new effect. On failure the finished parts stay in the slot for
// the caller to release.
int32_t BuildDirectXGraph(int32_t slot) {
  DirXInstance& s = gDirXInstances[slot];
  if (s.graph == nullptr &&
      (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&s.graph))) ||
       s.graph == nullptr)) {
    s.graph = nullptr;
    Warn("Trouble Creating Filter Graph!");
    return 1;
  }
  if (s.mediaControl == nullptr &&
      (FAILED(s.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&s.mediaControl))) ||
       s.mediaControl == nullptr)) {
    s.mediaControl = nullptr;
    Warn("Trouble Obtaining Media Control Inerface!");
    return 1;
  }
  WCHAR name[KUV_NAME_CHARS];
  if (s.source == nullptr) {
    s.source = new (std::nothrow) CDirXLinkerSource();
    if (s.source == nullptr) {
      Warn("Trouble Instantiating Source Filter!");
      return 1;
    }
    // The slot's own reference. The QueryInterface below adds a second one in sourceFilter, and
    // ReleaseDirectXGraph gives both back; the sink works the same way.
    s.source->AddRef();
  }
  if (s.sourceFilter == nullptr) {
    if (FAILED(s.source->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&s.sourceFilter)))) {
      s.sourceFilter = nullptr;
      Warn("Trouble Accessing Source Filter!");
      return 1;
    }
    ToWide("DirXLinker Source", name, KUV_NAME_CHARS);
    if (FAILED(s.graph->AddFilter(s.sourceFilter, name))) {
      // Dropped because a non-null sourceFilter means the filter is already in the graph; a later
      // call would otherwise skip adding it.
      ReleaseInto(s.sourceFilter);
      Warn("Trouble Adding Source Filter!");
      return 1;
    }
  }
  if (s.sink == nullptr) {
    s.sink = new (std::nothrow) CDirXLinkerSink();
    if (s.sink == nullptr) {
      Warn("Trouble Instantiating Sink Filter!");
      return 1;
    }
    s.sink->AddRef();
  }
  if (s.sinkFilter == nullptr) {
    if (FAILED(s.sink->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&s.sinkFilter)))) {
      s.sinkFilter = nullptr;
      Warn("Trouble Accessing Source Filter!");
      return 1;
    }
    ToWide("DirXLinker Sink", name, KUV_NAME_CHARS);
    if (FAILED(s.graph->AddFilter(s.sinkFilter, name))) {
      ReleaseInto(s.sinkFilter);
      Warn("Trouble Adding Sink Filter!");
      return 1;
    }
  }
  if (s.effectFilter == nullptr) {
    if (s.choice < 0 || s.choice >= FX_MAX_CHOICES ||
        FAILED(CoCreateInstance(gDirXClsid[s.choice], nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&s.effectFilter))) ||
        s.effectFilter == nullptr) {
      s.effectFilter = nullptr;
      Warn("Trouble Accessing Filter!");
      return 1;
    }
    ToWide(gFxChoiceNames[s.choice], name, KUV_NAME_CHARS);
    if (FAILED(s.graph->AddFilter(s.effectFilter, name))) {
      ReleaseInto(s.effectFilter);
      Warn("Trouble Adding Selected Filter! Filter may already be patched!");
      return 1;
    }
  }
  return ConnectDirectXGraph(slot);
}

void BuildDirectXWaveFormat(int32_t slot) {
  DirXInstance& s = gDirXInstances[slot];
  const bool pcm16 = s.bytesPerSample == 2 || s.pcm16Fallback;
  WAVEFORMATEX& f = s.waveFormat;
  f.wFormatTag = pcm16 ? WAVE_FORMAT_PCM : 3;
  f.nChannels = s.monoFallback ? 1 : 2;
  f.wBitsPerSample = pcm16 ? 16 : 32;
  f.nBlockAlign = static_cast<WORD>(f.nChannels * f.wBitsPerSample / 8);
  // The host's rate comes first, then the engine's, then 48000. At 48000, stereo 32-bit gives a
  // block align of 8 and 384000 bytes a second; mono 16-bit gives 2 and 96000.
  const int32_t rate = gHostRecord != nullptr && gHostRecord->sampleRate > 0 ? gHostRecord->sampleRate : gEngineRate;
  f.nSamplesPerSec = static_cast<DWORD>(rate > 0 ? rate : 48000);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  f.cbSize = 0;
}

namespace {

// The effect's first input and first output pin (references), or false after the message.
bool EffectPins(DirXInstance& s, IPin** in, IPin** out) {
  *in = *out = nullptr;
  IEnumPins* pins = nullptr;
  if (s.effectFilter == nullptr || FAILED(s.effectFilter->EnumPins(&pins)) || pins == nullptr) {
    Warn("Trouble Finding Filter Pins!");
    return false;
  }
  IPin* pin = nullptr;
  ULONG got = 0;
  // The bound ends the walk even if a filter's enumerator keeps returning pins. A pin kept in in
  // or out skips the release at the bottom; further ones are let go.
  for (int guard = 0; guard < 256 && pins->Next(1, &pin, &got) == S_OK && got == 1; ++guard) {
    PIN_DIRECTION d;
    if (SUCCEEDED(pin->QueryDirection(&d))) {
      IPin** want = d == PINDIR_INPUT ? in : out;
      if (*want == nullptr) {
        *want = pin;
        continue;
      }
    }
    pin->Release();
  }
  pins->Release();
  return true;
}

}  // namespace

// Tries formats until one connects. A 4-byte slot goes through stereo 32-bit, mono 32-bit, stereo
// 16-bit and mono 16-bit; a 2-byte slot through stereo 16-bit and mono 16-bit. Returns 1 with
// connected at 0 when none is accepted.
int32_t ConnectDirectXGraph(int32_t slot) {
  DirXInstance& s = gDirXInstances[slot];
  if (s.graph == nullptr || s.source == nullptr || s.sink == nullptr) return 1;
  // Fallbacks left from an earlier connection are forgotten, so a change of rate or depth starts
  // again from the widest format.
  s.monoFallback = 0;
  s.pcm16Fallback = 0;
  for (;;) {
    // Built anew on each pass because the fallback flags decide its channels and sample width;
    // both linker ends must have it before the pins are joined.
    BuildDirectXWaveFormat(slot);
    s.source->SetFormat(s.waveFormat);
    s.sink->SetFormat(s.waveFormat);
    IPin* sourceOut = static_cast<IPin*>(s.source->GetPin(0));
    IPin* sinkIn = static_cast<IPin*>(s.sink->GetPin(0));
    IPin *effectIn = nullptr, *effectOut = nullptr;
    if (!EffectPins(s, &effectIn, &effectOut)) {
      s.connected = 0;
      return 1;
    }
    // ConnectDirect places no converter between the pins, so a refusal leads to the next format.
    // The && order also means the output is tried only once the input holds.
    const bool ok = sourceOut != nullptr && sinkIn != nullptr && effectIn != nullptr && effectOut != nullptr &&
                    SUCCEEDED(s.graph->ConnectDirect(sourceOut, effectIn, nullptr)) &&
                    SUCCEEDED(s.graph->ConnectDirect(effectOut, sinkIn, nullptr));
    ReleaseInto(effectIn);
    ReleaseInto(effectOut);
    if (ok) {
      s.connected = 1;
      return 0;
    }
    if (!s.monoFallback) {
      // The input link may have held while the output was refused; a pin still connected would
      // turn down the next attempt.
      DisconnectDirectXGraph(slot);
      s.monoFallback = 1;
    } else if (s.bytesPerSample == 4 && !s.pcm16Fallback) {
      DisconnectDirectXGraph(slot);
      s.monoFallback = 0;
      s.pcm16Fallback = 1;
    } else {
      // A half-made connection does not stay behind the refusal.
      DisconnectDirectXGraph(slot);
      Warn("Trouble Connecting Filter Pins!");
      s.monoFallback = s.pcm16Fallback = s.connected = 0;
      return 1;
    }
  }
}

void DisconnectDirectXGraph(int32_t slot) {
  DirXInstance& s = gDirXInstances[slot];
  s.connected = 0;
  // In DirectShow, Disconnect frees only the pin it is called on, so the linker pins and the
  // effect's pins are each disconnected.
  if (s.source != nullptr && s.source->GetPin(0) != nullptr) s.source->GetPin(0)->Disconnect();
  if (s.sink != nullptr && s.sink->GetPin(0) != nullptr) s.sink->GetPin(0)->Disconnect();
  if (s.effectFilter == nullptr) return;
  IEnumPins* pins = nullptr;
  if (FAILED(s.effectFilter->EnumPins(&pins)) || pins == nullptr) {
    Warn("Trouble Finding Filter Pins!");
    return;
  }
  IPin* pin = nullptr;
  ULONG got = 0;
  // Goes through the effect's pins of both directions, not just the two that EffectPins picks, up
  // to the same bound.
  for (int guard = 0; guard < 256 && pins->Next(1, &pin, &got) == S_OK && got == 1; ++guard) {
    pin->Disconnect();
    pin->Release();
  }
  pins->Release();
}

// The property window closes while the effect still exists, then the pins part, and only then does
// the filter leave the graph. Graph, source and sink stay for BuildDirectXGraph to use again.
void RemoveDirectXEffectFilter(int32_t slot) {
  DirXInstance& s = gDirXInstances[slot];
  CloseDirectXPropertyWindow(slot);
  if (s.graph != nullptr) DisconnectDirectXGraph(slot);
  if (s.effectFilter != nullptr) {
    if (s.graph != nullptr && FAILED(s.graph->RemoveFilter(s.effectFilter))) Warn("Trouble Removing Filter!");
    ReleaseInto(s.effectFilter);
  }
  s.monoFallback = s.pcm16Fallback = 0;
  s.pageCount = 0;
  s.currentPage = 0;
}

// Copes with a half-built graph, since each part may be null. Streaming stops before any filter is
// released, and the graph itself goes last.
void ReleaseDirectXGraph(int32_t slot) {
  DirXInstance& s = gDirXInstances[slot];
  if (s.mediaControl != nullptr) s.mediaControl->Stop();
  ReleaseInto(s.effectFilter);
  ReleaseInto(s.sourceFilter);
  ReleaseInto(s.source);
  ReleaseInto(s.sinkFilter);
  ReleaseInto(s.sink);
  ReleaseInto(s.mediaControl);
  ReleaseInto(s.graph);
  s.connected = 0;
}

void DestroyDirectXInstance(int32_t slot) {
  if (slot < 0 || slot >= DIRX_MAX_INSTANCES || gDirXInstances[slot].choice < 0) return;
  DirXInstance& s = gDirXInstances[slot];
  RemoveDirectXEffectFilter(slot);
  ReleaseDirectXGraph(slot);
  // Not below 0, so a stray extra destroy cannot distort the free-slot test in
  // CreateDirectXInstance.
  gDirX.instanceCount = std::max(0, gDirX.instanceCount - 1);
  // Marks the slot free. Fields are reset one by one, not through ClearSlot, so the window handle
  // and position stay.
  s.choice = -1;
  s.channel = -1;
  s.ownerMixer = s.ownerSoloPatch = 0;
  s.bypassEngaged = s.bypassShown = s.bypassStored = 0;
  std::free(s.accumBuffer);
  s.accumBuffer = nullptr;
  s.accumSize = 0;
  s.burstTotal = s.burstRead = s.overflowBytes = 0;
  s.disabled = 0;
}

// ============================================================================================
// Start, stop and notifications
// ============================================================================================
void RunDirectXGraph(int32_t slot) {
  // An unconnected slot is left alone, so callers can run it without looking at the result of a
  // reconnection.
  DirXInstance& s = gDirXInstances[slot];
  if (!s.connected || s.mediaControl == nullptr) return;
  s.source->ResetStreamTime();
  s.mediaControl->Run();
}

// The way back for a slot that the latency check disabled. The bypass that is shown becomes the
// one in force, and any half-read burst is dropped.
void ResetDirectXProcessing(int32_t slot) {
  if (slot < 0 || slot >= DIRX_MAX_INSTANCES) return;
  DirXInstance& s = gDirXInstances[slot];
  s.bypassEngaged = s.bypassShown;
  s.disabled = 0;
  gDirX.receivedBytes = 0;
  s.burstTotal = s.burstRead = s.overflowBytes = 0;
}

// The slot comes from cmdArg0, not from the parameter, and cmdArg1 may ask for another sample
// size. If reconnecting fails, connected is 0, the graph is not run and blocks pass through
// unprocessed.
void StartDirectXInstance(int32_t) {
  if (gHostRecord == nullptr) return;
  const HostRecord& h = *gHostRecord;
  const int32_t slot = h.cmdArg0;
  if (!DirXSlotUsed(slot)) return;
  DirXInstance& s = gDirXInstances[slot];
  // At least 8, one engine frame, so that the return limit has a whole frame to work with in every
  // format.
  gDirX.maxBlockBytes = static_cast<uint32_t>(std::clamp<int32_t>(h.maxBufferBytes, 8, FX_MAX_BUFFER_BYTES));
  if ((h.cmdArg1 == 2 || h.cmdArg1 == 4) && h.cmdArg1 != s.bytesPerSample) {
    s.bytesPerSample = h.cmdArg1;
    BuildDirectXWaveFormat(slot);
    DisconnectDirectXGraph(slot);
    ConnectDirectXGraph(slot);
  }
  ResetDirectXProcessing(slot);
  RunDirectXGraph(slot);
}

void StopDirectXInstance(int32_t slot) {
  if (!DirXSlotUsed(slot)) return;
  DirXInstance& s = gDirXInstances[slot];
  if (s.connected && s.mediaControl != nullptr) s.mediaControl->Stop();
}

// The rate parameter is not used: BuildDirectXWaveFormat reads the rate itself, so gHostRecord or
// the engine rate must already hold the new one.
void OnDirectXSampleRate(int32_t choice, int32_t) {
  for (int32_t slot = 0; slot < DIRX_MAX_INSTANCES; ++slot) {
    DirXInstance& s = gDirXInstances[slot];
    if (!DirXSlotUsed(slot) || s.choice != choice || !s.connected) continue;
    BuildDirectXWaveFormat(slot);
    DisconnectDirectXGraph(slot);
    ConnectDirectXGraph(slot);
  }
}

void OnDirectXBitDepth(int32_t choice, int32_t bits) {
  for (int32_t slot = 0; slot < DIRX_MAX_INSTANCES; ++slot) {
    DirXInstance& s = gDirXInstances[slot];
    if (!DirXSlotUsed(slot) || s.choice != choice) continue;
    // 16 bits or fewer give 2 bytes, anything higher, such as 24, gives 4. It is stored for an
    // unconnected slot too, ready for its next connection.
    s.bytesPerSample = bits <= 16 ? 2 : 4;
    if (!s.connected) continue;
    BuildDirectXWaveFormat(slot);
    DisconnectDirectXGraph(slot);
    ConnectDirectXGraph(slot);
  }
}

void SetDirectXWindowsEnabled(int32_t choice, int on) {
  for (const DirXInstance& s : gDirXInstances)
    if (s.choice == choice && s.window != nullptr && IsWindow(s.window)) EnableWindow(s.window, on ? TRUE : FALSE);
}

// ============================================================================================
// Block processing
// ============================================================================================
void CheckDirectXLatencyBurst(int32_t slot) {
  DirXInstance& s = gDirXInstances[slot];
  if (gDirX.receivedBytes == 0) return;
  // More data while a burst is still being read cannot be kept in step, and the sink is aimed at
  // the start of the same buffer. The slot is disabled until ResetDirectXProcessing.
  if (s.overflowBytes != 0 || s.burstTotal != 0) {
    s.overflowBytes = s.burstTotal = s.burstRead = 0;
    s.disabled = 1;
    gDirX.receivedBytes = 0;
    return;
  }
  if (gDirX.receivedBytes > ReturnLimit(s)) {
    s.burstTotal = gDirX.receivedBytes;
    s.burstRead = 0;
  }
}

void ProcessDirectXBlock(int32_t slot, void* block) {
  if (slot < 0 || slot >= DIRX_MAX_INSTANCES || gHostRecord == nullptr || block == nullptr) return;
  gDirX.currentInstance = slot;
  DirXInstance& s = gDirXInstances[slot];
  HostRecord& h = *gHostRecord;
  // In these cases the block is left exactly as it came, so the audio passes through dry.
  if (s.choice < 0 || s.bypassEngaged || s.disabled || h.channelsPerFrame == 1 || !s.connected) return;
  if (gDirX.workBuffer == nullptr || s.accumBuffer == nullptr || h.bufferBytes <= 0) return;
  auto* engine = static_cast<int32_t*>(block);
  const uint32_t bytes = static_cast<uint32_t>(h.bufferBytes);
  const DirXFormat format = DirXFormatOf(slot);
  const uint32_t factor = WidthFactor(s);
  // A block whose plug-in form exceeds one media sample goes in pieces of whole frames.
  const uint32_t piece = std::min<uint32_t>(DIRX_SAMPLE_BYTES, DIRX_WORK_BUFFER_BYTES) * factor / 8 * 8;
  // Aimed once for the whole block, not for each piece, so what the pieces return is read below as
  // one run.
  s.sink->SetTarget(s.accumBuffer, 0);
  uint32_t n = 0;
  // A tail shorter than one 8-byte frame is not sent.
  for (uint32_t at = 0; at + 8 <= bytes; at += piece) {
    const uint32_t engineBytes = std::min(piece, bytes - at) / 8 * 8;
    const int32_t* src = engine + at / 4;
    // The mono converters count in stereo size, so the result is halved here and n is doubled on
    // the way back. 4096 engine bytes as mono 32-bit are 2048 plug-in bytes, the unit in which
    // receivedBytes is compared.
    const uint32_t pluginBytes = format.mono ? ConvertToDxMono(src, gDirX.workBuffer, engineBytes, format) / 2
                                             : ConvertToDxFormat(src, gDirX.workBuffer, engineBytes, format);
    s.source->DeliverBlock(gDirX.workBuffer, static_cast<int32_t>(pluginBytes));
    n += pluginBytes;
  }
  CheckDirectXLatencyBurst(slot);
  if (s.disabled) return;
  // The usual case, as much back as was sent, skips this. Otherwise the effect returned more or
  // less, or a burst is being read out.
  if (gDirX.receivedBytes != n) {
    if (s.burstTotal != 0) {
      uint32_t amount = ReturnLimit(s);
      // With a limit of 4096 and a burst of 12288, three blocks take 4096 each, from offsets 0,
      // 4096 and 8192. The third reaches the total and clears burstTotal, which ends the burst.
      if (s.burstRead + amount >= s.burstTotal) {
        amount = s.burstTotal - s.burstRead;
        s.burstTotal = 0;
      }
      gDirX.receivedBytes = amount;
    }
    n = gDirX.receivedBytes;
    if (n == 0) {
      // Nothing has come back yet, so the caller learns through the size that this block has no
      // output.
      h.bufferBytes = 0;
      return;
    }
  }
  // What comes back never fills more than maxBlockBytes of the engine block.
  n = std::min(n, ReturnLimit(s));
  // Read before burstRead moves on, so even the last piece of a burst starts at its proper offset.
  const uint8_t* from = s.accumBuffer + s.burstRead;
  const uint32_t engineBytes = format.mono ? ConvertFromDxMono(from, engine, 2 * n, format)
                                           : ConvertFromDxFormat(from, engine, n, format);
  h.bufferBytes = static_cast<int32_t>(engineBytes);
  // During a burst the next block continues after this piece. After the last piece burstTotal is
  // already 0, so the offset returns to the start.
  if (s.burstTotal != 0) s.burstRead += n;
  else s.burstRead = 0;
  // The count is shared by all slots, so it must not carry over into the next block.
  gDirX.receivedBytes = 0;
}

// ============================================================================================
// Bypass commands
// ============================================================================================
void HandleDirectXBypassCommand(int32_t choice, int32_t code) {
  if (gHostRecord == nullptr) return;
  const HostRecord& h = *gHostRecord;
  const bool allowAll = code == FXCMD_PARAM_RECALL || code == FXCMD_PARAM_REDRAW_CHANGED;
  for (int32_t slot = 0; slot < DIRX_MAX_INSTANCES; ++slot) {
    // cmdArg0 of -1 means all slots of this choice, and is accepted only for recall and
    // redraw-changed; with any other code it matches no slot.
    if (h.cmdArg0 == -1 ? !allowAll : slot != h.cmdArg0) continue;
    DirXInstance& s = gDirXInstances[slot];
    if (s.choice != choice || s.choice < 0) continue;
    // A slot addressed directly must also sit on the channel the command names, so a command meant
    // for another channel does nothing.
    if (h.cmdArg0 != -1 && h.cmdArg1 != s.channel) continue;
    const bool visible = s.window != nullptr && IsWindowVisible(s.window);
    switch (code) {
      case FXCMD_PARAM_RECALL:
        // The old value is kept first, since redraw-changed and apply-changed compare against it;
        // they make sense only after a recall.
        s.bypassPrevious = s.bypassShown;
        s.bypassShown = s.bypassStored;
        break;
      case FXCMD_PARAM_STORE:
        // Only parameter 0 is the bypass. The value changes what is shown and leaves the audio as
        // it was.
        if (h.cmdArg2 == 0) s.bypassShown = h.cmdArg4;
        break;
      case FXCMD_PARAM_REDRAW_CHANGED:
        if (visible && s.bypassPrevious != s.bypassShown) DrawDirectXBypassButton(slot, s.bypassShown);
        break;
      case FXCMD_PARAM_APPLY_CHANGED:
        if (s.bypassPrevious != s.bypassShown) {
          // The audio follows the shown value even when the window is hidden; only the drawing
          // depends on visibility.
          s.bypassEngaged = s.bypassShown;
          if (visible) DrawDirectXBypassButton(slot, s.bypassShown);
        }
        break;
      case FXCMD_PARAM_SET_APPLY:
        if (h.cmdArg2 == 0) s.bypassShown = s.bypassEngaged = h.cmdArg4;
        break;
      case FXCMD_PARAM_REDRAW:
        // Draws the value in the command without storing it, so neither the shown nor the engaged
        // state changes.
        if (h.cmdArg2 == 0 && visible) DrawDirectXBypassButton(slot, h.cmdArg4 != 0);
        break;
      default: break;
    }
  }
}
