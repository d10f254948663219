// Test filters built against the platform's DirectShow shape, one module holding every class:
//   Gain        float (or 16-bit) stereo pass-through with a gain; persistence; two pages (a narrow one with
//               a gain bar that a drag sets, a wide one); 45 built-in presets
//   Mono16      accepts 16-bit mono only; passes through
//   Refuse      accepts no format
//   Swallow     passes nothing on
//   Burst       passes a burst of 300000 bytes on in its first block; later blocks pass their
//               input on when TestDxSetBurstFollows(1) was called, else nothing
//   Triple      passes each block on as three samples
//   BigState    a persistent state of 0x80001 bytes
//   Pages20     lists 20 pages
//   NoPages     has no property pages
//   NoPersist   has no persistence
// Every filter counts the samples it received and keeps the last time stamps (TestDxLog).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "win32.h"
#include "win32_dshow.h"

// C linkage keeps the names unmangled and default visibility keeps them exported, so a host can
// look them up by name after loading the module.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The order fixes the class ids: KuvComCreateObject gives kind k the id k + 1, so K_GAIN is 1 and
// K_NOPERSIST is 10. A kind inserted in the middle shifts the ids after it.
enum Kind { K_GAIN, K_MONO16, K_REFUSE, K_SWALLOW, K_BURST, K_TRIPLE, K_BIGSTATE, K_PAGES20, K_NOPAGES, K_NOPERSIST, K_COUNT };

// {D1A5E000-0000-4000-8000-0000000000NN}: filter NN; pages 0xA0 and 0xA1.
CLSID MakeClsid(int n) { return CLSID{0xD1A5E000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, static_cast<BYTE>(n)}}; }
const CLSID kPageNarrow = MakeClsid(0xA0);
const CLSID kPageWide = MakeClsid(0xA1);
// The page talks to its filter through this.
const IID IID_ITestGain = MakeClsid(0xB0);

class ITestGain : public IUnknown {
 public:
  virtual float GetGain() = 0;
  virtual void SetGain(float gain) = 0;
};

// Shared by the whole module, like the log and the last gain below, so the exported functions work
// without a filter pointer. The flag keeps its value until it is set again.
int gBurstFollows = 0;
std::string gLog;
float gLastGain = 1.0f;

class TestFilter;

// Asks the filter whether a format suits its kind and hands it each sample the base class lets
// through.
class TestInput : public CBaseInputPin {
 public:
  TestInput(TestFilter* f, CRITICAL_SECTION* lock, HRESULT* hr);
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT Receive(IMediaSample* sample) override;

 private:
  // A plain back pointer: the filter owns the pin and deletes it.
  TestFilter* owner_;
};

// Offers and accepts just the format the input is connected with, so the input has to be connected
// first.
class TestOutput : public CBaseOutputPin {
 public:
  TestOutput(TestFilter* f, CRITICAL_SECTION* lock, HRESULT* hr);
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

 private:
  TestFilter* owner_;
};

