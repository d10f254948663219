// TCP sockets with window notifications, on real loopback connections.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "win32.h"
#include "win32_sockets.h"

namespace {

constexpr UINT WM_SOCK = WM_USER + 40;

struct Note {
  SOCKET s;
  int event;
  int error;
};
// Filled by NoteProc while a test dispatches messages, and emptied by WaitNote one match at a
// time. Notes for other sockets or events stay here until a later call asks for them.
std::vector<Note> gNotes;

LRESULT CALLBACK NoteProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SOCK) {
    gNotes.push_back({(SOCKET)wParam, WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam)});
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Gives each test a started socket library and an invisible window to receive the notes. Nothing
// arrives by itself: notes reach gNotes only while WaitNote or CountNotes pumps messages on the
// test's thread.
class Sockets : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA d;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &d), 0);
    EXPECT_EQ(d.wVersion, MAKEWORD(1, 1));
    WNDCLASS wc = {};
    wc.lpfnWndProc = NoteProc;
    wc.lpszClassName = "SocketNotes";
    RegisterClass(&wc);
    hwnd_ = CreateWindowEx(0, "SocketNotes", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    // The list is global, so notes left over from an earlier test are dropped here.
    gNotes.clear();
  }
  void TearDown() override {
    DestroyWindow(hwnd_);
    UnregisterClass("SocketNotes", nullptr);
    // Balances the one WSAStartup of SetUp. SocketsStartup depends on this, as it expects the
    // library not to be started.
    EXPECT_EQ(WSACleanup(), 0);
  }

  // Dispatches messages until a note of the event for the socket arrived (true) or 3 s passed.
  bool WaitNote(SOCKET s, int event, Note* out = nullptr) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
      for (size_t i = 0; i < gNotes.size(); i++)
        if (gNotes[i].s == s && gNotes[i].event == event) {
          // The match is removed, so a second wait for the same event needs a second note.
          if (out) *out = gNotes[i];
          gNotes.erase(gNotes.begin() + i);
          return true;
        }
      // Checked after the scan, so notes dispatched by the last pump are still looked at before
      // giving up.
      if (std::chrono::steady_clock::now() > until) return false;
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      Sleep(1);
    }
  }
  // Dispatches for a while and counts the notes of the event for the socket.
  int CountNotes(SOCKET s, int event, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      Sleep(1);
    }
    // Counts without removing, and includes notes that were already waiting in the list before the
    // call. A result of 0 therefore means that none arrived and none was left over.
    int n = 0;
    for (auto& note : gNotes) n += note.s == s && note.event == event;
    return n;
  }

  // A listening socket on a free loopback port.
  SOCKET Listener(u_short* port) {
    SOCKET l = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_NE(l, INVALID_SOCKET);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(l, (sockaddr*)&sa, sizeof sa), 0);
    EXPECT_EQ(listen(l, 4), 0);
    // The port was left at 0 in bind, which lets the system pick a free one; getsockname tells
    // which.
    int len = sizeof sa;
    EXPECT_EQ(getsockname(l, (sockaddr*)&sa, &len), 0);
    *port = ntohs(sa.sin_port);
    return l;
  }
  // The connect is made on a socket without notifications, so it blocks and the connection is
  // complete on return.
  SOCKET Connected(u_short port) {
    SOCKET c = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = inet_addr("127.0.0.1");
    sa.sin_port = htons(port);
    EXPECT_EQ(connect(c, (sockaddr*)&sa, sizeof sa), 0) << WSAGetLastError();
    return c;
  }

  HWND hwnd_ = nullptr;
};

