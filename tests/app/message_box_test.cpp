// The program's message box: layout and pixels with the skin's button, keys per button set,
// clicks that answer and the title click that moves, other windows' messages while it waits,
// nested boxes, and the box relayed to a network peer.
#include <string>

#include "app/skin/skin.h"
#include "canvas.h"
#include "files/files.h"
#include "links/links.h"
#include "ui_fixture.h"

namespace {
// Boxes shown on this machine. ShowMessageBox does not return until the box is answered, so each
// test hands its input and measurements to Steps first, then calls Box and checks what the steps
// stored.
class MessageBoxTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_NE(gSkinLibrary, nullptr);  // the built graphics library
    // Clicked buttons must not hold up the tests. The pointer is global, so TearDown puts the
    // sleeping version back.
    gPressFeedbackPause = [](DWORD) {};
  }
  void TearDown() override {
    gPressFeedbackPause = [](DWORD ms) { Sleep(ms); };
    UiTest::TearDown();
  }
  static int Box(int buttons, const char* text = "Stop") {
    return ShowMessageBox(nullptr, text, "WARNING!", MB_ICON_WARNING_BOX, buttons, -1, -1);
  }
  // A click at a point of the box's client area.
  static void ClickBox(int x, int y) {
    // The window is looked up at click time, so this works only from a step, while a box is open.
    POINT p = ClientPoint(gMessageBoxWindow, x, y);
    KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
  }
};

TEST_F(MessageBoxTest, AOneWordBoxIsSizedByItsTextWithTheOkButtonCentredAboveTheBottom) {
  HDC dc = GetDC(nullptr);
  // The measurement depends on the selected font, so it must be the one the box uses.
  HGDIOBJ old = SelectObject(dc, gUiFont);
  RECT text{0, 0, 600, 20};
  // DT_CALCRECT draws nothing: it shrinks the rectangle to the text, with 600 as the widest line
  // before wrapping.
  DrawText(dc, "Stop", -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOCLIP);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // A text measured as 30 by 16 would give a client area of 100 by 146.
  const int w = text.right + 70, h = text.bottom + 130;

  HBITMAP button = LoadBitmap(gSkinLibrary, "OBU_Btn_01");
  BITMAP b{};
  GetObject(button, sizeof(b), &b);
  Canvas reference(b.bmWidth, b.bmHeight);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(memory, button);
  BitBlt(reference.dc, 0, 0, b.bmWidth, b.bmHeight, memory, 0, 0, SRCCOPY);
  // The bitmap has to leave the DC before it can be deleted.
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(button);

  RECT client{}, outer{};
  COLORREF corner = 0, background = 0;
  // The window exists only while Box runs, so everything is read here and compared later; the
  // click at the end closes the box.
  Steps({[&] {
    GetClientRect(gMessageBoxWindow, &client);
    GetWindowRect(gMessageBoxWindow, &outer);
    HDC box = GetDC(gMessageBoxWindow);
    // The button's bottom edge is 10 above the client's. With h = 146 and a button 30 high its top
    // is 106, so row 107 is the bitmap's row 1, the one compared with reference.At(1, 1).
    corner = GetPixel(box, (w - b.bmWidth) / 2 + 1, h - 10 - b.bmHeight + 1);  // inside the button, off its label
    // A point below the button, to show that the corner's colour is the button's and not a fill of
    // the whole box.
    background = GetPixel(box, 2, h - 3);
    ReleaseDC(gMessageBoxWindow, box);
    ClickBox(w / 2, h - 10 - b.bmHeight / 2);
  }});
  EXPECT_EQ(Box(MBB_OK), IDOK);
  EXPECT_EQ(client.right, w);
  EXPECT_EQ(client.bottom, h);
  EXPECT_EQ(corner, reference.At(1, 1));
  EXPECT_NE(background, reference.At(1, 1));
  // Centred on the 1920 x 1080 screen with the default position.
  EXPECT_EQ(outer.left, (1920 - w) / 2);
  // The client size serves as the window size here, so this also requires a box without a system
  // frame.
  EXPECT_EQ(outer.top, (1080 - h) / 2);
  EXPECT_EQ(gMessageBoxWindow, nullptr);
  EXPECT_EQ(gMessageBoxOpen, 0);
}

