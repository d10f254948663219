// The DirectX host's own names: the host state, the instance table, the linker filters that
// carry a block into and out of an instance's filter graph, the property site, the state blob
// and preset formats, and the property window. The dispatcher reaches the host through the
// entry points in fxhost.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "win32_dshow.h"

// =============================================================================================
// Host state
// =============================================================================================
constexpr int DIRX_MAX_INSTANCES = 128;
constexpr int DIRX_MAX_PAGES = 16;
constexpr uint32_t DIRX_WORK_BUFFER_BYTES = 0x30000;     // one converted block
constexpr uint32_t DIRX_ACCUM_BYTES = 0x30000;           // an accumulation buffer at creation
constexpr uint32_t DIRX_ACCUM_GROWTH = 0x10000;
constexpr int32_t DIRX_SAMPLE_BYTES = 0x20000;           // the source's one media sample
constexpr int32_t DIRX_STATE_LIMIT = 0x80000;            // a filter state beyond is not kept
constexpr int DIRX_NAME_BYTES = 128;
constexpr int DIRX_CLSID_TEXT_BYTES = 64;
constexpr COLORREF DIRX_TEXT_COLOR = RGB(255, 190, 190);

class CDirXLinkerSource;
class CDirXLinkerSink;
class CPropSite;

struct DirXInstance {
  int32_t choice;            // FX choice; -1 free
  int32_t channel;           // console channel of the patch (solo patch: the solo bus); -1 free
  int32_t ownerMixer;
  int32_t ownerSoloPatch;
  int32_t bytesPerSample;    // 4: float32 to the effect; 2: 16-bit PCM only
  int32_t monoFallback;      // the connection carries one channel
  int32_t pcm16Fallback;     // the connection carries 16-bit PCM although bytesPerSample is 4
  int32_t connected;
  IGraphBuilder* graph;
  IMediaControl* mediaControl;
  CDirXLinkerSource* source;
  IBaseFilter* sourceFilter;
  CDirXLinkerSink* sink;
  IBaseFilter* sinkFilter;
  IBaseFilter* effectFilter;
  WAVEFORMATEX waveFormat;
  uint8_t* accumBuffer;
  int32_t accumSize;
  uint32_t burstTotal, burstRead;
  uint32_t overflowBytes;
  int32_t disabled;
  int32_t bypassEngaged, bypassShown, bypassStored, bypassPrevious;
  // Property window
  HWND window;
  HDC dc;
  int32_t faceOffset;
  int32_t windowX, windowY;  // remembered screen position; 0, 0 none
  int32_t pageCount;
  int32_t currentPage;
  int32_t eraseSuppressed;   // background erase is skipped while a page is shown again
  CPropSite* sites[DIRX_MAX_PAGES];
  int32_t pageWidth[DIRX_MAX_PAGES], pageHeight[DIRX_MAX_PAGES];
  int32_t helpContext[DIRX_MAX_PAGES];
  char pageTitle[DIRX_MAX_PAGES][DIRX_NAME_BYTES];
  char helpFile[DIRX_MAX_PAGES][DIRX_NAME_BYTES];
};

struct DirXHostState {
  int32_t enabled;
  int32_t instanceCount;
  uint8_t* workBuffer;
  uint32_t maxBlockBytes;
  int32_t currentInstance;
  uint32_t receivedBytes;
};

extern DirXHostState gDirX;
extern DirXInstance gDirXInstances[DIRX_MAX_INSTANCES];
extern char gDirXClsidText[FX_MAX_CHOICES][DIRX_CLSID_TEXT_BYTES];
extern CLSID gDirXClsid[FX_MAX_CHOICES];

