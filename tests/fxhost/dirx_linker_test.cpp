// The linker filters and the property site on their own: pins, the media-type check and offer
// with the 18-byte format, and the site's answers.
#include <gtest/gtest.h>

#include <cstring>

#include "fxhost/dirx_host.h"

namespace {

// Tests the linker filters and the property site directly, with no filter graph and no running
// host. FloatStereo supplies the format that the sink is given and that its pin must then offer
// and accept; its rate fields agree, 48000 frames of 8 bytes being 384000 bytes per second. The
// filters and the site are reference counted, so each test takes a reference right after new and
// ends with Release instead of delete.
WAVEFORMATEX FloatStereo() {
  WAVEFORMATEX f{};
  f.wFormatTag = 3;
  f.nChannels = 2;
  f.nSamplesPerSec = 48000;
  f.nAvgBytesPerSec = 384000;
  f.nBlockAlign = 8;
  f.wBitsPerSample = 32;
  return f;
}

TEST(DirXLinker, PinsAreMadeOnceAndOnlyPinZeroExists) {
  auto* source = new CDirXLinkerSource();
  auto* sink = new CDirXLinkerSink();
  source->AddRef();
  sink->AddRef();
  EXPECT_EQ(source->GetPin(1), nullptr);
  EXPECT_EQ(sink->GetPin(-1), nullptr);
  CBasePin* out = source->GetPin(0);
  ASSERT_NE(out, nullptr);
  // The pin is made on the first request and kept, so later calls must return the same pointer.
  EXPECT_EQ(source->GetPin(0), out);
  EXPECT_EQ(sink->GetPin(0), sink->GetPin(0));
  PIN_DIRECTION d;
  out->QueryDirection(&d);
  EXPECT_EQ(d, PINDIR_OUTPUT);
  sink->GetPin(0)->QueryDirection(&d);
  EXPECT_EQ(d, PINDIR_INPUT);
  EXPECT_EQ(source->GetPinCount(), 1);
  source->Release();
  sink->Release();
}

TEST(DirXLinker, TypesAreCheckedAndOfferedByTheFirst18FormatBytes) {
  auto* sink = new CDirXLinkerSink();
  sink->AddRef();
  sink->SetFormat(FloatStereo());
  CBasePin* in = sink->GetPin(0);
  CMediaType offered;
  ASSERT_EQ(in->GetMediaType(0, &offered), S_OK);
  // The sink offers a single type, so position 1 is already past the end.
  EXPECT_EQ(in->GetMediaType(1, &offered), VFW_S_NO_MORE_ITEMS);
  CMediaType t;
  ASSERT_EQ(in->GetMediaType(0, &t), S_OK);
  EXPECT_EQ(t.majortype, MEDIATYPE_Audio);
  EXPECT_EQ(t.subtype, MEDIASUBTYPE_PCM);  // also for float: the tag tells them apart
  EXPECT_EQ(t.formattype, FORMAT_WaveFormatEx);
  ASSERT_EQ(t.cbFormat, 18u);
  // The comparison covers the whole WAVEFORMATEX as it lies in memory, including its closing
  // cbSize field.
  const BYTE want[18] = {3, 0, 2, 0, 0x80, 0xBB, 0, 0, 0, 0xDC, 5, 0, 8, 0, 32, 0, 0, 0};
  EXPECT_EQ(std::memcmp(t.pbFormat, want, 18), 0);
  EXPECT_EQ(in->CheckMediaType(&t), S_OK);

  struct Case {
    const char* what;
    void (*change)(CMediaType&);
  } cases[] = {
      {"video", [](CMediaType& m) { m.majortype = MEDIATYPE_Video; }},
      {"another format type", [](CMediaType& m) { m.formattype = GUID_NULL; }},
      {"another rate", [](CMediaType& m) { m.pbFormat[4] = 0x44; }},
      {"a short format", [](CMediaType& m) { m.SetFormat(m.pbFormat, 17); }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of the accepted type, so only one thing differs at a
    // time.
    CMediaType m(t);
    c.change(m);
    // S_FALSE passes SUCCEEDED, so the exact value is compared.
    EXPECT_EQ(in->CheckMediaType(&m), S_FALSE) << c.what;
  }
  CMediaType sub(t);
  sub.subtype = MEDIASUBTYPE_IEEE_FLOAT;  // the subtype is not looked at
  EXPECT_EQ(in->CheckMediaType(&sub), S_OK);
  sink->Release();
}

TEST(DirXLinker, TheSiteAnswersAsAPageExpects) {
  auto* site = new CPropSite(&GUID_NULL, nullptr);
  site->AddRef();
  IPropertyPageSite* s = nullptr;
  // QueryInterface adds a reference of its own, hence the two releases at the end.
  ASSERT_EQ(site->QueryInterface(IID_IPropertyPageSite, reinterpret_cast<void**>(&s)), S_OK);
  LCID locale = 0;
  EXPECT_EQ(s->GetLocaleID(&locale), S_OK);
  EXPECT_EQ(locale, GetThreadLocale());
  // A value that is not null but no real object either: it may be overwritten but never used.
  IUnknown* container = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(s->GetPageContainer(&container), E_NOTIMPL);
  EXPECT_EQ(s->TranslateAccelerator(nullptr), S_FALSE);
  EXPECT_EQ(s->OnStatusChange(1), S_OK);
  // A page of an unregistered class cannot be made.
  EXPECT_TRUE(FAILED(site->CreatePage(0, 0)));
  s->Release();
  site->Release();
}

}  // namespace