TEST_F(MessageBoxTest, KeysAnswerOnlyWithTheButtonsTheBoxShows) {
  // The second key closes a box whose first key was ignored; its answer differs from what the
  // first key would wrongly have given.
  const struct {
    int buttons;
    // With MBB_OK_CANCEL, 'N' is ignored and Return then gives IDOK; Escape answers IDCANCEL at
    // once, and the Return behind it must not change that.
    UINT first, closer;
    int expected;
  } cases[] = {
      {MBB_OK, VK_RETURN, VK_RETURN, IDOK},        {MBB_OK, VK_SPACE, VK_ESCAPE, IDOK},
      {MBB_OK, VK_ESCAPE, VK_RETURN, IDOK},        {MBB_OK, 'Y', VK_RETURN, IDOK},
      {MBB_OK_CANCEL, VK_ESCAPE, VK_RETURN, IDCANCEL}, {MBB_OK_CANCEL, 'N', VK_RETURN, IDOK},
      {MBB_YES_NO, VK_RETURN, VK_ESCAPE, IDYES},   {MBB_YES_NO, VK_ESCAPE, 'N', IDNO},
      {MBB_YES_NO, 'Y', 'N', IDYES},               {MBB_YES_NO, 'N', 'Y', IDNO},
      {MBB_YES_NO_CANCEL, VK_ESCAPE, 'Y', IDCANCEL}, {MBB_YES_NO_CANCEL, VK_SPACE, 'N', IDYES},
      {MBB_YES_NO_CANCEL, 'N', 'Y', IDNO},
  };
  for (const auto& c : cases) {
    Steps({[&] {
      Key(c.first);
      Key(c.closer);
    }});
    EXPECT_EQ(Box(c.buttons), c.expected) << "buttons " << c.buttons << " key " << c.first;
  }
}

TEST_F(MessageBoxTest, AClickOnTheTitleOrTheTextMovesTheBoxAndAButtonAnswers) {
  RECT before{}, after{};
  int height = 0, width = 0;
  // The position is read one step after the drag, and the text click comes after that reading, so
  // the expected 30 and 20 measure the title drag alone.
  Steps({[&] {
           GetWindowRect(gMessageBoxWindow, &before);
           RECT client;
           GetClientRect(gMessageBoxWindow, &client);
           width = client.right;
           height = client.bottom;
           POINT p = ClientPoint(gMessageBoxWindow, 40, gTitleBarHeight / 2);
           KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
           KuvInjectMouse(WM_MOUSEMOVE, p.x + 30, p.y + 20, 0, 0);
           KuvInjectMouse(WM_LBUTTONUP, p.x + 30, p.y + 20, 0, 0);
         },
         [&] {
           GetWindowRect(gMessageBoxWindow, &after);
           ClickBox(65, gTitleBarHeight + 25);  // on the text: moves nothing far, answers nothing
         },
         [&] { ClickBox(width - 12, height - 12); }});  // the Cancel button's corner, edges count
  EXPECT_EQ(Box(MBB_OK_CANCEL), IDCANCEL);
  EXPECT_EQ(after.left - before.left, 30);
  EXPECT_EQ(after.top - before.top, 20);
}

