// The linker filters that carry a block into an instance's graph (a source with one output pin
// that turns the block into one time-stamped media sample) and out of it (a sink with one input
// pin that appends whatever the effect passes on to the instance's accumulation buffer), and
// the site the property window hands to each property page of an effect.
//
//   Media types of both linkers
//   CDirXLinkerSource and its output pin
//   CDirXLinkerSink and its input pin
//   CPropSite
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "fxhost/dirx_host.h"

namespace {

// Both page dimensions are clamped to 0..4096 in CPropSite::CreatePage, so an effect's negative or
// huge answer never reaches the instance's page table.
constexpr int32_t kPageLimit = 4096;  // a page size beyond is not believed

// ============================================================================================
// Media types of both linkers
// ============================================================================================
// Audio, WAVEFORMATEX, and the first 18 bytes of the format equal to the filter's own.
HRESULT CheckLinkerType(const CMediaType* type, const WAVEFORMATEX& own) {
  if (type == nullptr || *type->Type() != MEDIATYPE_Audio || *type->FormatType() != FORMAT_WaveFormatEx ||
      type->FormatLength() < KUV_WAVEFORMAT_BYTES || type->Format() == nullptr)
    return S_FALSE;
  // The whole serialised format must match byte for byte, so a peer offering the same rate and
  // width but a non-zero cbSize is refused. The subtype is not compared; the format bytes alone
  // decide.
  BYTE mine[KUV_WAVEFORMAT_BYTES];
  WriteWaveFormat(own, mine);
  return std::memcmp(type->Format(), mine, KUV_WAVEFORMAT_BYTES) == 0 ? S_OK : S_FALSE;
}

// Each linker offers exactly one type, at position 0, built from the filter's current format. Any
// later position ends the enumeration with VFW_S_NO_MORE_ITEMS. The result passes CheckLinkerType
// for the same filter, because SetFormat stores cbSize as 0.
HRESULT OfferLinkerType(int position, CMediaType* type, const WAVEFORMATEX& own) {
  if (type == nullptr) return E_POINTER;
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  type->Clear();
  type->SetType(&MEDIATYPE_Audio);
  type->SetSubtype(&MEDIASUBTYPE_PCM);
  type->SetFormatType(&FORMAT_WaveFormatEx);
  type->bFixedSizeSamples = TRUE;
  // One sample here is a whole frame across all channels: 16-bit stereo gives 4 bytes.
  type->lSampleSize = own.nBlockAlign;
  BYTE bytes[KUV_WAVEFORMAT_BYTES];
  WriteWaveFormat(own, bytes);
  // The copy holds no extra format bytes, so cbSize is written as 0.
  bytes[16] = bytes[17] = 0;
  return type->SetFormat(bytes, KUV_WAVEFORMAT_BYTES) ? S_OK : E_OUTOFMEMORY;
}

// Clearing cbSize keeps the stored format equal to what OfferLinkerType writes; CheckLinkerType
// compares those two bytes as well.
WAVEFORMATEX OwnCopy(const WAVEFORMATEX& f) {
  WAVEFORMATEX c = f;
  c.cbSize = 0;
  return c;
}

const WCHAR kOutputName[] = u"Output";
const WCHAR kInputName[] = u"Input";

}  // namespace

// ============================================================================================
// CDirXLinkerSource and its output pin
// ============================================================================================
CDirXLinkerSource::CDirXLinkerSource() : CBaseFilter(nullptr, nullptr, &lock_, GUID_NULL) {
  // The base constructor receives only the address of lock_, since members come to life after the
  // base. The section is usable from here on.
  InitializeCriticalSection(&lock_);
}

CDirXLinkerSource::~CDirXLinkerSource() {
  // The pin was given the address of lock_, so it has to go before the section is deleted.
  delete pin_;
  pin_ = nullptr;
  DeleteCriticalSection(&lock_);
}

// The pin is made on the first request and stays owned by the filter; the returned pointer carries
// no added reference. A failed construction leaves pin_ null, so the next call tries again.
CBasePin* CDirXLinkerSource::GetPin(int n) {
  if (n != 0) return nullptr;
  if (pin_ == nullptr) {
    HRESULT hr = S_OK;
    pin_ = new (std::nothrow) CDirXLinkerSourceOutput(this, &lock_, &hr);
    if (pin_ != nullptr && FAILED(hr)) {
      delete pin_;
      pin_ = nullptr;
    }
  }
  return pin_;
}

