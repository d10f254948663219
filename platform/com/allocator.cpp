// CMemAllocator and its media samples: a committed allocator holds cBuffers buffers of cbBuffer
// bytes; GetBuffer hands a free one out as a sample, which comes back when its last reference
// is released. A decommitted allocator frees each buffer as it comes back.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "com/com_internal.h"
#include "win32_dshow.h"

namespace {

// Recycles fixed-size sample buffers through a free list guarded by one mutex. SetProperties fixes
// the sizes, Commit fills the list, GetBuffer takes a sample from it, and the sample's final
// Release goes back through ReleaseBuffer. The count of samples out survives Decommit, so a later
// Commit allows for them and SetProperties is refused until they return. A sample that is out also
// keeps the allocator alive, through a reference that GetBuffer takes and the sample gives up.
constexpr LONG kBufferLimit = 64 << 20;  // a larger request is refused
constexpr LONG kCountLimit = 64;

class MediaSample final : public IMediaSample {
 public:
  MediaSample(CMemAllocator* owner, BYTE* buffer, LONG size) : owner_(owner), buffer_(buffer), size_(size) {
    kuv::com::CountObject(1);
  }
  virtual ~MediaSample() { kuv::com::CountObject(-1); }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IMediaSample) return GetInterface(static_cast<IMediaSample*>(this), out);
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG Release() override {
    const LONG left = --refs_;
    if (left == 0) {
      // Back to the allocator, which holds a reference on itself while a sample is out.
      CMemAllocator* owner = owner_;
      // ReleaseBuffer may delete this sample, which is why the owner was copied to a local first.
      // The owner's own Release comes last and outside its lock, since it can destroy the
      // allocator together with the mutex.
      owner->ReleaseBuffer(this);
      owner->Release();
    }
    return static_cast<ULONG>(left < 0 ? 0 : left);
  }
  HRESULT GetPointer(BYTE** buffer) override {
    if (buffer == nullptr) return E_POINTER;
    *buffer = buffer_;
    return S_OK;
  }
  LONG GetSize() override { return size_; }
  HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override {
    if (!timed_) return VFW_E_WRONG_STATE;
    if (start != nullptr) *start = start_;
    if (end != nullptr) *end = end_;
    return S_OK;
  }
  HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override {
    // A null start withdraws the time, and GetTime then fails until a new start is set. With a
    // start of 100 and no end, the stored range is 100 to 101.
    timed_ = start != nullptr;
    if (start != nullptr) start_ = *start;
    end_ = end != nullptr ? *end : start_ + 1;
    return S_OK;
  }
  LONG GetActualDataLength() override { return length_; }
  HRESULT SetActualDataLength(LONG length) override {
    if (length < 0 || length > size_) return VFW_E_BUFFER_OVERFLOW;
    length_ = length;
    return S_OK;
  }
  HRESULT IsDiscontinuity() override { return discontinuity_ ? S_OK : S_FALSE; }
  HRESULT SetDiscontinuity(BOOL d) override {
    discontinuity_ = d != FALSE;
    return S_OK;
  }
  // Ready to be handed out again.
  void Renew() {
    // GetBuffer runs this after taking the sample off the free list, before the caller gets the
    // pointer. The bytes in the buffer stay as the last user left them.
    refs_ = 1;
    length_ = 0;
    timed_ = false;
    discontinuity_ = false;
  }
  BYTE* Buffer() const { return buffer_; }

 private:
  CMemAllocator* owner_;
  BYTE* buffer_;
  LONG size_;
  std::atomic<LONG> refs_{0};
  LONG length_ = 0;
  bool timed_ = false;
  bool discontinuity_ = false;
  REFERENCE_TIME start_ = 0, end_ = 0;
};

}  // namespace

struct CMemAllocator::Impl {
  std::mutex lock;
  ALLOCATOR_PROPERTIES props{};
  bool propsSet = false;
  bool committed = false;
  std::vector<MediaSample*> free;
  // Samples handed out and not yet returned, including those from before a Decommit.
  LONG out = 0;
  void FreeAll() {
    for (MediaSample* s : free) {
      std::free(s->Buffer());
      delete s;
    }
    free.clear();
  }
};

