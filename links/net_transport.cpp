// Console network transport: the table of connections, listening and accepting on a host,
// connecting to a host as a remote, receiving and closing, the mode commands, and the status,
// prompts and menus around them.
//
// Sections: connection table / listening and accepting / socket events / closing / host mode /
// status and menus / prompts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/app.h"
#include "app/ui/ui.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "links/net_host.h"
#include "links/net_remote.h"
#include "links/user_rights.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "win32_sockets.h"

// Keeps one table of connections for both network roles: on a host slot 0 holds the listening
// socket and the later slots the remotes, on a remote slot 0 is the link to the host. Sockets
// report through messages to the main window, so accepting, receiving and closing run as handlers
// that may nest when a notice or a wait pumps messages. Received bytes go to a per-slot stream
// that cuts frames and hands each to its handler. Closing funnels through CloseNetworkSocket,
// which also settles mode, counters and menu checks. Slot changes are made under the send lock
// because the send code walks the same table.
RemoteSlot gRemoteSlots[NET_SLOTS];
int32_t gConnectionCount = 0;
int64_t gEchoExcludeSocket = 0;
char gOwnComputerName[NET_NAME_BYTES] = "";
char gOwnAddress[64] = "";
int32_t gNetConnectTimeoutMs = NET_CONNECT_TIMEOUT_MS;

namespace {
// Runs during static initialisation. viewedMixer needs -1 because a zero would match a viewers'
// send whose filter is 0.
bool sSlotsReady = [] {
  for (RemoteSlot& s : gRemoteSlots) {
    // This also nulls the queue pointer, which makes Enqueue allocate the buffer on its first use.
    std::memset(&s, 0, sizeof s);
    s.viewedMixer = -1;
  }
  return true;
}();

// One stream per connection: frames are cut and executed per remote.
NetStream sStreams[NET_SLOTS];
// A frame's handler may wait and receive again before the outer chunk is fully cut. Each read
// takes the next buffer, so a chunk stays intact through the following NET_RECEIVE_RING - 1 reads.
uint8_t sReceiveRing[NET_RECEIVE_RING][NET_SEND_BUFFER_BYTES];
int sReceiveIndex = 0;

// Connecting to a host: the wait for FD_CONNECT, and a drop whose cause was already shown.
int32_t sConnecting = 0;
int32_t sConnectResult = 0;  // 0 waiting, 1 connected, -1 refused
int32_t sDropQuietly = 0;

// Showing a notice can serve further socket messages, so callers settle the slots, mode and flags
// first.
void Notice(const char* text) {
  SetNoticeText("", text);
  ShowNotice(-1, -1, 200, 100, 1000, -1);
}

// Mode changes pass through here so that the rights and the host record follow the mode. Entering
// remote mode leaves gOwnRights as it was.
void SetMode(int32_t mode) {
  gNetworkMode = mode;
  // A host works with its own entry of the rights list; a standalone console has every right.
  if (mode == NET_MODE_HOST) gOwnRights = gUserRightsList.rights[0];
  else if (mode == NET_MODE_OFF) gOwnRights = UR_FOH;
  if (gHostRecord != nullptr) gHostRecord->networkMode = mode;
}

// Before the critical sections exist, Lock and Unlock do nothing. Both test this separately, so
// the sections must not be created or deleted between a pair.
bool LockReady() { return CriticalSectionsCreated(); }
void Lock() {
  if (LockReady()) EnterCriticalSection(&gNetSendLock);
}
void Unlock() {
  if (LockReady()) LeaveCriticalSection(&gNetSendLock);
}
}  // namespace

// =============================================================================================
// Connection table
// =============================================================================================
int FindSlotOfSocket(uint64_t socket, int first) {
  // Free slots hold 0, so searching for 0 would return the first free slot as a match.
  if (socket == 0) return -1;
  for (int i = first < 0 ? 0 : first; i < NET_SLOTS; ++i)
    if (gRemoteSlots[i].socket == socket) return i;
  return -1;
}

