// I/O interface client: the preamplifier words of the FOH inputs go to the unit over TCP.
//
// Every frame carries its own channel and value and is put on a bounded queue; the queue is
// written to the socket without blocking, from the changing thread or on FD_WRITE. A unit that
// stops reading fills the queue and is disconnected on the main thread; nothing waits on it.
// Connecting waits for the connection with the main window's messages pumped, at most
// IOIH_CONNECT_TIMEOUT_MS. Whatever the unit sends is read and discarded.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "win32_sockets.h"

int32_t gIoihConnected = 0;
int32_t gIoInterfaceControlActive = 0;
int32_t gIoihConnectTimeoutMs = IOIH_CONNECT_TIMEOUT_MS;
void (*gIoInterfaceHook)(uint32_t, int, int32_t) = nullptr;

namespace {
SOCKET sSocket = 0;
int32_t sConnecting = 0;     // a connect is waiting for its answer
int32_t sConnectResult = 0;  // 0 waiting, 1 connected, -1 refused
int32_t sDropPosted = 0;     // the queue overflowed: the main thread disconnects soon
uint32_t sConnection = 0;    // counts connects, so a drop posted for an old one is ignored

// The queue of unsent bytes; sQueueLock guards it and sSocket against the closing main thread.
CRITICAL_SECTION sQueueLock;
bool sLockReady = false;
uint8_t sQueue[IOIH_QUEUE_BYTES];
int32_t sQueueHead = 0;  // first unsent byte
int32_t sQueued = 0;     // bytes from sQueueHead

uint8_t sReceive[IOIH_RECEIVE_BYTES];

void EnsureLock() {
  // The first use is on the main thread (connecting) before any frame can be queued.
  if (!sLockReady) {
    InitializeCriticalSection(&sQueueLock);
    sLockReady = true;
  }
}

void Notice(const char* text, int width) {
  SetNoticeText("", text);
  ShowNotice(-1, -1, width, 100, 1000, -1);
}

// Sends what the queue holds until the socket takes no more. Caller holds sQueueLock.
// false when the socket failed for good.
bool FlushLocked() {
  while (sQueued > 0 && sSocket != 0) {
    const int32_t run = sQueueHead + sQueued <= IOIH_QUEUE_BYTES ? sQueued : IOIH_QUEUE_BYTES - sQueueHead;
    const int sent = send(sSocket, reinterpret_cast<const char*>(sQueue + sQueueHead), run, 0);
    if (sent <= 0) {
      const int error = WSAGetLastError();
      return sent < 0 && (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS);
    }
    sQueueHead = (sQueueHead + sent) % IOIH_QUEUE_BYTES;
    sQueued -= sent;
  }
  if (sQueued == 0) sQueueHead = 0;
  return true;
}

void PostDropLocked() {
  if (sDropPosted) return;
  sDropPosted = 1;
  if (gMainWindow != nullptr) PostMessage(gMainWindow, WMU_IOIH_DROP, sConnection, 0);
}

// Closes the socket without a notice. Main thread.
void CloseIoihSocket() {
  EnsureLock();
  EnterCriticalSection(&sQueueLock);
  const SOCKET s = sSocket;
  sSocket = 0;
  sQueueHead = sQueued = 0;
  sDropPosted = 0;
  LeaveCriticalSection(&sQueueLock);
  if (s != 0) {
    WSAAsyncSelect(s, gMainWindow, 0, 0);
    closesocket(s);
  }
  gIoihConnected = 0;
}

// A failed connect: socket closed, its notice, menu text, the connecting notice gone.
int32_t FailConnect(const char* text) {
  CloseIoihSocket();
  sConnecting = 0;
  CloseNotice();
  if (text != nullptr) Notice(text, 300);
  UpdateIoInterfaceMenuText();
  ShowArrowCursor();
  return 1;
}
}  // namespace

int32_t BuildIoInterfaceFrame(uint32_t type, int channel, int32_t value, uint8_t out[16]) {
  auto put = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  if (type >= IOIH_PARAM_0 && type <= IOIH_PARAM_4) {
    if (channel < 0 || channel >= IOIH_CHANNELS) return 0;
    put(0, type);
    put(4, 8);
    put(8, static_cast<uint32_t>(channel));
    put(12, static_cast<uint32_t>(value));
    return 16;
  }
  if (type == IOIH_DUMP_BEGIN || type == IOIH_DUMP_END) {
    put(0, type);
    put(4, 0);
    return 8;
  }
  return 0;
}