TEST_F(MessageBoxTest, OtherWindowsMessagesAreServedOrKeptButTheirInputIsDropped) {
  int sawSocketDuringBox = 0, sawCommandDuringBox = 0, disabledDuringBox = 0;
  // The box finds the panel through this global, so the handle is cleared again once the window is
  // destroyed.
  gTouchPanelWindow = CreateWindowEx(0, "KUV_TEST_RECORDING", "panel", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                     nullptr, nullptr);
  // Posted before the box opens, so all three are waiting when its loop starts: the socket and
  // ramp messages must get through, the command must not.
  PostMessage(gMainWindow, WM_COMMAND, 40001, 0);
  PostMessage(gMainWindow, WMU_NET_SOCKET, 3, 1);
  PostMessage(gMainWindow, WMU_SCENE_RAMP_STEP, 0, 0);
  Steps({[&] {
           sawSocketDuringBox = Saw(gMainWindow, WMU_NET_SOCKET) && Saw(gMainWindow, WMU_SCENE_RAMP_STEP);
           sawCommandDuringBox = Saw(gMainWindow, WM_COMMAND);
           disabledDuringBox = !IsWindowEnabled(gTouchPanelWindow);
           // A click on the main window behind the box, which must neither arrive now nor turn up
           // after the box closes.
           POINT p = ClientPoint(gMainWindow, 20, 20);
           KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
           KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
         },
         [&] { Key(VK_RETURN); }});
  EXPECT_EQ(Box(MBB_OK), IDOK);
  EXPECT_TRUE(sawSocketDuringBox);
  EXPECT_FALSE(sawCommandDuringBox);
  EXPECT_TRUE(disabledDuringBox);
  EXPECT_TRUE(IsWindowEnabled(gTouchPanelWindow));
  // The kept command is only back in the queue when Box returns; it takes a pump to deliver it.
  Pump();
  EXPECT_TRUE(Saw(gMainWindow, WM_COMMAND, 40001));  // kept, and posted again after the box
  EXPECT_FALSE(Saw(gMainWindow, WM_LBUTTONDOWN));
  DestroyWindow(gTouchPanelWindow);
  gTouchPanelWindow = nullptr;
}

TEST_F(MessageBoxTest, ABoxOpenedWhileAnotherWaitsWorksAndTheOuterOneGoesOn) {
  HWND outer = nullptr;
  int inner = -1, fileDialogInside = -1;
  bool outerStillOpen = false, panelDisabledAfterInner = false;
  gTouchPanelWindow = CreateWindowEx(0, "KUV_TEST_RECORDING", "panel", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                     nullptr, nullptr);
  // The first step blocks inside the inner Box, the second answers that with 'N', the rest of the
  // first then runs, and the third closes the outer box with Escape.
  Steps({[&] {
           outer = gMessageBoxWindow;
           inner = Box(MBB_YES_NO, "Inner question");  // runs its own loop; the next step answers it
           // The inner box must put back the state it found, not clear it, or the outer one would
           // lose its window and open mark.
           outerStillOpen = gMessageBoxOpen == 1 && gMessageBoxWindow == outer && IsWindow(outer);
           // Likewise the inner box must not enable windows that the outer one still needs
           // disabled.
           panelDisabledAfterInner = !IsWindowEnabled(gTouchPanelWindow);
           fileDialogInside = gFileDialogOpen;
         },
         [&] { Key('N'); },
         [&] { Key(VK_ESCAPE); }});
  EXPECT_EQ(Box(MBB_OK_CANCEL, "Outer"), IDCANCEL);
  EXPECT_EQ(inner, IDNO);
  EXPECT_TRUE(outerStillOpen);
  EXPECT_TRUE(panelDisabledAfterInner);
  EXPECT_EQ(fileDialogInside, 1);
  EXPECT_EQ(gFileDialogOpen, 0);
  EXPECT_EQ(gMessageBoxOpen, 0);
  EXPECT_TRUE(IsWindowEnabled(gTouchPanelWindow));
  DestroyWindow(gTouchPanelWindow);
  gTouchPanelWindow = nullptr;
}