// Clears the record without closing the socket, so the caller must have closed it or be about to
// store a new one. The queue buffer stays allocated for the slot's next connection; setting queued
// to 0 discards its unsent bytes.
void FreeRemoteSlot(RemoteSlot& s) {
  s.socket = 0;
  s.updatesEnabled = 0;
  s.declaredMode = 0;
  s.userRights = UR_NO_ACCESS;
  s.viewedMixer = -1;
  s.fxWindowCount = 0;
  std::memset(s.computerName, 0, sizeof s.computerName);
  // Receives demands NAS_PROVEN, so a new connection in this slot gets no broadcasts on the
  // strength of the previous one's proof.
  s.authState = NAS_NONE;
  std::memset(s.hostNonce, 0, sizeof s.hostNonce);
  std::memset(s.remoteNonce, 0, sizeof s.remoteNonce);
  s.closing = 0;
  s.queued = 0;
}

// Slot 0 counts as a connection too: a host with its listener and two remotes, one of which has
// declared its mode, yields connections 3 and identified 1.
NetInvariants CountNetSlots() {
  NetInvariants v{0, 0};
  for (const RemoteSlot& s : gRemoteSlots) {
    v.connections += s.socket != 0;
    v.identified += s.declaredMode != 0;
  }
  return v;
}

// Marks a connection for closing and leaves the close itself to the message queue. Send loops and
// frame passes call this while still using the slot, so freeing it here would pull it from under
// them. The closing flag stops further traffic and makes a second call do nothing.
void ScheduleSlotClose(int slot) {
  if (slot < 0 || slot >= NET_SLOTS) return;
  RemoteSlot& s = gRemoteSlots[slot];
  if (s.socket == 0 || s.closing) return;
  s.closing = 1;
  s.updatesEnabled = 0;
  // The message carries the socket, not the slot index, so the handler looks the slot up afresh
  // and finds nothing if the connection has gone meanwhile.
  if (gMainWindow != nullptr) PostMessage(gMainWindow, WMU_NET_SOCKET, static_cast<WPARAM>(s.socket), FD_CLOSE);
}

// =============================================================================================
// Listening and accepting
// =============================================================================================
int32_t StartHostListening(int mode) {
  // A listener already in place counts as failure, so callers that restart must close first.
  if (gRemoteSlots[0].socket != 0) return 1;
  // The key is loaded before any socket exists, so a failure here has nothing to undo.
  if (LoadNetworkKey(1) != 0) {
    ShowMessageBox(nullptr, "The TCP/IP Network Key Cannot Be Read Or Made!\n(Configuration/" "KUV64_NetworkKey.dat)",
                   "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
    return 1;
  }
  // A renewed listening socket (after an accept error) leaves the connected remotes as they are.
  const bool remotesStay = gNetworkMode == NET_MODE_HOST && CountNetSlots().connections > 0;
  if (!remotesStay) {
    Lock();
    for (RemoteSlot& s : gRemoteSlots) s.updatesEnabled = 0;
    Unlock();
  }
  gethostname(gOwnComputerName, sizeof gOwnComputerName);
  // A name that fills the buffer may arrive without a terminator.
  gOwnComputerName[sizeof gOwnComputerName - 1] = '\0';
  gOwnAddress[0] = '\0';
  if (const hostent* h = gethostbyname(gOwnComputerName); h != nullptr && h->h_addr_list[0] != nullptr) {
    in_addr a;
    // gethostbyname yields IPv4 addresses, hence 4 bytes. inet_ntoa returns a shared static
    // buffer, so its text is copied at once.
    std::memcpy(&a, h->h_addr_list[0], 4);
    std::snprintf(gOwnAddress, sizeof gOwnAddress, "%s", inet_ntoa(a));
  }
  std::snprintf(gLocalAddress, sizeof gLocalAddress, "%s", gOwnAddress);
  if (gComputerName[0] == '\0') std::snprintf(gComputerName, sizeof gComputerName, "%s", gOwnComputerName);
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return 1;
  Lock();
  // Stored before bind and listen so that the failure path below finds the socket in the table and
  // closes it.
  gRemoteSlots[0].socket = s;
  Unlock();
  const BOOL reuse = TRUE;
  // Takes effect only if set before bind. Without it a restart soon after a close can be refused
  // the port while old connections linger.
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<u_short>(gPrefs.tcpPort & 0xFFFF));
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || listen(s, 4) != 0 ||
      WSAAsyncSelect(s, gMainWindow, WMU_NET_ACCEPT, FD_ACCEPT) != 0) {
    // Closes the whole table. On a first start the mode is still off, so no removal notice
    // appears; a failed renewal ends host mode together with its remotes.
    CloseNetworkSocket(-1);
    return 1;
  }
  SetMode(mode);
  Lock();
  gRemoteSlots[0].updatesEnabled = 1;
  Unlock();
  // Recounted instead of set to 1, since a renewed listener joins remotes that stayed connected.
  gConnectionCount = CountNetSlots().connections;
  return 0;
}