// ---- Host -------------------------------------------------------------------------------------
void EnumerateDirectXFilters();
bool DirXSlotUsed(int32_t slot);
// Takes a free slot for the choice from the host record's arguments, as a create does: 0, or 1
// after its message (the slot stays free and holds nothing).
int32_t TakeDirectXSlot(int32_t choice, int32_t slot);
// The same for a slot whose channel, owner and byte width are already set.
int32_t AttachDirectXSlot(int32_t choice, int32_t slot);
// Frees a slot that holds no graph (its window and remembered position stay).
void FreeDirectXSlot(int32_t slot);
int32_t BuildDirectXGraph(int32_t slot);
int32_t ConnectDirectXGraph(int32_t slot);
void DisconnectDirectXGraph(int32_t slot);
void BuildDirectXWaveFormat(int32_t slot);
void RunDirectXGraph(int32_t slot);
void ResetDirectXProcessing(int32_t slot);
void RemoveDirectXEffectFilter(int32_t slot);
void ReleaseDirectXGraph(int32_t slot);
void CheckDirectXLatencyBurst(int32_t slot);
// The bypass commands FXCMD_PARAM_RECALL .. FXCMD_PARAM_REDRAW on the DirectX tables.
void HandleDirectXBypassCommand(int32_t choice, int32_t code);
DirXFormat DirXFormatOf(int32_t slot);

// ---- Filter state -----------------------------------------------------------------------------
// The filter's persistent state into out (room for DIRX_STATE_LIMIT bytes): its byte count, 0
// without IPersistStream or for a larger state.
int32_t SaveFilterState(IBaseFilter* filter, uint8_t* out);
// 1 when the filter has no IPersistStream, else 0.
int32_t LoadFilterState(IBaseFilter* filter, const uint8_t* data, int32_t n);

// ---- State blob -------------------------------------------------------------------------------
extern const char kDirXBlobAllTag[32];
extern const char kDirXBlobOneTag[32];
extern const char kDirXPresetTag[32];
constexpr int DIRX_RECORD_BYTES = 224;     // all-instances record before its state
constexpr int DIRX_ONE_BYTES = 232;        // one-instance blob before its state
// The blob of GetDirectXState into buffer of capacity bytes: its byte count, 0 when there is
// nothing to write or it does not fit.
int32_t WriteDirXStateBlob(int32_t choice, int32_t instance, uint8_t* buffer, int32_t capacity);

struct DirXBlobRecord {
  int32_t slot, bypass, channel, bytesPerSample, windowVisible, windowX, windowY, currentPage;
  const uint8_t* state;
  int32_t stateBytes;
};
struct DirXParsedBlob {
  int32_t allForm;  // 1: all instances; 0: one instance
  int32_t count;
  DirXBlobRecord records[DIRX_MAX_INSTANCES];
};
// 0 and the records, or 1 for a blob that is not recognised or damaged (nothing to apply).
int ParseDirXStateBlob(const uint8_t* data, int32_t size, int32_t instance, DirXParsedBlob* out);

// ---- Preset files -----------------------------------------------------------------------------
// 0 and n when the header names the display name and n fits the file; 1 another filter's
// preset; 2 damaged.
int ParseDirXPresetHeader(const uint8_t* header, int64_t fileBytes, const char* displayName, int32_t* stateBytes);
void BuildDirXPresetHeader(uint8_t* header, int32_t stateBytes, const char* displayName);
int32_t SaveDirXPresetToPath(int32_t slot, const char* path);   // 0, or 1 when it cannot be written
int32_t LoadDirXPresetFromPath(int32_t slot, const char* path); // 0, or 1 after its message

// =============================================================================================
// Linker filters and the property site
// =============================================================================================
class CDirXLinkerSourceOutput;
class CDirXLinkerSinkInput;

class CDirXLinkerSource : public CBaseFilter {
 public:
  CDirXLinkerSource();
  ~CDirXLinkerSource() override;
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  void SetFormat(const WAVEFORMATEX& format);
  const WAVEFORMATEX& GetFormat() const { return format_; }
  void ResetStreamTime() { streamTime_ = 0; }
  REFERENCE_TIME StreamTime() const { return streamTime_; }
  HRESULT DeliverBlock(const uint8_t* data, int32_t n);

 private:
  CRITICAL_SECTION lock_;
  WAVEFORMATEX format_{};
  CDirXLinkerSourceOutput* pin_ = nullptr;
  REFERENCE_TIME streamTime_ = 0;
};

class CDirXLinkerSourceOutput : public CBaseOutputPin {
 public:
  CDirXLinkerSourceOutput(CDirXLinkerSource* source, CRITICAL_SECTION* lock, HRESULT* hr);
  ~CDirXLinkerSourceOutput() override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