// Only the 18 bytes are kept: this host's formats carry no extra bytes.
void CDirXLinkerSource::SetFormat(const WAVEFORMATEX& format) { format_ = OwnCopy(format); }

// Copies one block into a media sample, stamps it with the running stream time and pushes it
// downstream. SetFormat must have run first, as the duration comes from nAvgBytesPerSec. The
// stream time moves on even when Deliver fails, and starts again only through ResetStreamTime.
HRESULT CDirXLinkerSource::DeliverBlock(const uint8_t* data, int32_t n) {
  if (GetPin(0) == nullptr) return E_OUTOFMEMORY;
  IMediaSample* sample = nullptr;
  HRESULT hr = pin_->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(hr) || sample == nullptr) return FAILED(hr) ? hr : E_POINTER;
  BYTE* p = nullptr;
  sample->GetPointer(&p);
  // Never past the sample's own size.
  const int32_t length = std::clamp<int32_t>(n, 0, sample->GetSize());
  if (length > 0 && p != nullptr) std::memcpy(p, data, static_cast<size_t>(length));
  sample->SetActualDataLength(length);
  // A zero byte rate becomes 1 to avoid dividing by zero.
  const int64_t perSecond = format_.nAvgBytesPerSec != 0 ? format_.nAvgBytesPerSec : 1;
  REFERENCE_TIME start = streamTime_;
  // Times are in 100 ns units. With 44100 Hz float stereo (352800 bytes per second), 3528 bytes
  // last 3528 * 10000000 / 352800 = 100000 units, or 10 ms. The 64-bit product is needed, as 3528
  // * 10000000 already exceeds 32 bits.
  REFERENCE_TIME end = start + static_cast<int64_t>(length) * 10000000 / perSecond;
  sample->SetTime(&start, &end);
  streamTime_ = end;
  hr = pin_->Deliver(sample);
  // The allocator is asked for a single buffer, so this reference must be returned before the next
  // block can get a sample.
  sample->Release();
  return hr;
}

CDirXLinkerSourceOutput::CDirXLinkerSourceOutput(CDirXLinkerSource* source, CRITICAL_SECTION* lock, HRESULT* hr)
    : CBaseOutputPin(nullptr, source, lock, hr, kOutputName), source_(source) {}

CDirXLinkerSourceOutput::~CDirXLinkerSourceOutput() = default;

HRESULT CDirXLinkerSourceOutput::CheckMediaType(const CMediaType* type) {
  return CheckLinkerType(type, source_->GetFormat());
}

HRESULT CDirXLinkerSourceOutput::GetMediaType(int position, CMediaType* type) {
  return OfferLinkerType(position, type, source_->GetFormat());
}

HRESULT CDirXLinkerSourceOutput::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (allocator == nullptr || request == nullptr) return E_POINTER;
  // One buffer means one block in flight at a time.
  request->cBuffers = 1;
  request->cbBuffer = DIRX_SAMPLE_BYTES;
  request->cbAlign = 1;
  request->cbPrefix = 0;
  ALLOCATOR_PROPERTIES actual{};
  return allocator->SetProperties(request, &actual);
}

// ============================================================================================
// CDirXLinkerSink and its input pin
// ============================================================================================
CDirXLinkerSink::CDirXLinkerSink() : CBaseFilter(nullptr, nullptr, &lock_, GUID_NULL) {
  InitializeCriticalSection(&lock_);
}

CDirXLinkerSink::~CDirXLinkerSink() {
  delete pin_;
  pin_ = nullptr;
  DeleteCriticalSection(&lock_);
}

// Works as the source's GetPin does: created on demand, owned by the filter, null for any index
// but 0.
CBasePin* CDirXLinkerSink::GetPin(int n) {
  if (n != 0) return nullptr;
  if (pin_ == nullptr) {
    HRESULT hr = S_OK;
    pin_ = new (std::nothrow) CDirXLinkerSinkInput(this, &lock_, &hr);
    if (pin_ != nullptr && FAILED(hr)) {
      delete pin_;
      pin_ = nullptr;
    }
  }
  return pin_;
}

void CDirXLinkerSink::SetFormat(const WAVEFORMATEX& format) { format_ = OwnCopy(format); }