void OnAcceptRemote(LPARAM event) {
  // A notification posted before host mode ended can still arrive afterwards.
  if (gNetworkMode != NET_MODE_HOST || gRemoteSlots[0].socket == 0) return;
  const SOCKET listener = static_cast<SOCKET>(gRemoteSlots[0].socket);
  if (WSAGETSELECTERROR(event) != 0) {
    // Only the listening socket is renewed: the remotes already connected stay.
    WSAAsyncSelect(listener, gMainWindow, 0, 0);
    Lock();
    closesocket(listener);
    gRemoteSlots[0].socket = 0;
    gRemoteSlots[0].updatesEnabled = 0;
    Unlock();
    // StartHostListening recounts once the new listener stands; until then the count covers the
    // remaining remotes.
    if (gConnectionCount > 0) --gConnectionCount;
    PostMessage(gMainWindow, WMU_NET_RELISTEN, 0, 0);
    return;
  }
  // The listener is non-blocking, so a caller that has already given up gives INVALID_SOCKET here
  // and not a stall.
  const SOCKET s = accept(listener, nullptr, nullptr);
  if (s == INVALID_SOCKET) return;
  // A slot whose stream still has a pass running (depth above 0) is passed over even when its
  // socket is gone, because the reset below would destroy the state that pass is reading.
  int slot = -1;
  for (int i = 1; i < NET_SLOTS && slot < 0; ++i)
    if (gRemoteSlots[i].socket == 0 && sStreams[i].depth == 0) slot = i;
  if (slot < 0) {
    closesocket(s);  // every remote slot is taken
    return;
  }
  Lock();
  FreeRemoteSlot(gRemoteSlots[slot]);
  gRemoteSlots[slot].socket = s;
  Unlock();
  ResetNetStream(sStreams[slot]);
  ++gConnectionCount;
  // An accepted socket inherits the listener's message and event selection, so it must be given
  // its own before its reads are reported to the right handler.
  if (WSAAsyncSelect(s, gMainWindow, WMU_NET_SOCKET, FD_READ | FD_WRITE | FD_CLOSE) != 0) {
    WSAAsyncSelect(s, gMainWindow, 0, 0);
    CloseNetworkSocket(static_cast<int64_t>(s));
    return;
  }
  const BOOL on = TRUE;
  // Small frames leave at once and are not held back to be merged with later ones.
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  // Connected before the notice: its loop already serves the new remote's first frames.
  gNetConnected = 1;
  DrawNetworkStatus();
  Notice("TCP/IP Connection Established");
}

