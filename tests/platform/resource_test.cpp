// Resource libraries: archives as data, damaged archives, bitmaps, strings, cursors, the
// program's own resources, native libraries, and the archiver tool as a real process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/gdi/bitmap_decode.h"
#include "win32.h"
#include "win32_testing.h"

namespace fs = std::filesystem;

namespace {

// Resource files are built byte by byte in memory, written to a temporary folder and loaded
// through the Win32-style calls, so the tests know the expected value of each field and pixel.
// MakeBmp and MakeCursor feed SampleArchive, whose image OpenImage writes and loads; the damage
// tests patch single fields of such valid images and expect a refusal. Other tests go past the
// archive: GuardedBytes hands data straight to the bitmap decoder, and RunTool starts the archiver
// as a process. Modules, cursors and bitmaps are released by the test that loaded them, and
// several tests go on to check that a released handle is refused.
void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = (char)v;
  s[at + 1] = (char)(v >> 8);
}
// Writes least significant byte first whatever the host's byte order. The string must already
// reach at + 4, as nothing here extends it.
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) s[at + i] = (char)(v >> (8 * i));
}

// A bottom-up BMP file with 24- or 32-bit pixels from a colour function of (x, y).
std::string MakeBmp(int w, int h, int bpp, const std::function<COLORREF(int, int)>& color) {
  // Rows are padded to a multiple of 4 bytes. For w = 5 at 24 bits: 120 + 31 = 151, 151 / 32 = 4,
  // times 4 gives 16, which is 15 pixel bytes and one of padding.
  int stride = (w * bpp + 31) / 32 * 4;
  // 54 is the 14-byte file header plus the 40-byte info header. The zero fill also sets the
  // compression field to uncompressed and leaves the row padding zero.
  std::string s(54 + (size_t)stride * h, '\0');
  s[0] = 'B', s[1] = 'M';
  Put32(s, 2, (uint32_t)s.size());
  Put32(s, 10, 54);
  Put32(s, 14, 40);
  Put32(s, 18, (uint32_t)w);
  // From here on the info header: its own size, width, height, planes and bit count. The positive
  // height marks the rows as stored bottom-up.
  Put32(s, 22, (uint32_t)h);
  Put16(s, 26, 1);
  Put16(s, 28, (uint16_t)bpp);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      COLORREF c = color(x, y);
      // Image row 0 goes last in the file. In a 5 x 3, 24-bit image, pixel (4, 2) lands at 54 + 0
      // * 16 + 4 * 3 = 66.
      size_t at = 54 + (size_t)(h - 1 - y) * stride + (size_t)x * (bpp / 8);
      // BMP pixels are stored blue, green, red. With 32 bits the fourth byte stays zero.
      s[at] = (char)GetBValue(c), s[at + 1] = (char)GetGValue(c), s[at + 2] = (char)GetRValue(c);
    }
  return s;
}

// A 4 x 4 cursor with its hot spot at (1, 2): red, with a transparent top-left pixel.
std::string MakeCursor() {
  // A 40-byte header, 64 bytes of 32-bit colour and 16 bytes of mask, since each 4-bit mask row is
  // padded to 4 bytes: 120 in total.
  std::string img(40 + 4 * 4 * 4 + 4 * 4, '\0');
  Put32(img, 0, 40);
  Put32(img, 4, 4);
  // Twice the real height of 4, because a cursor image counts the colour rows and the mask rows
  // together.
  Put32(img, 8, 8);
  Put16(img, 12, 1);
  Put16(img, 14, 32);
  // Byte 2 of each pixel is red. The alpha bytes stay zero, so the mask alone decides what is
  // transparent.
  for (int i = 0; i < 16; i++) img[40 + 4 * i + 2] = (char)0xFF;
  img[40 + 64 + 3 * 4] = (char)0x80;  // mask row 3 in memory = top row: x = 0 transparent
  std::string s(6 + 16, '\0');
  // Type 2 marks a cursor rather than an icon, and one directory entry follows. In that entry the
  // two words at offsets 4 and 6 hold the hot spot.
  Put16(s, 2, 2);
  Put16(s, 4, 1);
  s[6] = 4, s[7] = 4;
  Put16(s, 6 + 4, 1);
  Put16(s, 6 + 6, 2);
  Put32(s, 6 + 8, (uint32_t)img.size());
  // The image starts right after the 6-byte header and the 16-byte entry, at 22.
  Put32(s, 6 + 12, 22);
  return s + img;
}

