// The DirectShow shape the DirectX host and the filters built against this layer rely on: the
// interfaces of filters, pins, allocators, samples, the graph, streams, persistence, property
// pages and built-in presets; media types with the 18-byte WAVEFORMATEX; and the base classes
// a filter is written with (CUnknown, CBaseFilter, CBasePin, CBaseOutputPin, CBaseInputPin,
// CMemAllocator, CBasePropertyPage).
//
// The graph is synchronous and has no clock: Run starts every filter, a sample delivered on an
// output pin is received by the connected input pin in the same call, and a filter that passes
// something on does so from inside its Receive.
//
//   Types and identifiers
//   Interfaces
//   Media types
//   Base classes: CUnknown
//   Base classes: filters and pins
//   Base classes: allocator and samples
//   Base classes: property pages
#pragma once

#include <atomic>
#include <cstdint>

#include "win32_com.h"

// =============================================================================================
// Types and identifiers
// =============================================================================================
typedef int64_t REFERENCE_TIME;  // 100-ns units
union ULARGE_INTEGER {
  struct { DWORD LowPart; DWORD HighPart; } u;
  ULONGLONG QuadPart;
};

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

#define VFW_S_NO_MORE_ITEMS KUV_HR(0x00040103)
#define VFW_E_INVALIDMEDIATYPE KUV_HR(0x80040200)
#define VFW_E_NO_ALLOCATOR KUV_HR(0x8004020A)
#define VFW_E_ALREADY_CONNECTED KUV_HR(0x80040204)
#define VFW_E_NOT_CONNECTED KUV_HR(0x80040209)
#define VFW_E_NOT_COMMITTED KUV_HR(0x80040211)
#define VFW_E_SIZENOTSET KUV_HR(0x80040212)
#define VFW_E_NOT_IN_GRAPH KUV_HR(0x8004025F)
#define VFW_E_NO_ACCEPTABLE_TYPES KUV_HR(0x80040207)
#define VFW_E_TYPE_NOT_ACCEPTED KUV_HR(0x8004022A)
#define VFW_E_WRONG_STATE KUV_HR(0x80040227)
#define VFW_E_TIMEOUT KUV_HR(0x8004022E)
#define VFW_E_DUPLICATE_NAME KUV_HR(0x80040237)
#define VFW_E_BUFFER_OVERFLOW KUV_HR(0x8004020D)

extern const GUID MEDIATYPE_Audio;        // {73647561-0000-0010-8000-00AA00389B71}
extern const GUID MEDIATYPE_Video;
extern const GUID MEDIASUBTYPE_PCM;
extern const GUID MEDIASUBTYPE_IEEE_FLOAT;
extern const GUID FORMAT_WaveFormatEx;
extern const CLSID CLSID_FilterGraph;     // the layer's own graph manager
extern const IID IID_IBaseFilter, IID_IPin, IID_IEnumPins, IID_IEnumMediaTypes, IID_IMemInputPin,
    IID_IMemAllocator, IID_IMediaSample, IID_IFilterGraph, IID_IGraphBuilder, IID_IMediaControl, IID_IStream,
    IID_IPersistStream, IID_ISpecifyPropertyPages, IID_IPropertyPage, IID_IPropertyPageSite;
// The built-in presets interface, {36A22460-0CC9-11D0-8574-00A0C9053912}.
extern const IID IID_IFilterPresets;

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;       // task memory
};

struct ALLOCATOR_PROPERTIES {
  LONG cBuffers;
  LONG cbBuffer;
  LONG cbAlign;
  LONG cbPrefix;
};

