// The built program on a virtual X server, driven with X input: a mute clicked in the Full view
// lights its lamp; with the mute-thru latch chosen from the mute's right-click menu an FOH mute
// lights the lamp in every column of the Monitor F view; a fader released with Ctrl held snaps
// back to the 0 dB position; a label typed after Shift+click on a label cell shows in the Full
// view's cell; the wheel over the Monitor F header steps its channel. Fails, never skips, when a
// tool or a window is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"
#include "win32_gdi_testing.h"
#include "x_program.h"

namespace {

std::vector<DWORD> BitmapPixels(HBITMAP bitmap, int w, int h) {
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT r{0, 0, w, h};
  std::vector<DWORD> pixels;
  int pw = 0, ph = 0;
  KuvReadDcPixels(memory, &r, pixels, pw, ph);
  SelectObject(memory, old);
  DeleteDC(memory);
  return pixels;
}

const DisplayRow& DisplayOf(int kind, int param) {
  for (int i = 0; FullDisplayRows[i].kind != -1; ++i)
    if (FullDisplayRows[i].kind == kind && FullDisplayRows[i].param == param) return FullDisplayRows[i];
  static DisplayRow none{};
  ADD_FAILURE() << "no display row for " << param;
  return none;
}

const ControlRow& ClickOf(const ControlRow* rows, int kind, int param, ControlHandler handler) {
  for (int i = 0; rows[i].kind != -1; ++i)
    if (rows[i].kind == kind && rows[i].param == param && rows[i].handler == handler) return rows[i];
  static ControlRow none{};
  ADD_FAILURE() << "no control row for " << param;
  return none;
}

class StripsOnXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(savedFolder_, sizeof savedFolder_, "%s", gProgramFolder);
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", KUV_PROGRAM_DIR);
    ASSERT_EQ(LoadSkin(""), 0);
    SetDefaultPreferences();
    ApplyTitleBarSize();
  }
  void TearDown() override {
    FreeSkin();
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", savedFolder_);
  }
  // A shown window's rectangle by its exact name; false until it shows.
  bool Geometry(const std::string& name, RECT& r) {
    const std::string id = x_.WindowNamed(name, true);
    int x = 0, y = 0, w = 0, h = 0;
    if (id.empty() || !x_.Geometry(id, x, y, w, h)) return false;
    r = RECT{x, y, x + w, y + h};
    return true;
  }
  // Chooses a View menu item by its mnemonic (which also raises a shown view) until the named
  // window shows.
  bool OpenView(char key, const char* name, RECT& r) {
    return x_.MenuCommand("key alt+v", std::string(1, key), [&] { return Geometry(name, r); });
  }
  XProgram::Shot Capture(const RECT& r) { return x_.Capture(r.left, r.top, r.right - r.left, r.bottom - r.top); }
  // Every place (screen coordinates) where the w x h patch lies in the shot.
  static std::vector<POINT> Find(const XProgram::Shot& shot, const std::vector<DWORD>& patch, int w, int h) {
    std::vector<POINT> hits;
    const std::vector<uint32_t> p(patch.begin(), patch.end());
    for (int y = 0; y + h <= shot.height; ++y)
      for (int x = 0; x + w <= shot.width; ++x)
        if (shot.Holds(p, w, h, x, y)) hits.push_back(POINT{shot.left + x, shot.top + y});
    return hits;
  }
  // Hides a view with its close button (the menu, the main window's, is active again after).
  void CloseView(const RECT& r) {
    const int frame = (r.right - r.left - 24 * SkinInfo(SkinModuleSlot(CK_INPUT, 0)).bmWidth) / 2;
    Move(r.right - frame - gTitleBar[TITLE_CLOSE].info.bmWidth / 2, r.top + frame + gTitleBarHeight / 2);
    x_.Run("xdotool click 1");
    Pause(500);
  }
  std::vector<POINT> Hits(const RECT& where, const std::vector<DWORD>& patch, int w, int h) {
    const XProgram::Shot shot = Capture(where);
    return shot.pixels.empty() ? std::vector<POINT>{} : Find(shot, patch, w, h);
  }
  void Move(int x, int y) { x_.Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)); }
  void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  XProgram x_{"kuv_strips_on_x"};
  char savedFolder_[MAX_PATH] = "";
};

