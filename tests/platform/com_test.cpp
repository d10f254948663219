// The COM and DirectShow shape of the platform layer: GUID text, the classes registry read from
// its text file, class creation from the layer and from modules, wide strings, and a graph of
// two small filters that negotiate a type, run and pass samples.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "win32.h"
#include "win32_com_testing.h"
#include "win32_dshow.h"

namespace {
namespace fs = std::filesystem;

// Gives each test that uses it a private folder and points the COM layer there, so registry text
// and modules come from files the test puts in place itself. Text passes through WriteRegistry and
// is then seen through the Reg calls or CoCreateInstance. Out, In and Filter make up a minimal
// graph: a Filter owns one pin and the lock that pin shares. Out offers types until one is
// accepted, and samples then go from GetDeliveryBuffer through Deliver to In::Receive. Buffers can
// be had only between Run and Stop, so the graph test connects, runs, delivers and stops in that
// order.
class ComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests running at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("kuv_com_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / KUV_COM_MODULE_FOLDER);
    KuvSetComFolder(dir_.c_str());
  }
  // The layer is turned away from the folder before the folder is deleted.
  void TearDown() override {
    KuvSetComFolder(nullptr);
    fs::remove_all(dir_);
  }
  void WriteRegistry(const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the folder is set again. Binary mode keeps CRLF and NUL bytes as given.
    std::ofstream(dir_ / KUV_COM_REGISTRY_FILE, std::ios::binary) << text;
    KuvSetComFolder(dir_.c_str());
  }
  fs::path dir_;
};

TEST(GuidText, RoundTripsAndRefusesMalformedText) {
  const GUID g{0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
  char text[KUV_GUID_TEXT_CHARS];
  // 32 hex digits, 4 hyphens and 2 braces make 38; the NUL is not counted, so the buffer needs 39.
  EXPECT_EQ(GuidToText(g, text, sizeof(text)), 38);
  EXPECT_STREQ(text, "{73647561-0000-0010-8000-00AA00389B71}");
  GUID back{};
  ASSERT_EQ(GuidFromText("{73647561-0000-0010-8000-00aa00389b71}", &back), S_OK);
  EXPECT_EQ(back, g);
  // Each text breaks one rule: empty, no braces, a digit short, no closing brace, a letter that is
  // not hex, a plus for a hyphen, a digit too many.
  for (const char* bad : {"", "73647561-0000-0010-8000-00AA00389B71", "{73647561-0000-0010-8000-00AA00389B7}",
                          "{73647561-0000-0010-8000-00AA00389B71", "{7364756G-0000-0010-8000-00AA00389B71}",
                          "{73647561+0000-0010-8000-00AA00389B71}", "{73647561-0000-0010-8000-00AA00389B711}"}) {
    EXPECT_EQ(GuidFromText(bad, &back), E_INVALIDARG) << bad;
    // back still holds g when the loop starts, so the first round shows that a failed parse clears
    // the result and doesn't just leave it alone.
    EXPECT_EQ(back, GUID_NULL) << bad;
  }
}

TEST(WideText, ConvertsAndCutsOnCharacterBoundaries) {
  const WCHAR wide[] = u"Gain \u00e9 \U0001F3B5";
  char out[64];
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, out, sizeof(out), nullptr, nullptr);
  EXPECT_EQ(std::string(out), "Gain \xc3\xa9 \xf0\x9f\x8e\xb5");
  // 5 bytes for "Gain ", 2 for the accented letter, 1 for the space, 4 for the surrogate pair and
  // 1 for the NUL, which counts because the length was given as -1.
  EXPECT_EQ(n, 13);
  // Too small: what fits, never half a character, and a NUL.
  char small[8];
  // The 7 bytes up to the accented letter plus the NUL fill all 8. The return value is 0 although
  // the buffer holds usable text, so 0 doesn't mean that nothing was written.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, small, sizeof(small), nullptr, nullptr), 0);
  EXPECT_EQ(std::string(small), "Gain \xc3\xa9");
  LPOLESTR dup = KuvWideDup("Level 7");
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(std::u16string(dup), u"Level 7");
  CoTaskMemFree(dup);
}