class IBaseFilter;
class IFilterGraph;
#define KUV_NAME_CHARS 128
struct PIN_INFO {
  IBaseFilter* pFilter;  // a reference the caller releases
  PIN_DIRECTION dir;
  WCHAR achName[KUV_NAME_CHARS];
};
struct FILTER_INFO {
  WCHAR achName[KUV_NAME_CHARS];
  IFilterGraph* pGraph;  // a reference the caller releases
};
struct CAUUID {
  ULONG cElems;
  GUID* pElems;          // task memory
};
struct PROPPAGEINFO {
  ULONG cb;
  LPOLESTR pszTitle;     // task memory, each
  SIZE size;
  LPOLESTR pszDocString;
  LPOLESTR pszHelpFile;
  DWORD dwHelpContext;
};
#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

// =============================================================================================
// Interfaces
// =============================================================================================
class IMediaSample : public IUnknown {
 public:
  virtual HRESULT GetPointer(BYTE** buffer) = 0;
  virtual LONG GetSize() = 0;
  virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
  virtual HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
  virtual LONG GetActualDataLength() = 0;
  virtual HRESULT SetActualDataLength(LONG length) = 0;
  virtual HRESULT IsDiscontinuity() = 0;
  virtual HRESULT SetDiscontinuity(BOOL discontinuity) = 0;
};

class IMemAllocator : public IUnknown {
 public:
  virtual HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) = 0;
  virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* props) = 0;
  virtual HRESULT Commit() = 0;
  virtual HRESULT Decommit() = 0;
  virtual HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) = 0;
  virtual HRESULT ReleaseBuffer(IMediaSample* sample) = 0;
};

class IEnumMediaTypes : public IUnknown {
 public:
  // Each type is a CreateMediaType copy the caller frees with DeleteMediaType.
  virtual HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumMediaTypes** out) = 0;
};

class IPin : public IUnknown {
 public:
  virtual HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT Disconnect() = 0;
  virtual HRESULT ConnectedTo(IPin** pin) = 0;
  virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
  virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
  virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT EnumMediaTypes(IEnumMediaTypes** out) = 0;
  virtual HRESULT EndOfStream() = 0;
  virtual HRESULT BeginFlush() = 0;
  virtual HRESULT EndFlush() = 0;
  virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;
};

class IMemInputPin : public IUnknown {
 public:
  virtual HRESULT GetAllocator(IMemAllocator** allocator) = 0;
  virtual HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) = 0;
  virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) = 0;
  virtual HRESULT Receive(IMediaSample* sample) = 0;
  virtual HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) = 0;
  virtual HRESULT ReceiveCanBlock() = 0;
};

class IEnumPins : public IUnknown {
 public:
  virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumPins** out) = 0;
};

class IBaseFilter : public IUnknown {
 public:
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Run(REFERENCE_TIME start) = 0;
  virtual HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) = 0;
  virtual HRESULT EnumPins(IEnumPins** out) = 0;
  virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;
  // The graph calls this when it adds (graph, name) or removes (null, null) the filter.
  virtual HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) = 0;
};

class IFilterGraph : public IUnknown {
 public:
  virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
  virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
  // Connects an output pin to an input pin directly, with the type given (null: negotiated).
  virtual HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT Disconnect(IPin* pin) = 0;
};

class IGraphBuilder : public IFilterGraph {
 public:
  // No intermediate filters are offered: the same as ConnectDirect with a negotiated type.
  virtual HRESULT Connect(IPin* out, IPin* in) = 0;
};

class IMediaControl : public IUnknown {
 public:
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT GetState(LONG milliseconds, FILTER_STATE* state) = 0;
};

class IStream : public IUnknown {
 public:
  virtual HRESULT Read(void* data, ULONG bytes, ULONG* read) = 0;
  virtual HRESULT Write(const void* data, ULONG bytes, ULONG* written) = 0;
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
};
// A growable stream in memory holding a copy of size bytes (none for a null data).
IStream* SHCreateMemStream(const BYTE* data, UINT size);

class IPersistStream : public IUnknown {
 public:
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
  virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
};