// Starts a new collection: later samples are appended from offset 0. The buffer must be the
// accumBuffer of the instance in gDirX.currentInstance, otherwise AppendSample drops the data.
void CDirXLinkerSink::SetTarget(uint8_t* buffer, int32_t expected) {
  target_ = buffer;
  expected_ = expected;
  fill_ = 0;
}

// Appends one sample to the current instance's accumulation buffer, growing it when needed.
// Dropped or truncated data still returns S_OK, so the effect's stream is not stopped by it.
HRESULT CDirXLinkerSink::AppendSample(IMediaSample* sample) {
  if (sample == nullptr) return S_OK;
  BYTE* p = nullptr;
  sample->GetPointer(&p);
  // Held in 64 bits so that the sums with fill_ and the growth step below cannot overflow.
  int64_t length = std::clamp<LONG>(sample->GetActualDataLength(), 0, sample->GetSize());
  // Counted before any check, so receivedBytes includes bytes that are then dropped or cut off.
  gDirX.receivedBytes += static_cast<uint32_t>(length);
  const int32_t slot = gDirX.currentInstance;
  if (slot < 0 || slot >= DIRX_MAX_INSTANCES || target_ == nullptr || p == nullptr || length == 0) return S_OK;
  DirXInstance& s = gDirXInstances[slot];
  // Writing and freeing below rely on target_ being this instance's live buffer; a replaced buffer
  // or another instance's is left alone.
  if (s.accumBuffer != target_) return S_OK;
  if (fill_ + length > s.accumSize) {
    // With accumSize 196608, fill_ 196000 and a 4096-byte sample, 200096 bytes are needed and
    // 265632 allocated. The extra 65536 spare the next samples a reallocation.
    const int64_t grown = fill_ + length + DIRX_ACCUM_GROWTH;
    auto* bigger = grown <= INT32_MAX ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(grown))) : nullptr;
    if (bigger != nullptr) {
      std::memcpy(bigger, s.accumBuffer, static_cast<size_t>(fill_));
      std::free(s.accumBuffer);
      // The old block is freed, so the instance and target_ must both move to the new one. Callers
      // should read accumBuffer again after a delivery rather than keep an earlier pointer.
      s.accumBuffer = bigger;
      s.accumSize = static_cast<int32_t>(grown);
      target_ = bigger;
    } else {
      // Without memory for growth the old buffer stays and only the part that fits is kept: 196608
      // - 196000 = 608 bytes in the example above.
      length = s.accumSize - fill_;
      s.overflowBytes = gDirX.receivedBytes;
    }
  }
  std::memcpy(target_ + fill_, p, static_cast<size_t>(length));
  fill_ += static_cast<int32_t>(length);
  return S_OK;
}

CDirXLinkerSinkInput::CDirXLinkerSinkInput(CDirXLinkerSink* sink, CRITICAL_SECTION* lock, HRESULT* hr)
    : CBaseInputPin(nullptr, sink, lock, hr, kInputName), sink_(sink) {}

CDirXLinkerSinkInput::~CDirXLinkerSinkInput() = default;

HRESULT CDirXLinkerSinkInput::CheckMediaType(const CMediaType* type) { return CheckLinkerType(type, sink_->GetFormat()); }

HRESULT CDirXLinkerSinkInput::GetMediaType(int position, CMediaType* type) {
  return OfferLinkerType(position, type, sink_->GetFormat());
}

// The sample goes straight to the sink without passing through CBaseInputPin::Receive.
HRESULT CDirXLinkerSinkInput::Receive(IMediaSample* sample) { return sink_->AppendSample(sample); }

// ============================================================================================
// CPropSite
// ============================================================================================
CPropSite::CPropSite(const CLSID* pageClsid, IUnknown* effect)
    : CUnknown(nullptr, nullptr), pageClsid_(pageClsid != nullptr ? *pageClsid : GUID_NULL), effect_(effect) {
  // The site holds its own reference to the effect until its destructor, so the effect outlives
  // the page's use of it.
  if (effect_ != nullptr) effect_->AddRef();
}

CPropSite::~CPropSite() {
  Detach();
  if (effect_ != nullptr) effect_->Release();
}

