// A stream in memory: reads, writes that grow it, and seeks.
#include <cstring>
#include <new>
#include <vector>

#include "com/com_internal.h"
#include "win32_dshow.h"

namespace {

// Provides a growable byte stream with a single position shared by reads, writes and seeks.
// SHCreateMemStream fills it with a copy of the given bytes and hands it out with one reference,
// positioned at the start. The position may lie past the end of the data: a read there yields
// nothing, while a write first extends the data up to it.
constexpr size_t kStreamLimit = 256u << 20;  // writes beyond fail

class MemStream : public CUnknown, public IStream {
 public:
  MemStream() : CUnknown("stream", nullptr) {}
  KUV_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IStream) return GetInterface(static_cast<IStream*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
  }
  HRESULT Read(void* data, ULONG bytes, ULONG* read) override {
    if (data == nullptr && bytes != 0) return E_POINTER;
    // Past the end nothing is left, and the test keeps the unsigned subtraction from wrapping.
    const size_t left = at_ < bytes_.size() ? bytes_.size() - at_ : 0;
    const size_t n = bytes < left ? bytes : left;
    if (n != 0) std::memcpy(data, bytes_.data() + at_, n);
    at_ += n;
    if (read != nullptr) *read = static_cast<ULONG>(n);
    // A short read is S_FALSE, not an error: with 10 bytes held and the position at 6, asking for
    // 8 copies 4.
    return n == bytes ? S_OK : S_FALSE;
  }
  HRESULT Write(const void* data, ULONG bytes, ULONG* written) override {
    if (written != nullptr) *written = 0;
    if (data == nullptr && bytes != 0) return E_POINTER;
    if (at_ + bytes > kStreamLimit) return STG_E_MEDIUMFULL;
    try {
      // Grows only when the write passes the end, and resize fills a gap with zeros: 10 bytes
      // held, position 20 and 4 written makes 24, with bytes 10 to 19 zero. The position has not
      // moved yet if this fails.
      if (at_ + bytes > bytes_.size()) bytes_.resize(at_ + bytes);
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    if (bytes != 0) std::memcpy(bytes_.data() + at_, data, bytes);
    at_ += bytes;
    if (written != nullptr) *written = bytes;
    return S_OK;
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    int64_t base = 0;
    if (origin == STREAM_SEEK_CUR) base = static_cast<int64_t>(at_);
    else if (origin == STREAM_SEEK_END) base = static_cast<int64_t>(bytes_.size());
    else if (origin != STREAM_SEEK_SET) return STG_E_INVALIDFUNCTION;
    const int64_t to = base + move.QuadPart;
    // The end of the data is no bound here, only the start and kStreamLimit, and a refused seek
    // leaves the position alone.
    if (to < 0 || static_cast<uint64_t>(to) > kStreamLimit) return STG_E_INVALIDFUNCTION;
    at_ = static_cast<size_t>(to);
    if (position != nullptr) position->QuadPart = static_cast<ULONGLONG>(to);
    return S_OK;
  }
  bool Init(const BYTE* data, UINT size) {
    try {
      if (data != nullptr && size != 0) bytes_.assign(data, data + size);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

 private:
  std::vector<BYTE> bytes_;
  size_t at_ = 0;
};

}  // namespace

IStream* SHCreateMemStream(const BYTE* data, UINT size) {
  auto* s = new (std::nothrow) MemStream();
  if (s == nullptr) return nullptr;
  if (!s->Init(data, size)) {
    // No reference has been taken yet, so the object is deleted directly.
    delete s;
    return nullptr;
  }
  s->AddRef();
  return s;
}
