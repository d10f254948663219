// The base classes a filter is written with: CUnknown, CBaseFilter with its pin enumerator, and
// CBasePin, CBaseOutputPin and CBaseInputPin with media-type negotiation and allocators.
//
//   CUnknown
//   Enumerators
//   CBaseFilter
//   CBasePin: connection
//   CBaseOutputPin
//   CBaseInputPin
#include <cstring>
#include <new>

#include "com/com_internal.h"
#include "win32_dshow.h"

namespace {

// Gives filters and pins their reference counting, state changes and connection handshake. Connect
// picks media types, and AttemptConnection offers them one at a time to the other pin's
// ReceiveConnection; an output pin then settles the allocator with the input pin in
// CompleteConnect. Filter state changes are passed on to connected pins, where an output pin's
// Active commits that allocator and Inactive decommits it. Pins have no lifetime of their own, as
// their references are counted on the filter.
void CopyName(WCHAR* dst, LPCWSTR src) {
  int i = 0;
  // A null source gives an empty name. A long one is cut at KUV_NAME_CHARS - 1 characters, which
  // leaves room for the terminator written below.
  for (; src != nullptr && src[i] != 0 && i < KUV_NAME_CHARS - 1; ++i) dst[i] = src[i];
  dst[i] = 0;
}

}  // namespace

// ============================================================================================
// CUnknown
// ============================================================================================
CUnknown::CUnknown(const char*, IUnknown*) { kuv::com::CountObject(1); }
CUnknown::~CUnknown() { kuv::com::CountObject(-1); }

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Derived classes pass interfaces they do not know down to here, so a request for IUnknown
  // yields the same CUnknown pointer whichever interface it came through. COM compares objects by
  // that pointer.
  if (iid == IID_IUnknown) return GetInterface(static_cast<IUnknown*>(static_cast<CUnknown*>(this)), out);
  return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef() { return static_cast<ULONG>(++refs_); }

ULONG CUnknown::NonDelegatingRelease() {
  const LONG left = --refs_;
  // The decrement result is kept in a local because the object must not be read after the delete.
  // With the count set back to one, an AddRef and Release pair inside the destructor goes 1, 2, 1
  // and does not reach zero.
  if (left == 0) {
    // Held at one while the destructor runs, so that releases from inside it do not repeat it.
    refs_ = 1;
    delete this;
    return 0;
  }
  return static_cast<ULONG>(left < 0 ? 0 : left);
}

HRESULT GetInterface(IUnknown* object, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = object;
  object->AddRef();
  return S_OK;
}

// ============================================================================================
// Enumerators
// ============================================================================================
namespace {

class PinEnumerator : public CUnknown, public IEnumPins {
 public:
  PinEnumerator(CBaseFilter* filter, ULONG at) : CUnknown("pins", nullptr), filter_(filter), at_(at) {
    // The enumerator reads the pins from the filter on each call, so it keeps the filter alive for
    // as long as it exists.
    filter_->AddRef();
  }
  ~PinEnumerator() override { filter_->Release(); }
  KUV_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IEnumPins) return GetInterface(static_cast<IEnumPins*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
  }
  HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override {
    if (pins == nullptr) return E_POINTER;
    ULONG n = 0;
    while (n < count && static_cast<int>(at_) < filter_->GetPinCount()) {
      // The position moves on before the null test, so an empty slot is passed over without being
      // counted and cannot stall the loop. With 3 pins, a position of 1 and a count of 5, the
      // caller gets 2 pins and S_FALSE.
      CBasePin* pin = filter_->GetPin(static_cast<int>(at_++));
      if (pin == nullptr) continue;
      pins[n] = static_cast<IPin*>(pin);
      pins[n]->AddRef();
      ++n;
    }
    if (fetched != nullptr) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    at_ += count;
    // Landing exactly on the end still counts as success. With 3 pins, skipping 2 from position 1
    // gives S_OK, and skipping one more gives S_FALSE with the position left past the end.
    return static_cast<int>(at_) <= filter_->GetPinCount() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    at_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumPins** out) override {
    if (out == nullptr) return E_POINTER;
    auto* e = new (std::nothrow) PinEnumerator(filter_, at_);
    if (e == nullptr) return E_OUTOFMEMORY;
    return GetInterface(static_cast<IEnumPins*>(e), reinterpret_cast<void**>(out));
  }

 private:
  CBaseFilter* filter_;
  ULONG at_;
};

