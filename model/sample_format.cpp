// The console's sample format: sample rate (with a custom rate), resolution and dither.
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"

namespace {
constexpr UINT ITEM_CUSTOM_RATE = 40366;

// Any rate outside the four standard ones maps to the custom item: 50000 gives 40366, while 48000
// gives 40359.
UINT RateItem(int rate) {
  switch (rate) {
    case 44100: return 40360;
    case 48000: return 40359;
    case 88200: return 40361;
    case 96000: return 40362;
    default: return ITEM_CUSTOM_RATE;
  }
}

UINT BitsItem(int bits) { return bits == 16 ? 40363 : bits == 20 ? 40364 : 40365; }
}  // namespace

void SetSampleRate(int rate) {
  if (rate < MIN_CUSTOM_RATE) rate = MIN_CUSTOM_RATE;
  if (rate > MAX_CUSTOM_RATE) rate = MAX_CUSTOM_RATE;
  if (rate == gPrefs.sampleRate) return;
  // The old item must be unchecked before the new one is checked. Going from 45000 to 50000 uses
  // the custom item both times, and the reverse order would leave it unchecked.
  CheckMainMenuItem(RateItem(gPrefs.sampleRate), false);
  gPrefs.sampleRate = rate;
  // A running engine keeps the format it started with; the next start takes this one.
  if (!gEngineStarted) gEngineRate = static_cast<uint32_t>(rate);
  if (gHostRecord != nullptr) gHostRecord->sampleRate = rate;
  CheckMainMenuItem(RateItem(rate), true);
  NotifyFxSampleRate(rate);
  // Comes after the check marks are set, because the text update reads the custom item's mark and
  // carries it over.
  UpdateCustomSampleRateMenuText();
  gSessionModified = 1;
}

void UpdateCustomSampleRateMenuText() {
  if (gMainMenu == nullptr) return;
  char text[32];
  std::snprintf(text, sizeof(text), "Custom = %u", static_cast<unsigned>(gPrefs.sampleRate));
  // ModifyMenu replaces the item's state together with its text, so the current check mark is read
  // first and passed back in.
  const UINT checked = GetMenuState(gMainMenu, ITEM_CUSTOM_RATE, MF_BYCOMMAND) & MF_CHECKED;
  ModifyMenu(gMainMenu, ITEM_CUSTOM_RATE, MF_BYCOMMAND | MF_STRING | checked, ITEM_CUSTOM_RATE, text);
}

void PromptCustomSampleRate() {
  char text[8];
  // The remainder keeps the number to six digits at most, which fits the eight-byte buffer with
  // its terminator.
  std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(gPrefs.sampleRate) % 1000000u);
  RECT rect;
  PromptRectAtCursor(360, 80, 10, 10, &rect);
  if (PromptModelText("Set Custom SampleRate...", "(3000 - 400000)", text, 6, 1, rect) != 0) return;
  // Text that does not start with a number converts to 0, which SetSampleRate raises to
  // MIN_CUSTOM_RATE.
  SetSampleRate(std::atoi(text));
}

void SetBitDepth(int bits) {
  if (bits != 16 && bits != 20 && bits != 24) return;
  if (bits == gPrefs.bitResolution) return;
  CheckMainMenuItem(BitsItem(gPrefs.bitResolution), false);
  gPrefs.bitResolution = bits;
  // As with the rate, a started engine keeps its own depth and only the preference changes.
  if (!gEngineStarted) gEngineBits = bits;
  if (gHostRecord != nullptr) gHostRecord->bitDepth = bits;
  CheckMainMenuItem(BitsItem(bits), true);
  NotifyFxBitDepth(bits);
  gSessionModified = 1;
}

// There is no early return for an unchanged value, so a repeated call sets the menu mark and
// informs the remotes again.
void SetDither(int on) {
  on = on ? 1 : 0;
  gPrefs.dither = on;
  if (!gEngineStarted) gEngineDither = on;
  CheckMainMenuItem(40408, on != 0);
  if (gNetworkMode == NET_MODE_HOST) {
    gNetArgs.A = on;
    SendToRemotes(NM_SET_DITHER, 0, NET_DEST_ALL, 0);
  }
}