// Page and site refer to each other, so the page has to be told to drop the site or neither count
// reaches zero. The caller must still hold a reference to the site, because SetPageSite(nullptr)
// may release the page's. A second call does nothing, which lets the destructor call it again.
void CPropSite::Detach() {
  DeactivatePage();
  if (page_ != nullptr) {
    page_->SetObjects(0, nullptr);
    page_->SetPageSite(nullptr);
    page_->Release();
    page_ = nullptr;
  }
}

HRESULT CPropSite::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (iid == IID_IPropertyPageSite) return GetInterface(static_cast<IPropertyPageSite*>(this), out);
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CPropSite::OnStatusChange(DWORD) { return S_OK; }

HRESULT CPropSite::GetLocaleID(LCID* locale) {
  if (locale == nullptr) return E_POINTER;
  *locale = GetThreadLocale();
  return S_OK;
}

HRESULT CPropSite::GetPageContainer(IUnknown** container) {
  if (container != nullptr) *container = nullptr;
  return E_NOTIMPL;
}

// S_FALSE tells the page that the site did not handle the key.
HRESULT CPropSite::TranslateAccelerator(MSG*) { return S_FALSE; }

HRESULT CPropSite::CreatePage(int32_t slot, int32_t page) {
  if (slot < 0 || slot >= DIRX_MAX_INSTANCES || page < 0 || page >= DIRX_MAX_PAGES)
    return E_INVALIDARG;
  HRESULT hr = CoCreateInstance(pageClsid_, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                reinterpret_cast<void**>(&page_));
  if (FAILED(hr) || page_ == nullptr) {
    page_ = nullptr;
    return FAILED(hr) ? hr : E_NOINTERFACE;
  }
  // The page gets its site before its objects. When this or a later step fails, page_ stays set
  // and Detach releases it.
  hr = page_->SetPageSite(static_cast<IPropertyPageSite*>(this));
  if (FAILED(hr)) return hr;
  IUnknown* objects[1] = {effect_};
  hr = page_->SetObjects(1, objects);
  if (FAILED(hr)) return hr;
  PROPPAGEINFO info{};
  info.cb = sizeof(info);
  hr = page_->GetPageInfo(&info);
  DirXInstance& s = gDirXInstances[slot];
  if (SUCCEEDED(hr)) {
    s.pageWidth[page] = std::clamp<int32_t>(info.size.cx, 0, kPageLimit);
    s.pageHeight[page] = std::clamp<int32_t>(info.size.cy, 0, kPageLimit);
    s.helpContext[page] = static_cast<int32_t>(info.dwHelpContext);
    s.pageTitle[page][0] = s.helpFile[page][0] = '\0';
    if (info.pszTitle != nullptr)
      WideCharToMultiByte(CP_ACP, 0, info.pszTitle, -1, s.pageTitle[page], DIRX_NAME_BYTES, nullptr, nullptr);
    if (info.pszHelpFile != nullptr)
      WideCharToMultiByte(CP_ACP, 0, info.pszHelpFile, -1, s.helpFile[page], DIRX_NAME_BYTES, nullptr, nullptr);
    // WideCharToMultiByte leaves no terminator when a title does not fit in 128 bytes, so the last
    // byte is forced to zero.
    s.pageTitle[page][DIRX_NAME_BYTES - 1] = s.helpFile[page][DIRX_NAME_BYTES - 1] = '\0';
  }
  // GetPageInfo hands its strings over to the caller. Null pointers are fine for CoTaskMemFree,
  // and info started zeroed, so this also runs after a failure.
  CoTaskMemFree(info.pszTitle);
  CoTaskMemFree(info.pszDocString);
  CoTaskMemFree(info.pszHelpFile);
  return hr;
}

HRESULT CPropSite::ActivatePage(HWND parent, const RECT* rect) {
  if (page_ == nullptr) return E_UNEXPECTED;
  const HRESULT hr = page_->Activate(parent, rect, FALSE);
  // Only a successful activation is remembered, so DeactivatePage never calls Deactivate on a page
  // that was not activated.
  active_ = SUCCEEDED(hr);
  UpdateWindow(parent);
  return hr;
}

HRESULT CPropSite::DeactivatePage() {
  if (page_ == nullptr || !active_) return S_FALSE;
  // Cleared before the call, so a nested or repeated DeactivatePage returns S_FALSE instead of
  // deactivating twice.
  active_ = false;
  return page_->Deactivate();
}

HRESULT CPropSite::ShowPage(UINT command) { return page_ != nullptr ? page_->Show(command) : E_UNEXPECTED; }
