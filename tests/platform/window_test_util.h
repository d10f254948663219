// Helpers for the window tests: a window class whose procedure records what it receives.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "win32.h"
#include "win32_testing.h"

struct Received {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Records every message of the windows of its class; a test may add its own handler, which
// answers instead of DefWindowProc when it returns true.
class RecordingClass {
 public:
  explicit RecordingClass(const char* name, UINT style = 0, int wndExtra = 0) : name_(name) {
    WNDCLASS wc = {};
    wc.style = style;
    wc.lpfnWndProc = Proc;
    wc.cbWndExtra = wndExtra;
    wc.lpszClassName = name;
    atom_ = RegisterClass(&wc);
    std::lock_guard lk(RegistryLock());
    Registry().push_back(this);
  }
  ~RecordingClass() {
    UnregisterClass(name_.c_str(), nullptr);
    std::lock_guard lk(RegistryLock());
    Registry().erase(std::find(Registry().begin(), Registry().end(), this));
  }

  const char* name() const { return name_.c_str(); }
  ATOM atom() const { return atom_; }

  std::vector<Received> Take() {
    std::lock_guard lk(mutex_);
    auto out = std::move(log_);
    log_.clear();
    return out;
  }
  // Message ids received (optionally only those of one window), in order.
  std::vector<UINT> Ids(HWND only = nullptr, std::vector<UINT> ignore = {}) {
    std::vector<UINT> ids;
    for (auto& r : Take()) {
      if (only && r.hwnd != only) continue;
      if (std::find(ignore.begin(), ignore.end(), r.msg) != ignore.end()) continue;
      ids.push_back(r.msg);
    }
    return ids;
  }
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> handler;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    RecordingClass* self = nullptr;
    {
      ATOM atom = (ATOM)GetClassLong(hwnd, GCW_ATOM);
      std::lock_guard lk(RegistryLock());
      for (RecordingClass* c : Registry()) {
        if (c->atom_ == atom) self = c;
      }
    }
    if (!self) return DefWindowProc(hwnd, msg, wParam, lParam);
    {
      std::lock_guard lk(self->mutex_);
      self->log_.push_back({hwnd, msg, wParam, lParam});
    }
    LRESULT r = 0;
    if (self->handler && self->handler(hwnd, msg, wParam, lParam, &r)) return r;
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  static std::vector<RecordingClass*>& Registry() {
    static std::vector<RecordingClass*> r;
    return r;
  }
  static std::mutex& RegistryLock() {
    static std::mutex m;
    return m;
  }
  std::string name_;
  ATOM atom_ = 0;
  std::mutex mutex_;
  std::vector<Received> log_;
};

// Takes and dispatches every waiting message (paint included) until the queue is empty.
inline int PumpAll(int limit = 1000) {
  MSG m;
  int n = 0;
  while (n < limit && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
    n++;
  }
  return n;
}

// Runs until cond holds or a generous safety time passes.
inline bool PumpUntil(const std::function<bool()>& cond, int timeoutMs = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  MSG m;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  return true;
}

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
