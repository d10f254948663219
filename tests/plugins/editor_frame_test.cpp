// The editor frame of both libraries, headless: the window of the library's own class, its
// placement, its owner and topmost style, its pixels against the face bitmap, and the classes
// gone with the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "plugin_harness.h"
#include "win32_gdi_testing.h"

namespace {

struct Library {
  const char* file;
  const char* prefs;
  const char* editorClass;
  const char* messageClass;
  const char* face;
  int width, height;
};
const Library LIBRARIES[] = {
    {PluginHarness::EQ, "Tarnel_FX_Eq64.prf", "FXEQ", "FXEQMSG", "EQBit", 518, 205},
    {PluginHarness::ECHO, "Tarnel_FX_Echo.prf", "FXECHO", "FXECHOMSG", "EchoBit", 404, 199},
};

std::string PrefsPath(const Library& lib) {
  return std::string(KUV_PROGRAM_DIR) + "/Native_PlugIns/" + lib.prefs;
}

std::vector<DWORD> BitmapPixels(HBITMAP bitmap, int& w, int& h) {
  std::vector<DWORD> pixels;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_TRUE(KuvReadDcPixels(dc, nullptr, pixels, w, h));
  SelectObject(dc, old);
  DeleteDC(dc);
  return pixels;
}

class EditorFrame : public ::testing::TestWithParam<Library> {
 protected:
  void SetUp() override {
    std::remove(PrefsPath(GetParam()).c_str());
    h.Load(GetParam().file);
    instance = h.Create(4);
    ASSERT_GE(instance, 0);
  }
  void TearDown() override { h.Unload(); }
  HWND Editor() const { return FindWindow(GetParam().editorClass, nullptr); }
  const PluginRequest* Placement() const {
    for (const PluginRequest& r : h.requests)
      if (r.code == FXREQ_PLACE_WINDOW) return &r;
    return nullptr;
  }
  PluginHarness h;
  int32_t instance = -1;
};

TEST_P(EditorFrame, FirstOpeningWithoutParentIsCentredAt80AndShowsTheFace) {
  const Library& lib = GetParam();
  h.OpenEditor(instance, 4);
  HWND editor = Editor();
  ASSERT_NE(editor, nullptr);
  const PluginRequest* place = Placement();
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->placeX, (1920 - lib.width) / 2);
  EXPECT_EQ(place->placeY, 80);
  EXPECT_EQ(place->args[4], lib.width);
  EXPECT_EQ(place->args[5], lib.height);
  RECT r;
  ASSERT_TRUE(GetWindowRect(editor, &r));
  EXPECT_EQ(r.left, (1920 - lib.width) / 2);
  EXPECT_EQ(r.top, 80);
  EXPECT_EQ(r.right - r.left, lib.width);
  EXPECT_EQ(r.bottom - r.top, lib.height);
  EXPECT_TRUE(GetWindowLong(editor, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(GetWindowLong(editor, GWL_STYLE) & WS_POPUP);
  EXPECT_TRUE(IsWindowVisible(editor));
  EXPECT_EQ(GetWindow(editor, GW_OWNER), h.RequestWindow());

  // The editor's pixels are the face bitmap's, which the library found in its own resources.
  HBITMAP face = LoadBitmap(h.Module(), lib.face);
  ASSERT_NE(face, nullptr);
  int fw = 0, fh = 0, ew = 0, eh = 0;
  std::vector<DWORD> expected = BitmapPixels(face, fw, fh);
  DeleteObject(face);
  EXPECT_EQ(fw, lib.width);
  EXPECT_EQ(fh, lib.height);
  std::vector<DWORD> shown;
  HDC dc = GetDC(editor);
  ASSERT_TRUE(KuvReadDcPixels(dc, nullptr, shown, ew, eh));
  ReleaseDC(editor, dc);
  ASSERT_EQ(ew, fw);
  ASSERT_EQ(eh, fh);
  // The face under the controls the editor paints over it: the caption rows are the face's, and
  // most of the rest.
  ASSERT_EQ(shown.size(), expected.size());
  size_t same = 0;
  for (size_t k = 0; k < shown.size(); k++) same += shown[k] == expected[k];
  EXPECT_GT(same, shown.size() * 8 / 10);
  EXPECT_TRUE(std::equal(shown.begin(), shown.begin() + 8 * fw, expected.begin()));
  // The face is a picture, not a plain fill: its labels are in the label colour.
  size_t labelPixels = 0;
  for (DWORD p : expected) labelPixels += p == 0xFFF689 || p == 0x89F6FF;
  EXPECT_GT(labelPixels, 20u);

  // A second opening repaints the window that is there.
  h.OpenEditor(instance, 4);
  EXPECT_EQ(Editor(), editor);
  EXPECT_EQ(h.CountRequests(FXREQ_PLACE_WINDOW), 1);
}

TEST_P(EditorFrame, FirstOpeningWithParentIsProposedBesideItAndTheConsoleMayMoveIt) {
  HWND parent = CreateWindowEx(0, "KuvTestFxRequests", "parent", WS_POPUP, 100, 100, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  h.moveProposal = true;
  h.OpenEditor(instance, 4, parent);
  const PluginRequest* place = Placement();
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->placeX, 140);
  EXPECT_EQ(place->placeY, 140);
  RECT r;
  ASSERT_TRUE(GetWindowRect(Editor(), &r));
  EXPECT_EQ(r.left, 147);
  EXPECT_EQ(r.top, 149);
  DestroyWindow(parent);
}

TEST_P(EditorFrame, ReopensWhereItWasClosedAndStaysOnScreenAtRightAndBottom) {
  const Library& lib = GetParam();
  struct Case {
    int x, y, wantX, wantY;
  } cases[] = {
      {300, 500, 300, 500},                                          // where it was closed
      {1920 - lib.width + 10, 200, 1920 - lib.width - 4, 200},       // 10 px past the right edge
      {200, 1080 - lib.height + 1, 200, 1080 - lib.height - 4},      // past the bottom
      {-30, -20, -30, -20},                                          // left and top are not checked
  };
  for (const Case& c : cases) {
    h.OpenEditor(instance, 4);
    HWND editor = Editor();
    ASSERT_NE(editor, nullptr);
    SetWindowPos(editor, nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    h.Destroy(instance);  // the shown instance's destruction closes the editor
    EXPECT_EQ(Editor(), nullptr);
    instance = h.Create(4);
    h.OpenEditor(instance, 4);
    RECT r;
    ASSERT_TRUE(GetWindowRect(Editor(), &r)) << c.x << "," << c.y;
    EXPECT_EQ(r.left, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(r.top, c.wantY) << c.x << "," << c.y;
    EXPECT_EQ(r.right - r.left, lib.width);
  }
  EXPECT_EQ(h.CountRequests(FXREQ_PLACE_WINDOW), 1);
}

TEST_P(EditorFrame, UnloadingLeavesNoWindowOrClassAndAReloadRegistersAfresh) {
  const Library& lib = GetParam();
  h.OpenEditor(instance, 4);
  ASSERT_NE(Editor(), nullptr);
  WNDCLASSA wc;
  EXPECT_TRUE(GetClassInfo(nullptr, lib.editorClass, &wc));
  h.Unload();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_FALSE(GetClassInfo(nullptr, lib.editorClass, &wc));
  EXPECT_FALSE(GetClassInfo(nullptr, lib.messageClass, &wc));
  h.Load(lib.file);
  instance = h.Create(4);
  h.OpenEditor(instance, 4);
  EXPECT_NE(Editor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Libraries, EditorFrame, ::testing::ValuesIn(LIBRARIES),
                         [](const ::testing::TestParamInfo<Library>& i) {
                           return std::string(i.param.editorClass);
                         });

}  // namespace