// One class serves all the kinds; kind_ decides which interfaces are handed out, which formats are
// taken and what happens to a block. Data enters through TestInput::Receive, goes through Process
// and leaves through the output pin within the same call.
class TestFilter : public CBaseFilter, public IPersistStream, public ISpecifyPropertyPages, public IFilterPresets,
                   public ITestGain {
 public:
  TestFilter(Kind kind, const CLSID& clsid) : CBaseFilter("test", nullptr, &lock_, clsid), kind_(kind) {
    // Has to come before the pins are made, since both are given the address of this lock.
    InitializeCriticalSection(&lock_);
    HRESULT hr = S_OK;
    in_ = new TestInput(this, &lock_, &hr);
    out_ = new TestOutput(this, &lock_, &hr);
  }
  ~TestFilter() override {
    delete in_;
    delete out_;
    // Goes last because the pins deleted above hold its address.
    DeleteCriticalSection(&lock_);
  }
  KUV_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
    // The cast picks one base, because the class inherits IUnknown along several paths and each
    // interface has its own pointer. A kind that lacks the interface falls through to the base
    // class.
    if (iid == IID_IPersistStream && kind_ != K_NOPERSIST) return GetInterface(static_cast<IPersistStream*>(this), out);
    if (iid == IID_ISpecifyPropertyPages && kind_ != K_NOPAGES)
      return GetInterface(static_cast<ISpecifyPropertyPages*>(this), out);
    if (iid == IID_IFilterPresets && kind_ == K_GAIN) return GetInterface(static_cast<IFilterPresets*>(this), out);
    if (iid == IID_ITestGain) return GetInterface(static_cast<ITestGain*>(this), out);
    return CBaseFilter::NonDelegatingQueryInterface(iid, out);
  }
  int GetPinCount() override { return 2; }
  // The cast gives both branches a common type, as the two pin classes are related only through
  // their bases.
  CBasePin* GetPin(int n) override { return n == 0 ? static_cast<CBasePin*>(in_) : n == 1 ? out_ : nullptr; }
  HRESULT Run(REFERENCE_TIME start) override {
    // Counts blocks per run, so K_BURST sends its burst again after each start.
    blocks_ = 0;
    return CBaseFilter::Run(start);
  }

  // The formats each kind takes.
  bool Accepts(const WAVEFORMATEX& f) const {
    switch (kind_) {
      case K_REFUSE: return false;
      case K_MONO16: return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels == 1 && f.wBitsPerSample == 16;
      // Stereo, float or (for a 16-bit engine) 16-bit PCM.
      default:
        // Format tag 3 is IEEE float. This branch serves the kinds not named above.
        return f.nChannels == 2 && ((f.wFormatTag == 3 && f.wBitsPerSample == 32) ||
                                    (f.wFormatTag == WAVE_FORMAT_PCM && f.wBitsPerSample == 16));
    }
  }

  // Logs the sample, then passes it on as the kind demands. Kinds without a case of their own end
  // in the gain code below the switch.
  HRESULT Process(IMediaSample* sample) {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const LONG length = sample->GetActualDataLength();
    REFERENCE_TIME start = 0, end = 0;
    sample->GetTime(&start, &end);
    // Three 64-bit numbers with the text around them need at most 72 bytes, so the line is not
    // cut.
    char line[96];
    std::snprintf(line, sizeof(line), "receive %ld %lld %lld\n", static_cast<long>(length), static_cast<long long>(start),
                  static_cast<long long>(end));
    gLog += line;
    const int block = blocks_++;
    switch (kind_) {
      // Reports success although nothing is delivered, so the sender sees no error.
      case K_SWALLOW: return S_OK;
      case K_BURST:
        if (block == 0) {
          // The burst is silence and takes the place of the first block's own data. It leaves as
          // four pieces of 65536 bytes and one of 37856; each fits the 0x20000 bytes asked for in
          // DecideBufferSize.
          for (LONG left = 300000; left > 0;) {
            const LONG n = std::min<LONG>(left, 65536);
            Send(nullptr, n);
            left -= n;
          }
          return S_OK;
        }
        return gBurstFollows ? Send(data, length) : S_OK;
      case K_TRIPLE: {
        // Rounded down to 8 bytes, one stereo float frame, so that no frame is split. The last
        // piece takes the rest: 4096 bytes go out as 1360, 1360 and 1376.
        const LONG third = length / 3 / 8 * 8;
        Send(data, third);
        Send(data + third, third);
        return Send(data + 2 * third, length - 2 * third);
      }
      case K_MONO16: return Send(data, length);
      default: break;
    }
    // Stereo with the gain.
    IMediaSample* out = nullptr;
    if (FAILED(out_->GetDeliveryBuffer(&out, nullptr, nullptr, 0))) return E_FAIL;
    BYTE* to = nullptr;
    out->GetPointer(&to);
    WAVEFORMATEX f{};
    ReadWaveFormat(in_->CurrentMediaType().Format(), &f);
    // Four bytes are one float value or one 16-bit stereo pair, so the same step suits both
    // formats. Input beyond the size of the output buffer is dropped.
    const LONG n = std::min(length, out->GetSize()) / 4 * 4;
    for (LONG i = 0; i < n; i += 4) {
      if (f.wFormatTag == WAVE_FORMAT_PCM) {
        int16_t v[2];
        std::memcpy(v, data + i, 4);
        // Limits the result to the 16-bit range: 20000 at gain 2 becomes 32767 instead of wrapping
        // round. The float path has no such limit.
        for (int16_t& x : v) x = static_cast<int16_t>(std::clamp(std::lround(x * gain_), -32768L, 32767L));
        std::memcpy(to + i, v, 4);
        continue;
      }
      float v;
      std::memcpy(&v, data + i, 4);
      v *= gain_;
      std::memcpy(to + i, &v, 4);
    }
    out->SetActualDataLength(n);
    // The gain path carries the time stamps over; samples that leave through Send get none set.
    out->SetTime(&start, &end);
    const HRESULT hr = out_->Deliver(out);
    // Gives up this reference whether or not delivery succeeded. With two buffers requested,
    // samples kept back would soon leave GetDeliveryBuffer waiting.
    out->Release();
    return hr;
  }

  // ---- IPersistStream ----
  HRESULT GetClassID(CLSID* clsid) override { return CBaseFilter::GetClassID(clsid); }
  // S_OK means changed, so a host that asks will find something to save each time.
  HRESULT IsDirty() override { return S_OK; }
  HRESULT Load(IStream* stream) override {
    float g = 0;
    ULONG read = 0;
    // A short read or a value that is not finite leaves the gain as it was, and the load still
    // reports success.
    if (stream->Read(&g, 4, &read) == S_OK && read == 4 && std::isfinite(g)) gain_ = g;
    gLastGain = gain_;
    return S_OK;
  }
  HRESULT Save(IStream* stream, BOOL) override { return stream->Write(&gain_, 4, nullptr); }
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override {
    // Only the announced size differs for K_BIGSTATE, one byte over 512 KiB; Save writes the 4
    // bytes of the gain for each kind.
    size->QuadPart = kind_ == K_BIGSTATE ? 0x80001 : 4;
    return S_OK;
  }

  // ---- ISpecifyPropertyPages ----
  HRESULT GetPages(CAUUID* pages) override {
    const ULONG n = kind_ == K_PAGES20 ? 20 : 2;
    // By COM convention the caller frees this array, so it has to come from the task allocator.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(n * sizeof(GUID)));
    if (pages->pElems == nullptr) return E_OUTOFMEMORY;
    pages->cElems = n;
    // The two page ids alternate: two pages are one narrow and one wide, twenty are ten of each.
    for (ULONG i = 0; i < n; ++i) pages->pElems[i] = (i % 2 == 0) ? kPageNarrow : kPageWide;
    return S_OK;
  }

  // ---- IFilterPresets ----
  HRESULT GetPresetCount(ULONG* count) override {
    *count = 45;
    return S_OK;
  }
  HRESULT GetPresetName(ULONG index, WCHAR* name) override {
    char text[32];
    // Indices start at 0 and names at 1, so index 44 is "Level 45".
    std::snprintf(text, sizeof(text), "Level %lu", static_cast<unsigned long>(index + 1));
    // The caller's buffer must hold 256 wide characters; the length -1 converts the terminator
    // too.
    MultiByteToWideChar(CP_ACP, 0, text, -1, name, 256);
    return S_OK;
  }
  HRESULT SelectPreset(ULONG index) override {
    if (index >= 45) return E_INVALIDARG;
    // Index 0 gives 1/45 and index 44 exactly unity gain.
    SetGain(static_cast<float>(index + 1) / 45.0f);
    return S_OK;
  }

  // ---- ITestGain ----
  float GetGain() override { return gain_; }
  // Presets and the page's drag both come through here, which keeps TestDxLastGain in step. The
  // next block uses the new gain.
  void SetGain(float g) override {
    gain_ = g;
    gLastGain = g;
  }

  TestInput* Input() { return in_; }

 private:
  // Delivers up to n bytes as one sample, or silence when data is null. Bytes that do not fit the
  // buffer are dropped, so callers keep their pieces small enough.
  HRESULT Send(const BYTE* data, LONG n) {
    IMediaSample* out = nullptr;
    if (FAILED(out_->GetDeliveryBuffer(&out, nullptr, nullptr, 0))) return E_FAIL;
    BYTE* to = nullptr;
    out->GetPointer(&to);
    n = std::min(n, out->GetSize());
    if (data != nullptr) std::memcpy(to, data, static_cast<size_t>(n));
    else std::memset(to, 0, static_cast<size_t>(n));
    out->SetActualDataLength(n);
    const HRESULT hr = out_->Deliver(out);
    out->Release();
    return hr;
  }

  CRITICAL_SECTION lock_;
  Kind kind_;
  TestInput* in_;
  TestOutput* out_;
  float gain_ = 1.0f;
  int blocks_ = 0;
};

