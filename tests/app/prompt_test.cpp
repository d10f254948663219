// The text prompt and edit field with their results, the notices that close by time or at a
// click, and the About window.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/ui/popups.h"
#include "canvas.h"
#include "ui_fixture.h"

namespace {
// Drives the modal text prompt, the notices, the About window and the folder chooser through
// injected keys and clicks. These calls block until the window closes, so a test first queues its
// input with Steps, and the queued functions run while the window is open. Anything that needs the
// live window, such as its handle or client area, is therefore read inside a step and checked
// after the call returns. The prompt takes its initial text from gPromptText and leaves its result
// there, so tests set that buffer before each call.
class PromptTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetNoticeText("Name", "Type the name");
    std::strcpy(gPromptText, "Old");
  }
  static int Prompt(int maxLength = 20, int numbersOnly = 0) {
    const RECT rect{300, 300, 700, 380};
    return PromptForText(&rect, gMainWindow, maxLength, numbersOnly);
  }
  static void Type(const char* text) {
    // VkKeyScan returns the key in the low byte and the shift state in the high one. The shift
    // state is dropped, so only characters typed without Shift come out as written.
    for (const char* c = text; *c; ++c) Key(static_cast<UINT>(LOBYTE(VkKeyScan(*c))));
  }
  static POINT PromptPoint(int x, int y) { return ClientPoint(gPromptWindow, x, y); }
  static void Click(UINT down, POINT p) {
    KuvInjectMouse(down, p.x, p.y, 0, 0);
    // In the Windows message numbers a button's up message directly follows its down message, so
    // adding 1 releases the same button, left or right.
    KuvInjectMouse(down + 1, p.x, p.y, 0, 0);
  }
};

TEST_F(PromptTest, EnterAndTabGiveTheTypedTextEscLeavesTheOldOne) {
  // Return and Tab both keep the typed text and differ only in the result, which tells the caller
  // which key ended the entry.
  const struct {
    UINT endKey;
    int result;
    const char* text;
  } cases[] = {{VK_RETURN, PR_ACCEPTED, "neu"}, {VK_TAB, PR_TAB, "neu"}, {VK_ESCAPE, PR_CANCELLED, "Old"}};
  for (const auto& c : cases) {
    std::strcpy(gPromptText, "Old");
    Steps({[&] {
      Type("neu");  // the whole initial text is selected: typing replaces it
      Key(c.endKey);
    }});
    EXPECT_EQ(Prompt(), c.result) << c.endKey;
    EXPECT_STREQ(gPromptText, c.text) << c.endKey;
    EXPECT_EQ(gPromptWindow, nullptr);
    // The field must also report itself finished, whichever key ended it.
    EXPECT_EQ(gEditFieldRunning, 0);
  }
}

TEST_F(PromptTest, NumbersOnlyRefusesLettersAndMaxLengthLimits) {
  std::strcpy(gPromptText, "");
  Steps({[&] {
    // The letters are refused without using up any length, so 1, 2, 3 and 4 fill the four places
    // and the 5 is dropped.
    Type("1a2b345");
    Key(VK_RETURN);
  }});
  EXPECT_EQ(Prompt(4, 1), PR_ACCEPTED);
  EXPECT_STREQ(gPromptText, "1234");
}