// =============================================================================================
// Socket events
// =============================================================================================
namespace {
// Both values are kept because the slot may be freed, or given to another connection, while the
// pass is running.
struct PassContext {
  int slot;
  uint64_t socket;
};

// Called by FeedNetStream for each complete frame. An earlier frame of the same chunk may have
// closed the connection, so the slot is checked again each time. The awaited reply is cleared
// after the handler has run, so SendToRemoteAndWait resumes with the reply's contents already
// processed.
void ExecuteFrame(void* context, int32_t type, const uint8_t* payload, int32_t n) {
  const PassContext& pass = *static_cast<PassContext*>(context);
  RemoteSlot& s = gRemoteSlots[pass.slot];
  if (s.socket != pass.socket || s.closing) return;
  // A nested pass (a wait inside this frame's handler) keeps the interrupted request's context.
  const int32_t executing = gExecutingRequest;
  const int64_t requester = gRequesterSocket;
  gExecutingRequest = 1;
  gRequesterSocket = static_cast<int64_t>(pass.socket);
  ExecuteRemoteRequest(pass.slot, type, payload, n);
  // Example: while a request from socket A waits, one from B runs nested; afterwards the requester
  // is A again.
  gExecutingRequest = executing;
  gRequesterSocket = requester;
  // Only the awaited remote's reply ends a wait.
  if (gAwaitedReply == type && (gAwaitedReplySocket == 0 || gAwaitedReplySocket == static_cast<int64_t>(pass.socket)))
    gAwaitedReply = 0;
}
}  // namespace

// The search starts at slot 1 because the listener in slot 0 carries no frames. When the stream
// asks for a close it is only scheduled, since an outer pass may still be using this slot.
void OnRemoteRequests(const uint8_t* chunk, int32_t length, uint64_t socket) {
  const int slot = FindSlotOfSocket(socket, 1);
  if (slot < 0 || gRemoteSlots[slot].closing) return;
  PassContext pass{slot, socket};
  if (FeedNetStream(sStreams[slot], chunk, length, NET_REMOTE_TYPE_FIRST, NET_REMOTE_TYPE_LAST, CheckRequestLayout,
                    ExecuteFrame, &pass) == NET_FEED_CLOSE)
    ScheduleSlotClose(slot);
}

// Handles the notifications of connected sockets, and is also called directly by
// SendToRemoteAndWait. Whatever does not return early falls through to the close at the end:
// FD_CLOSE, an orderly end, a receive error, or a read on a slot already closing.
void OnNetworkSocketEvent(WPARAM wParam, LPARAM lParam) {
  const uint64_t socket = static_cast<uint64_t>(wParam);
  const int event = WSAGETSELECTEVENT(lParam);
  const int slot = FindSlotOfSocket(socket, 0);
  // Messages queued before a socket was closed end here.
  if (slot < 0) return;
  // The socket takes bytes again after having blocked, so the queued remainder continues.
  if (event == FD_WRITE) {
    FlushSlotQueue(slot);
    return;
  }
  if (event == FD_CONNECT) {
    if (slot == 0 && sConnecting) sConnectResult = WSAGETSELECTERROR(lParam) == 0 ? 1 : -1;
    return;
  }
  if (event == FD_READ && !gRemoteSlots[slot].closing) {
    uint8_t* buffer = sReceiveRing[sReceiveIndex];
    // Advanced before the data is handled, so that a nested read takes another buffer.
    sReceiveIndex = (sReceiveIndex + 1) % NET_RECEIVE_RING;
    // One recv per notification is enough: FD_READ is posted again while data remains.
    const int got = recv(static_cast<SOCKET>(socket), reinterpret_cast<char*>(buffer), NET_SEND_BUFFER_BYTES, 0);
    if (got > 0) {
      if (gNetworkMode == NET_MODE_HOST)
        OnRemoteRequests(buffer, got, socket);
      else if (gNetworkMode == NET_MODE_REMOTE && slot == 0)
        OnHostMessages(buffer, got);
      return;
    }
    if (got < 0) {
      const int error = WSAGetLastError();
      if (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS) return;
    }
    // 0 bytes (the peer closed) or a receive error: the connection is closed.
  } else if (event == FD_READ) {
    // A connection waiting to be closed takes nothing more.
  } else if (event != FD_CLOSE) {
    return;
  }
  // Saved because closing the listener turns the mode off; the comparison below then detects that
  // host mode was lost and asks for a new listener.
  const int32_t mode = gNetworkMode;
  CloseNetworkSocket(static_cast<int64_t>(socket));
  if (mode == NET_MODE_HOST && gNetworkMode != NET_MODE_HOST) PostMessage(gMainWindow, WMU_NET_RELISTEN, 0, 0);
}

