// Message queues: retrieval order, filters, cross-thread sends, thread messages, quit.
#include <atomic>
#include <thread>

#include "platform/core/core_internal.h"
#include "window_test_util.h"

namespace {

// Exercises message retrieval by filling a thread's queue on purpose and checking what comes out,
// and by letting real threads send and post to each other. Windows belong to the thread that
// creates them, so a handler runs there and a sender from elsewhere waits until that thread takes
// messages. Worker threads publish their window or thread id through an atomic, and the main
// thread spins until it is set before using it. Workers are joined before the recording class and
// the captured locals go out of scope.
HWND Popup(RecordingClass& cls, int x = 0, int y = 0, int w = 100, int h = 100, DWORD style = WS_VISIBLE) {
  return CreateWindowEx(0, cls.name(), "", WS_POPUP | style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

TEST(MessageQueue, RetrievesSentThenPostedThenInputThenQuitThenPaintThenTimer) {
  RecordingClass cls("OrderClass");
  HWND hwnd = Popup(cls);
  PumpAll();
  SetFocus(hwnd);
  PumpAll();
  cls.Take();

  // The sources are set up in a different order from the one expected, so the result reflects
  // priority and not arrival.
  SetTimer(hwnd, 7, 10, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the timer is due
  InvalidateRect(hwnd, nullptr, FALSE);
  KuvInjectKey('Q', TRUE);
  PostMessage(hwnd, WM_USER + 1, 0, 0);
  PostThreadMessage(GetCurrentThreadId(), WM_USER + 2, 0, 0);
  // SendNotifyMessage does not wait for the receiver. A plain SendMessage would hang here, because
  // this thread sits in join and cannot serve it.
  std::thread([hwnd] { SendNotifyMessage(hwnd, WM_USER + 9, 0, 0); }).join();
  PostQuitMessage(3);

  std::vector<UINT> got;
  MSG m;
  // The limit of seven, one more than expected, keeps a message that is generated again and again
  // from looping forever.
  for (int i = 0; i < 7 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); i++) {
    got.push_back(m.message);
    // WM_PAINT is produced for as long as part of the window is invalid. Without this call it
    // would come back on every pass and the lower-priority timer would never be reached.
    if (m.message == WM_PAINT) ValidateRect(hwnd, nullptr);
  }
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_KEYDOWN, WM_QUIT, WM_PAINT, WM_TIMER}));
  // The send was served before anything was returned.
  auto seen = cls.Ids(hwnd);
  ASSERT_FALSE(seen.empty());
  // Messages are not dispatched in this loop, so only the send reaches the window procedure, which
  // runs inside PeekMessage.
  EXPECT_EQ(seen.front(), (UINT)WM_USER + 9);
  KillTimer(hwnd, 7);
  KuvInjectKey('Q', FALSE);
  DestroyWindow(hwnd);
  PumpAll();
}