void SendIoInterfaceMessage(uint32_t type, int channel, int32_t value) {
  uint8_t frame[16];
  const int32_t n = BuildIoInterfaceFrame(type, channel, value, frame);
  if (n == 0 || !gIoihConnected) return;
  if (gIoInterfaceHook) gIoInterfaceHook(type, channel, value);
  EnsureLock();
  EnterCriticalSection(&sQueueLock);
  if (sSocket != 0 && !sDropPosted) {
    if (sQueued + n > IOIH_QUEUE_BYTES) {
      PostDropLocked();
    } else {
      for (int32_t i = 0; i < n; ++i) sQueue[(sQueueHead + sQueued + i) % IOIH_QUEUE_BYTES] = frame[i];
      sQueued += n;
      if (!FlushLocked()) PostDropLocked();
    }
  }
  LeaveCriticalSection(&sQueueLock);
}

void SendIoInterfaceParam(int channel, int parameter, int32_t value) {
  // Only inputs carry preamplifier words; the same word numbers of returns and outputs are
  // reserved and must not reach the unit as channels beyond its 120.
  if (!gIoihConnected || channel < 0 || channel >= IOIH_CHANNELS) return;
  if (parameter < CP_IN_IOIH_GAIN || parameter > CP_IN_IOIH_PAD) return;
  SendIoInterfaceMessage(IOIH_PARAM_0 + static_cast<uint32_t>(parameter - CP_IN_IOIH_GAIN), channel, value);
}

void SendIoInterfaceDump() {
  if (!gIoihConnected) return;
  SendIoInterfaceMessage(IOIH_DUMP_BEGIN, 0, 0);
  for (int c = 0; c < IOIH_CHANNELS; ++c) {
    if (gPrefs.inDeviceIds[c / 2] == -1) continue;
    for (int p = CP_IN_IOIH_GAIN; p <= CP_IN_IOIH_PAD; ++p) {
      const int32_t value = gChannelParams[MIXER_FOH][c][p];
      if (value == -1) break;
      SendIoInterfaceMessage(IOIH_PARAM_0 + static_cast<uint32_t>(p - CP_IN_IOIH_GAIN), c, value);
    }
  }
  SendIoInterfaceMessage(IOIH_DUMP_END, 0, 0);
}