TestInput::TestInput(TestFilter* f, CRITICAL_SECTION* lock, HRESULT* hr) : CBaseInputPin("in", f, lock, hr, u"In"), owner_(f) {}

HRESULT TestInput::CheckMediaType(const CMediaType* t) {
  // 18 bytes is the full WAVEFORMATEX, so a shorter block is turned down before it is read.
  // S_FALSE says that the type does not suit, without reporting an error.
  if (*t->Type() != MEDIATYPE_Audio || *t->FormatType() != FORMAT_WaveFormatEx || t->FormatLength() < 18) return S_FALSE;
  WAVEFORMATEX f;
  ReadWaveFormat(t->Format(), &f);
  return owner_->Accepts(f) ? S_OK : S_FALSE;
}

HRESULT TestInput::Receive(IMediaSample* sample) {
  const HRESULT hr = CBaseInputPin::Receive(sample);
  // Compares with S_OK rather than testing for failure, because the base class answers S_FALSE
  // while flushing and the sample must not be processed then.
  if (hr != S_OK) return hr;
  return owner_->Process(sample);
}

TestOutput::TestOutput(TestFilter* f, CRITICAL_SECTION* lock, HRESULT* hr)
    : CBaseOutputPin("out", f, lock, hr, u"Out"), owner_(f) {}