// =============================================================================================
// Closing
// =============================================================================================
namespace {
// The caller holds the send lock.
void CloseSlot(int i) {
  RemoteSlot& s = gRemoteSlots[i];
  const SOCKET socket = static_cast<SOCKET>(s.socket);
  WSAAsyncSelect(socket, gMainWindow, 0, 0);
  closesocket(socket);
  // Must come before FreeRemoteSlot, which zeroes declaredMode.
  if (s.declaredMode != 0 && gIdentifiedRemotes > 0) --gIdentifiedRemotes;
  FreeRemoteSlot(s);
  // A pass still running on this stream stops at its next frame; the stream is reset by the
  // next accept into the slot.
  if (sStreams[i].depth > 0)
    sStreams[i].broken = 1;
  else
    ResetNetStream(sStreams[i]);
}
}  // namespace

// With -1 closes every connection and ends the mode; otherwise closes the one socket and ends the
// mode if it was the listener or the link to the host. A socket not in the table is ignored.
void CloseNetworkSocket(int64_t socket) {
  // Read first, because the full close below clears the flag.
  const bool quiet = sDropQuietly != 0;
  if (socket == -1 && gNetworkMode == NET_MODE_REMOTE) LeaveRemoteSession();
  Lock();
  if (socket == -1) {
    sDropQuietly = 0;
    for (int i = 0; i < NET_SLOTS; ++i)
      if (gRemoteSlots[i].socket != 0) CloseSlot(i);
    gConnectionCount = 0;
    gIdentifiedRemotes = 0;
    gBatchPending = 0;
    const bool wasActive = gNetworkMode != NET_MODE_OFF;
    Unlock();
    if (wasActive) {
      // Mode and flags are settled before the notice, whose message loop may run other handlers.
      SetMode(NET_MODE_OFF);
      gNetConnected = 0;
      gAwaitedReply = 0;
      if (!quiet) Notice("TCP/IP Connection Removed");
      DrawNetworkStatus();
    } else {
      gNetConnected = 0;
    }
    CheckMainMenuItem(40211, false);
    CheckMainMenuItem(40269, false);
    return;
  }
  const int slot = FindSlotOfSocket(static_cast<uint64_t>(socket), 0);
  if (slot < 0) {
    Unlock();
    return;
  }
  CloseSlot(slot);
  if (gConnectionCount > 0) --gConnectionCount;
  Unlock();
  if (gNetworkMode == NET_MODE_HOST) {
    if (slot == 0) {
      // The listening socket itself: host mode ends with every remote.
      CloseNetworkSocket(-1);
      return;
    }
    // The count includes the listener: with one remote it is 2, drops to 1 here, and the host then
    // has nobody to send to or wait for.
    if (gConnectionCount <= 1) {
      gNetConnected = 0;
      gAwaitedReply = 0;
    }
    DrawNetworkStatus();
    return;
  }
  // Reached outside host mode, where slot 0 is the one link, so losing it ends the session.
  if (gConnectionCount <= 1) {
    // A connect that fails before the mode began has its own message.
    const bool wasActive = gNetworkMode != NET_MODE_OFF;
    if (gNetworkMode == NET_MODE_REMOTE) LeaveRemoteSession();
    Lock();
    if (gRemoteSlots[0].socket != 0) CloseSlot(0);
    gConnectionCount = 0;
    gBatchPending = 0;
    Unlock();
    sDropQuietly = 0;
    SetMode(NET_MODE_OFF);
    gNetConnected = 0;
    gAwaitedReply = 0;
    if (wasActive && !quiet) Notice("TCP/IP Connection Removed");
    DrawNetworkStatus();
    CheckMainMenuItem(40211, false);
    CheckMainMenuItem(40269, false);
  }
}