TEST_F(PromptTest, ClicksOutsideTheFieldCancelTheCaptionIsInertOkAccepts) {
  RECT client{};
  // Types a letter before the click, so that finding "Old" afterwards shows the edit was thrown
  // away and not merely absent.
  auto cancelBy = [&](std::function<void()> click) {
    std::strcpy(gPromptText, "Old");
    Steps({[&] {
      GetClientRect(gPromptWindow, &client);
      Type("x");
      click();
    }});
    return Prompt();
  };
  // A left click on another window, a right click on the prompt itself.
  EXPECT_EQ(cancelBy([] { Click(WM_LBUTTONDOWN, ClientPoint(gMainWindow, 30, 30)); }), PR_CANCELLED);
  EXPECT_STREQ(gPromptText, "Old");
  EXPECT_FALSE(Saw(gMainWindow, WM_LBUTTONDOWN));  // the cancelling click is not delivered
  EXPECT_EQ(cancelBy([] { Click(WM_RBUTTONDOWN, PromptPoint(40, 30)); }), PR_CANCELLED);

  // A click on the caption neither cancels nor accepts; then the Ok button accepts.
  std::strcpy(gPromptText, "Old");
  bool openAfterCaptionClick = false;
  Steps({[&] {
           GetClientRect(gPromptWindow, &client);
           Type("y");
           Click(WM_LBUTTONDOWN, PromptPoint(20, gTitleBarHeight / 2));
         },
         [&] {
           // Runs as a second step, after the caption click has been handled: the field must still
           // be running then.
           openAfterCaptionClick = gEditFieldRunning == 1;
           Click(WM_LBUTTONDOWN, PromptPoint(client.right - 24 - 16, gTitleBarHeight / 2));  // Ok, left of Close
         }});
  EXPECT_EQ(Prompt(), PR_ACCEPTED);
  EXPECT_TRUE(openAfterCaptionClick);
  EXPECT_STREQ(gPromptText, "y");
}

TEST_F(PromptTest, AutoFinishEndsWithTabAsSoonAsTheFieldIsFull) {
  RECT field{10, 30, 110, 54};
  std::strcpy(gPromptText, "99");
  // No end key is sent: the second character fills the field of length 2, and that alone ends it
  // as if Tab had been pressed.
  Steps({[&] { Type("12"); }});
  EXPECT_EQ(RunEditField(&field, gMainWindow, 2, 0, 1, 1), PR_TAB);
  EXPECT_STREQ(gPromptText, "12");
}

TEST_F(PromptTest, APromptThatCannotBeCreatedCancelsAndClearsTheText) {
  // Without its window class the prompt window cannot be created. Unlike Esc, which leaves the old
  // text, this failure empties the buffer.
  UnregisterClass("KUV_MESSAGE", nullptr);
  EXPECT_EQ(Prompt(), PR_CANCELLED);
  EXPECT_STREQ(gPromptText, "");
  // The class is registered again, since later prompts and tests depend on it.
  WNDCLASS again{};
  again.lpfnWndProc = MessageWndProc;
  again.lpszClassName = "KUV_MESSAGE";
  RegisterClass(&again);
}

TEST_F(PromptTest, ANoticeClosesAtTheFirstClickWhichIsNotDelivered) {
  // The handle is noted while the call blocks; afterwards it shows that the notice really was
  // open, though the global is null again.
  HWND during = nullptr;
  Steps({[&] {
    during = gNoticeWindow;
    Click(WM_LBUTTONDOWN, ClientPoint(gMainWindow, 30, 30));
  }});
  SetNoticeText("", "Engine Stopped");
  DWORD start = GetTickCount();
  ShowNotice(-1, -1, 300, 100, 5000, WM_LBUTTONDOWN);
  // The notice would close by itself after 5000 ms, so returning in under 4000 shows that the
  // click ended it.
  EXPECT_LT(GetTickCount() - start, 4000u);
  EXPECT_NE(during, nullptr);
  EXPECT_EQ(gNoticeWindow, nullptr);
  EXPECT_FALSE(Saw(gMainWindow, WM_LBUTTONDOWN));
}

