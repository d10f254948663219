// What the window core asks of the inter-process area (internal to the platform library).
#pragma once

#include <cstdint>
#include <string>

#include "win32_base.h"

namespace kuv::ipc {

// Window handles carry this process's prefix in their top bits, so a handle names one window
// on the machine. The prefix (1 to IPC_PREFIX_COUNT - 1) is claimed once, together with the
// process's local message socket.
constexpr uint32_t IPC_PREFIX_BITS = 10;
constexpr uint32_t IPC_PREFIX_COUNT = 1u << IPC_PREFIX_BITS;
constexpr uint32_t IPC_PREFIX_SHIFT = 32 - IPC_PREFIX_BITS;
uint32_t ClaimWindowPrefix();

// The prefix of a handle value, 0 for values that are not window handles.
inline uint32_t PrefixOfHandle(HWND hwnd) {
  uintptr_t v = (uintptr_t)hwnd;
  return v > 0xFFFFFFFFu ? 0 : (uint32_t)(v >> IPC_PREFIX_SHIFT);
}

// Sends a registered message to a window of another process and waits up to timeoutMs for its
// answer, serving sends addressed to the calling thread meanwhile. False with the last error
// set when the window is not there, the peer is another user's, or no answer came in time.
bool SendToProcess(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT* result);

// The user's private folder ("" when it could not be claimed, PrivateFolderFailure says why).
const std::string& PrivateFolder();
const std::string& PrivateFolderFailure();
// Why this process has no local channel ("" when it has one).
std::string ChannelFailure();

// Sections this process created, served to the user's other processes by name (the encoded
// name): Serve keeps a descriptor of its own, Withdraw drops it. ServedSection answers a
// descriptor of its own to the caller, -1 when the name is not served.
void ServeSection(const std::string& name, int fd);
void WithdrawSection(const std::string& name);
int ServedSection(const std::string& name);
// Asks the process owning prefix for the section of that name: a descriptor, or -1.
int FetchSection(uint32_t prefix, const std::string& name);

}  // namespace kuv::ipc

namespace kuv::core {
// The name of a registered message id, false when the id is not registered.
bool RegisteredMessageName(UINT id, char* name, size_t size);
// The id of a name this process registered, 0 when it never did (nothing is registered).
UINT RegisteredMessageId(const char* name);
// Serves the sends waiting for the calling thread.
void ServeSentMessages();
}  // namespace kuv::core