// =============================================================================================
// Connecting to a host
// =============================================================================================
namespace {
// A failed connect: the socket closed, the message shown.
int32_t FailConnect(SOCKET s, const char* text) {
  // The slot may have been emptied during the wait; s is closed here only if the slot still holds
  // it.
  if (gRemoteSlots[0].socket == s) CloseNetworkSocket(-1);
  sConnecting = 0;
  gNetConnected = 0;
  gPrefs.networkMode = NET_MODE_OFF;
  ShowArrowCursor();
  if (text != nullptr) Notice(text);
  DrawNetworkStatus();
  return 1;
}
}  // namespace

// Empties the queue without waiting for more. Dispatched handlers may close sockets, so callers
// must check their state again afterwards.
void PumpPendingMessages() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// Connects, waits with live windows, then enters the session. Returns 0 if the socket still stands
// in slot 0 at the end, otherwise 1.
int32_t ConnectToHost(int mode) {
  // sConnecting blocks a second connect started from the messages pumped during the wait.
  if (mode != NET_MODE_REMOTE || sConnecting || gRemoteSlots[0].socket != 0 || gMainWindow == nullptr) return 1;
  if (LoadNetworkKey(0) != 0) {
    ShowMessageBox(nullptr,
                   "The TCP/IP Network Key Cannot Be Read!\n(Copy Configuration/" "KUV64_NetworkKey.dat From The Host)",
                   "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
    return 1;
  }
  if (gPrefs.tcpHostName[0] == '\0') PromptHostName();
  // Checked again because the prompt may have been cancelled, or slot 0 filled while it was open.
  if (gPrefs.tcpHostName[0] == '\0' || gRemoteSlots[0].socket != 0) return 1;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return 1;
  Lock();
  FreeRemoteSlot(gRemoteSlots[0]);
  gRemoteSlots[0].socket = s;
  Unlock();
  // Bytes left from an earlier host must not run into the first frame of this one.
  ResetHostMessageStream();
  sConnecting = 1;
  ShowWaitCursor();
  char name[sizeof gPrefs.tcpHostName];
  std::snprintf(name, sizeof name, "%s", gPrefs.tcpHostName);
  const hostent* host = gethostbyname(name);
  if (host == nullptr || host->h_addr_list == nullptr || host->h_addr_list[0] == nullptr)
    return FailConnect(s, "TCP/IP Host Not Found");
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<u_short>(gPrefs.tcpPort & 0xFFFF));
  std::memcpy(&at.sin_addr.s_addr, host->h_addr_list[0], 4);
  // Asked before connecting: the socket turns non-blocking and FD_CONNECT ends the wait, while
  // the windows stay live.
  sConnectResult = 0;
  if (WSAAsyncSelect(s, gMainWindow, WMU_NET_SOCKET, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) != 0)
    return FailConnect(s, nullptr);
  // A non-blocking connect normally reports "would block" and finishes through FD_CONNECT;
  // immediate success is accepted as well.
  if (connect(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0)
    sConnectResult = 1;
  else if (WSAGetLastError() != WSAEWOULDBLOCK && WSAGetLastError() != WSAEINPROGRESS)
    return FailConnect(s, "TCP/IP Connection Failed");
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(gNetConnectTimeoutMs);
  // Ends on an answer, on the socket being closed by a pumped message, or on the timeout.
  while (sConnectResult == 0 && gRemoteSlots[0].socket == s && std::chrono::steady_clock::now() < until) {
    PumpPendingMessages();
    if (sConnectResult == 0) Sleep(2);
  }
  if (sConnectResult != 1 || gRemoteSlots[0].socket != s) return FailConnect(s, "TCP/IP Connection Failed");
  sConnecting = 0;
  const BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  // Mode and gNetConnected are set before EnterRemoteSession because SendToHost drops everything
  // without them.
  SetMode(mode);
  gPrefs.networkMode = mode;
  gConnectionCount = 1;
  gNetConnected = 1;
  ShowArrowCursor();
  Notice("TCP/IP Connection Established");
  DrawNetworkStatus();
  if (EnterRemoteSession() != 0 && gRemoteSlots[0].socket == s) {
    // The entry showed why (version, key): the drop adds no notice of its own.
    sDropQuietly = 1;
    // Until this message is handled the socket stays in slot 0, so the function can still return 0
    // after a failed entry.
    PostMessage(gMainWindow, WMU_NET_DROP_ALL, 0, 0);
  }
  // A host that closed during the entry has been left already: remote mode is not on.
  return gRemoteSlots[0].socket == s ? 0 : 1;
}

// =============================================================================================
// Mode commands
// =============================================================================================
void ToggleHostMode(int mode) {
  // A toggle arriving through the connect's own message loop would otherwise close the socket
  // being connected.
  if (sConnecting) return;
  if (mode == NET_MODE_REMOTE) {
    // Remote mode: on connects to the host named in the settings (through the main window's
    // queue), off leaves the host's session.
    if (gNetworkMode == NET_MODE_REMOTE) {
      CloseNetworkSocket(-1);
      gPrefs.networkMode = NET_MODE_OFF;
    } else {
      // Ends host mode first if it is on, since slot 0 must be free for the link to the host.
      CloseNetworkSocket(-1);
      if (gMainWindow != nullptr) PostMessage(gMainWindow, WMU_NET_CONNECT, 0, 0);
    }
    DrawNetworkStatus();
    return;
  }
  if (mode != NET_MODE_HOST) return;
  if (gNetworkMode == NET_MODE_HOST) {
    CloseNetworkSocket(-1);
  } else {
    CloseNetworkSocket(-1);
    if (StartHostListening(NET_MODE_HOST) == 0) {
      // Set after the close above, which clears both menu checks.
      CheckMainMenuItem(40211, true);
    } else {
      SetNoticeText("", "TCP/IP Host Listening Failed");
      ShowNotice(-1, -1, 200, 100, 1000, -1);
    }
  }
  // Stores the mode actually reached, so a failed start is saved as off.
  gPrefs.networkMode = gNetworkMode;
  DrawNetworkStatus();
}

// =============================================================================================
// Status and menus
// =============================================================================================
void DrawNetworkStatus() {
  if (gMainWindow == nullptr || !IsWindowVisible(gMainWindow)) return;
  if (gNetworkMode == NET_MODE_OFF) {
    gHostIndicatorRect = RECT{0, 0, 0, 0};
    gRemoteIndicatorRect = RECT{0, 0, 0, 0};
  }
  UpdateMainTitleStrip(1);
}

// Lines of the connected-remotes menu: the title, then one per identified slot.
int FormatConnectedRemotes(char lines[NET_SLOTS][128]) {
  // The title plus one line for each slot from 1 up gives at most NET_SLOTS lines, which is the
  // size of the array.
  int count = 0;
  std::snprintf(lines[count++], 128, "%s",
                gNetConnected ? "Connected Remote Computers" : "No Connected Remote Computers");
  for (int i = 1; i < NET_SLOTS; ++i) {
    const RemoteSlot& s = gRemoteSlots[i];
    // A remote that has connected but not yet declared its mode is left out.
    if (s.socket == 0 || s.declaredMode == 0) continue;
    char rights[USER_RIGHTS_TEXT_BYTES] = "";
    FormatUserRights(s.userRights, rights, sizeof rights);
    // A remote in slot 3 starts its line with "[03]".
    std::snprintf(lines[count++], 128, "[%02u] %s - User-Rights: %s", static_cast<unsigned>(i), s.computerName, rights);
  }
  return count;
}

void ShowConnectedRemotesMenu() {
  if (gNetworkMode != NET_MODE_HOST) return;
  char lines[NET_SLOTS][128];
  const int count = FormatConnectedRemotes(lines);
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenu(menu, MF_STRING, 1, lines[0]);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  // Ids start at 2 because the title has 1. The menu only informs: the chosen id is not used.
  for (int i = 1; i < count; ++i) AppendMenu(menu, MF_STRING, static_cast<UINT_PTR>(1 + i), lines[i]);
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  if (gOptionPopupHook != nullptr)
    gOptionPopupHook(menu);
  else
    TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, cursor.x + 4, cursor.y + 4, 0,
                   gMainWindow, nullptr);
  DestroyMenu(menu);
}