TEST_F(Sockets, AcceptReadWriteAndCloseArriveAsWindowMessages) {
  u_short port;
  SOCKET l = Listener(&port);
  ASSERT_EQ(WSAAsyncSelect(l, hwnd_, WM_SOCK, FD_ACCEPT), 0);
  SOCKET c = Connected(port);
  ASSERT_TRUE(WaitNote(l, FD_ACCEPT));
  sockaddr_in peer{};
  int len = sizeof peer;
  SOCKET a = accept(l, (sockaddr*)&peer, &len);
  ASSERT_NE(a, INVALID_SOCKET);
  EXPECT_NE(a, (SOCKET)0);
  EXPECT_STREQ(inet_ntoa(peer.sin_addr), "127.0.0.1");
  ASSERT_EQ(WSAAsyncSelect(a, hwnd_, WM_SOCK, FD_READ | FD_WRITE | FD_CLOSE), 0);
  EXPECT_TRUE(WaitNote(a, FD_WRITE));  // connected: room to write at once
  const char one[] = "FRAME-1", two[] = "FRAME-2";
  BOOL on = TRUE;
  EXPECT_EQ(setsockopt(c, IPPROTO_TCP, TCP_NODELAY, (const char*)&on, sizeof on), 0);
  ASSERT_EQ(send(c, one, 7, 0), 7);
  ASSERT_TRUE(WaitNote(a, FD_READ));
  ASSERT_EQ(send(c, two, 7, 0), 7);
  // One FD_READ stays pending until the data is read.
  EXPECT_EQ(CountNotes(a, FD_READ, 100), 0);
  char buf[64] = {};
  int got = 0;
  // TCP keeps no message borders: the two sends may come out as one read of 14 bytes or as several
  // smaller ones. When the data runs out early, the failed recv arms the notice again and the loop
  // waits for the next FD_READ.
  while (got < 14) {
    int n = recv(a, buf + got, sizeof buf - got, 0);
    if (n == SOCKET_ERROR) {
      ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
      ASSERT_TRUE(WaitNote(a, FD_READ));
      continue;
    }
    got += n;
  }
  EXPECT_EQ(std::string(buf, 14), "FRAME-1FRAME-2");
  // Nothing to read: a notified socket does not block.
  EXPECT_EQ(recv(a, buf, sizeof buf, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  // The peer's data before its close is read first, then FD_CLOSE comes once.
  ASSERT_EQ(send(c, "END", 3, 0), 3);
  // Closing right after the send must not lose the three bytes still on their way.
  ASSERT_EQ(closesocket(c), 0);
  ASSERT_TRUE(WaitNote(a, FD_READ));
  EXPECT_EQ(recv(a, buf, sizeof buf, 0), 3);
  Note n;
  ASSERT_TRUE(WaitNote(a, FD_CLOSE, &n));
  EXPECT_EQ(n.error, 0);
  // With the data consumed and the peer closed, recv returns 0 for the end of the stream, not an
  // error.
  EXPECT_EQ(recv(a, buf, sizeof buf, 0), 0);
  EXPECT_EQ(CountNotes(a, FD_CLOSE, 50), 0);
  closesocket(a);
  closesocket(l);
}

// Notifications asked before connecting (so the connect does not block) report the connect and
// nothing else until it is made: a socket that never connected is not taken as closed.
TEST_F(Sockets, NotificationsAskedBeforeConnectingStartWithTheConnect) {
  u_short port;
  SOCKET l = Listener(&port);
  SOCKET c = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_EQ(WSAAsyncSelect(c, hwnd_, WM_SOCK, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE), 0);
  EXPECT_EQ(CountNotes(c, FD_CLOSE, 100), 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(port);
  const int r = connect(c, (sockaddr*)&sa, sizeof sa);
  // On loopback the connect may finish at once or still be under way. Both are accepted, and
  // FD_CONNECT is only demanded in the second case.
  if (r != 0) {
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  }
  Note n;
  if (r != 0) {
    ASSERT_TRUE(WaitNote(c, FD_CONNECT, &n));
    EXPECT_EQ(n.error, 0);
  }
  EXPECT_TRUE(WaitNote(c, FD_WRITE));
  EXPECT_EQ(CountNotes(c, FD_CLOSE, 50), 0);
  closesocket(c);
  closesocket(l);
}

TEST_F(Sockets, AcceptedSocketsInheritNotificationsAndEachAcceptIsNotedOnce) {
  u_short port;
  SOCKET l = Listener(&port);
  // FD_READ and FD_CLOSE are meant for the accepted sockets: no WSAAsyncSelect is called on a or
  // a2 below, yet both have to report these events.
  ASSERT_EQ(WSAAsyncSelect(l, hwnd_, WM_SOCK, FD_ACCEPT | FD_READ | FD_CLOSE), 0);
  SOCKET c = Connected(port);
  ASSERT_TRUE(WaitNote(l, FD_ACCEPT));
  SOCKET a = accept(l, nullptr, nullptr);
  ASSERT_NE(a, INVALID_SOCKET);
  ASSERT_EQ(send(c, "x", 1, 0), 1);
  ASSERT_TRUE(WaitNote(a, FD_READ));
  char b;
  EXPECT_EQ(recv(a, &b, 1, 0), 1);
  // A second connection gives a second FD_ACCEPT only after the first was accepted.
  SOCKET c2 = Connected(port);
  ASSERT_TRUE(WaitNote(l, FD_ACCEPT));
  SOCKET a2 = accept(l, nullptr, nullptr);
  // The first accepted socket is still open, so the two values must differ for their notes to be
  // told apart.
  EXPECT_NE(a2, a);
  closesocket(c2);
  ASSERT_TRUE(WaitNote(a2, FD_CLOSE));
  closesocket(a2);
  closesocket(c);
  ASSERT_TRUE(WaitNote(a, FD_CLOSE));
  closesocket(a);
  closesocket(l);
}

TEST_F(Sockets, BlockedSendGetsWouldBlockThenWriteNoticeWhenDrained) {
  u_short port;
  SOCKET l = Listener(&port);
  SOCKET c = Connected(port);
  SOCKET a = accept(l, nullptr, nullptr);  // blocking listener: the connection is already there
  ASSERT_NE(a, INVALID_SOCKET);
  // Only the sending side gets notifications and so stops blocking. The accepted socket stays
  // blocking, which the draining loop below relies on.
  ASSERT_EQ(WSAAsyncSelect(c, hwnd_, WM_SOCK, FD_WRITE | FD_CLOSE), 0);
  ASSERT_TRUE(WaitNote(c, FD_WRITE));
  std::vector<char> chunk(65536, 'k');
  long long sent = 0;
  int r;
  // The limit of 10000 chunks, 655,360,000 bytes, ends the test with a failure if the send never
  // fills up.
  for (int i = 0; i < 10000; i++) {
    r = send(c, chunk.data(), (int)chunk.size(), 0);
    if (r == SOCKET_ERROR) break;
    // A send may take only part of the chunk, so the returned count is added and not the chunk
    // size.
    sent += r;
  }
  ASSERT_EQ(r, SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  // The first FD_WRITE was consumed above; while the buffers stay full no other may come.
  EXPECT_EQ(CountNotes(c, FD_WRITE, 50), 0);
  long long drained = 0;
  std::vector<char> sink(1 << 20);
  // Reading exactly the bytes that were sent empties the connection without blocking on a recv
  // that has nothing to wait for.
  while (drained < sent) {
    int n = recv(a, sink.data(), (int)sink.size(), 0);
    ASSERT_GT(n, 0);
    drained += n;
  }
  EXPECT_TRUE(WaitNote(c, FD_WRITE));
  closesocket(a);
  closesocket(c);
  closesocket(l);
}

TEST_F(Sockets, ErrorsAreWsaCodes) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  char b;
  EXPECT_EQ(recv((SOCKET)0x7FFFFFF1, &b, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(send(s, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);

  u_short port;
  SOCKET l = Listener(&port);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(port);
  // The failed bind leaves the socket unbound and usable, so it serves again for the connect
  // below.
  EXPECT_EQ(bind(s, (sockaddr*)&sa, sizeof sa), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
  closesocket(l);
  // Nobody listens there now.
  EXPECT_EQ(connect(s, (sockaddr*)&sa, sizeof sa), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  // A length of 4 is too short for a sockaddr_in of 16 bytes.
  EXPECT_EQ(bind(s, (sockaddr*)&sa, 4), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  EXPECT_EQ(closesocket(s), 0);
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);

  // The .invalid domain is reserved and has no hosts, so the lookup fails on every network.
  EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);
  hostent* h = gethostbyname("127.0.0.1");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->h_length, 4);
  in_addr first;
  memcpy(&first, h->h_addr_list[0], 4);
  EXPECT_EQ(first.s_addr, htonl(INADDR_LOOPBACK));
  // 300 does not fit in one byte of an address.
  EXPECT_EQ(inet_addr("10.1.2.300"), INADDR_NONE);
  char name[64];
  EXPECT_EQ(gethostname(name, sizeof name), 0);
  EXPECT_GT(strlen(name), 0u);
}

TEST_F(Sockets, ValuesAreNeverZeroNorReused) {
  std::set<SOCKET> seen;
  for (int i = 0; i < 50; i++) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_NE(s, (SOCKET)0);
    // Closing each socket before opening the next invites reuse of its value. Reuse would let a
    // late note of a closed socket pass for one of the new socket, since notes are matched by
    // value alone.
    EXPECT_TRUE(seen.insert(s).second);
    closesocket(s);
  }
}

// Uses no fixture, because SetUp would start the library. The refused version 1.0 must not count
// as a start either, so the cleanup after it fails.
TEST(SocketsStartup, CallsFailBeforeStartup) {
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  WSADATA d;
  EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &d), WSAVERNOTSUPPORTED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

}  // namespace