HRESULT TestOutput::CheckMediaType(const CMediaType* t) {
  if (!owner_->Input()->IsConnected()) return S_FALSE;
  const CMediaType& in = owner_->Input()->CurrentMediaType();
  if (*t->Type() != MEDIATYPE_Audio || t->FormatLength() < 18 || in.FormatLength() < 18) return S_FALSE;
  // Process does not convert between formats, so the output's wave header has to match the input's
  // byte for byte.
  return std::memcmp(t->Format(), in.Format(), 18) == 0 ? S_OK : S_FALSE;
}

HRESULT TestOutput::GetMediaType(int position, CMediaType* type) {
  // There is one type to offer, at position 0, and none before the input is connected.
  if (position != 0 || !owner_->Input()->IsConnected()) return VFW_S_NO_MORE_ITEMS;
  *type = owner_->Input()->CurrentMediaType();
  return S_OK;
}

HRESULT TestOutput::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  request->cBuffers = 2;
  request->cbBuffer = 0x20000;
  request->cbAlign = 1;
  request->cbPrefix = 0;
  ALLOCATOR_PROPERTIES actual{};
  // The granted sizes are not looked at here; Process and Send go by each buffer's GetSize().
  return allocator->SetProperties(request, &actual);
}

// ============================================================================================
// Pages
// ============================================================================================
constexpr COLORREF kPageBack = RGB(20, 120, 20);
constexpr COLORREF kPageBar = RGB(240, 200, 0);