class TypeEnumerator : public CUnknown, public IEnumMediaTypes {
 public:
  TypeEnumerator(CBasePin* pin, int at) : CUnknown("types", nullptr), pin_(pin), at_(at) { pin_->AddRef(); }
  ~TypeEnumerator() override { pin_->Release(); }
  KUV_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IEnumMediaTypes) return GetInterface(static_cast<IEnumMediaTypes*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
  }
  HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override {
    if (types == nullptr) return E_POINTER;
    ULONG n = 0;
    while (n < count) {
      CMediaType t;
      // The end of the list is VFW_S_NO_MORE_ITEMS, which is a success code, so the test has to be
      // against S_OK and not FAILED.
      if (pin_->GetMediaType(at_, &t) != S_OK) break;
      ++at_;
      // The caller owns the copy and frees it with DeleteMediaType, as TryTypes does.
      AM_MEDIA_TYPE* copy = CreateMediaType(&t);
      if (copy == nullptr) break;
      types[n++] = copy;
    }
    if (fetched != nullptr) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    // The end is not checked here, because the pin gives no count of its types. Going too far
    // shows up in the following Next, which then fetches nothing.
    at_ += static_cast<int>(count);
    return S_OK;
  }
  HRESULT Reset() override {
    at_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumMediaTypes** out) override {
    if (out == nullptr) return E_POINTER;
    auto* e = new (std::nothrow) TypeEnumerator(pin_, at_);
    if (e == nullptr) return E_OUTOFMEMORY;
    return GetInterface(static_cast<IEnumMediaTypes*>(e), reinterpret_cast<void**>(out));
  }

 private:
  CBasePin* pin_;
  int at_;
};

}  // namespace

// ============================================================================================
// CBaseFilter
// ============================================================================================
CBaseFilter::CBaseFilter(const char* name, IUnknown* outer, CRITICAL_SECTION* lock, REFCLSID clsid)
    : CUnknown(name, outer), lock_(lock), clsid_(clsid) {}

CBaseFilter::~CBaseFilter() = default;

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (iid == IID_IBaseFilter) return GetInterface(static_cast<IBaseFilter*>(this), out);
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CBaseFilter::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

HRESULT CBaseFilter::Stop() {
  HRESULT result = S_OK;
  if (state_ != State_Stopped)
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin != nullptr && pin->IsConnected()) {
        const HRESULT hr = pin->Inactive();
        // A failing pin does not end the loop, so the remaining pins are stopped too. The first
        // failure is the one reported, and the filter counts as stopped either way.
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
      }
    }
  state_ = State_Stopped;
  return result;
}

HRESULT CBaseFilter::Pause() {
  // Pins are activated on the way out of the stopped state only. Going from running to paused
  // changes just the state, since their buffers are already committed.
  if (state_ == State_Stopped)
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin != nullptr && pin->IsConnected()) {
        const HRESULT hr = pin->Active();
        if (FAILED(hr)) return hr;
      }
    }
  state_ = State_Paused;
  return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME start) {
  // Starting from stopped goes through Pause first, so a pin has had its Active call before its
  // Run. After that the state is paused and the loop below applies.
  if (state_ == State_Stopped) {
    const HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  start_ = start;
  if (state_ == State_Paused)
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin != nullptr && pin->IsConnected()) {
        const HRESULT hr = pin->Run(start);
        if (FAILED(hr)) return hr;
      }
    }
  state_ = State_Running;
  return S_OK;
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (state == nullptr) return E_POINTER;
  *state = state_;
  return S_OK;
}

HRESULT CBaseFilter::EnumPins(IEnumPins** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  auto* e = new (std::nothrow) PinEnumerator(this, 0);
  if (e == nullptr) return E_OUTOFMEMORY;
  return GetInterface(static_cast<IEnumPins*>(e), reinterpret_cast<void**>(out));
}

HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (info == nullptr) return E_POINTER;
  CopyName(info->achName, name_);
  info->pGraph = graph_;
  // The caller receives its own reference to the graph and must release it.
  if (graph_ != nullptr) graph_->AddRef();
  return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  // The graph is kept without a reference. A graph holds references to its filters, so counting it
  // here would make a cycle that keeps both alive. A null graph means the filter is leaving, and
  // clears the name as well.
  graph_ = graph;
  CopyName(name_, graph != nullptr ? name : nullptr);
  return S_OK;
}

// ============================================================================================
// CBasePin: connection
// ============================================================================================
CBasePin::CBasePin(const char* objectName, CBaseFilter* filter, CRITICAL_SECTION* lock, HRESULT*, LPCWSTR pinName,
                   PIN_DIRECTION direction)
    : CUnknown(objectName, nullptr), filter_(filter), lock_(lock), direction_(direction) {
  CopyName(name_, pinName);
}