int32_t ConnectIoInterface() {
  if (!gIoInterfaceControlActive || sConnecting) return 1;
  if (gIoihConnected) DisconnectIoInterface();
  if (sSocket != 0 || gMainWindow == nullptr) return 1;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return 1;
  sConnecting = 1;
  EnsureLock();
  EnterCriticalSection(&sQueueLock);
  sSocket = s;
  ++sConnection;
  LeaveCriticalSection(&sQueueLock);
  ShowWaitCursor();
  if (gPrefs.ioihAddress[0] == '\0') PromptIoInterfaceHost();
  if (gPrefs.ioihAddress[0] == '\0' || sSocket != s) return FailConnect(nullptr);
  SetNoticeText("", "Connecting To TCP/IP I/O Interface Hardware... Please Wait...");
  ShowNotice(-1, -1, 450, 100, -1, -1);
  const hostent* host = gethostbyname(gPrefs.ioihAddress);
  if (host == nullptr || host->h_addr_list == nullptr || host->h_addr_list[0] == nullptr)
    return FailConnect("TCP/IP IOIH Host Not Found");
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(gPrefs.ioihPort);
  std::memcpy(&at.sin_addr.s_addr, host->h_addr_list[0], 4);
  // Asked before connecting: the socket turns non-blocking and FD_CONNECT ends the wait.
  sConnectResult = 0;
  if (WSAAsyncSelect(s, gMainWindow, WMU_IOIH_SOCKET, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) != 0)
    return FailConnect("TCP/IP IOIH Connection Failed");
  if (connect(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0) {
    sConnectResult = 1;
  } else if (WSAGetLastError() != WSAEWOULDBLOCK) {
    return FailConnect("TCP/IP IOIH Connection Failed");
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(gIoihConnectTimeoutMs);
  while (sConnectResult == 0 && sSocket == s && std::chrono::steady_clock::now() < until) {
    PumpPendingMessages();
    if (sConnectResult == 0) Sleep(2);
  }
  if (sConnectResult != 1 || sSocket != s) return FailConnect("TCP/IP IOIH Connection Failed");
  CloseNotice();
  const int on = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  sConnecting = 0;
  Notice("TCP/IP IOIH Connection Established", 300);
  gIoihConnected = 1;
  UpdateIoInterfaceMenuText();
  SendIoInterfaceDump();
  ShowArrowCursor();
  return 0;
}

void OnIoInterfaceDrop(uint32_t connection) {
  if (connection == sConnection && sSocket != 0) DisconnectIoInterface();
}

void DisconnectIoInterface() {
  const bool wasOpen = sSocket != 0 && !sConnecting;
  CloseIoihSocket();
  if (wasOpen) Notice("TCP/IP IOIH Connection Removed", 200);
  UpdateIoInterfaceMenuText();
}

void ToggleIoInterfaceControl() {
  if (sConnecting) return;
  if (gIoInterfaceControlActive) {
    gIoInterfaceControlActive = 0;
    gPrefs.ioihActive = 0;
    CheckMainMenuItem(40423, false);
    if (sSocket != 0)
      DisconnectIoInterface();
    else
      UpdateIoInterfaceMenuText();
  } else {
    gIoInterfaceControlActive = 1;
    gPrefs.ioihActive = 1;
    CheckMainMenuItem(40423, true);
    ConnectIoInterface();
  }
}

void ParseIoInterfaceInput(const uint8_t*, int32_t) {
  // The unit's answers carry nothing the console uses.
}

void OnIoInterfaceSocketEvent(WPARAM wParam, LPARAM lParam) {
  const SOCKET s = static_cast<SOCKET>(wParam);
  if (s == 0 || s != sSocket) return;  // a late notice of a closed socket
  const int event = WSAGETSELECTEVENT(lParam);
  if (event == FD_CONNECT) {
    if (sConnecting) sConnectResult = WSAGETSELECTERROR(lParam) == 0 ? 1 : -1;
    return;
  }
  if (event == FD_WRITE) {
    EnterCriticalSection(&sQueueLock);
    if (!FlushLocked()) PostDropLocked();
    LeaveCriticalSection(&sQueueLock);
    return;
  }
  if (event == FD_READ) {
    const int got = recv(s, reinterpret_cast<char*>(sReceive), IOIH_RECEIVE_BYTES, 0);
    if (got > 0) {
      ParseIoInterfaceInput(sReceive, got);
      return;
    }
    if (got < 0) {
      const int error = WSAGetLastError();
      if (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS) return;
    }
  } else if (event != FD_CLOSE) {
    return;
  }
  if (sConnecting) {
    sConnectResult = -1;
    return;
  }
  DisconnectIoInterface();
}

// ---- Settings prompts and menu texts ----------------------------------------------------------
void PromptIoInterfaceHost() {
  RECT rect;
  PromptRectAtCursor(410, 80, 0, 0, &rect);
  char text[64];
  std::snprintf(text, sizeof text, "%.63s", gPrefs.ioihAddress);
  if (PromptModelText("Enter I/O Interface Hardware Host Name / IP...", "", text, 63, 0, rect) == PR_ACCEPTED) {
    std::snprintf(gPrefs.ioihAddress, sizeof gPrefs.ioihAddress, "%.63s", text);
    if (sSocket != 0 && !sConnecting) DisconnectIoInterface();
  }
  UpdateIoInterfaceHostMenuText();
}

void PromptIoInterfacePort() {
  RECT rect;
  PromptRectAtCursor(430, 120, 0, 0, &rect);
  char text[16];
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(gPrefs.ioihPort));
  if (PromptModelText("Enter I/O Interface Hardware Port Number...",
                      "Useful Unassigned Port Numbers Are\n(4, 6, 8, 10, 12, 14, 16, 26, 28, 32, 36, 40, 60)", text, 5,
                      1, rect) == PR_ACCEPTED) {
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    // Port 0 and values past 65535 are refused: the port in use is kept.
    if (end != text && *end == '\0' && port >= 1 && port <= 65535) {
      gPrefs.ioihPort = static_cast<uint16_t>(port);
      if (sSocket != 0 && !sConnecting) DisconnectIoInterface();
    }
  }
  UpdateIoInterfacePortMenuText();
}

void UpdateIoInterfaceHostMenuText() {
  if (gMainMenu == nullptr) return;
  char text[96];
  std::snprintf(text, sizeof text, "I/O Interface Name/IP\t%.63s", gPrefs.ioihAddress);
  ModifyMenu(gMainMenu, 40429, MF_BYCOMMAND | MF_STRING, 40429, text);
}

void UpdateIoInterfacePortMenuText() {
  if (gMainMenu == nullptr) return;
  char text[64];
  std::snprintf(text, sizeof text, "I/O Interface Port\t%u", static_cast<unsigned>(gPrefs.ioihPort));
  ModifyMenu(gMainMenu, 40430, MF_BYCOMMAND | MF_STRING, 40430, text);
}

void UpdateIoInterfaceMenuText() {
  if (gMainMenu == nullptr) return;
  const char* text = !gIoInterfaceControlActive ? "Activate I/O Interface TCP/IP Control"
                     : gIoihConnected          ? "Activate I/O Interface TCP/IP Control\t[Connected]"
                                               : "Activate I/O Interface TCP/IP Control\t[Not Connected]";
  ModifyMenu(gMainMenu, 40423, MF_BYCOMMAND | MF_STRING, 40423, text);
}