// Shows and edits the gain through ITestGain, which it holds from OnConnect to OnDisconnect. The
// narrow page is 300 pixels wide, so a pixel of its bar is 1/300 of unity gain. The wide page
// paints its background and ignores drags.
class TestPage : public CBasePropertyPage {
 public:
  explicit TestPage(bool narrow)
      : CBasePropertyPage("page", nullptr, narrow ? "Gain" : "About", narrow ? 300 : 600, narrow ? 120 : 80),
        narrow_(narrow) {
    SetHelp(narrow ? "test_dx_help.txt" : "", narrow ? 7 : 0);
  }
  ~TestPage() override {
    // Covers a page destroyed while still connected.
    if (gain_ != nullptr) gain_->Release();
  }
  HRESULT OnConnect(IUnknown* object) override {
    // The query adds the reference that is released on disconnect. An object without ITestGain
    // makes the connection fail.
    return object->QueryInterface(IID_ITestGain, reinterpret_cast<void**>(&gain_));
  }
  HRESULT OnDisconnect() override {
    if (gain_ != nullptr) gain_->Release();
    // Keeps the destructor from releasing a second time and stops painting and dragging from using
    // the filter.
    gain_ = nullptr;
    return S_OK;
  }
  LRESULT OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        HBRUSH back = CreateSolidBrush(kPageBack);
        FillRect(dc, &r, back);
        DeleteObject(back);
        if (narrow_ && gain_ != nullptr) {
          // The bar: one pixel per 1/300 of unity gain, 40 pixels high from y 40.
          const int length = std::clamp(static_cast<int>(std::lround(gain_->GetGain() * 300.0f)), 0, 300);
          // A gain of 0.5 draws 150 pixels; above unity the bar stays at 300.
          RECT bar{0, 40, length, 80};
          HBRUSH b = CreateSolidBrush(kPageBar);
          FillRect(dc, &bar, b);
          DeleteObject(b);
        }
        EndPaint(window, &ps);
        return 0;
      }
      case WM_LBUTTONDOWN:
        // With the capture, moves and the button release still arrive when the pointer leaves the
        // window. The fall-through makes the press itself set the gain.
        SetCapture(window);
        dragging_ = true;
        [[fallthrough]];
      case WM_MOUSEMOVE:
        if (dragging_ && narrow_ && gain_ != nullptr) {
          // Left of the window the captured x is negative and counts as 0; x 75 gives gain 0.25.
          const int x = std::clamp(GET_X_LPARAM(lParam), 0, 300);
          gain_->SetGain(static_cast<float>(x) / 300.0f);
          // No erase is needed, as painting fills the whole client area. UpdateWindow then paints
          // at once, so the bar keeps up with the drag.
          InvalidateRect(window, nullptr, FALSE);
          UpdateWindow(window);
        }
        return 0;
      case WM_LBUTTONUP:
        dragging_ = false;
        ReleaseCapture();
        return 0;
      default: break;
    }
    return CBasePropertyPage::OnReceiveMessage(window, message, wParam, lParam);
  }

 private:
  bool narrow_;
  ITestGain* gain_ = nullptr;
  bool dragging_ = false;
};

}  // namespace

// Creates a page or filter by class id and returns the interface asked for, with one reference
// that belongs to the caller.
EXPORT HRESULT KuvComCreateObject(const CLSID* clsid, const IID* iid, void** out) {
  if (clsid == nullptr || iid == nullptr || out == nullptr) return E_POINTER;
  *out = nullptr;
  CUnknown* object = nullptr;
  if (*clsid == kPageNarrow || *clsid == kPageWide) {
    object = new (std::nothrow) TestPage(*clsid == kPageNarrow);
  } else {
    for (int k = 0; k < K_COUNT; ++k)
      if (*clsid == MakeClsid(k + 1)) object = new (std::nothrow) TestFilter(static_cast<Kind>(k), *clsid);
  }
  if (object == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  // A new object starts with a count of zero. This reference keeps it alive during the query; the
  // release below then deletes it if the query failed, or leaves the caller's reference.
  object->NonDelegatingAddRef();
  const HRESULT hr = object->NonDelegatingQueryInterface(*iid, out);
  object->NonDelegatingRelease();
  return hr;
}

EXPORT void TestDxSetBurstFollows(int on) { gBurstFollows = on; }
// The pointer is good only until the log next grows or is cleared, so the caller should copy the
// text before running more samples.
EXPORT const char* TestDxLog() { return gLog.c_str(); }
EXPORT void TestDxClearLog() { gLog.clear(); }
// The gain last set or loaded by any gain filter of the module.
EXPORT float TestDxLastGain() { return gLastGain; }