TEST(MessageQueue, PeekFiltersByWindowAndRange) {
  RecordingClass cls("FilterClass");
  HWND a = Popup(cls, 0, 0, 10, 10, 0);
  HWND b = Popup(cls, 0, 0, 10, 10, 0);
  HWND child = CreateWindowEx(0, cls.name(), "", WS_CHILD, 0, 0, 5, 5, a, nullptr, nullptr, nullptr);
  PumpAll();
  // Zero for both min and max means no range limit. In the last case b holds nothing but WM_USER +
  // 2, which is below the range, so nothing is found even though the child's WM_USER + 3 is
  // queued.
  struct Case {
    HWND filter;
    UINT min, max;
    UINT expect;  // 0: nothing matches
  } cases[] = {
      {nullptr, 0, 0, WM_USER + 1},                    // everything: the oldest
      {b, 0, 0, WM_USER + 2},                          // one window
      {a, 0, 0, WM_USER + 1},                          // a window ...
      {a, WM_USER + 3, WM_USER + 3, WM_USER + 3},      // ... includes its children
      {(HWND)(LONG_PTR)-1, 0, 0, WM_USER + 4},         // thread messages only
      {nullptr, WM_USER + 2, WM_USER + 4, WM_USER + 2},
      {b, WM_USER + 3, WM_USER + 9, 0},
  };
  for (const Case& c : cases) {
    PostMessage(a, WM_USER + 1, 0, 0);
    PostMessage(b, WM_USER + 2, 0, 0);
    PostMessage(child, WM_USER + 3, 0, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_USER + 4, 0, 0);
    MSG m = {};
    BOOL found = PeekMessage(&m, c.filter, c.min, c.max, PM_NOREMOVE);
    EXPECT_EQ(found != FALSE, c.expect != 0);
    if (found) {
      EXPECT_EQ(m.message, c.expect);
      // PM_NOREMOVE left it there; PM_REMOVE takes the same one.
      MSG again = {};
      ASSERT_TRUE(PeekMessage(&again, c.filter, c.min, c.max, PM_REMOVE));
      EXPECT_EQ(again.message, c.expect);
    }
    // Clears what the case left behind, since an older message from an earlier round would
    // otherwise be found first. The range leaves unrelated messages alone.
    while (PeekMessage(&m, nullptr, WM_USER, WM_USER + 10, PM_REMOVE)) {
    }
  }
  EXPECT_FALSE(PeekMessage(nullptr, (HWND)(uintptr_t)0x1234567, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
  MSG m;
  // The error result is -1, distinct from the 0 for WM_QUIT, which is why the loops in these tests
  // continue only while the result is above zero.
  EXPECT_EQ(GetMessage(&m, (HWND)(uintptr_t)0x1234567, 0, 0), -1);
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(MessageQueue, CrossThreadSendIsServedInsideANestedPeekLoop) {
  RecordingClass cls("SendClass");
  HWND hwnd = Popup(cls, 0, 0, 10, 10, 0);
  DWORD uiThread = GetCurrentThreadId();
  std::atomic<bool> served{false};
  DWORD servedOn = 0;
  BOOL inSend = FALSE;
  // Runs on the window's own thread, so servedOn and inSend need no locking. Setting served ends
  // the pump, and the sender gets its reply, 7 * 6 = 42, when the handler returns.
  cls.handler = [&](HWND, UINT msg, WPARAM w, LPARAM, LRESULT* r) {
    if (msg != WM_USER + 5) return false;
    servedOn = GetCurrentThreadId();
    inSend = InSendMessage();
    served = true;
    *r = (LRESULT)w * 6;
    return true;
  };
  std::atomic<LRESULT> result{0};
  // The sender blocks until this thread pumps, so joining it before the pump would deadlock.
  std::thread sender([&] { result = SendMessage(hwnd, WM_USER + 5, 7, 0); });
  // A modal loop of the UI thread that only peeks, as the program's own loops do.
  EXPECT_TRUE(PumpUntil([&] { return served.load(); }));
  sender.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(servedOn, uiThread);
  EXPECT_TRUE(inSend);
  EXPECT_FALSE(InSendMessage());
  DestroyWindow(hwnd);
}

TEST(MessageQueue, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  RecordingClass cls("MutualClass");
  HWND mainWnd = Popup(cls, 0, 0, 10, 10, 0);
  std::atomic<HWND> otherWnd{nullptr};
  // Called on both threads and tells them apart by window. A send of 1 goes back to the main
  // window as 2, is answered with 3 and returns as 30; a send of 5 becomes 6, then 7, then 70.
  // This works only if a thread waiting in SendMessage still serves incoming sends.
  cls.handler = [&](HWND hwnd, UINT msg, WPARAM w, LPARAM, LRESULT* r) {
    if (msg == WM_USER + 1 && hwnd == otherWnd.load()) {  // on the other thread: ask back
      *r = SendMessage(mainWnd, WM_USER + 2, w + 1, 0) * 10;
      return true;
    }
    if (msg == WM_USER + 2 && hwnd == mainWnd) {  // on the main thread, while it waits
      *r = (LRESULT)w + 1;
      return true;
    }
    return false;
  };
  std::atomic<DWORD> otherId{0};
  std::thread other([&] {
    // Stored before the window handle, so once the main thread sees otherWnd the id is valid too.
    otherId = GetCurrentThreadId();
    otherWnd = CreateWindowEx(0, cls.name(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
  });
  while (!otherWnd.load()) std::this_thread::yield();
  EXPECT_EQ(SendMessage(otherWnd, WM_USER + 1, 1, 0), 30);
  DWORD_PTR r = 0;
  EXPECT_TRUE(SendMessageTimeout(otherWnd, WM_USER + 1, 5, 0, SMTO_NORMAL, 5000, &r));
  EXPECT_EQ(r, 70u);
  // A quit message makes GetMessage return 0, which ends the other thread's loop.
  PostThreadMessage(otherId, WM_QUIT, 0, 0);
  other.join();
  // The thread has ended: its window went with it and sends to it fail.
  EXPECT_FALSE(IsWindow(otherWnd));
  EXPECT_EQ(SendMessage(otherWnd, WM_USER + 1, 1, 0), 0);
  EXPECT_FALSE(PostThreadMessage(otherId, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_THREAD_ID);
  DestroyWindow(mainWnd);
}

TEST(MessageQueue, SendToAThreadThatNeverAnswersTimesOutAndEndsWithTheThread) {
  RecordingClass cls("StuckClass");
  std::atomic<HWND> wnd{nullptr};
  std::atomic<bool> release{false};
  std::thread stuck([&] {
    wnd = CreateWindowEx(0, cls.name(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    while (!release) std::this_thread::yield();  // never takes messages
  });
  while (!wnd.load()) std::this_thread::yield();
  DWORD_PTR r = 99;
  // The window's thread spins without taking messages, so the call gives up after 20 ms instead of
  // blocking.
  EXPECT_FALSE(SendMessageTimeout(wnd, WM_USER, 0, 0, SMTO_NORMAL, 20, &r));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TIMEOUT);
  // Starts at -1 so that the final 0 shows that the send did return.
  std::atomic<LRESULT> late{-1};
  std::thread sender([&] { late = SendMessage(wnd, WM_USER, 0, 0); });
  // Gives the sender time to be waiting inside the send when the thread ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  release = true;
  stuck.join();
  sender.join();  // the pending send failed when the thread ended
  EXPECT_EQ(late.load(), 0);
}

TEST(MessageQueue, ThreadMessagesNeedAQueueAndPostsBeforeTheLoopAreKept) {
  EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_THREAD_ID);

  // A queue made for a thread before it runs keeps what is posted to it.
  kuv::core::CreateThreadQueue(0x7FFFFFF1);
  EXPECT_TRUE(PostThreadMessage(0x7FFFFFF1, WM_USER, 0, 0));
  kuv::core::DestroyThreadQueue(0x7FFFFFF1);
  EXPECT_FALSE(PostThreadMessage(0x7FFFFFF1, WM_USER, 0, 0));

  // A worker that makes its queue with a non-removing peek, then posts arrive before its loop.
  std::atomic<DWORD> id{0};
  std::atomic<bool> go{false};
  std::vector<UINT> got;
  std::thread worker([&] {
    MSG m;
    // The peek creates the worker's queue, and the id is published only afterwards, so the main
    // thread cannot post before the queue exists.
    PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
    id = GetCurrentThreadId();
    while (!go) std::this_thread::yield();
    while (GetMessage(&m, nullptr, 0, 0) > 0) got.push_back(m.message);
    // GetMessage returns 0 for WM_QUIT but still fills in the message, so the quit and its exit
    // code in wParam can be read after the loop.
    got.push_back(m.message);
    EXPECT_EQ(m.wParam, 5u);
  });
  while (!id.load()) std::this_thread::yield();
  EXPECT_TRUE(PostThreadMessage(id, WM_USER + 1, 0, 0));
  EXPECT_TRUE(PostThreadMessage(id, WM_USER + 2, 0, 0));
  EXPECT_TRUE(PostThreadMessage(id, WM_QUIT, 5, 0));
  go = true;
  worker.join();
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_QUIT}));
}

TEST(MessageQueue, TranslateMessageAddsCharactersForPrintableKeys) {
  RecordingClass cls("CharClass");
  HWND hwnd = Popup(cls);
  SetFocus(hwnd);
  PumpAll();
  cls.Take();
  // Held keys go down before the key and come up after it, so the modifier is active when the
  // character is made. Control turns C into code 3 (67 - 64), and F5 and the left arrow give no
  // character.
  struct Case {
    std::vector<UINT> held;
    UINT vk;
    std::vector<WPARAM> chars;
  } cases[] = {
      {{}, 'A', {'a'}},
      {{VK_SHIFT}, 'A', {'A'}},
      {{VK_SHIFT}, '1', {'!'}},
      {{}, VK_OEM_COMMA, {','}},
      {{VK_SHIFT}, VK_OEM_PERIOD, {'>'}},
      {{}, VK_RETURN, {'\r'}},
      {{VK_CONTROL}, 'C', {3}},
      {{}, VK_F5, {}},
      {{}, VK_LEFT, {}},
  };
  for (const Case& c : cases) {
    for (UINT k : c.held) KuvInjectKey(k, TRUE);
    KuvInjectKey(c.vk, TRUE);
    KuvInjectKey(c.vk, FALSE);
    for (UINT k : c.held) KuvInjectKey(k, FALSE);
    PumpAll();
    std::vector<WPARAM> chars;
    for (auto& r : cls.Take()) {
      if (r.msg == WM_CHAR) chars.push_back(r.wParam);
    }
    EXPECT_EQ(chars, c.chars) << "vk " << c.vk;
  }
  // The low byte is the virtual key and the 0x100 bit means Shift is needed: '<' is Shift with the
  // comma key, while 's' is the S key alone.
  EXPECT_EQ(VkKeyScan('<'), (SHORT)(0x100 | VK_OEM_COMMA));
  EXPECT_EQ(VkKeyScan('s'), (SHORT)'S');
  DestroyWindow(hwnd);
}

TEST(MessageQueue, RegisteredMessagesAreStableAndAboveC000) {
  UINT a = RegisterWindowMessage("KuvExecuteFunction");
  UINT b = RegisterWindowMessage("ZefFxExecuteFunction");
  EXPECT_GE(a, 0xC000u);
  EXPECT_GE(b, 0xC000u);
  EXPECT_NE(a, b);
  // Names are compared without regard to case, so this spelling returns the number already
  // assigned.
  EXPECT_EQ(RegisterWindowMessage("kuvexecutefunction"), a);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

}  // namespace