class IPropertyPageSite : public IUnknown {
 public:
  virtual HRESULT OnStatusChange(DWORD flags) = 0;
  virtual HRESULT GetLocaleID(LCID* locale) = 0;
  virtual HRESULT GetPageContainer(IUnknown** container) = 0;
  virtual HRESULT TranslateAccelerator(MSG* message) = 0;
};

class IPropertyPage : public IUnknown {
 public:
  virtual HRESULT SetPageSite(IPropertyPageSite* site) = 0;
  virtual HRESULT Activate(HWND parent, LPCRECT rect, BOOL modal) = 0;
  virtual HRESULT Deactivate() = 0;
  virtual HRESULT GetPageInfo(PROPPAGEINFO* info) = 0;
  virtual HRESULT SetObjects(ULONG count, IUnknown** objects) = 0;
  virtual HRESULT Show(UINT command) = 0;
  virtual HRESULT Move(LPCRECT rect) = 0;
  virtual HRESULT IsPageDirty() = 0;
  virtual HRESULT Apply() = 0;
  virtual HRESULT Help(LPCWSTR helpFolder) = 0;
  virtual HRESULT TranslateAccelerator(MSG* message) = 0;
};

class ISpecifyPropertyPages : public IUnknown {
 public:
  virtual HRESULT GetPages(CAUUID* pages) = 0;
};

// Built-in presets of a filter.
class IFilterPresets : public IUnknown {
 public:
  virtual HRESULT GetPresetCount(ULONG* count) = 0;
  // The preset's name into a buffer of 256 wide characters.
  virtual HRESULT GetPresetName(ULONG index, WCHAR* name) = 0;
  virtual HRESULT SelectPreset(ULONG index) = 0;
};

// =============================================================================================
// Media types
// =============================================================================================
#define KUV_WAVEFORMAT_BYTES 18
// The 18 bytes of a WAVEFORMATEX in their little-endian order, and back.
void WriteWaveFormat(const WAVEFORMATEX& format, BYTE* out);
void ReadWaveFormat(const BYTE* in, WAVEFORMATEX* format);
void FreeMediaType(AM_MEDIA_TYPE& type);
// dst := a deep copy of src; E_OUTOFMEMORY leaves dst without a format block.
HRESULT CopyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src);
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* src);
void DeleteMediaType(AM_MEDIA_TYPE* type);

// An AM_MEDIA_TYPE that owns its format block.
class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  CMediaType(const AM_MEDIA_TYPE& other);
  CMediaType(const CMediaType& other);
  CMediaType& operator=(const AM_MEDIA_TYPE& other);
  CMediaType& operator=(const CMediaType& other);
  ~CMediaType();
  void SetType(const GUID* major) { majortype = *major; }
  void SetSubtype(const GUID* sub) { subtype = *sub; }
  void SetFormatType(const GUID* type) { formattype = *type; }
  // Replaces the format block with a copy of bytes; false without memory.
  bool SetFormat(const BYTE* bytes, ULONG length);
  const GUID* Type() const { return &majortype; }
  const GUID* FormatType() const { return &formattype; }
  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  void Clear();
};

// =============================================================================================
// Base classes: CUnknown
// =============================================================================================
// Reference counting for an object that offers interfaces: the class declares
// KUV_DECLARE_IUNKNOWN and answers its interfaces in NonDelegatingQueryInterface.
class CUnknown : public IUnknown {
 public:
  CUnknown(const char* name, IUnknown* outer);
  virtual ~CUnknown();
  CUnknown(const CUnknown&) = delete;
  CUnknown& operator=(const CUnknown&) = delete;
  virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** out);
  virtual ULONG NonDelegatingAddRef();
  virtual ULONG NonDelegatingRelease();
  HRESULT QueryInterface(REFIID iid, void** out) override { return NonDelegatingQueryInterface(iid, out); }
  ULONG AddRef() override { return NonDelegatingAddRef(); }
  ULONG Release() override { return NonDelegatingRelease(); }
  IUnknown* GetOwner() { return this; }

 protected:
  std::atomic<LONG> refs_{0};
};
#define KUV_DECLARE_IUNKNOWN                                                                        \
  HRESULT QueryInterface(REFIID iid, void** out) override { return NonDelegatingQueryInterface(iid, out); } \
  ULONG AddRef() override { return NonDelegatingAddRef(); }                                         \
  ULONG Release() override { return NonDelegatingRelease(); }