TEST_F(PromptTest, AnOpenNoticeShowsItsCaptionAndBodyUntilClosed) {
  SetNoticeText("Saving", "Please Wait");
  // With -1 for both the time and the closing message, the call returns at once and the notice
  // stays until CloseNotice. The -1 position centres it: (1920 - 300) / 2 = 810.
  ShowNotice(-1, -1, 300, 100, -1, -1);
  ASSERT_NE(gNoticeWindow, nullptr);
  EXPECT_TRUE(GetWindowLong(gNoticeWindow, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT r;
  GetWindowRect(gNoticeWindow, &r);
  EXPECT_EQ(r.left, (1920 - 300) / 2);
  EXPECT_EQ(r.right - r.left, 300);
  // Forces the painting now, as the pixels are read back straight afterwards.
  UpdateWindow(gNoticeWindow);
  HDC dc = GetDC(gNoticeWindow);
  RECT client;
  GetClientRect(gNoticeWindow, &client);
  int yellow = 0, grey = 0;
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      // Yellow counts only below the title bar and grey only within it, so text drawn in the wrong
      // part does not pass.
      yellow += c == RGB(255, 255, 0) && y >= gTitleBarHeight;
      grey += c == RGB(200, 200, 200) && y < gTitleBarHeight;
    }
  ReleaseDC(gNoticeWindow, dc);
  EXPECT_GT(yellow, 20);  // the body
  EXPECT_GT(grey, 10);    // the caption
  CloseNotice();
  EXPECT_EQ(gNoticeWindow, nullptr);
}

TEST_F(PromptTest, NoticesAndTheAboutWindowHoldTheirWholeText) {
  // The slipped-buffers notice of the button bar at its own size: the last word needs a line
  // of its own there.
  SetNoticeText("", "123 Slipped Input Buffers Have Occurred And Been Corrected!\n\n456 Slipped Output Buffers "
                    "Have Occurred And Been Corrected!");
  ShowNotice(-1, -1, 266, 132, -1, -1);
  ASSERT_NE(gNoticeWindow, nullptr);
  RECT client;
  GetClientRect(gNoticeWindow, &client);
  // The body is measured at the width it is drawn in, so a notice that kept its 132 height and cut
  // off the last line would fail.
  EXPECT_GE(client.bottom, gTitleBarHeight + MeasureUiText(gNoticeText, client.right - 2 * CAPTION_INSET).cy + 4);
  CloseNotice();
  // A short text keeps the size asked for.
  SetNoticeText("", "Saved");
  ShowNotice(-1, -1, 266, 132, -1, -1);
  RECT frame;
  GetWindowRect(gNoticeWindow, &frame);
  EXPECT_EQ(frame.bottom - frame.top, 132);
  CloseNotice();

  // Filled in by the step, because the window is gone once ShowAboutBox returns.
  RECT about{};
  Steps({[&] {
    GetClientRect(gAboutWindow, &about);
    Key('Q');
  }});
  ShowAboutBox();
  HBITMAP picture = LoadBitmap(GetModuleHandle(nullptr), "About");
  const SIZE pictureSize = BitmapSize(picture);
  if (picture != nullptr) DeleteObject(picture);
  // The text stands beside the picture, so its column is the client width less the picture and the
  // margins.
  EXPECT_GE(about.bottom, MeasureUiText(gAboutText, about.right - 10 - (pictureSize.cx + 20)).cy + 20);
}

TEST_F(PromptTest, TheAboutWindowClosesOnAnyKey) {
  bool open = false;
  Steps({[&] {
    // The window holds the mouse capture while open, and closing it has to release that.
    open = gAboutWindow != nullptr && GetCapture() == gAboutWindow;
    Key('Q');
  }});
  ShowAboutBox();
  EXPECT_TRUE(open);
  EXPECT_EQ(gAboutWindow, nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
}
}  // namespace

namespace {
TEST_F(PromptTest, TheFolderChooserGivesTheFolderOfTheAcceptedNameAndRefusesASecondOne) {
  char folder[MAX_PATH];
  std::snprintf(folder, sizeof(folder), "%s/", std::filesystem::temp_directory_path().c_str());
  std::strcpy(gDialogTitle, "Browse For Folder");
  // Starts at -1, so the 0 expected later can only come from the nested call. That call is made
  // while the first chooser is open and must be refused without disturbing it.
  int nested = -1;
  Steps({[&] {
    nested = BrowseForFolder("Browse", folder, "All Folders\0*..\0", 1, nullptr, -1, -1, 0);
    Key(VK_RETURN);
  }});
  EXPECT_EQ(BrowseForFolder("Browse", folder, "All Folders\0*..\0", 1, gMainWindow, 100, 100, 1), 1);
  EXPECT_EQ(nested, 0);
  std::string chosen = gDialogPath;
  ASSERT_FALSE(chosen.empty());
  EXPECT_EQ(chosen.back(), '/');
  // The name passed in is cut off the accepted path, leaving only the folder with its closing
  // slash.
  EXPECT_EQ(chosen.find("Browse"), std::string::npos);
  // Both markers must be back at zero, even though a second call was refused in between.
  EXPECT_EQ(gModalUiOpen, 0);
  EXPECT_EQ(gFileDialogOpen, 0);
}
}  // namespace