 private:
  CDirXLinkerSource* source_;
};

class CDirXLinkerSink : public CBaseFilter {
 public:
  CDirXLinkerSink();
  ~CDirXLinkerSink() override;
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  void SetFormat(const WAVEFORMATEX& format);
  const WAVEFORMATEX& GetFormat() const { return format_; }
  void SetTarget(uint8_t* buffer, int32_t expected);
  HRESULT AppendSample(IMediaSample* sample);
  int32_t FillCount() const { return fill_; }

 private:
  CRITICAL_SECTION lock_;
  WAVEFORMATEX format_{};
  CDirXLinkerSinkInput* pin_ = nullptr;
  uint8_t* target_ = nullptr;
  int32_t expected_ = 0;
  int32_t fill_ = 0;
};

class CDirXLinkerSinkInput : public CBaseInputPin {
 public:
  CDirXLinkerSinkInput(CDirXLinkerSink* sink, CRITICAL_SECTION* lock, HRESULT* hr);
  ~CDirXLinkerSinkInput() override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT Receive(IMediaSample* sample) override;

 private:
  CDirXLinkerSink* sink_;
};

class CPropSite : public CUnknown, public IPropertyPageSite {
 public:
  CPropSite(const CLSID* pageClsid, IUnknown* effect);
  ~CPropSite() override;
  KUV_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT OnStatusChange(DWORD flags) override;
  HRESULT GetLocaleID(LCID* locale) override;
  HRESULT GetPageContainer(IUnknown** container) override;
  HRESULT TranslateAccelerator(MSG* message) override;
  // Creates the page and fills the slot's page table at the page number: the result of
  // GetPageInfo (a failure before returns at once).
  HRESULT CreatePage(int32_t slot, int32_t page);
  HRESULT ActivatePage(HWND parent, const RECT* rect);
  HRESULT DeactivatePage();
  HRESULT ShowPage(UINT command);
  // Deactivates and lets go of the page (which holds the site): before the last release.
  void Detach();
  IPropertyPage* Page() const { return page_; }

 private:
  IPropertyPage* page_ = nullptr;
  CLSID pageClsid_;
  IUnknown* effect_;
  bool active_ = false;
};

// =============================================================================================
// Property window
// =============================================================================================
constexpr const char* DIRX_WINDOW_CLASS = "Tarnel_DirXPropertyPage";
constexpr int DIRX_CMD_PAGE = 17000;
constexpr int DIRX_CMD_LOAD = 17500;
constexpr int DIRX_CMD_SAVE = 17510;
constexpr int DIRX_CMD_HELP = 17520;
constexpr int DIRX_CMD_PRESETS = 17530;
constexpr int DIRX_CMD_PRESET_FIRST = 16300;
constexpr int DIRX_MAX_LISTED_PRESETS = 200;

void CloseDirectXPropertyWindow(int32_t slot);
void DestroyDirectXPropertyWindow(int32_t slot);
void SelectDirectXPage(int32_t slot, int32_t page);
void ShowDirectXPresetMenu(int32_t slot, int x, int y);
void ShowDirectXPageMenu(int32_t slot, int x, int y);
void ShowDirectXBuiltInPresets(int32_t slot);
void SaveDirectXPresetFile(int32_t slot);
void LoadDirectXPresetFile(int32_t slot);
void ToggleDirectXBypass(int32_t slot);
void SendDirectXStateToHost(int32_t slot);
void DrawDirectXBypassButton(int32_t slot, int lit);
// The menus as built (tests read them), before they are tracked; null when there is none.
HMENU BuildDirectXPresetMenu(int32_t slot);
HMENU BuildDirectXPageMenu(int32_t slot);
HMENU BuildDirectXBuiltInPresetsMenu(int32_t slot);
// A popup's tracked choice (tests replace it): 0 when cancelled.
extern int (*gDirXTrackMenu)(HMENU menu, int x, int y, HWND owner);
// Every open property window paints again (the skin or the title size changed).
void InvalidateDirectXPropertyWindows();