TEST_F(StripsOnXTest, MutesLatchesSnapsAndLabelsInTheFullAndMonitorFViews) {
  const std::string missing = XProgram::MissingTool();
  ASSERT_TRUE(missing.empty()) << missing << " is missing";
  ASSERT_TRUE(x_.StartServer("1600x1200x24")) << "the virtual X server did not start";
  ASSERT_TRUE(x_.StartProgram()) << "the main window never showed";
  Pause(500);
  RECT full{};
  ASSERT_TRUE(OpenView('f', "F Mixer", full)) << "View / Full Mixer did not open the Full view";

  // Where the modules lie on the screen: found from the third strip's fader knob.
  const int32_t stripWidth = SkinInfo(SkinModuleSlot(CK_INPUT, 0)).bmWidth;
  const DisplayRow& knobRow = DisplayOf(CK_INPUT, CP_IN_FADER);
  const int knobSlot = SB_ELEMENTS + knobRow.element;
  const int kw = SkinInfo(knobSlot).bmWidth, kh = SkinInfo(knobSlot).bmHeight;
  const std::vector<DWORD> knob = BitmapPixels(SkinHandle(knobSlot), kw, kh);
  gCurrentDisplay = knobRow;
  auto knobTop = [&](int32_t v) {
    if (v >= knobRow.maxValue) return knobRow.travelRect.top;
    if (v <= knobRow.minValue) return knobRow.travelRect.bottom;
    return knobRow.travelRect.bottom - DisplayValueToPixel(v);
  };
  const int32_t v0 = StaticDefaultRecord(0, CK_INPUT)[CP_IN_FADER];
  POINT origin{-1, -1};  // screen point of the first visible module's (0, 0)
  ASSERT_TRUE(XProgram::WaitFor([&] {
    for (const POINT& k : Hits(full, knob, kw, kh))
      if (k.x >= full.left + 2 * stripWidth && k.x < full.left + 3 * stripWidth)
        origin = POINT{k.x - 2 * stripWidth - knobRow.travelRect.left, k.y - knobTop(v0)};
    return origin.x >= 0;
  }, 100)) << "no fader knob of the third strip on the screen";
  auto at = [&](int column, const RECT& r) {
    return POINT{origin.x + column * stripWidth + (r.left + r.right) / 2, origin.y + (r.top + r.bottom) / 2};
  };
  auto click = [&](POINT p, int button, const char* modifier = nullptr) {
    Move(p.x, p.y);
    Pause(100);
    if (modifier) x_.Run(std::string("xdotool keydown ") + modifier);
    x_.Run("xdotool click " + std::to_string(button));
    if (modifier) x_.Run(std::string("xdotool keyup ") + modifier);
    Pause(400);
  };

  // A mute click lights the lamp of that strip only.
  const DisplayRow& muteRow = DisplayOf(CK_INPUT, CP_IN_MUTE);
  const int muteSlot = SB_ELEMENTS + muteRow.element;
  const int mw = std::min<int>(SkinInfo(muteSlot).bmWidth, muteRow.travelRect.right - muteRow.travelRect.left + 1);
  const int mh = std::min<int>(SkinInfo(muteSlot).bmHeight, muteRow.travelRect.bottom - muteRow.travelRect.top + 1);
  std::vector<DWORD> lamp;
  {
    const std::vector<DWORD> whole = BitmapPixels(SkinHandle(muteSlot), SkinInfo(muteSlot).bmWidth, mh);
    for (int y = 0; y < mh; ++y)
      for (int x = 0; x < mw; ++x) lamp.push_back(whole[static_cast<size_t>(y) * SkinInfo(muteSlot).bmWidth + x]);
  }
  const POINT lit{origin.x + 2 * stripWidth + muteRow.travelRect.left, origin.y + muteRow.travelRect.top};
  auto litAt = [&](POINT p, const RECT& area) {
    for (const POINT& h : Hits(area, lamp, mw, mh))
      if (h.x == p.x && h.y == p.y) return true;
    return false;
  };
  ASSERT_FALSE(litAt(lit, full)) << "the mute lamp is lit before the click";
  const ControlRow& mute = ClickOf(FullClickRows, CK_INPUT, CP_IN_MUTE, ToggleControlSwitch);
  click(at(2, mute.hitRect), 1);
  EXPECT_TRUE(XProgram::WaitFor([&] { return litAt(lit, full); }, 50)) << "the mute lamp did not light";

  // The latch from the mute's right-click menu, then the FOH mute off and on again: every
  // mixer of the channel mutes.
  click(at(2, mute.hitRect), 3);
  Pause(300);
  x_.Run("xdotool key Down");
  Pause(200);
  x_.Run("xdotool key Return");
  Pause(400);
  click(at(2, mute.hitRect), 1);
  EXPECT_TRUE(XProgram::WaitFor([&] { return !litAt(lit, full); }, 50)) << "the second click did not unmute";
  click(at(2, mute.hitRect), 1);
  ASSERT_TRUE(XProgram::WaitFor([&] { return litAt(lit, full); }, 50));

  CloseView(full);
  RECT monf{};
  ASSERT_TRUE(OpenView('m', "Monitor F Mixer", monf)) << "View / Monitor F Mixer did not open the view";
  // Every column shows the clicked channel muted: one lamp per column, one row.
  std::vector<POINT> lamps;
  EXPECT_TRUE(XProgram::WaitFor([&] {
    lamps = Hits(monf, lamp, mw, mh);
    return lamps.size() >= 24;
  }, 100)) << "lamps lit in the Monitor F view: " << lamps.size();
  std::set<LONG> columns, rows;
  for (const POINT& p : lamps) {
    columns.insert((p.x - monf.left) / stripWidth);
    rows.insert(p.y);
  }
  EXPECT_EQ(columns.size(), 24u);
  EXPECT_EQ(rows.size(), 1u);
  // A plain click on a label cell makes its column hot; then the wheel over the channel header
  // steps to the next channel, which no mixer mutes.
  const int frame = (monf.right - monf.left - 24 * stripWidth) / 2;
  const int monfModuleTop = gTitleBarHeight + SkinInfo(SB_Z_CLIENT).bmHeight + SkinInfo(SB_F_CLIENT).bmHeight;
  click(POINT{monf.left + frame + 3 * stripWidth + stripWidth / 2, monf.top + frame + monfModuleTop + 250}, 1);
  Move(monf.left + frame + 40, monf.top + frame + gTitleBarHeight + 6);
  Pause(100);
  x_.Run("xdotool click 5");
  EXPECT_TRUE(XProgram::WaitFor([&] { return Hits(monf, lamp, mw, mh).empty(); }, 50))
      << "the channel step left lamps lit";

  // Back to the Full view: a fader dragged down and released with Ctrl snaps to 0 dB.
  CloseView(monf);
  ASSERT_TRUE(OpenView('f', "F Mixer", full));
  gCurrentControl = ClickOf(FullClickRows, CK_INPUT, CP_IN_FADER, BeginFaderDrag);
  const RECT& travel = gCurrentControl.travelRect;
  const int grabX = origin.x + 4 * stripWidth + (travel.left + travel.right) / 2;
  const int grabY = origin.y + travel.bottom - ControlValueToPixel(v0);
  Move(grabX, grabY);
  Pause(100);
  x_.Run("xdotool mousedown 1");
  Pause(300);
  for (int step = 1; step <= 4; ++step) {
    Move(grabX, grabY + 10 * step);
    Pause(100);
  }
  x_.Run("xdotool keydown ctrl");
  Pause(100);
  x_.Run("xdotool mouseup 1");
  Pause(100);
  x_.Run("xdotool keyup ctrl");
  const POINT snapped{origin.x + 4 * stripWidth + knobRow.travelRect.left, origin.y + knobTop(320)};
  EXPECT_TRUE(XProgram::WaitFor([&] {
    for (const POINT& k : Hits(full, knob, kw, kh))
      if (k.x == snapped.x && k.y == snapped.y) return true;
    return false;
  }, 100)) << "the knob did not return to the 0 dB position";

  // A label typed after Shift+click on the third strip's label cell.
  const DisplayRow& labelRow = DisplayOf(CK_INPUT, CP_IN_LABEL);
  const RECT cell{origin.x + 2 * stripWidth + labelRow.drawRect.left, origin.y + labelRow.drawRect.top,
                  origin.x + 2 * stripWidth + labelRow.drawRect.right + 1, origin.y + labelRow.drawRect.bottom + 1};
  const XProgram::Shot before = Capture(cell);
  ASSERT_FALSE(before.pixels.empty());
  click(at(2, ClickOf(FullClickRows, CK_INPUT, CP_IN_FADER, PromptChannelLabel).hitRect), 1, "shift");
  Pause(800);
  x_.Run("xdotool type --delay 50 Lead");
  x_.Run("xdotool key Return");
  EXPECT_TRUE(XProgram::WaitFor([&] {
    const XProgram::Shot now = Capture(cell);
    return !now.pixels.empty() && now.pixels != before.pixels;
  }, 50)) << "the label cell did not change";
}

}  // namespace
