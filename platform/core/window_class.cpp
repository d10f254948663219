// Window classes: registration, lookup and the class longs.
#include <strings.h>

#include <cstring>
#include <type_traits>

#include "core/window_internal.h"

namespace kuv::core {

// Class names share one parameter type with atoms: a value below 0x10000 is a number held in the
// pointer and must not be read as text. So 0xC001 is an atom, while a real string address lies
// above that range.
static bool IsAtomName(LPCSTR name) { return (uintptr_t)name < 0x10000; }

// Lock held. By name (without case) or by atom.
WindowClass* FindClassLocked(LPCSTR name) {
  // The result points into the list that owns the records, so use it only while the lock is held.
  // The list holds owning pointers, so a record keeps its address when the list grows.
  if (name == nullptr) return nullptr;
  for (auto& c : W().classes) {
    if (IsAtomName(name) ? c->atom == (ATOM)(uintptr_t)name : strcasecmp(c->name.c_str(), name) == 0)
      return c.get();
  }
  return nullptr;
}

}  // namespace kuv::core

using namespace kuv::core;

// Validates, then builds the whole record and adds it under one hold of the lock, so two threads
// can't both register the same name. Returns the new atom, or 0 with the last error set.
ATOM RegisterClassEx(const WNDCLASSEXA* wc) {
  // The atom test comes before the first character is read, because a small number is not a
  // readable address. Extra sizes from 0 to 40000 are accepted.
  if (wc == nullptr || wc->lpszClassName == nullptr || IsAtomName(wc->lpszClassName) ||
      wc->lpszClassName[0] == 0 || wc->cbClsExtra < 0 || wc->cbWndExtra < 0 ||
      wc->cbClsExtra > 40000 || wc->cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lk(W().lock);
  if (FindClassLocked(wc->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_unique<WindowClass>();
  // Atoms are never reused within the process, so a stale atom finds nothing.
  static ATOM nextAtom = 0xC000;
  // Atoms run from 0xC000 to 0xFFFE, which allows 16383 registrations per process. Stopping here
  // keeps the 16-bit counter from wrapping round to 0, the failure value.
  if (nextAtom == 0xFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  c->atom = nextAtom++;
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->wndExtra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->iconSmall = wc->hIconSm;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  // A text menu name is copied, so the caller may free its string afterwards. A numeric resource
  // id or null has no text to copy and is kept as the pointer value itself.
  if (wc->lpszMenuName && !IsAtomName(wc->lpszMenuName)) {
    c->menuNameText = wc->lpszMenuName;
    c->menuName = nullptr;
  } else {
    c->menuName = wc->lpszMenuName;
  }
  // The class bytes start at zero, and the size of this buffer is later the only record of
  // cbClsExtra.
  c->extra.assign(wc->cbClsExtra, 0);
  c->windows = 0;
  // Read the atom before the move, which leaves c empty.
  ATOM atom = c->atom;
  W().classes.push_back(std::move(c));
  return atom;
}

// Widens the older structure to the extended one with no small icon, so both entry points share
// the same checks and storage.
ATOM RegisterClass(const WNDCLASSA* wc) {
  if (wc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXA ex = {sizeof(WNDCLASSEXA), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra,
                    wc->hInstance, wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName,
                    wc->lpszClassName, nullptr};
  return RegisterClassEx(&ex);
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  std::lock_guard lk(W().lock);
  WindowClass* c = FindClassLocked(className);
  if (c == nullptr) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Each window reaches its class through a plain pointer, so the record has to outlive its
  // windows.
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  auto& v = W().classes;
  for (size_t i = 0; i < v.size(); i++) {
    if (v[i].get() == c) {
      v.erase(v.begin() + i);
      break;
    }
  }
  return TRUE;
}

// The two strings returned are the record's own storage, not copies, so they last only as long as
// the class stays registered. cbSize is left as the caller had it.
static void FillClassInfo(const WindowClass* c, WNDCLASSEXA* wc) {
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = (int)c->extra.size();
  wc->cbWndExtra = c->wndExtra;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszMenuName = c->menuNameText.empty() ? c->menuName : c->menuNameText.c_str();
  wc->lpszClassName = c->name.c_str();
  wc->hIconSm = c->iconSmall;
}

BOOL GetClassInfoEx(HINSTANCE, LPCSTR className, WNDCLASSEXA* wc) {
  std::lock_guard lk(W().lock);
  WindowClass* c = FindClassLocked(className);
  if (c == nullptr || wc == nullptr) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  FillClassInfo(c, wc);
  // The atom doubles as the TRUE result; it is never 0 because numbering starts at 0xC000.
  return c->atom;
}

// The lock is taken inside GetClassInfoEx. The small icon is dropped because the older structure
// has no field for it.
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASSA* wc) {
  WNDCLASSEXA ex = {};
  BOOL ok = GetClassInfoEx(instance, className, &ex);
  if (ok && wc) {
    *wc = {ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon,
           ex.hCursor, ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  }
  return ok;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  if (w == nullptr || buffer == nullptr || size <= 0) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  int n = (int)w->cls->name.size();
  // One place is kept for the terminator, which copy() does not write. With "Button" and size 5, n
  // drops from 6 to 4, the buffer gets "Butt" and 4 is returned.
  if (n > size - 1) n = size - 1;
  w->cls->name.copy(buffer, n);
  buffer[n] = 0;
  return n;
}

// Reads or writes a class long; set is null for reads. Lock held.
static ULONG_PTR ClassLong(HWND hwnd, int index, const LONG_PTR* set, size_t width) {
  Window* w = FindWin(hwnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  WindowClass* c = w->cls;
  if (index >= 0) {
    // The whole value must fit in the class bytes. With 8 bytes, index 4 is accepted for a width
    // of 4 (4 + 4 = 8) but refused for a width of 8.
    if ((size_t)index + width > c->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    // Starting from zero leaves the upper bytes clear when width is narrower than the result.
    // memcpy is used because the index need not be aligned.
    ULONG_PTR old = 0;
    memcpy(&old, &c->extra[index], width);
    if (set) memcpy(&c->extra[index], set, width);
    return old;
  }
  // Works for handles and the window procedure alike: it returns the old value and, on a write,
  // casts the new one to the field's own type. The width plays no part here.
  auto swap = [&](auto& field) {
    ULONG_PTR old = (ULONG_PTR)field;
    if (set) field = (std::remove_reference_t<decltype(field)>)*set;
    return old;
  };
  switch (index) {
    case GCLP_HBRBACKGROUND: return swap(c->background);
    case GCLP_HCURSOR: return swap(c->cursor);
    case GCLP_HICON: return swap(c->icon);
    case GCLP_HICONSM: return swap(c->iconSmall);
    case GCLP_HMODULE: return swap(c->instance);
    case GCLP_WNDPROC: return swap(c->proc);
    case GCL_STYLE: {
      ULONG_PTR old = c->style;
      if (set) c->style = (UINT)*set;
      return old;
    }
    // This case and the three after it only report: a write leaves the record unchanged and
    // returns the current value.
    case GCL_CBWNDEXTRA: return (ULONG_PTR)c->wndExtra;
    case GCL_CBCLSEXTRA: return (ULONG_PTR)c->extra.size();
    case GCW_ATOM: return c->atom;
    case GCLP_MENUNAME: return (ULONG_PTR)(c->menuNameText.empty() ? c->menuName : c->menuNameText.c_str());
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

ULONG_PTR GetClassLongPtr(HWND hwnd, int index) {
  std::lock_guard lk(W().lock);
  return ClassLong(hwnd, index, nullptr, sizeof(LONG_PTR));
}

ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard lk(W().lock);
  return ClassLong(hwnd, index, &value, sizeof(LONG_PTR));
}

DWORD GetClassLong(HWND hwnd, int index) {
  std::lock_guard lk(W().lock);
  return (DWORD)ClassLong(hwnd, index, nullptr, sizeof(LONG));
}

DWORD SetClassLong(HWND hwnd, int index, LONG value) {
  std::lock_guard lk(W().lock);
  // ClassLong reads new values through a LONG_PTR pointer, so the narrower value is widened into a
  // local first.
  LONG_PTR v = value;
  return (DWORD)ClassLong(hwnd, index, &v, sizeof(LONG));
}
