// Identifiers of the DirectShow shape, media types with their format blocks, and the 18-byte
// WAVEFORMATEX written and read field by field.
#include <cstdlib>
#include <cstring>

#include "win32_dshow.h"

// Defines the interface and class identifiers and manages the memory that media types own. A media
// type owns its format block, which comes from task memory, and one reference on pUnk;
// FreeMediaType gives both back and the other functions build on it. CMediaType wraps the same
// rules in constructors, assignment and a destructor. The wave format functions move the header to
// and from a fixed 18-byte layout, independent of the struct's padding and the machine's byte
// order.
#define KUV_GUID(name, a, b, c, d0, d1, d2, d3, d4, d5, d6, d7) \
  const GUID name = {a, b, c, {d0, d1, d2, d3, d4, d5, d6, d7}}

// The audio and video types differ only in their first field, so a comparison has to include it.
KUV_GUID(MEDIATYPE_Audio, 0x73647561, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
KUV_GUID(MEDIATYPE_Video, 0x73646976, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
KUV_GUID(MEDIASUBTYPE_PCM, 0x00000001, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
KUV_GUID(MEDIASUBTYPE_IEEE_FLOAT, 0x00000003, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
KUV_GUID(FORMAT_WaveFormatEx, 0x05589F81, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
KUV_GUID(CLSID_FilterGraph, 0xE436EBB3, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
KUV_GUID(IID_IBaseFilter, 0x56A86895, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
KUV_GUID(IID_IPin, 0x56A86891, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
KUV_GUID(IID_IEnumPins, 0x56A86892, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
KUV_GUID(IID_IEnumMediaTypes, 0x89C31040, 0x846B, 0x11CE, 0x97, 0xD3, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
KUV_GUID(IID_IMemInputPin, 0x56A8689D, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
KUV_GUID(IID_IMemAllocator, 0x56A8689C, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
KUV_GUID(IID_IMediaSample, 0x56A8689A, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
KUV_GUID(IID_IFilterGraph, 0x56A8689F, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
KUV_GUID(IID_IGraphBuilder, 0x56A868A9, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
KUV_GUID(IID_IMediaControl, 0x56A868B1, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
KUV_GUID(IID_IStream, 0x0000000C, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
KUV_GUID(IID_IPersistStream, 0x00000109, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
KUV_GUID(IID_ISpecifyPropertyPages, 0xB196B28B, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
KUV_GUID(IID_IPropertyPage, 0xB196B28D, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
KUV_GUID(IID_IPropertyPageSite, 0xB196B28C, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
KUV_GUID(IID_IFilterPresets, 0x36A22460, 0x0CC9, 0x11D0, 0x85, 0x74, 0x00, 0xA0, 0xC9, 0x05, 0x39, 0x12);

// ============================================================================================
// WAVEFORMATEX
// ============================================================================================
namespace {
void Put16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
// Low byte first: 44100 is 0x0000AC44 and is stored as 44 AC 00 00.
void Put32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
WORD Get16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
// The top byte is widened to DWORD before the shift, since shifting a value of 0x80 or more by 24
// as an int would run into the sign bit.
DWORD Get32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24; }
}  // namespace

// The last field starts at offset 16 and takes two bytes, so out must have room for 18. cbSize is
// written as a number only; extra format bytes that it counts are not written here.
void WriteWaveFormat(const WAVEFORMATEX& f, BYTE* out) {
  Put16(out + 0, f.wFormatTag);
  Put16(out + 2, f.nChannels);
  Put32(out + 4, f.nSamplesPerSec);
  Put32(out + 8, f.nAvgBytesPerSec);
  Put16(out + 12, f.nBlockAlign);
  Put16(out + 14, f.wBitsPerSample);
  Put16(out + 16, f.cbSize);
}

// The offsets must stay the same as in WriteWaveFormat. The caller provides at least 18 readable
// bytes, as no length is passed in to check.
void ReadWaveFormat(const BYTE* in, WAVEFORMATEX* f) {
  f->wFormatTag = Get16(in + 0);
  f->nChannels = Get16(in + 2);
  f->nSamplesPerSec = Get32(in + 4);
  f->nAvgBytesPerSec = Get32(in + 8);
  f->nBlockAlign = Get16(in + 12);
  f->wBitsPerSample = Get16(in + 14);
  f->cbSize = Get16(in + 16);
}

// ============================================================================================
// Media types
// ============================================================================================
void FreeMediaType(AM_MEDIA_TYPE& t) {
  if (t.pbFormat != nullptr) CoTaskMemFree(t.pbFormat);
  // Clearing the pointers and the length makes a second call harmless and leaves the struct ready
  // for reuse.
  t.pbFormat = nullptr;
  t.cbFormat = 0;
  if (t.pUnk != nullptr) t.pUnk->Release();
  t.pUnk = nullptr;
}

// The target's old contents are overwritten without being released, so dst must not own anything
// on entry; the assignment operator calls Clear first for this reason.
HRESULT CopyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src) {
  if (dst == nullptr || src == nullptr) return E_POINTER;
  *dst = *src;
  // The struct copy has just brought over the source's pointer. It is dropped here so that the two
  // never own the same block, and a source with a length but no block ends up with neither.
  dst->pbFormat = nullptr;
  dst->cbFormat = 0;
  if (src->cbFormat != 0 && src->pbFormat != nullptr) {
    dst->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(src->cbFormat));
    if (dst->pbFormat == nullptr) return E_OUTOFMEMORY;
    std::memcpy(dst->pbFormat, src->pbFormat, src->cbFormat);
    dst->cbFormat = src->cbFormat;
  }
  // The copied pointer is a second owner, so it needs a reference of its own to match the Release
  // in FreeMediaType.
  if (dst->pUnk != nullptr) dst->pUnk->AddRef();
  return S_OK;
}

// A null source gives an empty, zeroed media type. The result goes back through DeleteMediaType,
// which frees the struct as well as its contents.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* src) {
  auto* t = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (t == nullptr) return nullptr;
  std::memset(t, 0, sizeof(*t));
  if (src != nullptr && FAILED(CopyMediaType(t, src))) {
    FreeMediaType(*t);
    CoTaskMemFree(t);
    return nullptr;
  }
  return t;
}

// Only for a struct that itself came from CoTaskMemAlloc, as CreateMediaType's does; one held
// inside another object takes FreeMediaType.
void DeleteMediaType(AM_MEDIA_TYPE* t) {
  if (t == nullptr) return;
  FreeMediaType(*t);
  CoTaskMemFree(t);
}

// Starts from all zeros so that the destructor or Clear finds null pointers and has nothing to
// release.
CMediaType::CMediaType() { std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE)); }
CMediaType::CMediaType(const AM_MEDIA_TYPE& other) : CMediaType() { CopyMediaType(this, &other); }
CMediaType::CMediaType(const CMediaType& other) : CMediaType() { CopyMediaType(this, &other); }
CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& other) {
  // Assigning an object to itself must be skipped, since Clear would free the format block before
  // it could be copied.
  if (&other != this) {
    Clear();
    CopyMediaType(this, &other);
  }
  return *this;
}
// The cast picks the overload above; without it the statement would call itself without end.
CMediaType& CMediaType::operator=(const CMediaType& other) { return *this = static_cast<const AM_MEDIA_TYPE&>(other); }
CMediaType::~CMediaType() { FreeMediaType(*this); }

void CMediaType::Clear() {
  FreeMediaType(*this);
  std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
}

// The new block is filled before the old one is freed, so bytes may point into the current format
// and a failed allocation leaves that format unchanged. A length of zero removes the block;
// otherwise bytes must not be null.
bool CMediaType::SetFormat(const BYTE* bytes, ULONG length) {
  BYTE* copy = nullptr;
  if (length != 0) {
    copy = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (copy == nullptr) return false;
    std::memcpy(copy, bytes, length);
  }
  if (pbFormat != nullptr) CoTaskMemFree(pbFormat);
  pbFormat = copy;
  cbFormat = length;
  return true;
}