CBasePin::~CBasePin() {
  if (connected_ != nullptr) connected_->Release();
  connected_ = nullptr;
}

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (iid == IID_IPin) return GetInterface(static_cast<IPin*>(this), out);
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// A pin is part of its filter, so a reference to the pin holds the whole filter. The pin's own
// count is not used, and the pin is not deleted by a Release.
ULONG CBasePin::NonDelegatingAddRef() { return filter_->AddRef(); }
ULONG CBasePin::NonDelegatingRelease() { return filter_->Release(); }

HRESULT CBasePin::GetMediaType(int, CMediaType*) { return VFW_S_NO_MORE_ITEMS; }

HRESULT CBasePin::SetMediaType(const CMediaType* type) {
  type_ = *type;
  return S_OK;
}

HRESULT CBasePin::CheckConnect(IPin* pin) {
  PIN_DIRECTION other;
  if (pin == nullptr || FAILED(pin->QueryDirection(&other))) return E_POINTER;
  return other == direction_ ? VFW_E_INVALIDMEDIATYPE : S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }
HRESULT CBasePin::BreakConnect() { return S_OK; }
HRESULT CBasePin::Active() { return S_OK; }
HRESULT CBasePin::Inactive() { return S_OK; }
HRESULT CBasePin::Run(REFERENCE_TIME) { return S_OK; }