TEST_F(ComTest, RegistryReadsKeysInFileOrderWithValues) {
  // B stands before A so that file order differs from sorted order, and CRLF and LF endings are
  // mixed. The explicit length of 13 carries the NUL into the text and stops at the closing
  // bracket, so the last line has no newline.
  WriteRegistry(
      "; comment\r\n"
      "[Filter\\B]\r\n@=\"Second \\\"quoted\\\"\"\r\n"
      "[Filter\\A]\n@=\"First\"\n"
      "[CLSID\\A]\n\"Merit\"=dword:00200001\n\"Text\"=\"x\"\n"
      "[CLSID\\A\\Pins\\InPut\\Types\\T]\n"
      "\"Orphan\" = broken line\n"
      "[Unclosed\n"
      "@=\"ignored: no key\"\n" +
      std::string("[Filter\\\0Nul]\n", 13));  // a NUL in a name: no key (it would read as none)
  HKEY filters = nullptr;
  // No section is named just Filter: the key exists because sections below it do.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Filter", 0, KEY_READ, &filters), ERROR_SUCCESS);
  char name[64];
  DWORD chars = sizeof(name);
  ASSERT_EQ(RegEnumKeyEx(filters, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "B");
  // The count is both room and result, so it has to be set back to the full size before each call.
  chars = sizeof(name);
  ASSERT_EQ(RegEnumKeyEx(filters, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "A");
  chars = sizeof(name);
  // Only B and A are listed; the name with the NUL added no third key.
  EXPECT_EQ(RegEnumKeyEx(filters, 2, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  // Room for the NUL alone, while "B" needs two characters.
  chars = 1;
  EXPECT_EQ(RegEnumKeyEx(filters, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  HKEY b = nullptr;
  ASSERT_EQ(RegOpenKeyEx(filters, "b", 0, KEY_READ, &b), ERROR_SUCCESS);  // names compare without case
  char text[64] = {};
  DWORD type = 0, bytes = sizeof(text);
  ASSERT_EQ(RegQueryValueEx(b, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_STREQ(text, "Second \"quoted\"");
  // 15 characters once the escaped quotes are unescaped, plus the NUL.
  EXPECT_EQ(bytes, 16u);
  bytes = 4;
  EXPECT_EQ(RegQueryValueEx(b, "", nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes), ERROR_MORE_DATA);
  // On ERROR_MORE_DATA the size comes back as the bytes needed, 16, not the 4 offered.
  EXPECT_EQ(bytes, 16u);
  RegCloseKey(b);
  RegCloseKey(filters);

  HKEY a = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\A", 0, KEY_READ, &a), ERROR_SUCCESS);
  DWORD merit = 0;
  bytes = sizeof(merit);
  ASSERT_EQ(RegQueryValueEx(a, "Merit", nullptr, &type, reinterpret_cast<BYTE*>(&merit), &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  // The digits after dword: are read as hexadecimal.
  EXPECT_EQ(merit, 0x200001u);
  EXPECT_EQ(RegQueryValueEx(a, "Orphan", nullptr, &type, nullptr, &bytes), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueEx(a, nullptr, nullptr, &type, nullptr, &bytes), ERROR_FILE_NOT_FOUND);
  RegCloseKey(a);
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\a\\pins\\input\\types\\t", 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  // Names must match a whole path step, so "In" doesn't find "InPut", and the empty step between
  // two backslashes matches nothing.
  for (const char* missing : {"CLSID\\A\\Pins\\In", "Unclosed", "CLSID\\\\A", "Filter\\C"})
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, missing, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND) << missing;
  // A closed handle is refused, not used.
  EXPECT_EQ(RegCloseKey(a), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueEx(a, "Merit", nullptr, &type, nullptr, &bytes), ERROR_INVALID_HANDLE);
}

TEST_F(ComTest, ClassesComeFromTheLayerOrFromModulesInTheirFolderOnly) {
  IGraphBuilder* graph = nullptr;
  // No registry text has been written yet, so this class can only come from the layer itself.
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&graph)),
            S_OK);
  IMediaControl* control = nullptr;
  EXPECT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
  control->Release();
  graph->Release();

  fs::copy_file(std::string(KUV_TEST_DX_DIR) + "/DirectX_Filters/test_dx_filters.so",
                dir_ / KUV_COM_MODULE_FOLDER / "test_dx_filters.so");
  // The same working module also goes outside the module folder, so class 2 fails because of where
  // its file lies and not because the file is absent.
  fs::copy_file(std::string(KUV_TEST_DX_DIR) + "/DirectX_Filters/test_dx_filters.so", dir_ / "outside.so");
  WriteRegistry(
      "[CLSID\\{D1A5E000-0000-4000-8000-000000000001}\\InprocServer32]\n@=\"test_dx_filters.so\"\n"
      "[CLSID\\{D1A5E000-0000-4000-8000-000000000002}\\InprocServer32]\n@=\"../outside.so\"\n"
      "[CLSID\\{D1A5E000-0000-4000-8000-000000000003}\\InprocServer32]\n@=\"missing.so\"\n"
      "[CLSID\\{D1A5E000-0000-4000-8000-0000000000FF}\\InprocServer32]\n@=\"test_dx_filters.so\"\n");
  // n becomes the last byte of the class id, the last two hex digits of the keys above: 0xFF gives
  // the key ending in FF. That key names a module that loads but has no such class, while 4 has no
  // key at all.
  auto create = [](int n, IBaseFilter** out) {
    CLSID c{0xD1A5E000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, static_cast<BYTE>(n)}};
    return CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(out));
  };
  IBaseFilter* f = nullptr;
  ASSERT_EQ(create(1, &f), S_OK);
  EXPECT_EQ(f->QueryInterface(IID_IPin, reinterpret_cast<void**>(&graph)), E_NOINTERFACE);
  f->Release();
  EXPECT_EQ(create(2, &f), CO_E_DLLNOTFOUND);
  EXPECT_EQ(create(3, &f), CO_E_DLLNOTFOUND);
  EXPECT_EQ(create(0xFF, &f), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(create(4, &f), REGDB_E_CLASSNOTREG);
  // f still held the released filter from the first create, so a failing create must have set it
  // to null.
  EXPECT_EQ(f, nullptr);
}

// ---- A graph of a source and a sink built here ----------------------------------------------
constexpr BYTE kFormat[18] = {3, 0, 2, 0, 0x80, 0xBB, 0, 0, 0, 0xEE, 5, 0, 8, 0, 32, 0, 0, 0};

class Filter;
class Out : public CBaseOutputPin {
 public:
  Out(CBaseFilter* f, CRITICAL_SECTION* l, HRESULT* hr, int offers) : CBaseOutputPin("o", f, l, hr, u"o"), offers_(offers) {}
  // S_FALSE also passes SUCCEEDED, so a caller has to compare with S_OK to see a refusal.
  HRESULT CheckMediaType(const CMediaType* t) override {
    return *t->Type() == MEDIATYPE_Audio && t->FormatLength() == 18 ? S_OK : S_FALSE;
  }
  // With two offers, position 0 is video, which CheckMediaType refuses, position 1 is audio, and
  // position 2 ends the list.
  HRESULT GetMediaType(int position, CMediaType* t) override {
    if (position < 0 || position >= offers_) return VFW_S_NO_MORE_ITEMS;
    t->SetType(position == 0 ? &MEDIATYPE_Video : &MEDIATYPE_Audio);
    t->SetFormatType(&FORMAT_WaveFormatEx);
    t->SetFormat(kFormat, 18);
    return S_OK;
  }
  // Overrides any count and size already asked for. A single buffer lets the graph test see
  // exactly when it is taken and when it is given back.
  HRESULT DecideBufferSize(IMemAllocator* a, ALLOCATOR_PROPERTIES* p) override {
    p->cBuffers = 1;
    p->cbBuffer = 64;
    ALLOCATOR_PROPERTIES actual{};
    return a->SetProperties(p, &actual);
  }
  int offers_;
};
// Looks at the major type alone, whereas Out also wants a format of 18 bytes.
class In : public CBaseInputPin {
 public:
  In(CBaseFilter* f, CRITICAL_SECTION* l, HRESULT* hr) : CBaseInputPin("i", f, l, hr, u"i") {}
  HRESULT CheckMediaType(const CMediaType* t) override { return *t->Type() == MEDIATYPE_Audio ? S_OK : S_FALSE; }
  HRESULT Receive(IMediaSample* s) override {
    // The base class decides first whether the sample may come in; only accepted samples add to
    // the count.
    const HRESULT hr = CBaseInputPin::Receive(s);
    if (hr == S_OK) received += s->GetActualDataLength();
    return hr;
  }
  LONG received = 0;
};
class Filter : public CBaseFilter {
 public:
  // The base class gets the address of lock_ before it is initialised, so nothing may enter the
  // lock until the body has run its first line. The pin shares the lock and is therefore created
  // after it.
  explicit Filter(bool source) : CBaseFilter("f", nullptr, &lock_, GUID_NULL) {
    InitializeCriticalSection(&lock_);
    HRESULT hr = S_OK;
    if (source) pin_ = out = new Out(this, &lock_, &hr, 2);
    else pin_ = in = new In(this, &lock_, &hr);
  }
  ~Filter() override {
    // The pin holds a pointer to the lock, so it goes first.
    delete pin_;
    DeleteCriticalSection(&lock_);
  }
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? pin_ : nullptr; }
  CRITICAL_SECTION lock_;
  // Owns the pin; out and in are typed views of the same object, and one of them stays null.
  CBasePin* pin_ = nullptr;
  Out* out = nullptr;
  In* in = nullptr;
};

TEST_F(ComTest, AGraphNegotiatesRunsDeliversAndLetsEverythingGo) {
  // Taken before anything is created, so objects held elsewhere don't affect the comparison at the
  // end.
  const LONG before = KuvComObjectCount();
  IGraphBuilder* graph = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&graph)),
            S_OK);
  auto* source = new Filter(true);
  auto* sink = new Filter(false);
  // The test's own references keep both filters alive after RemoveFilter and after the graph is
  // gone, as their pins are still read then.
  source->AddRef();
  sink->AddRef();
  ASSERT_EQ(graph->AddFilter(source, u"source"), S_OK);
  EXPECT_EQ(graph->AddFilter(source, u"again"), E_INVALIDARG);
  EXPECT_EQ(graph->AddFilter(sink, u"source"), VFW_E_DUPLICATE_NAME);
  ASSERT_EQ(graph->AddFilter(sink, u"sink"), S_OK);
  // Wrong directions are refused; the video offer is passed over for the audio one.
  EXPECT_NE(graph->ConnectDirect(sink->in, source->out, nullptr), S_OK);
  ASSERT_EQ(graph->ConnectDirect(source->out, sink->in, nullptr), S_OK);
  EXPECT_EQ(source->out->CurrentMediaType().majortype, MEDIATYPE_Audio);
  EXPECT_EQ(sink->in->CurrentMediaType().majortype, MEDIATYPE_Audio);
  EXPECT_EQ(graph->ConnectDirect(source->out, sink->in, nullptr), VFW_E_ALREADY_CONNECTED);

  // Stopped: no buffers and no receiving.
  IMediaSample* sample = nullptr;
  EXPECT_EQ(source->out->GetDeliveryBuffer(&sample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
  IMediaControl* control = nullptr;
  graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  ASSERT_EQ(control->Run(), S_OK);
  ASSERT_EQ(source->out->GetDeliveryBuffer(&sample, nullptr, nullptr, 0), S_OK);
  IMediaSample* second = nullptr;
  // sample holds the only buffer, so a second request times out.
  EXPECT_EQ(source->out->GetDeliveryBuffer(&second, nullptr, nullptr, 0), VFW_E_TIMEOUT);  // one buffer
  EXPECT_EQ(sample->GetSize(), 64);
  // One byte over the 64 agreed in DecideBufferSize.
  EXPECT_EQ(sample->SetActualDataLength(65), VFW_E_BUFFER_OVERFLOW);
  sample->SetActualDataLength(48);
  EXPECT_EQ(source->out->Deliver(sample), S_OK);
  // Hands the only buffer back; without this the next GetDeliveryBuffer would time out too.
  sample->Release();
  EXPECT_EQ(sink->in->received, 48);
  ASSERT_EQ(source->out->GetDeliveryBuffer(&sample, nullptr, nullptr, 0), S_OK);  // the buffer came back
  // sample was taken while running and is kept across Stop, so the refusal that follows comes from
  // the state and not from a missing buffer.
  control->Stop();
  EXPECT_EQ(source->out->Deliver(sample), VFW_E_WRONG_STATE);
  sample->Release();

  // Removing the sink leaves both pins unconnected.
  ASSERT_EQ(graph->RemoveFilter(sink), S_OK);
  EXPECT_FALSE(source->out->IsConnected());
  EXPECT_FALSE(sink->in->IsConnected());
  EXPECT_EQ(graph->RemoveFilter(sink), VFW_E_NOT_IN_GRAPH);
  // This is a separate reference to the graph, and the object count would not return to its start
  // without releasing it.
  control->Release();
  graph->Release();
  source->Release();
  sink->Release();
  EXPECT_EQ(KuvComObjectCount(), before);
}

TEST(MemStream, ReadsWritesGrowsAndSeeks) {
  const BYTE start[4] = {1, 2, 3, 4};
  IStream* s = SHCreateMemStream(start, 4);
  ASSERT_NE(s, nullptr);
  BYTE got[8] = {};
  ULONG n = 0;
  // Asking for 8 of 4 bytes yields the 4 there are, with S_FALSE for the short read, and leaves
  // the position at the end.
  EXPECT_EQ(s->Read(got, 8, &n), S_FALSE);
  EXPECT_EQ(n, 4u);
  // Writes at position 4, so the stream grows to 8 bytes: 1 2 3 4 a b c d.
  EXPECT_EQ(s->Write("abcd", 4, &n), S_OK);
  LARGE_INTEGER to{};
  to.QuadPart = 2;
  ULARGE_INTEGER at{};
  ASSERT_EQ(s->Seek(to, STREAM_SEEK_SET, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 2u);
  EXPECT_EQ(s->Read(got, 4, &n), S_OK);
  EXPECT_EQ(std::memcmp(got, "\3\4ab", 4), 0);
  to.QuadPart = -100;
  // The last read ended at position 6, so -100 would land before the start.
  EXPECT_NE(s->Seek(to, STREAM_SEEK_CUR, nullptr), S_OK);
  s->Release();
}

}  // namespace

namespace {

TEST_F(ComTest, WinHelpNeverStartsAProgramAndIgnoresMissingFiles) {
  const fs::path program = dir_ / KUV_COM_MODULE_FOLDER / "help.sh";
  // If run, the script leaves a file named "ran", which the last check looks for.
  std::ofstream(program) << "#!/bin/sh\ntouch '" << (dir_ / "ran").string() << "'\n";
  // Made executable so that a refusal can't be put down to missing permission.
  fs::permissions(program, fs::perms::owner_all);
  EXPECT_EQ(WinHelp(nullptr, "help.sh", HELP_CONTEXT, 3), FALSE);  // beside the modules, executable
  EXPECT_EQ(WinHelp(nullptr, program.c_str(), HELP_FINDER, 0), FALSE);
  // A missing file counts as handled, while an existing program is refused with FALSE, except for
  // HELP_QUIT, which succeeds whatever file is named.
  EXPECT_EQ(WinHelp(nullptr, "missing.hlp", HELP_CONTEXT, 3), TRUE);
  EXPECT_EQ(WinHelp(nullptr, program.c_str(), HELP_QUIT, 0), TRUE);
  EXPECT_EQ(WinHelp(nullptr, "", HELP_CONTEXT, 0), TRUE);
  EXPECT_FALSE(fs::exists(dir_ / "ran"));
}

}  // namespace
