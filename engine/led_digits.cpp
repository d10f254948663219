// The LED-digit text of the main window's readouts and the CPU-load readout step of the
// display thread.
#include <cstdio>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "prefs/prefs.h"

namespace {
int32_t sDefaultLedCache[LED_CACHE_SIZE];

// Glyph index of a character, -1 for none.
int LedGlyph(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  switch (ch) {
    case ':': return 10;
    case '.': return 11;
    case '<': return 12;
    case '>': return 13;
    case '-': return 14;
    case '+': return 15;
    default: return -1;
  }
}

// The load readout image, relative to the button bar (normal and large title strips).
constexpr int kLoadReadoutX[2] = {49, 82};
constexpr int kLoadReadoutY = 11;

// Draws a readout value on the main window: the display thread's DC when it has one.
void DrawLoadReadoutValue(uint32_t value) {
  BindMeterSkin();
  if (gMainWindow == nullptr) return;
  char text[4];
  std::snprintf(text, sizeof text, "%02u", value > 99 ? 99u : value);
  int x = 0, y = 0;
  LoadReadoutOrigin(x, y);
  if (gDisplayDcs[MV_MAIN] != nullptr) {
    DrawLedText(gDisplayDcs[MV_MAIN], text, x, y, 1, nullptr);
    return;
  }
  HDC dc = GetDC(gMainWindow);
  if (dc == nullptr) return;
  DrawLedText(dc, text, x, y, 1, nullptr);
  ReleaseDC(gMainWindow, dc);
}
}  // namespace

void DrawLedText(HDC dc, const char* text, int x, int y, int forceRedraw, int32_t* cache) {
  if (dc == nullptr || text == nullptr) return;
  HDC memory = CreateCompatibleDC(dc);
  if (memory == nullptr) return;
  if (cache == nullptr) cache = sDefaultLedCache;
  if (forceRedraw)
    for (int i = 0; i < LED_CACHE_SIZE; ++i) cache[i] = -1;
  const int32_t height = gMeterSkin.ledHeight[LED_SMALL][0];
  const int32_t digitWidth = gMeterSkin.ledWidth[LED_SMALL][0];
  const int32_t colonWidth = gMeterSkin.ledWidth[LED_SMALL][10];
  HGDIOBJ saved = nullptr;
  bool selected = false;
  // Texts longer than the cache are cut: the cache says what each position shows.
  for (int i = 0; i < LED_CACHE_SIZE && text[i] != '\0'; ++i) {
    const int g = LedGlyph(text[i]);
    if (g < 0) continue;
    const int32_t advance = g == 10 ? colonWidth : digitWidth;
    if (cache[i] != g && gMeterSkin.led[LED_SMALL][g] != nullptr) {
      cache[i] = g;
      HGDIOBJ old = SelectObject(memory, gMeterSkin.led[LED_SMALL][g]);
      if (!selected) {
        saved = old;
        selected = true;
      }
      GuardedBitBlt(dc, x, y, advance, height, memory, 0, 0, SRCCOPY);
    }
    x += advance;
  }
  if (selected) SelectObject(memory, saved);
  DeleteDC(memory);
}

void LoadReadoutOrigin(int& x, int& y) {
  x = kLoadReadoutX[gPrefs.touchScreenMode == 2 ? 1 : 0];
  y = gTitleBarHeight + kLoadReadoutY;
}

void DrawCpuLoadReadout() {
  EnterCriticalSection(&gDisplayLock);
  DrawLoadReadoutValue(gCpuLoad);
  LeaveCriticalSection(&gDisplayLock);
}

void UpdateCpuLoadDisplay() {
  EnterCriticalSection(&gDisplayLock);
  if (StepCpuLoadReadout()) DrawLoadReadoutValue(gCpuLoadShown);
  LeaveCriticalSection(&gDisplayLock);
}