// *out := the interface pointer, with a reference; S_OK.
HRESULT GetInterface(IUnknown* object, void** out);

// Objects alive in the process (every CUnknown, sample and enumerator), for leak checks.
LONG KuvComObjectCount();

// =============================================================================================
// Base classes: filters and pins
// =============================================================================================
class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter {
 public:
  CBaseFilter(const char* name, IUnknown* outer, CRITICAL_SECTION* lock, REFCLSID clsid);
  ~CBaseFilter() override;
  KUV_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  virtual int GetPinCount() = 0;
  virtual CBasePin* GetPin(int n) = 0;

  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) override;
  HRESULT EnumPins(IEnumPins** out) override;
  HRESULT QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;

  FILTER_STATE State() const { return state_; }
  IFilterGraph* Graph() const { return graph_; }
  CRITICAL_SECTION* Lock() const { return lock_; }

 protected:
  FILTER_STATE state_ = State_Stopped;
  REFERENCE_TIME start_ = 0;
  IFilterGraph* graph_ = nullptr;  // not counted: the graph holds the filter
  CRITICAL_SECTION* lock_;
  CLSID clsid_;
  WCHAR name_[KUV_NAME_CHARS] = {};
};

class CBasePin : public CUnknown, public IPin {
 public:
  CBasePin(const char* objectName, CBaseFilter* filter, CRITICAL_SECTION* lock, HRESULT* hr, LPCWSTR pinName,
           PIN_DIRECTION direction);
  ~CBasePin() override;
  KUV_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  // A pin lives inside its filter: counting a pin counts the filter.
  ULONG NonDelegatingAddRef() override;
  ULONG NonDelegatingRelease() override;

  // S_OK accepts the type; anything else refuses it.
  virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
  // The type offered at a position: S_OK, or VFW_S_NO_MORE_ITEMS past the last.
  virtual HRESULT GetMediaType(int position, CMediaType* type);
  virtual HRESULT SetMediaType(const CMediaType* type);
  virtual HRESULT CheckConnect(IPin* pin);
  virtual HRESULT CompleteConnect(IPin* receivePin);
  virtual HRESULT BreakConnect();
  virtual HRESULT Active();
  virtual HRESULT Inactive();
  virtual HRESULT Run(REFERENCE_TIME start);

  HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
  HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  HRESULT Disconnect() override;
  HRESULT ConnectedTo(IPin** pin) override;
  HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT QueryPinInfo(PIN_INFO* info) override;
  HRESULT QueryDirection(PIN_DIRECTION* direction) override;
  HRESULT QueryAccept(const AM_MEDIA_TYPE* type) override;
  HRESULT EnumMediaTypes(IEnumMediaTypes** out) override;
  HRESULT EndOfStream() override { return S_OK; }
  HRESULT BeginFlush() override { return S_OK; }
  HRESULT EndFlush() override { return S_OK; }
  HRESULT NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

  bool IsConnected() const { return connected_ != nullptr; }
  IPin* GetConnected() const { return connected_; }
  const CMediaType& CurrentMediaType() const { return type_; }
  CBaseFilter* Filter() const { return filter_; }

 protected:
  HRESULT AttemptConnection(IPin* receivePin, const CMediaType* type);
  HRESULT TryTypes(IPin* receivePin, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* types);

  CBaseFilter* filter_;
  CRITICAL_SECTION* lock_;
  IPin* connected_ = nullptr;   // counted
  CMediaType type_;
  PIN_DIRECTION direction_;
  WCHAR name_[KUV_NAME_CHARS] = {};
};