CMemAllocator::CMemAllocator(const char* name, IUnknown* outer, HRESULT* hr) : CUnknown(name, outer), impl_(new Impl) {
  if (hr != nullptr) *hr = S_OK;
}

CMemAllocator::~CMemAllocator() {
  impl_->FreeAll();
  delete impl_;
}

HRESULT CMemAllocator::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (iid == IID_IMemAllocator) return GetInterface(static_cast<IMemAllocator*>(this), out);
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (request == nullptr || actual == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> hold(impl_->lock);
  // A sample still out has a buffer of the old size and would join the free list if it came back
  // after the next Commit, so the properties stay fixed until it returns.
  if (impl_->committed || impl_->out != 0) return VFW_E_WRONG_STATE;
  if (request->cBuffers < 0 || request->cbBuffer < 0 || request->cbPrefix < 0 || request->cBuffers > kCountLimit ||
      request->cbBuffer > kBufferLimit || request->cbPrefix > kBufferLimit)
    return E_INVALIDARG;
  ALLOCATOR_PROPERTIES p = *request;
  if (p.cBuffers == 0) p.cBuffers = 1;
  if (p.cbAlign <= 0) p.cbAlign = 1;
  impl_->FreeAll();
  impl_->props = p;
  impl_->propsSet = true;
  *actual = p;
  return S_OK;
}

HRESULT CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* props) {
  if (props == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> hold(impl_->lock);
  *props = impl_->props;
  return S_OK;
}

HRESULT CMemAllocator::Commit() {
  std::lock_guard<std::mutex> hold(impl_->lock);
  if (!impl_->propsSet) return VFW_E_SIZENOTSET;
  if (impl_->committed) return S_OK;
  const ALLOCATOR_PROPERTIES& p = impl_->props;
  // Samples still out count towards the total. With cBuffers at 4 and one left out over a
  // Decommit, this makes 3, and the fourth joins the list when it is released.
  for (LONG i = static_cast<LONG>(impl_->free.size()) + impl_->out; i < p.cBuffers; ++i) {
    // The extra byte keeps the request above zero even when cbBuffer and cbPrefix are both 0, so a
    // null result means that memory ran out.
    auto* bytes = static_cast<BYTE*>(std::calloc(1, static_cast<size_t>(p.cbBuffer) + p.cbPrefix + 1));
    auto* s = bytes != nullptr ? new (std::nothrow) MediaSample(this, bytes, p.cbBuffer) : nullptr;
    if (s == nullptr) {
      std::free(bytes);
      impl_->FreeAll();
      return E_OUTOFMEMORY;
    }
    impl_->free.push_back(s);
  }
  impl_->committed = true;
  return S_OK;
}

HRESULT CMemAllocator::Decommit() {
  std::lock_guard<std::mutex> hold(impl_->lock);
  impl_->committed = false;
  impl_->FreeAll();
  return S_OK;
}

HRESULT CMemAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) {
  if (sample == nullptr) return E_POINTER;
  *sample = nullptr;
  MediaSample* s = nullptr;
  {
    std::lock_guard<std::mutex> hold(impl_->lock);
    if (!impl_->committed) return VFW_E_NOT_COMMITTED;
    // An empty list fails at once instead of waiting for a sample to return, so the caller has to
    // be ready for this result.
    if (impl_->free.empty()) return VFW_E_TIMEOUT;
    s = impl_->free.back();
    impl_->free.pop_back();
    ++impl_->out;
  }
  AddRef();
  s->Renew();
  *sample = s;
  return S_OK;
}

HRESULT CMemAllocator::ReleaseBuffer(IMediaSample* sample) {
  auto* s = static_cast<MediaSample*>(sample);
  std::lock_guard<std::mutex> hold(impl_->lock);
  --impl_->out;
  // Tested under the same lock that Decommit takes, so a returning sample is either freed here or
  // already on the list when Decommit empties it.
  if (impl_->committed) {
    impl_->free.push_back(s);
  } else {
    std::free(s->Buffer());
    delete s;
  }
  return S_OK;
}