// Tries one media type from the connecting side. This pin records the peer and the type before it
// calls ReceiveConnection, so that both are in place when CompleteConnect runs. A failure after
// that point undoes the steps and leaves the pin unconnected, which lets TryTypes go on to its
// next candidate.
HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* type) {
  HRESULT hr = CheckConnect(receivePin);
  if (FAILED(hr)) {
    // BreakConnect can run without a completed connection, here and after a refused type, so an
    // override has to cope with members that were never set.
    BreakConnect();
    return hr;
  }
  if (CheckMediaType(type) != S_OK) {
    BreakConnect();
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  connected_ = receivePin;
  connected_->AddRef();
  hr = SetMediaType(type);
  if (SUCCEEDED(hr)) {
    hr = receivePin->ReceiveConnection(static_cast<IPin*>(this), type);
    if (hr == S_OK) {
      hr = CompleteConnect(receivePin);
      if (SUCCEEDED(hr)) return S_OK;
      // The other pin has already accepted and stored the connection by now, so it must be told to
      // drop it or it would stay connected to a pin that gave up.
      receivePin->Disconnect();
    } else if (SUCCEEDED(hr)) {
      hr = VFW_E_TYPE_NOT_ACCEPTED;
    }
  }
  BreakConnect();
  connected_->Release();
  connected_ = nullptr;
  type_.Clear();
  return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
}

namespace {
// A partial type (null GUIDs match anything) against a full one.
bool Matches(const AM_MEDIA_TYPE* partial, const AM_MEDIA_TYPE* t) {
  // No partial type at all accepts every candidate. With only majortype set, the subtype and
  // format of the candidate are not compared.
  if (partial == nullptr) return true;
  if (partial->majortype != GUID_NULL && partial->majortype != t->majortype) return false;
  if (partial->subtype != GUID_NULL && partial->subtype != t->subtype) return false;
  if (partial->formattype != GUID_NULL && partial->formattype != t->formattype) return false;
  return true;
}
}  // namespace

HRESULT CBasePin::TryTypes(IPin* receivePin, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* types) {
  if (types == nullptr) return VFW_E_NO_ACCEPTABLE_TYPES;
  types->Reset();
  // Bounded: an enumerator that never ends does not hang the connection.
  for (int tries = 0; tries < 256; ++tries) {
    AM_MEDIA_TYPE* t = nullptr;
    ULONG got = 0;
    if (types->Next(1, &t, &got) != S_OK || got != 1 || t == nullptr) break;
    CMediaType candidate(*t);
    // The enumerator's copy belongs to this loop. Freeing it before the match test covers the
    // continue and the early return alike.
    DeleteMediaType(t);
    if (!Matches(partial, &candidate)) continue;
    if (AttemptConnection(receivePin, &candidate) == S_OK) return S_OK;
  }
  return VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  if (receivePin == nullptr) return E_POINTER;
  if (connected_ != nullptr) return VFW_E_ALREADY_CONNECTED;
  // The type counts as complete when its major type and format are set, even if the subtype is
  // null, and it is then the only one tried. Otherwise it serves as a filter over the types that
  // the two pins list.
  if (type != nullptr && type->majortype != GUID_NULL && type->formattype != GUID_NULL) {
    CMediaType full(*type);
    return AttemptConnection(receivePin, &full);
  }
  // The receiving pin's preferences first, then this pin's.
  IEnumMediaTypes* theirs = nullptr;
  if (SUCCEEDED(receivePin->EnumMediaTypes(&theirs)) && theirs != nullptr) {
    const HRESULT hr = TryTypes(receivePin, type, theirs);
    theirs->Release();
    if (hr == S_OK) return S_OK;
  }
  IEnumMediaTypes* ours = nullptr;
  if (SUCCEEDED(EnumMediaTypes(&ours)) && ours != nullptr) {
    const HRESULT hr = TryTypes(receivePin, type, ours);
    ours->Release();
    if (hr == S_OK) return S_OK;
  }
  return VFW_E_NO_ACCEPTABLE_TYPES;
}

// The accepting half of AttemptConnection, run on the other pin. It makes its own checks and keeps
// its own reference to the connector, and a failure after that restores the unconnected state
// before the error goes back.
HRESULT CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (connector == nullptr || type == nullptr) return E_POINTER;
  if (connected_ != nullptr) return VFW_E_ALREADY_CONNECTED;
  HRESULT hr = CheckConnect(connector);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  CMediaType t(*type);
  if (CheckMediaType(&t) != S_OK) {
    BreakConnect();
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  connected_ = connector;
  connected_->AddRef();
  hr = SetMediaType(&t);
  if (SUCCEEDED(hr)) hr = CompleteConnect(connector);
  if (SUCCEEDED(hr)) return S_OK;
  BreakConnect();
  connected_->Release();
  connected_ = nullptr;
  type_.Clear();
  return hr;
}

HRESULT CBasePin::Disconnect() {
  if (connected_ == nullptr) return S_FALSE;
  // BreakConnect runs while connected_ is still set, so an override can still reach the peer. The
  // member is then cleared before the Release, which may destroy the other filter. Only this end
  // is disconnected; the other pin needs its own call.
  BreakConnect();
  IPin* other = connected_;
  connected_ = nullptr;
  other->Release();
  type_.Clear();
  return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** pin) {
  if (pin == nullptr) return E_POINTER;
  *pin = connected_;
  if (connected_ == nullptr) return VFW_E_NOT_CONNECTED;
  connected_->AddRef();
  return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  if (connected_ == nullptr) {
    // Zeroed so that a caller who ignores the error does not read or free stray pointers from the
    // structure.
    std::memset(type, 0, sizeof(*type));
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(type, &type_);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* info) {
  if (info == nullptr) return E_POINTER;
  info->pFilter = static_cast<IBaseFilter*>(filter_);
  // The caller must release pFilter after use.
  filter_->AddRef();
  info->dir = direction_;
  CopyName(info->achName, name_);
  return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* direction) {
  if (direction == nullptr) return E_POINTER;
  *direction = direction_;
  return S_OK;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  CMediaType t(*type);
  // A refusal is S_FALSE, which passes SUCCEEDED, so callers must compare with S_OK.
  return CheckMediaType(&t) == S_OK ? S_OK : S_FALSE;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  auto* e = new (std::nothrow) TypeEnumerator(this, 0);
  if (e == nullptr) return E_OUTOFMEMORY;
  return GetInterface(static_cast<IEnumMediaTypes*>(e), reinterpret_cast<void**>(out));
}

// ============================================================================================
// CBaseOutputPin
// ============================================================================================
CBaseOutputPin::CBaseOutputPin(const char* objectName, CBaseFilter* filter, CRITICAL_SECTION* lock, HRESULT* hr,
                               LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, hr, pinName, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() {
  if (allocator_ != nullptr) allocator_->Release();
  if (input_ != nullptr) input_->Release();
}

// Settles how samples will travel, once both pins have agreed on a type. The input pin's allocator
// is preferred, and one is made here if it offers none. DecideBufferSize sets the sizes before the
// input pin is told of the choice. The members are assigned only when all of that has worked, so
// the failure paths just release the local references.
HRESULT CBaseOutputPin::CompleteConnect(IPin* receivePin) {
  IMemInputPin* input = nullptr;
  if (FAILED(receivePin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input))) || input == nullptr)
    return E_NOINTERFACE;
  ALLOCATOR_PROPERTIES props{};
  // The result is ignored because the answer is optional. CBaseInputPin returns E_NOTIMPL and
  // leaves props at zero, which DecideBufferSize then sees as no wishes.
  input->GetAllocatorRequirements(&props);
  IMemAllocator* allocator = nullptr;
  HRESULT hr = input->GetAllocator(&allocator);
  if (FAILED(hr) || allocator == nullptr) {
    HRESULT made = S_OK;
    auto* own = new (std::nothrow) CMemAllocator("allocator", nullptr, &made);
    if (own == nullptr) {
      input->Release();
      return E_OUTOFMEMORY;
    }
    own->AddRef();
    allocator = own;
  }
  hr = DecideBufferSize(allocator, &props);
  if (SUCCEEDED(hr)) hr = input->NotifyAllocator(allocator, FALSE);
  if (FAILED(hr)) {
    allocator->Release();
    input->Release();
    return hr;
  }
  allocator_ = allocator;
  input_ = input;
  return S_OK;
}

HRESULT CBaseOutputPin::BreakConnect() {
  if (allocator_ != nullptr) {
    // Samples may still be out and hold the allocator beyond this Release. Decommitting first
    // frees the idle buffers now and makes the others go when they return.
    allocator_->Decommit();
    allocator_->Release();
  }
  if (input_ != nullptr) input_->Release();
  allocator_ = nullptr;
  input_ = nullptr;
  return S_OK;
}

// Commit waits until the filter leaves the stopped state, so a connection alone takes up no buffer
// memory. A CMemAllocator whose sizes were not set in DecideBufferSize fails here with
// VFW_E_SIZENOTSET.
HRESULT CBaseOutputPin::Active() { return allocator_ != nullptr ? allocator_->Commit() : VFW_E_NO_ALLOCATOR; }
HRESULT CBaseOutputPin::Inactive() { return allocator_ != nullptr ? allocator_->Decommit() : S_OK; }

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) {
  if (sample == nullptr) return E_POINTER;
  *sample = nullptr;
  if (allocator_ == nullptr) return VFW_E_NO_ALLOCATOR;
  // The sample comes with a reference that the caller must release, also after Deliver, which does
  // not release it.
  return allocator_->GetBuffer(sample, start, end, flags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
  if (input_ == nullptr) return VFW_E_NOT_CONNECTED;
  return input_->Receive(sample);
}

// ============================================================================================
// CBaseInputPin
// ============================================================================================
CBaseInputPin::CBaseInputPin(const char* objectName, CBaseFilter* filter, CRITICAL_SECTION* lock, HRESULT* hr,
                             LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, hr, pinName, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
  if (allocator_ != nullptr) allocator_->Release();
}

HRESULT CBaseInputPin::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (iid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), out);
  return CBasePin::NonDelegatingQueryInterface(iid, out);
}