// ---- Relayed to the requesting peer ----------------------------------------------------------
struct RelayedSend {
  // Filled in this order by the hook: A carries the flags, B the button set, S the text and S2 the
  // caption. The strings are copies, independent of the sender's buffers.
  int32_t type;
  int64_t destination;
  int32_t flags, buttons;
  std::string text, caption;
};
std::vector<RelayedSend> sSends;
int sPeerAnswer = 0;  // 0: the peer does not answer

// Sets up a connected host that is executing a request from socket 5, the state in which
// ShowMessageBox sends the box to the peer and waits for its answer.
class RelayedBoxTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gNetworkMode = NET_MODE_HOST;
    gNetConnected = 1;
    gExecutingRequest = 1;
    gRequesterSocket = 5;
    // Keeps the unanswered case short; TearDown restores 5000.
    gNetReplyWaitPolls = 30;
    gSendToRemotesHook = [](int32_t type, int64_t destination, int32_t, const NetMessageArgs& args) {
      sSends.push_back({type, destination, args.A, args.B, static_cast<const char*>(args.S), args.S2});
      if (sPeerAnswer != 0) {  // what the decoder of the reply does
        // This runs inside the send, so the waiting mark must be set before sending for the zero
        // to last.
        gRelayedAnswer = sPeerAnswer;
        gAwaitedReply = 0;
      }
    };
  }
  void TearDown() override {
    gSendToRemotesHook = nullptr;
    gNetworkMode = NET_MODE_OFF;
    gNetConnected = gExecutingRequest = gSuppressRelayedBox = 0;
    gRequesterSocket = 0;
    gNetReplyWaitPolls = 5000;
    sSends.clear();
    sPeerAnswer = 0;
    UiTest::TearDown();
  }
};

TEST_F(RelayedBoxTest, TheRemotesAnswerIsReturnedAndNothingIsShownOnTheHost) {
  sPeerAnswer = IDNO;
  EXPECT_EQ(ShowMessageBox(nullptr, "Delete scene?", "NOTICE!", MB_ICON_QUESTION_BOX, MBB_YES_NO, -1, -1), IDNO);
  ASSERT_EQ(sSends.size(), 1u);
  EXPECT_EQ(sSends[0].type, NM_MESSAGE_BOX);
  EXPECT_EQ(sSends[0].destination, 5);
  EXPECT_EQ(sSends[0].flags, static_cast<int32_t>(MB_ICON_QUESTION_BOX));
  EXPECT_EQ(sSends[0].buttons, MBB_YES_NO);
  EXPECT_EQ(sSends[0].text, "Delete scene?");
  EXPECT_EQ(sSends[0].caption, "NOTICE! - From Host");
  // Looks for a window of the box's class, to show that the host opened none.
  EXPECT_EQ(FindWindow("KUV_MESSAGE", nullptr), nullptr);

  // An answer the box could not give counts as none.
  sPeerAnswer = IDYES;
  EXPECT_EQ(ShowMessageBox(nullptr, "Stop", "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1), 0);
}

TEST_F(RelayedBoxTest, NoAnswerNoConnectionOrSuppressionGiveZero) {
  EXPECT_EQ(ShowMessageBox(nullptr, "Stop", "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1), 0);
  EXPECT_EQ(sSends.size(), 1u);
  // Giving up must also end the wait, not leave a reply marked as expected.
  EXPECT_EQ(gAwaitedReply, 0);

  gNetConnected = 0;
  // The peer would now answer IDOK, so a zero with the count still at one shows that nothing was
  // sent.
  sPeerAnswer = IDOK;
  EXPECT_EQ(ShowMessageBox(nullptr, "Stop", "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1), 0);
  EXPECT_EQ(sSends.size(), 1u);

  // Connected again, so that suppression alone accounts for the last zero.
  gNetConnected = 1;
  gSuppressRelayedBox = 1;
  EXPECT_EQ(ShowMessageBox(nullptr, "Stop", "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1), 0);
  EXPECT_EQ(sSends.size(), 1u);
}
}  // namespace