class CBaseOutputPin : public CBasePin {
 public:
  CBaseOutputPin(const char* objectName, CBaseFilter* filter, CRITICAL_SECTION* lock, HRESULT* hr, LPCWSTR pinName);
  ~CBaseOutputPin() override;
  // Sets the allocator's properties (SetProperties) for the connection.
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  HRESULT Active() override;
  HRESULT Inactive() override;
  HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags);
  // Hands the sample to the connected input pin's Receive.
  HRESULT Deliver(IMediaSample* sample);

 protected:
  IMemAllocator* allocator_ = nullptr;  // counted
  IMemInputPin* input_ = nullptr;       // counted
};

class CBaseInputPin : public CBasePin, public IMemInputPin {
 public:
  CBaseInputPin(const char* objectName, CBaseFilter* filter, CRITICAL_SECTION* lock, HRESULT* hr, LPCWSTR pinName);
  ~CBaseInputPin() override;
  KUV_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT BreakConnect() override;
  HRESULT Inactive() override;

  HRESULT GetAllocator(IMemAllocator** allocator) override;
  HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
  // The base accepts a sample while the filter is paused or running: S_OK, else
  // VFW_E_WRONG_STATE.
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
  HRESULT ReceiveCanBlock() override { return S_FALSE; }

 protected:
  IMemAllocator* allocator_ = nullptr;  // counted
  BOOL readOnly_ = FALSE;
};

// =============================================================================================
// Base classes: allocator and samples
// =============================================================================================
// Buffers in memory, handed out as samples; a sample goes back when its last reference is
// released. GetBuffer does not wait: with every buffer out it fails with VFW_E_TIMEOUT.
class CMemAllocator : public CUnknown, public IMemAllocator {
 public:
  CMemAllocator(const char* name, IUnknown* outer, HRESULT* hr);
  ~CMemAllocator() override;
  KUV_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  HRESULT GetProperties(ALLOCATOR_PROPERTIES* props) override;
  HRESULT Commit() override;
  HRESULT Decommit() override;
  HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) override;
  HRESULT ReleaseBuffer(IMediaSample* sample) override;

 private:
  struct Impl;
  Impl* impl_;
};

// =============================================================================================
// Base classes: property pages
// =============================================================================================
// A property page shown as a child window of the parent that Activate names. The class fills
// in the page's title, size and help; the window's messages arrive at OnReceiveMessage.
class CBasePropertyPage : public CUnknown, public IPropertyPage {
 public:
  CBasePropertyPage(const char* name, IUnknown* outer, const char* title, int width, int height);
  ~CBasePropertyPage() override;
  KUV_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  virtual HRESULT OnConnect(IUnknown* object) { (void)object; return S_OK; }
  virtual HRESULT OnDisconnect() { return S_OK; }
  virtual HRESULT OnActivate() { return S_OK; }
  virtual HRESULT OnDeactivate() { return S_OK; }
  virtual LRESULT OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HRESULT SetPageSite(IPropertyPageSite* site) override;
  HRESULT Activate(HWND parent, LPCRECT rect, BOOL modal) override;
  HRESULT Deactivate() override;
  HRESULT GetPageInfo(PROPPAGEINFO* info) override;
  HRESULT SetObjects(ULONG count, IUnknown** objects) override;
  HRESULT Show(UINT command) override;
  HRESULT Move(LPCRECT rect) override;
  HRESULT IsPageDirty() override { return S_FALSE; }
  HRESULT Apply() override { return S_OK; }
  HRESULT Help(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }

  void SetHelp(const char* file, DWORD context);
  HWND Window() const { return window_; }
  IPropertyPageSite* Site() const { return site_; }

 protected:
  HWND window_ = nullptr;
  IPropertyPageSite* site_ = nullptr;  // counted
  char title_[KUV_NAME_CHARS] = {};
  char helpFile_[KUV_NAME_CHARS] = {};
  DWORD helpContext_ = 0;
  int width_, height_;
};