HRESULT CBaseInputPin::BreakConnect() {
  if (allocator_ != nullptr) {
    allocator_->Decommit();
    allocator_->Release();
  }
  allocator_ = nullptr;
  return S_OK;
}

// After a connection this is normally the same allocator that the output pin decommits. A second
// Decommit finds an empty list and changes nothing, so the order in which the filters stop does
// not matter.
HRESULT CBaseInputPin::Inactive() { return allocator_ != nullptr ? allocator_->Decommit() : S_OK; }

HRESULT CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
  if (allocator == nullptr) return E_POINTER;
  *allocator = nullptr;
  // Made on the first request and kept, so repeated calls return the same allocator until
  // BreakConnect or NotifyAllocator replaces it.
  if (allocator_ == nullptr) {
    HRESULT made = S_OK;
    auto* own = new (std::nothrow) CMemAllocator("allocator", nullptr, &made);
    if (own == nullptr) return E_OUTOFMEMORY;
    own->AddRef();
    allocator_ = own;
  }
  return GetInterface(allocator_, reinterpret_cast<void**>(allocator));
}

HRESULT CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
  if (allocator == nullptr) return E_POINTER;
  // The new allocator is often the one already held, since the output pin hands back what
  // GetAllocator gave it. Adding first takes its count from 2 to 3 and back to 2; releasing first
  // could destroy an allocator that no one else holds.
  allocator->AddRef();
  if (allocator_ != nullptr) allocator_->Release();
  allocator_ = allocator;
  readOnly_ = readOnly;
  return S_OK;
}

HRESULT CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

HRESULT CBaseInputPin::Receive(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  if (connected_ == nullptr) return VFW_E_NOT_CONNECTED;
  // Only checks that samples may arrive now; the sample itself is not used.
  return filter_->State() == State_Stopped ? VFW_E_WRONG_STATE : S_OK;
}

HRESULT CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
  if (samples == nullptr) return E_POINTER;
  LONG n = 0;
  HRESULT hr = S_OK;
  for (; n < count; ++n) {
    hr = Receive(samples[n]);
    // The sample that ended the loop is not counted. If the second of 3 returns S_FALSE, processed
    // is 1 and S_FALSE is returned. A count of zero gives S_OK and 0.
    if (hr != S_OK) break;
  }
  if (processed != nullptr) *processed = n;
  return hr;
}