// Red depends on x only and green on y only, so mirrored rows or swapped channels show up as wrong
// colours. The small sizes used here keep each product below 256.
COLORREF Gradient(int x, int y) { return RGB(x * 40, y * 60, 7); }

// Owns its folder and deletes it with everything inside on destruction, so pass it by reference: a
// copy would delete the folder too.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("kuv_res_" + std::to_string(std::random_device{}()) + "_" + std::to_string(counter++));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  // Added to the random number so that names within one process differ even if that number
  // repeats. RunTool draws on the same counter.
  static inline int counter = 0;
};

void WriteFile(const fs::path& p, const std::string& data) {
  std::ofstream f(p, std::ios::binary);
  f.write(data.data(), (std::streamsize)data.size());
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A valid archive: a named 24-bit bitmap, a bitmap with integer id 7, a string and a cursor.
std::vector<BYTE> SampleArchive() {
  static const std::string meter = MakeBmp(5, 3, 24, Gradient);
  static const std::string seven = MakeBmp(2, 2, 32, [](int, int) { return RGB(1, 2, 3); });
  static const std::string text = "Graphic Initialization Error";
  static const std::string cursor = MakeCursor();
  KUV_ARCHIVE_ITEM items[] = {
      {RT_BITMAP, "Mixer_F_Meter", meter.data(), (DWORD)meter.size()},
      {RT_BITMAP, MAKEINTRESOURCE(7), seven.data(), (DWORD)seven.size()},
      {RT_STRING, MAKEINTRESOURCE(100), text.data(), (DWORD)text.size()},
      {RT_CURSOR, "Drag", cursor.data(), (DWORD)cursor.size()},
  };
  std::vector<BYTE> image;
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_TRUE(KuvBuildResourceArchive(items, 4, image));
  return image;
}

// Null when the image is refused; otherwise the caller owes a FreeLibrary. Calls with the same
// folder and name overwrite one file, so a module from an earlier call should be freed first.
HMODULE OpenImage(const TempDir& dir, const std::vector<BYTE>& image, const char* name = "lib.shd") {
  fs::path p = dir.path / name;
  WriteFile(p, std::string(image.begin(), image.end()));
  return LoadLibraryEx(p.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// Runs a command through the shell; its exit code (the wait status keeps it in bits 8-15).
int RunTool(const std::string& cmd, std::string* out = nullptr) {
  fs::path capture = fs::temp_directory_path() / ("kuv_res_out_" + std::to_string(std::random_device{}()) + "_" + std::to_string(TempDir::counter++));
  int rc = std::system((cmd + " >'" + capture.string() + "' 2>/dev/null").c_str());
  if (out) *out = ReadFile(capture);
  fs::remove(capture);
  // An exit code of 1 arrives as status 0x0100 and becomes 1. The result is -1 if the command
  // could not be started at all, which no exit code can equal.
  return rc == -1 ? -1 : (rc >> 8) & 0xff;
}

const std::string kTool = KUV_BINARY_DIR "/tools/kuvarchive";

}  // namespace

TEST(Resources, BitmapsStringsAndNamesFromAnArchive) {
  TempDir dir;
  HMODULE lib = OpenImage(dir, SampleArchive());
  ASSERT_NE(lib, nullptr);

  // LR_CREATEDIBSECTION asks for a bitmap with directly readable bits, which the byte checks below
  // rely on.
  HBITMAP dib = (HBITMAP)LoadImage(lib, "mixer_f_meter", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  ASSERT_NE(dib, nullptr);  // names are compared without regard to case
  BITMAP bm{};
  GetObject(dib, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 5);
  EXPECT_EQ(bm.bmHeight, 3);
  EXPECT_EQ(bm.bmBitsPixel, 24);
  EXPECT_EQ(bm.bmWidthBytes, 16);
  ASSERT_NE(bm.bmBits, nullptr);
  const BYTE* bottomRow = (const BYTE*)bm.bmBits;  // bottom-up: image row 2
  // Pixel 4 starts at byte 12 of the row with blue first, so the bytes are picked in reverse to
  // form RGB(160, 120, 7).
  EXPECT_EQ(RGB(bottomRow[3 * 4 + 2], bottomRow[3 * 4 + 1], bottomRow[3 * 4]), Gradient(4, 2));

  HBITMAP ddb = LoadBitmap(lib, "Mixer_F_Meter");
  ASSERT_NE(ddb, nullptr);
  GetObject(ddb, sizeof bm, &bm);
  // Without the flag the bitmap exposes no bits, so its pixels are checked through a device
  // context instead.
  EXPECT_EQ(bm.bmBits, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ddb);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) EXPECT_EQ(GetPixel(dc, x, y), Gradient(x, y));
  // The bitmap must be deselected before it is deleted, since GDI does not delete one that is
  // still selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(ddb);
  DeleteObject(dib);

  // An integer id can also be written as a string with a leading '#'; both forms must find the
  // same bitmap.
  for (LPCSTR name : {(LPCSTR)MAKEINTRESOURCE(7), (LPCSTR) "#7"}) {
    HBITMAP b = LoadBitmap(lib, name);
    EXPECT_NE(b, nullptr);
    DeleteObject(b);
  }
  EXPECT_EQ(LoadBitmap(lib, "Mixer_T_Meter"), nullptr);
  EXPECT_EQ(LoadBitmap(lib, "Drag"), nullptr);  // a cursor, not a bitmap

  char buf[64];
  EXPECT_EQ(LoadString(lib, 100, buf, sizeof buf), 28);
  EXPECT_STREQ(buf, "Graphic Initialization Error");
  // A buffer of 8 holds 7 characters and the terminator, and the return value counts only the
  // characters.
  EXPECT_EQ(LoadString(lib, 100, buf, 8), 7);
  EXPECT_STREQ(buf, "Graphic");
  // A missing string returns 0 and also empties the buffer, so the text of the previous call does
  // not linger.
  EXPECT_EQ(LoadString(lib, 101, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");

  HRSRC r = FindResource(lib, "Mixer_F_Meter", RT_BITMAP);
  ASSERT_NE(r, nullptr);
  // The stored data begins with the BMP file header, which shows that the archive keeps the whole
  // file.
  EXPECT_EQ(memcmp(LockResource(LoadResource(lib, r)), "BM", 2), 0);

  // Loading the same file again shares the module; it lives until the last FreeLibrary.
  fs::path p = dir.path / "lib.shd";
  HMODULE again = LoadLibrary(p.c_str());
  EXPECT_EQ(again, lib);
  // Gives back only the second reference, so lib still works. The next FreeLibrary is the last,
  // and from then on each call with the old handle must report failure.
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_NE(LoadBitmap(lib, "#7"), nullptr);
  EXPECT_EQ(GetModuleHandle("lib.shd"), lib);
  EXPECT_TRUE(FreeLibrary(lib));
  EXPECT_FALSE(FreeLibrary(lib));
  EXPECT_EQ(LoadBitmap(lib, "#7"), nullptr);
  EXPECT_EQ(LoadString(lib, 100, buf, sizeof buf), 0);
  EXPECT_EQ(GetProcAddress(lib, "x"), nullptr);
}

TEST(Resources, DamagedArchivesAreRefused) {
  const std::vector<BYTE> good = SampleArchive();
  // Takes the image by value, so each case starts from an intact archive and differs only in the
  // patched field.
  auto put = [](std::vector<BYTE> b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (BYTE)(v >> (8 * i));
    return b;
  };
  // The header takes 32 bytes and each entry 24. The patches below treat an entry as type at 0,
  // integer id at 4, name offset and length at 8 and 12, and data offset and length at 16 and 20.
  const size_t e0 = 32, e1 = 32 + 24;  // first and second directory entries
  // The wrapping case needs a check wider than a 32-bit sum: 0xFFFFFF00 + 0x200 wraps to 0x100,
  // which would look like a position inside the file. An entry count of 5 is one more than the
  // four stored.
  struct Case { const char* what; std::vector<BYTE> image; } cases[] = {
      {"empty", {}},
      {"header only", std::vector<BYTE>(good.begin(), good.begin() + 32)},
      {"wrong magic", put(good, 0, 0x4D5A4D5A)},
      {"wrong version", put(good, 8, 2)},
      {"file size larger than the file", put(good, 28, (uint32_t)good.size() + 1)},
      {"oversized entry count", put(good, 12, 0xFFFFFFFF)},
      {"entry count past the end", put(good, 12, 5)},
      {"directory past the end", put(good, 16, (uint32_t)good.size())},
      {"directory inside the header", put(good, 16, 8)},
      {"names block past the end", put(good, 24, (uint32_t)good.size())},
      {"name past the names block", put(good, e0 + 8, 1000)},
      {"oversized name length", put(good, e0 + 12, 0xFFFFFFF0)},
      {"data offset past the end", put(good, e0 + 16, (uint32_t)good.size() + 1)},
      {"data length past the end", put(good, e0 + 20, (uint32_t)good.size())},
      {"offset and length wrapping", put(put(good, e1 + 16, 0xFFFFFF00), e1 + 20, 0x200)},
      {"integer id 0", put(good, e1 + 4, 0)},
      {"type 0", put(good, e0, 0)},
  };
  TempDir dir;
  for (const Case& k : cases) {
    // Cleared for each case so that the error code read below comes from this load and not from
    // the one before.
    SetLastError(0);
    EXPECT_EQ(OpenImage(dir, k.image), nullptr) << k.what;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_FORMAT) << k.what;
    // The same bytes are offered directly from memory, so both ways in must apply the same checks.
    EXPECT_FALSE(KuvRegisterProgramResources(k.image.data(), k.image.size())) << k.what;
  }
  // Every truncation of a good archive is refused.
  for (size_t n = 0; n < good.size(); n++) {
    std::vector<BYTE> cut(good.begin(), good.begin() + n);
    // ASSERT stops at the first length that is accepted instead of reporting a failure for each
    // one after it.
    ASSERT_EQ(OpenImage(dir, cut), nullptr) << "truncated to " << n;
  }
  // The intact image goes to the same path as the refused ones, so earlier refusals must not
  // affect a later load.
  HMODULE ok = OpenImage(dir, good);
  EXPECT_NE(ok, nullptr);
  FreeLibrary(ok);
  // Not an archive at all: refused as data, never run.
  EXPECT_EQ(LoadLibraryEx((dir.path / "missing.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  WriteFile(dir.path / "text.dll", "just text");
  EXPECT_EQ(LoadLibraryEx((dir.path / "text.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
}

TEST(Resources, DamagedBitmapsAreRefused) {
  const std::string good = MakeBmp(3, 2, 24, Gradient);
  auto put = [](std::string s, size_t at, uint32_t v) {
    Put32(s, at, v);
    return s;
  };
  auto put16 = [](std::string s, size_t at, uint16_t v) {
    Put16(s, at, v);
    return s;
  };
  // The intact file is 78 bytes: 54 of headers and two rows of 12. Offset 30 is the compression
  // field and 46 the number of palette colours, where 8 bits allow at most 256.
  struct Case { const char* what; std::string data; } cases[] = {
      {"pixels cut short", good.substr(0, good.size() - 1)},
      {"header cut short", good.substr(0, 30)},
      {"huge width", put(good, 18, 0x7FFFFFFF)},
      {"zero height", put(good, 22, 0)},
      {"pixel offset past the end", put(good, 10, 0xFFFFFF00)},
      {"header size past the end", put(good, 14, 0x10000)},
      {"unsupported bit count", put16(good, 28, 7)},
      {"compressed", put(good, 30, 1)},
      {"palette larger than its bit count allows", put(put16(good, 28, 8), 46, 1000)},
  };
  TempDir dir;
  for (const Case& k : cases) {
    WriteFile(dir.path / "x.bmp", k.data);
    EXPECT_EQ(LoadImage(nullptr, (dir.path / "x.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr) << k.what;
    KUV_ARCHIVE_ITEM item{RT_BITMAP, "X", k.data.data(), (DWORD)k.data.size()};
    std::vector<BYTE> image;
    // The archive itself is valid even though its bitmap is damaged, so building and opening must
    // succeed and the refusal must come from LoadBitmap.
    ASSERT_TRUE(KuvBuildResourceArchive(&item, 1, image));
    HMODULE lib = OpenImage(dir, image);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(LoadBitmap(lib, "X"), nullptr) << k.what;
    FreeLibrary(lib);
  }
  // The unpatched file loads, so the refusals above come from the patches and not from the base
  // image.
  WriteFile(dir.path / "x.bmp", good);
  HANDLE ok = LoadImage(nullptr, (dir.path / "x.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  EXPECT_NE(ok, nullptr);
  DeleteObject(ok);
}

// Bytes placed at the very end of readable memory, followed by a page that faults when read, so
// a decoder reading past them crashes the test.
class GuardedBytes {
 public:
  explicit GuardedBytes(const std::string& data) {
    page_ = (size_t)sysconf(_SC_PAGESIZE);
    // The size rounded up to whole pages plus one guard page. With 4096-byte pages, 66 bytes take
    // 8192 and begin at offset 4030, ending exactly where the guard starts.
    span_ = (data.size() + page_ - 1) / page_ * page_ + page_;
    base_ = static_cast<uint8_t*>(mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_ + span_ - page_, page_, PROT_NONE);
    // The start follows from the end, so it can have any alignment, and the decoder must cope with
    // that too.
    bytes_ = base_ + span_ - page_ - data.size();
    memcpy(bytes_, data.data(), data.size());
  }
  ~GuardedBytes() { munmap(base_, span_); }
  const uint8_t* data() const { return bytes_; }

 private:
  uint8_t* base_ = nullptr;
  uint8_t* bytes_ = nullptr;
  size_t page_ = 0, span_ = 0;
};

// One 32-bit pixel 0x00332211 with BI_BITFIELDS masks that swap red and blue: the masks follow
// a 40-byte header and lie inside a header of 52 bytes or more; a header in between holds a part
// of them and is refused, whether the file ends after its header or goes on.
TEST(Resources, BitFieldMasksAreReadOnlyFromBytesTheHeaderCovers) {
  for (uint32_t hsize = 40; hsize <= 56; ++hsize) {
    // Only the 40-byte header has its masks behind it, which makes 52 bytes. From 52 up they lie
    // inside the header, at the same offsets 40, 44 and 48.
    const size_t maskBytes = hsize == 40 ? 12 : 0;
    std::string dib(hsize + maskBytes, '\0');
    Put32(dib, 0, hsize);
    Put32(dib, 4, 1);
    Put32(dib, 8, 1);
    Put16(dib, 12, 1);
    Put16(dib, 14, 32);
    Put32(dib, 16, BI_BITFIELDS);
    if (hsize == 40 || hsize >= 52) {
      // The low byte is declared red, where an ordinary 32-bit bitmap has blue there.
      Put32(dib, 40, 0x000000FF);
      Put32(dib, 44, 0x0000FF00);
      Put32(dib, 48, 0x00FF0000);
    }
    std::string file(14, '\0');
    file[0] = 'B', file[1] = 'M';
    Put32(file, 10, (uint32_t)(14 + dib.size()));
    const bool valid = hsize == 40 || hsize >= 52;
    for (const std::string& image : {dib, file + dib}) {
      // The first byte tells the forms apart: a packed image starts with its header size, 40 to
      // 56, and 'B' is 66.
      const char* form = image[0] == 'B' ? "file" : "packed";
      {
        kuv::gdi::DecodedBitmap out;
        GuardedBytes header(image);  // ends right after the header and its masks
        // No pixel bytes follow, so even a valid header must be refused, and without touching the
        // guard page.
        EXPECT_FALSE(kuv::gdi::DecodeBmp(header.data(), image.size(), out)) << hsize << " " << form;
      }
      std::string whole = image;
      // The explicit length keeps the final zero byte, which a plain C string would lose.
      whole += std::string("\x11\x22\x33\x00", 4);
      kuv::gdi::DecodedBitmap out;
      GuardedBytes guarded(whole);
      ASSERT_EQ(kuv::gdi::DecodeBmp(guarded.data(), whole.size(), out), valid) << hsize << " " << form;
      if (valid) {
        // Bytes 11 22 33 00 form 0x00332211. The masks take red 0x11, green 0x22 and blue 0x33,
        // giving 0x112233; ignoring them would give 0x332211.
        EXPECT_EQ(out.pixels.at(0), 0x112233u) << hsize << " " << form;
      }
    }
  }
}

TEST(Resources, CursorsStockAndFromResources) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  // Loading a stock cursor again returns the same handle, so callers share it. DestroyCursor
  // therefore reports success below but leaves it usable.
  EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), arrow);
  EXPECT_NE(LoadCursor(nullptr, IDC_WAIT), arrow);
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(5)), nullptr);
  KUV_CURSOR_INFO info{};
  ASSERT_TRUE(KuvGetCursorInfo(LoadCursor(nullptr, IDC_WAIT), &info));
  EXPECT_EQ(info.stockId, 32514);
  EXPECT_TRUE(DestroyCursor(arrow));  // stock cursors stay
  EXPECT_TRUE(KuvGetCursorInfo(arrow, &info));

  TempDir dir;
  HMODULE lib = OpenImage(dir, SampleArchive());
  HCURSOR drag = LoadCursor(lib, "Drag");
  ASSERT_NE(drag, nullptr);
  ASSERT_TRUE(KuvGetCursorInfo(drag, &info));
  EXPECT_EQ(info.hotX, 1);
  EXPECT_EQ(info.hotY, 2);
  EXPECT_EQ(info.width, 4);
  EXPECT_EQ(info.height, 4);
  // Pixels run from the top left as alpha, red, green, blue. The source alpha was zero throughout,
  // so the 0xFF in the next pixel comes from the mask.
  EXPECT_EQ(info.pixels[0], 0u);           // masked
  EXPECT_EQ(info.pixels[1], 0xFFFF0000u);  // opaque red
  EXPECT_TRUE(DestroyCursor(drag));
  EXPECT_FALSE(KuvGetCursorInfo(drag, &info));
  FreeLibrary(lib);
}

TEST(Resources, ProgramResourcesThroughTheProgramModule) {
  HMODULE self = GetModuleHandle(nullptr);
  ASSERT_NE(self, nullptr);
  const char first[] = "KUV", second[] = "KUV64";
  // The lengths 3 and 5 leave out the terminators, so LoadString has to add its own.
  KUV_ARCHIVE_ITEM a{RT_STRING, MAKEINTRESOURCE(900), first, 3};
  KUV_ARCHIVE_ITEM b{RT_STRING, MAKEINTRESOURCE(900), second, 5};
  ASSERT_TRUE(KuvRegisterProgramResourceTable(&a, 1));
  char buf[16];
  EXPECT_EQ(LoadString(self, 900, buf, sizeof buf), 3);
  ASSERT_TRUE(KuvRegisterProgramResourceTable(&b, 1));
  // A null module means the program itself, so this reads the same resources as self does.
  EXPECT_EQ(LoadString(nullptr, 900, buf, sizeof buf), 5);  // the later registration wins
  EXPECT_STREQ(buf, "KUV64");
  EXPECT_FALSE(FreeLibrary(self));
}

TEST(Resources, NativeLibrariesLoadAsCode) {
  HMODULE m = LoadLibrary("libm.so.6");
  ASSERT_NE(m, nullptr);
  auto cosine = reinterpret_cast<double (*)(double)>(reinterpret_cast<void*>(GetProcAddress(m, "cos")));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(GetProcAddress(m, "no_such_symbol"), nullptr);
  EXPECT_EQ(LoadBitmap(m, "x"), nullptr);  // a code library holds no resources
  EXPECT_TRUE(FreeLibrary(m));
  // The process may still have the library mapped, but the handle was given back and must no
  // longer resolve symbols.
  EXPECT_EQ(GetProcAddress(m, "cos"), nullptr);
  // A shared library is not an archive, so asking for it as data must fail and not fall back to
  // loading code.
  EXPECT_EQ(LoadLibraryEx("libm.so.6", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
}

// A loaded library finds itself from one of its addresses and learns the path it was opened with.
TEST(Resources, LibraryFindsItsHandleAndPath) {
  HMODULE m = LoadLibrary("libm.so.6");
  ASSERT_NE(m, nullptr);
  void* cosine = reinterpret_cast<void*>(GetProcAddress(m, "cos"));
  HMODULE found = nullptr;
  // UNCHANGED_REFCOUNT means the lookup adds no reference, so the single FreeLibrary below is
  // enough.
  ASSERT_TRUE(GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                static_cast<LPCSTR>(cosine), &found));
  EXPECT_EQ(found, m);
  char path[64];
  EXPECT_EQ(GetModuleFileNameA(m, path, sizeof path), 9u);
  EXPECT_STREQ(path, "libm.so.6");
  char local = 0;
  // A stack address belongs to no module: the call fails and also resets found, which still held
  // m.
  EXPECT_FALSE(GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, &local, &found));
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(GetModuleFileNameA(m, path, sizeof path), 0u);
  EXPECT_GT(GetModuleFileNameA(GetModuleHandle(nullptr), path, sizeof path), 0u);
}

TEST(Resources, GlobalMemoryHonoursTheTestLimit) {
  HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, 1000);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(static_cast<char*>(block)[999], 0);
  EXPECT_EQ(GlobalFree(block), nullptr);
  KuvSetGlobalAllocLimit(4096);
  // The limit is inclusive: 4097 bytes fail and exactly 4096 succeed.
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 4097), nullptr);
  block = GlobalAlloc(GMEM_FIXED, 4096);
  EXPECT_NE(block, nullptr);
  GlobalFree(block);
  // Zero lifts the limit. It outlives this test's own blocks, so leaving it set could fail later
  // allocations in the same process.
  KuvSetGlobalAllocLimit(0);
  block = GlobalAlloc(GMEM_FIXED, 1 << 20);
  EXPECT_NE(block, nullptr);
  GlobalFree(block);
}

TEST(Resources, ArchiverRoundTrip) {
  TempDir src, out;
  std::string bmpA = MakeBmp(5, 3, 24, Gradient), bmpB = MakeBmp(1, 1, 32, [](int, int) { return RGB(9, 9, 9); });
  WriteFile(src.path / "Mixer_F_Meter.bmp", bmpA);
  // The name stands for integer id 12, and the upper-case extension must be recognised. Extraction
  // writes it back in lower case.
  WriteFile(src.path / "#12.BMP", bmpB);
  WriteFile(src.path / "Drag.cur", MakeCursor());
  // Each line is an id, a space and the text. The doubled backslashes put a literal \n or \t into
  // the file, which the tool must turn into the real character.
  WriteFile(src.path / "strings.txt", "100 Line one\\nLine two\n7 tab\\there\n");
  WriteFile(src.path / "notes.md", "ignored");
  fs::path archive = out.path / "Test.shd";
  ASSERT_EQ(RunTool(kTool + " pack '" + src.path.string() + "' '" + archive.string() + "'"), 0);

  HMODULE lib = LoadLibraryEx(archive.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(lib, nullptr);
  HBITMAP b = LoadBitmap(lib, MAKEINTRESOURCE(12));
  EXPECT_NE(b, nullptr);
  DeleteObject(b);
  char buf[64];
  LoadString(lib, 100, buf, sizeof buf);
  EXPECT_STREQ(buf, "Line one\nLine two");
  FreeLibrary(lib);

  std::string listing;
  ASSERT_EQ(RunTool(kTool + " list '" + archive.string() + "'", &listing), 0);
  // The listing gives type, name and size in bytes, here 54 + 3 * 16 = 102.
  EXPECT_NE(listing.find("bitmap Mixer_F_Meter " + std::to_string(bmpA.size())), std::string::npos) << listing;
  EXPECT_NE(listing.find("bitmap #12 "), std::string::npos) << listing;
  EXPECT_NE(listing.find("cursor Drag "), std::string::npos) << listing;
  EXPECT_NE(listing.find("string #100 "), std::string::npos) << listing;
  EXPECT_EQ(listing.find("notes"), std::string::npos);

  fs::path unpacked = out.path / "unpacked";
  ASSERT_EQ(RunTool(kTool + " extract '" + archive.string() + "' '" + unpacked.string() + "'"), 0);
  EXPECT_EQ(ReadFile(unpacked / "Mixer_F_Meter.bmp"), bmpA);
  EXPECT_EQ(ReadFile(unpacked / "#12.bmp"), bmpB);
  EXPECT_EQ(ReadFile(unpacked / "Drag.cur"), MakeCursor());
  // Packing the extracted folder again gives the same archive.
  fs::path again = out.path / "Again.shd";
  ASSERT_EQ(RunTool(kTool + " pack '" + unpacked.string() + "' '" + again.string() + "'"), 0);
  // Byte equality means that packing must not depend on the order in which the folder's files are
  // found.
  EXPECT_EQ(ReadFile(again), ReadFile(archive));

  // Broken input and damaged archives fail with a non-zero exit.
  WriteFile(src.path / "Broken.bmp", "BMnot really");
  // The broken bitmap sits among the valid files, so one bad input must fail the whole pack.
  EXPECT_NE(RunTool(kTool + " pack '" + src.path.string() + "' '" + (out.path / "x.shd").string() + "'"), 0);
  std::string damaged = ReadFile(archive);
  damaged.resize(damaged.size() - 1);
  WriteFile(out.path / "damaged.shd", damaged);
  EXPECT_NE(RunTool(kTool + " list '" + (out.path / "damaged.shd").string() + "'"), 0);
  EXPECT_EQ(RunTool(kTool + " frobnicate"), 1);
}
