// The layer's own filter graph manager (CLSID_FilterGraph): a list of named filters, direct
// connections between their pins, and a media control that runs and stops them all. There is
// no clock: Run starts every filter at time 0 and samples flow as they are delivered.
#include <cstring>
#include <new>
#include <vector>

#include "com/com_internal.h"
#include "win32_dshow.h"

namespace {

// Keeps a list of named filters, wires their pins together and passes run, pause and stop on to
// them. AddFilter takes a reference that RemoveFilter gives back, and removal stops the filter and
// undoes its connections before letting it go. ConnectDirect accepts only pins whose filters are
// already in the list, so filters must be added before they are connected. Names match when they
// agree up to the NUL or over the whole fixed length.
bool SameName(LPCWSTR a, LPCWSTR b) {
  for (int i = 0; i < KUV_NAME_CHARS; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

class FilterGraph : public CUnknown, public IGraphBuilder, public IMediaControl {
 public:
  FilterGraph() : CUnknown("graph", nullptr) {}
  // The loop ends because RemoveFilter erases the entry it is given. Taking filters from the back
  // leaves the others in place.
  ~FilterGraph() override {
    Stop();
    while (!entries_.empty()) RemoveFilter(entries_.back().filter);
  }
  KUV_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IFilterGraph || iid == IID_IGraphBuilder) return GetInterface(static_cast<IGraphBuilder*>(this), out);
    if (iid == IID_IMediaControl) return GetInterface(static_cast<IMediaControl*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
  }

  // ---- IFilterGraph ----
  HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override {
    if (filter == nullptr) return E_POINTER;
    WCHAR given[KUV_NAME_CHARS] = {};
    // Longer names are cut to KUV_NAME_CHARS - 1, and the zeroed array supplies the NUL. The
    // duplicate check sees the cut name, and a null name counts as an empty one, so only one
    // unnamed filter fits.
    for (int i = 0; name != nullptr && name[i] != 0 && i < KUV_NAME_CHARS - 1; ++i) given[i] = name[i];
    for (const Entry& e : entries_) {
      if (e.filter == filter) return E_INVALIDARG;
      if (SameName(e.name, given)) return VFW_E_DUPLICATE_NAME;
    }
    Entry e{};
    e.filter = filter;
    std::memcpy(e.name, given, sizeof(given));
    // The filter is told of the graph before it is counted or listed, so when it refuses there is
    // nothing to take back.
    const HRESULT hr = filter->JoinFilterGraph(static_cast<IFilterGraph*>(static_cast<IGraphBuilder*>(this)), e.name);
    if (FAILED(hr)) return hr;
    filter->AddRef();
    entries_.push_back(e);
    if (state_ != State_Stopped) filter->Run(0);
    return S_OK;
  }

  HRESULT RemoveFilter(IBaseFilter* filter) override {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].filter != filter) continue;
      filter->Stop();
      // Its pins leave their connections, on both sides.
      IEnumPins* pins = nullptr;
      if (SUCCEEDED(filter->EnumPins(&pins)) && pins != nullptr) {
        IPin* pin = nullptr;
        ULONG got = 0;
        // Next is asked for one pin at a time and hands over a reference, released after the
        // disconnect. The guard ends the loop after 1024 pins even if the enumerator never reports
        // an end.
        for (int guard = 0; guard < 1024 && pins->Next(1, &pin, &got) == S_OK && got == 1; ++guard) {
          Disconnect(pin);
          pin->Release();
        }
        pins->Release();
      }
      // The filter is told it has left while the graph's reference still holds it; that reference
      // goes last because it may be the final one.
      filter->JoinFilterGraph(nullptr, nullptr);
      entries_.erase(entries_.begin() + static_cast<long>(i));
      filter->Release();
      return S_OK;
    }
    return VFW_E_NOT_IN_GRAPH;
  }

  HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) override {
    if (out == nullptr || in == nullptr) return E_POINTER;
    PIN_DIRECTION d1, d2;
    if (FAILED(out->QueryDirection(&d1)) || FAILED(in->QueryDirection(&d2))) return E_POINTER;
    // The order of the arguments matters: the output pin comes first, and a swapped pair is
    // refused instead of being turned round.
    if (d1 != PINDIR_OUTPUT || d2 != PINDIR_INPUT) return VFW_E_INVALIDMEDIATYPE;
    if (!InGraph(out) || !InGraph(in)) return VFW_E_NOT_IN_GRAPH;
    return out->Connect(in, type);
  }

  HRESULT Disconnect(IPin* pin) override {
    if (pin == nullptr) return E_POINTER;
    IPin* other = nullptr;
    // Both ends hold their own record of the connection, so each is told. ConnectedTo hands over a
    // reference on the other pin, which is released here; an unconnected pin goes straight to its
    // own Disconnect.
    if (pin->ConnectedTo(&other) == S_OK && other != nullptr) {
      other->Disconnect();
      other->Release();
    }
    return pin->Disconnect();
  }

  HRESULT Connect(IPin* out, IPin* in) override { return ConnectDirect(out, in, nullptr); }

  // ---- IMediaControl ----
  HRESULT Run() override {
    for (const Entry& e : entries_) {
      const HRESULT hr = e.filter->Run(0);
      // One filter failing to start stops them all, including those already running, and Stop
      // leaves state_ as stopped.
      if (FAILED(hr)) {
        Stop();
        return hr;
      }
    }
    state_ = State_Running;
    return S_OK;
  }
  HRESULT Pause() override {
    for (const Entry& e : entries_) e.filter->Pause();
    state_ = State_Paused;
    return S_OK;
  }
  HRESULT Stop() override {
    for (const Entry& e : entries_) e.filter->Stop();
    state_ = State_Stopped;
    return S_OK;
  }
  HRESULT GetState(LONG, FILTER_STATE* state) override {
    if (state == nullptr) return E_POINTER;
    *state = state_;
    return S_OK;
  }

 private:
  struct Entry {
    IBaseFilter* filter;  // counted
    WCHAR name[KUV_NAME_CHARS];
  };
  bool InGraph(IPin* pin) {
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info)) || info.pFilter == nullptr) return false;
    bool found = false;
    for (const Entry& e : entries_) found = found || e.filter == info.pFilter;
    // QueryPinInfo hands over a counted filter pointer. It is released after the search, which
    // compares pointers only.
    info.pFilter->Release();
    return found;
  }
  std::vector<Entry> entries_;
  FILTER_STATE state_ = State_Stopped;
};

}  // namespace

namespace kuv::com {

HRESULT CreateBuiltInObject(REFCLSID clsid, REFIID iid, void** out) {
  if (clsid != CLSID_FilterGraph) return REGDB_E_CLASSNOTREG;
  auto* g = new (std::nothrow) FilterGraph();
  if (g == nullptr) return E_OUTOFMEMORY;
  // This temporary reference holds the new object during QueryInterface. After the Release only
  // the reference handed out through out keeps it, so an unsupported interface leaves no object
  // behind.
  g->AddRef();
  const HRESULT hr = g->QueryInterface(iid, out);
  g->Release();
  return hr;
}

}  // namespace kuv::com
