// Between the sockets API (sockets.cpp, which knows only the layer's types) and its POSIX side
// (socket_sys.cpp, which knows only the system's): addresses and ports in network byte order,
// errors left as WSA codes in the last error.
#pragma once

#include <cstdint>

#include "win32_base.h"
#include "win32_window.h"

namespace kuv::net {

int Startup();
int Cleanup();
bool Started();

uint64_t Create();  // a new TCP socket's value, 0 on failure
int Bind(uint64_t s, uint32_t addr, uint16_t port);
int Listen(uint64_t s, int backlog);
uint64_t Accept(uint64_t s, uint32_t* addr, uint16_t* port);
int Connect(uint64_t s, uint32_t addr, uint16_t port);
int Send(uint64_t s, const char* buffer, int length);
int Recv(uint64_t s, char* buffer, int length, bool peek);
int Shutdown(uint64_t s, int how);
int Close(uint64_t s);
int SetReuseAddress(uint64_t s, bool on);
int SetNoDelay(uint64_t s, bool on);
int LocalName(uint64_t s, uint32_t* addr, uint16_t* port);
int PeerName(uint64_t s, uint32_t* addr, uint16_t* port);
int HostName(char* name, int length);
// Up to max IPv4 addresses of a name; the count, or -1 with the error set.
int Resolve(const char* name, uint32_t* addrs, int max);
bool ParseDotted(const char* text, uint32_t* addr);
void FormatDotted(uint32_t addr, char* text, int length);
int AsyncSelect(uint64_t s, HWND hwnd, UINT msg, long events);

}  // namespace kuv::net