// =============================================================================================
// Prompts
// =============================================================================================
void UpdateHostNameMenuText() {
  if (gMainMenu == nullptr) return;
  char text[160];
  // The tab puts the name in the menu's right-hand column, where shortcuts stand.
  std::snprintf(text, sizeof text, "TCP/IP Host Computer Name/Address\t%.63s", gPrefs.tcpHostName);
  ModifyMenu(gMainMenu, 40212, MF_BYCOMMAND | MF_STRING, 40212, text);
}

void UpdateNetworkPortMenuText() {
  if (gMainMenu == nullptr) return;
  char text[64];
  std::snprintf(text, sizeof text, "TCP/IP Port\t%u", static_cast<unsigned>(gPrefs.tcpPort & 0xFFFF));
  ModifyMenu(gMainMenu, 40213, MF_BYCOMMAND | MF_STRING, 40213, text);
}

namespace {
// Closes every socket and starts the mode that was active again.
void RestartActiveMode() {
  // Saved first, as the close resets gNetworkMode to off.
  const int32_t mode = gNetworkMode;
  // When off, a changed setting just waits for the next start. This also ends the nesting when
  // ConnectToHost itself opens the name prompt, since the mode is off by then.
  if (mode == NET_MODE_OFF) return;
  CloseNetworkSocket(-1);
  if (mode == NET_MODE_HOST && StartHostListening(NET_MODE_HOST) == 0) CheckMainMenuItem(40211, true);
  if (mode == NET_MODE_REMOTE && ConnectToHost(NET_MODE_REMOTE) == 0) CheckMainMenuItem(40269, true);
  DrawNetworkStatus();
}
}  // namespace

