// kuv_fxfaces eq|echo RESOURCES_CPP
//
// Draws the editor pictures of the two delivered plug-ins with the platform's own GDI (the face
// bitmaps whose sizes are the editor sizes, the pressed-button images and the tap light) and
// writes each library's pictures as a resource archive image in a C++ source; the library
// attaches it to its own module at start-up (KuvRegisterModuleResources).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "win32.h"
#include "win32_gdi_testing.h"

namespace {

constexpr COLORREF FACE_TEXT = 0x89F6FF;

struct Picture {
  std::string name;
  std::vector<BYTE> bmp;
};

// A picture drawn by the given painter into a memory DC of the given size.
template <typename Painter>
bool Draw(const char* name, int width, int height, Painter paint, std::vector<Picture>& out) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  if (dc == nullptr || bitmap == nullptr) return false;
  HGDIOBJ old = SelectObject(dc, bitmap);
  SetBkMode(dc, TRANSPARENT);
  paint(dc, width, height);
  std::vector<DWORD> pixels;
  int w = 0, h = 0;
  Picture p{name, {}};
  bool ok = KuvReadDcPixels(dc, nullptr, pixels, w, h) && KuvEncodeBmp(pixels.data(), w, h, p.bmp);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  if (ok) out.push_back(std::move(p));
  return ok;
}

void Fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
  RECT rc = {l, t, r, b};
  HBRUSH brush = CreateSolidBrush(c);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

void Frame(HDC dc, int l, int t, int r, int b, COLORREF light, COLORREF dark) {
  HPEN a = CreatePen(PS_SOLID, 1, light), d = CreatePen(PS_SOLID, 1, dark);
  HGDIOBJ old = SelectObject(dc, a);
  MoveToEx(dc, l, b - 1, nullptr);
  LineTo(dc, l, t);
  LineTo(dc, r - 1, t);
  SelectObject(dc, d);
  LineTo(dc, r - 1, b - 1);
  LineTo(dc, l, b - 1);
  SelectObject(dc, old);
  DeleteObject(a);
  DeleteObject(d);
}

void Label(HDC dc, int x, int y, const char* text, COLORREF colour = FACE_TEXT) {
  SetTextColor(dc, colour);
  TextOutA(dc, x, y, text, static_cast<int>(std::string(text).size()));
}

void Centred(HDC dc, int l, int t, int r, int b, const char* text, COLORREF colour = FACE_TEXT) {
  RECT rc = {l, t, r, b};
  SetTextColor(dc, colour);
  DrawText(dc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// A value field: a black well with a sunken edge.
void Well(HDC dc, int l, int t, int r, int b) {
  Fill(dc, l, t, r + 1, b + 1, 0x000000);
  Frame(dc, l - 1, t - 1, r + 2, b + 2, 0x101010, 0x808080);
}

// A slider's groove: a dark slot down (or across) the middle of its rectangle.
void Groove(HDC dc, int l, int t, int r, int b, bool vertical) {
  Fill(dc, l, t, r + 1, b + 1, 0x202020);
  if (vertical)
    Fill(dc, l + (r - l) / 2 - 1, t + 4, l + (r - l) / 2 + 2, b - 3, 0x000000);
  else
    Fill(dc, l + 4, t + (b - t) / 2 - 1, r - 3, t + (b - t) / 2 + 2, 0x000000);
}

void Button(HDC dc, int l, int t, int r, int b, COLORREF fill, const char* text) {
  Fill(dc, l, t, r + 1, b + 1, fill);
  Frame(dc, l, t, r + 1, b + 1, 0xE0E0E0, 0x202020);
  if (text != nullptr) Centred(dc, l, t, r + 1, b + 1, text, 0xFFFFFF);
}

constexpr COLORREF PANEL = 0x303030;
constexpr COLORREF BLUE = 0xB05020;  // 0x00BBGGRR

void PaintPanel(HDC dc, int w, int h) {
  Fill(dc, 0, 0, w, h, PANEL);
  Frame(dc, 0, 0, w, h, 0x707070, 0x101010);
}

// The equaliser's face: seven band columns (gain text, slider, frequency and width fields), the
// low-pass and high-pass fields, the input slider, the buttons and the channel label.
void PaintEqFace(HDC dc, int w, int h) {
  PaintPanel(dc, w, h);
  Label(dc, 8, 2, "Graphic Equalizer");
  static const int left[7] = {25, 76, 127, 178, 229, 280, 331}, right[7] = {47, 99, 150, 201, 252, 303, 354};
  for (int b = 0; b < 7; b++) {
    int o = 51 * b;
    Fill(dc, 17 + o, 14, 55 + o, 35, 0xC0C0C0);  // the gain text reads black on light grey
    Groove(dc, left[b], 39, right[b], 139, true);
    Well(dc, 13 + o, 147, 60 + o, 167);
    Well(dc, 13 + o, 172, 60 + o, 192);
  }
  Centred(dc, 0, 140, 13, 168, "F");
  Centred(dc, 0, 168, 13, 193, "W");
  Well(dc, 372, 41, 420, 61);
  Centred(dc, 362, 22, 430, 40, "Low Pass");
  Well(dc, 372, 94, 420, 114);
  Centred(dc, 362, 75, 430, 93, "High Pass");
  Groove(dc, 431, 50, 444, 160, true);
  Centred(dc, 418, 160, 458, 172, "Input");
  Button(dc, 454, 39, 497, 61, 0x404040, "Bypass");
  Button(dc, 454, 92, 497, 114, 0x404040, "Flat");
  Button(dc, 452, 137, 501, 162, BLUE, "Menu");
  Button(dc, 481, 15, 503, 25, BLUE, nullptr);
  Centred(dc, 481, 15, 504, 26, "x", 0xFFFFFF);
  Well(dc, 422, 171, 504, 193);
}

// The echo's face with every label: Left, Right, Tap between the tap lights, Delay Time,
// FeedBack, Strength with Less and More, Src Vol, Bypass, Mode, the title, menu and close.
void PaintEchoFace(HDC dc, int w, int h) {
  PaintPanel(dc, w, h);
  Label(dc, 300, 2, "Echo/Delay");
  Centred(dc, 29, 10, 100, 26, "Left");
  Centred(dc, 176, 10, 247, 26, "Right");
  Fill(dc, 102, 11, 121, 25, 0x000040);
  Fill(dc, 156, 11, 175, 25, 0x000040);
  Centred(dc, 121, 10, 156, 26, "Tap");
  for (int side = 0; side < 2; side++) {
    int o = side ? 131 : 0;
    Well(dc, 29 + o, 30, 116 + o, 51);
    Centred(dc, 29 + o, 53, 117 + o, 68, "Delay Time");
    Well(dc, 29 + o, 86, 116 + o, side ? 106 : 107);
    Centred(dc, 29 + o, 109, 117 + o, 124, "FeedBack");
  }
  Groove(dc, 18, 150, 128, 163, false);
  Groove(dc, 149, 150, 259, 163, false);
  Centred(dc, 18, 131, 259, 148, "Strength");
  Centred(dc, 18, 165, 60, 181, "Less");
  Centred(dc, 86, 165, 128, 181, "More");
  Centred(dc, 149, 165, 191, 181, "Less");
  Centred(dc, 217, 165, 259, 181, "More");
  Groove(dc, 280, 46, 293, 156, true);
  Centred(dc, 266, 158, 308, 174, "Src Vol");
  Button(dc, 346, 38, 389, 60, 0x404040, "Bypass");
  Button(dc, 310, 86, 361, 112, BLUE, "Menu");
  Button(dc, 370, 9, 394, 19, BLUE, nullptr);
  Centred(dc, 370, 9, 395, 20, "x", 0xFFFFFF);
  Well(dc, 305, 137, 392, 157);
  Centred(dc, 305, 119, 393, 135, "Mode");
  Well(dc, 310, 168, 393, 188);
}

// The plus/minus cursor as a 32 x 32 .cur file: a plus over a minus, black edged, hot spot in
// the middle.
std::vector<BYTE> PlusMinusCursorFile() {
  constexpr int N = 32;
  DWORD pixels[N][N] = {};
  bool opaque[N][N] = {};
  auto bar = [&](int l, int t, int r, int b) {
    for (int y = t - 1; y <= b; y++)
      for (int x = l - 1; x <= r; x++)
        if (!opaque[y][x]) opaque[y][x] = true, pixels[y][x] = 0x000000;
    for (int y = t; y < b; y++)
      for (int x = l; x < r; x++) pixels[y][x] = 0xFFFFFF;
  };
  bar(14, 3, 17, 14);   // the plus: vertical
  bar(9, 7, 22, 10);    // the plus: horizontal
  bar(9, 21, 22, 24);   // the minus
  std::vector<BYTE> f;
  auto put16 = [&](int v) { f.push_back(BYTE(v)), f.push_back(BYTE(v >> 8)); };
  auto put32 = [&](DWORD v) { put16(int(v & 0xFFFF)), put16(int(v >> 16)); };
  const DWORD colourBytes = N * N * 4, maskBytes = N * 4, imageBytes = 40 + colourBytes + maskBytes;
  put16(0), put16(2), put16(1);                                   // cursor directory, one image
  f.push_back(N), f.push_back(N), f.push_back(0), f.push_back(0);
  put16(N / 2), put16(N / 2), put32(imageBytes), put32(6 + 16);   // hot spot, size, offset
  put32(40), put32(N), put32(2 * N), put16(1), put16(32), put32(0), put32(colourBytes + maskBytes);
  put32(0), put32(0), put32(0), put32(0);
  for (int y = N - 1; y >= 0; y--)
    for (int x = 0; x < N; x++) {
      DWORD p = pixels[y][x];
      f.push_back(BYTE(p)), f.push_back(BYTE(p >> 8)), f.push_back(BYTE(p >> 16)), f.push_back(opaque[y][x] ? 255 : 0);
    }
  for (int y = N - 1; y >= 0; y--)
    for (int bytes = 0; bytes < 4; bytes++) {
      BYTE m = 0;
      for (int bit = 0; bit < 8; bit++)
        if (!opaque[y][bytes * 8 + bit]) m |= BYTE(0x80 >> bit);
      f.push_back(m);
    }
  return f;
}

bool WriteSource(const std::filesystem::path& path, const char* symbol, const std::vector<BYTE>& image) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << "// Generated by kuv_fxfaces: the library's editor pictures as a resource archive image.\n"
           "#include <cstddef>\n\n"
        << "extern const unsigned char " << symbol << "[];\nextern const std::size_t " << symbol
        << "Size;\n\nconst unsigned char " << symbol << "[] = {\n";
    for (size_t i = 0; i < image.size(); ++i) {
      out << static_cast<unsigned>(image[i]) << ',';
      if (i % 24 == 23) out << '\n';
    }
    out << "};\nconst std::size_t " << symbol << "Size = sizeof " << symbol << ";\n";
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  return !ec;
}

bool WriteLibrary(const char* path, const std::vector<Picture>& pictures) {
  std::vector<KUV_ARCHIVE_ITEM> items;
  for (const Picture& p : pictures)
    items.push_back({RT_BITMAP, p.name.c_str(), p.bmp.data(), static_cast<DWORD>(p.bmp.size())});
  const std::vector<BYTE> cursor = PlusMinusCursorFile();
  items.push_back({RT_CURSOR, "PlusMinusCursor", cursor.data(), static_cast<DWORD>(cursor.size())});
  std::vector<BYTE> image;
  if (!KuvBuildResourceArchive(items.data(), static_cast<int>(items.size()), image)) return false;
  return WriteSource(path, "gPluginResourceArchive", image);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc == 3 ? argv[1] : "";
  if (which != "eq" && which != "echo") {
    std::fprintf(stderr, "usage: kuv_fxfaces eq|echo RESOURCES_CPP\n");
    return 2;
  }
  std::vector<Picture> eq, echo;
  bool ok = Draw("EQBit", 518, 205, PaintEqFace, eq) &&
            Draw("EQLatchBit", 51, 29, [](HDC dc, int w, int h) {
              Fill(dc, 0, 0, w, h, 0x00C0FF);
              Frame(dc, 0, 0, w, h, 0x101010, 0xFFFFFF);
            }, eq) &&
            Draw("EchoBit", 404, 199, PaintEchoFace, echo) &&
            Draw("EchoLatchBit", 53, 31, [](HDC dc, int w, int h) {
              Fill(dc, 0, 0, w, h, 0x2020C0);
              Frame(dc, 0, 0, w - 2, h - 1, 0x101010, 0xFFFFFF);
              Centred(dc, 2, 1, w - 8, h - 7, "Bypass", 0xFFFFFF);
            }, echo) &&
            Draw("EchoTapLiteBit", 18, 13, [](HDC dc, int w, int h) {
              Fill(dc, 0, 0, w, h, 0x0000FF);
              Frame(dc, 0, 0, w, h, 0x8080FF, 0x000080);
            }, echo);
  if (!ok || !WriteLibrary(argv[2], which == "eq" ? eq : echo)) {
    std::fprintf(stderr, "kuv_fxfaces: cannot draw or write the pictures\n");
    return 1;
  }
  return 0;
}