void PromptHostName() {
  RECT rect;
  PromptRectAtCursor(400, 80, 0, 0, &rect);
  char name[64];
  // The prompt edits a copy, so cancelling leaves the stored name alone.
  std::snprintf(name, sizeof name, "%.63s", gPrefs.tcpHostName);
  if (PromptModelText("Enter Host Computer Name...", "", name, 63, 0, rect) == PR_ACCEPTED) {
    std::snprintf(gPrefs.tcpHostName, sizeof gPrefs.tcpHostName, "%.63s", name);
    RestartActiveMode();
  }
  UpdateHostNameMenuText();
}

void PromptNetworkPort() {
  RECT rect;
  PromptRectAtCursor(430, 120, 0, 0, &rect);
  char text[16];
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(gPrefs.tcpPort & 0xFFFF));
  // Five digits: every port 1-65535 can be typed (the low ports are privileged on Linux).
  if (PromptModelText("Enter TCP/IP Port Number...",
                      "Useful Unassigned Port Numbers Are\n(4, 6, 8, 10, 12, 14, 16, 26, 28, 32, 36, 40, 60)", text, 5,
                      1, rect) == PR_ACCEPTED) {
    const long port = std::strtol(text, nullptr, 10);
    // Text without digits gives 0 and five digits can reach 99999; both fall outside the range and
    // keep the old port without a restart.
    if (port >= 1 && port <= 65535) {
      gPrefs.tcpPort = static_cast<int32_t>(port);
      RestartActiveMode();
    }
  }
  // Runs after a refused or cancelled entry too, and shows the port in force.
  UpdateNetworkPortMenuText();
}
