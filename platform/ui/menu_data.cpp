// Menu objects: handles, items, states, the menu template and menu bars of windows.
#include <cctype>
#include <cstring>

#include "ui/ui_internal.h"

namespace kuv::ui {

namespace {

// An entry of the handle table. Holding the menu by pointer keeps its address fixed when the
// vector of slots grows, and an empty pointer marks a slot free for reuse. The generation changes
// on each destroy, so a stale handle stops matching after its slot is reused.
struct MenuSlot {
  std::unique_ptr<Menu> menu;
  uint32_t generation = 1;
};

std::vector<MenuSlot>& Slots() {
  static std::vector<MenuSlot> slots(1);  // slot 0 is never used
  return slots;
}

constexpr uint32_t kMaxMenus = 65535;

// Takes the lowest free slot or grows the table. The handle packs generation and index: slot 3 in
// generation 2 gives (2 << 16) | 3 = 0x00020003. The index has to fit the low 16 bits, hence the
// limit.
HMENU NewMenu(bool bar) {
  std::lock_guard lk(MenuLock());
  auto& slots = Slots();
  size_t index = 0;
  for (size_t i = 1; i < slots.size(); i++) {
    if (!slots[i].menu) {
      index = i;
      break;
    }
  }
  if (!index) {
    if (slots.size() > kMaxMenus) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    slots.emplace_back();
    index = slots.size() - 1;
  }
  slots[index].menu = std::make_unique<Menu>();
  slots[index].menu->bar = bar;
  return (HMENU)(uintptr_t)((slots[index].generation << 16) | (uint32_t)index);
}

// The item a position or command names (lock held); with MF_BYCOMMAND sub-menus are searched
// too, and *owner tells which menu holds the item.
MenuItem* FindItem(Menu* m, UINT item, UINT flags, Menu** owner, size_t* index, int depth = 0) {
  // The depth limit bounds the recursion should a menu contain itself. Null is accepted, so
  // callers pass the result of FindMenu unchecked.
  if (!m || depth > 32) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return nullptr;
    if (owner) *owner = m;
    if (index) *index = item;
    return &m->items[item];
  }
  // This menu's own commands are tried before those of sub-menus, and the first of several equal
  // ids wins.
  for (size_t i = 0; i < m->items.size(); i++) {
    MenuItem& it = m->items[i];
    if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
      if (owner) *owner = m;
      if (index) *index = i;
      return &it;
    }
  }
  for (MenuItem& it : m->items) {
    if (it.flags & MF_POPUP) {
      if (MenuItem* found = FindItem(FindMenu(it.sub), item, flags, owner, index, depth + 1)) return found;
    }
  }
  // A sub-menu item can be named by its handle as command.
  for (size_t i = 0; i < m->items.size(); i++) {
    // A handle has an index and a generation of at least 1, so it is 0x10001 or more and can't
    // collide with a command id, which MakeItem cuts to 16 bits.
    if ((m->items[i].flags & MF_POPUP) && (UINT)(uintptr_t)m->items[i].sub == item) {
      if (owner) *owner = m;
      if (index) *index = i;
      return &m->items[i];
    }
  }
  return nullptr;
}

constexpr UINT kTypeBits = MF_SEPARATOR | MF_POPUP | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY | MF_BITMAP | MF_OWNERDRAW;
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

// Builds an item for insert and modify, with the lock held. It fails only when MF_POPUP comes with
// a handle that isn't a live menu. Lookup flags such as MF_BYPOSITION aren't stored, and an id of
// 0x12345 becomes 0x2345.
bool MakeItem(UINT flags, UINT_PTR newItem, LPCSTR text, MenuItem* out) {
  out->flags = flags & (kTypeBits | kStateBits);
  if (flags & MF_POPUP) {
    if (!FindMenu((HMENU)newItem)) return false;
    out->sub = (HMENU)newItem;
    out->id = 0;
  } else {
    out->sub = nullptr;
    out->id = newItem & 0xFFFF;
  }
  if (flags & MF_SEPARATOR) {
    out->text.clear();
    out->flags &= ~MF_POPUP;
  } else if (!(flags & (MF_BITMAP | MF_OWNERDRAW))) {
    // Text is cut at 4096 bytes and null becomes empty. Bitmap and owner-drawn items skip this, as
    // their argument need not be a string.
    out->text = text ? std::string(text, strnlen(text, 4096)) : std::string();
  }
  return true;
}

// Frees a menu and, through its popup items, the menus below it. The lock must be held; a dead
// handle is ignored.
void DestroyMenuLocked(HMENU menu, int depth) {
  Menu* m = FindMenu(menu);
  if (!m || depth > 32) return;
  // The handles are copied out first, because resetting the slot frees the items that hold them.
  std::vector<HMENU> subs;
  for (MenuItem& it : m->items) {
    if (it.flags & MF_POPUP) subs.push_back(it.sub);
  }
  size_t index = (uintptr_t)menu & 0xFFFF;
  Slots()[index].menu.reset();
  // Retires the old handle before the recursion, so a menu that leads back to itself is no longer
  // found. The count skips zero when it wraps: 65535 % 65535 + 1 gives 1.
  Slots()[index].generation = (Slots()[index].generation % 0xFFFF) + 1;
  for (HMENU s : subs) DestroyMenuLocked(s, depth + 1);
}

}  // namespace

std::recursive_mutex& MenuLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Gives null for a zero, oversized or stale handle. It takes no lock itself: the caller holds
// MenuLock for as long as it uses the pointer, since another thread could destroy the menu.
Menu* FindMenu(HMENU menu) {
  uintptr_t v = (uintptr_t)menu;
  if (v == 0 || v > 0xFFFFFFFFu) return nullptr;
  size_t index = v & 0xFFFF;
  uint32_t generation = (uint32_t)(v >> 16);
  auto& slots = Slots();
  if (index == 0 || index >= slots.size() || slots[index].generation != generation) return nullptr;
  return slots[index].menu.get();
}

// Splits at the first tab and resolves the ampersands of the left part. "E&xit\tAlt+F4" gives left
// "Exit", right "Alt+F4", mnemonic 'X' and underline 1; "A && B" gives "A & B". A lone ampersand
// at the end is kept.
ItemText SplitItemText(const std::string& text) {
  ItemText out;
  size_t tab = text.find('\t');
  std::string left = tab == std::string::npos ? text : text.substr(0, tab);
  if (tab != std::string::npos) out.right = text.substr(tab + 1);
  for (size_t i = 0; i < left.size(); i++) {
    if (left[i] == '&' && i + 1 < left.size()) {
      if (left[i + 1] == '&') {
        out.left += '&';
        i++;
        continue;
      }
      // Only the first marked character counts. It is stored in upper case because OnKey compares
      // it with upper-case key codes.
      if (!out.mnemonic) {
        out.mnemonic = (char)toupper((unsigned char)left[i + 1]);
        // The marked character is appended in the next round, so the current length is its index.
        out.underline = (int)out.left.size();
      }
      continue;
    }
    out.left += left[i];
  }
  return out;
}

}  // namespace kuv::ui

using namespace kuv::ui;

HMENU CreateMenu() { return NewMenu(true); }
HMENU CreatePopupMenu() { return NewMenu(false); }

BOOL IsMenu(HMENU menu) {
  std::lock_guard lk(MenuLock());
  return FindMenu(menu) != nullptr;
}

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard lk(MenuLock());
  if (!FindMenu(menu)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DestroyMenuLocked(menu, 0);
  return TRUE;
}

// Inserts before the item that position names, or at the end when position is -1 or past the last
// item. A command id may match inside a sub-menu, and the new item then goes into that sub-menu.
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text) {
  std::lock_guard lk(MenuLock());
  Menu* m = FindMenu(menu);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  MenuItem item;
  if (!MakeItem(flags, newItem, text, &item)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (m->items.size() >= 4096) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  Menu* owner = m;
  size_t index = m->items.size();
  if (position != (UINT)-1) {
    if (flags & MF_BYPOSITION) {
      index = position < m->items.size() ? position : m->items.size();
    } else if (!FindItem(m, position, MF_BYCOMMAND, &owner, &index)) {
      owner = m;
      index = m->items.size();  // like Windows: an unknown command appends
    }
  }
  // The newcomer takes the default mark from its siblings, as GetMenuDefaultItem reports just the
  // first marked item.
  if (item.flags & MF_DEFAULT) {
    for (MenuItem& it : owner->items) it.flags &= ~MF_DEFAULT;
  }
  owner->items.insert(owner->items.begin() + (ptrdiff_t)index, item);
  return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR newItem, LPCSTR text) {
  return InsertMenuA(menu, (UINT)-1, flags | MF_BYPOSITION, newItem, text);
}

// Replaces the item whole, so states missing from flags are lost. A bitmap or owner-drawn
// replacement inherits the old text, which MakeItem doesn't fill in.
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text) {
  std::lock_guard lk(MenuLock());
  Menu* m = FindMenu(menu);
  MenuItem* it = FindItem(m, position, flags, nullptr, nullptr);
  if (!it) {
    SetLastError(m ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  MenuItem item;
  if (!MakeItem(flags, newItem, text, &item)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A sub-menu that gets replaced is destroyed, while passing the same handle again keeps it. This
  // has to precede the assignment that overwrites the old handle.
  if ((it->flags & MF_POPUP) && it->sub != item.sub) DestroyMenuLocked(it->sub, 0);
  if (flags & (MF_BITMAP | MF_OWNERDRAW)) item.text = it->text;
  *it = item;
  return TRUE;
}

// With destroySub false the sub-menu survives its item and its handle stays valid, so the caller
// has to destroy it or attach it again.
static BOOL RemoveItem(HMENU menu, UINT position, UINT flags, bool destroySub) {
  std::lock_guard lk(MenuLock());
  Menu* m = FindMenu(menu);
  Menu* owner = nullptr;
  size_t index = 0;
  if (!FindItem(m, position, flags, &owner, &index)) {
    SetLastError(m ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  MenuItem item = owner->items[index];
  owner->items.erase(owner->items.begin() + (ptrdiff_t)index);
  if (destroySub && (item.flags & MF_POPUP)) DestroyMenuLocked(item.sub, 0);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, false); }

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lk(MenuLock());
  MenuItem* it = FindItem(FindMenu(menu), item, flags, nullptr, nullptr);
  if (!it) return (DWORD)-1;
  DWORD old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lk(MenuLock());
  MenuItem* it = FindItem(FindMenu(menu), item, flags, nullptr, nullptr);
  if (!it) return -1;
  BOOL old = (BOOL)(it->flags & (MF_GRAYED | MF_DISABLED));
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

// Stays within the given menu, without searching sub-menus. With first 10, last 12 and check 11,
// items 10 and 12 lose the mark and 11 gets it. A check outside the range clears the range and
// returns FALSE.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard lk(MenuLock());
  Menu* m = FindMenu(menu);
  if (!m) return FALSE;
  bool found = false;
  if (flags & MF_BYPOSITION) {
    for (UINT p = first; p <= last && p < m->items.size(); p++) {
      MenuItem& it = m->items[p];
      it.flags = (it.flags & ~MF_CHECKED) | (p == check ? MF_CHECKED : 0);
      found |= p == check;
    }
  } else {
    for (MenuItem& it : m->items) {
      if ((it.flags & (MF_POPUP | MF_SEPARATOR)) || it.id < first || it.id > last) continue;
      it.flags = (it.flags & ~MF_CHECKED) | (it.id == check ? MF_CHECKED : 0);
      found |= it.id == check;
    }
  }
  return found;
}

// For a popup item the low byte holds flags and the next byte the sub-menu's item count, capped at
// 255 to fit. Three items give 0x0300 plus the flag byte; higher flags such as MF_DEFAULT are
// dropped.
UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lk(MenuLock());
  MenuItem* it = FindItem(FindMenu(menu), item, flags, nullptr, nullptr);
  if (!it) return (UINT)-1;
  UINT state = it->flags & ~MF_POPUP;
  if (it->flags & MF_POPUP) {
    Menu* sub = FindMenu(it->sub);
    UINT count = sub ? (UINT)std::min<size_t>(sub->items.size(), 255) : 0;
    state = (state & 0xFF) | MF_POPUP | (count << 8);
  }
  return state;
}

// A null buffer asks for the full length. Otherwise the terminating zero takes one place of size:
// "Open" with size 3 yields "Op" and returns 2.
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  std::lock_guard lk(MenuLock());
  MenuItem* it = FindItem(FindMenu(menu), item, flags, nullptr, nullptr);
  if (!it) return 0;
  int len = (int)it->text.size();
  if (!buffer) return len;
  if (size <= 0) return 0;
  int n = std::min(len, size - 1);
  memcpy(buffer, it->text.data(), (size_t)n);
  buffer[n] = 0;
  return n;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard lk(MenuLock());
  Menu* m = FindMenu(menu);
  if (!m || position < 0 || (size_t)position >= m->items.size()) return nullptr;
  return (m->items[(size_t)position].flags & MF_POPUP) ? m->items[(size_t)position].sub : nullptr;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard lk(MenuLock());
  Menu* m = FindMenu(menu);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  return (int)m->items.size();
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard lk(MenuLock());
  Menu* m = FindMenu(menu);
  if (!m || position < 0 || (size_t)position >= m->items.size()) return (UINT)-1;
  const MenuItem& it = m->items[(size_t)position];
  if (it.flags & MF_POPUP) return (UINT)-1;
  return (UINT)it.id;
}

// Item -1 removes the default mark. The target is found before any mark is cleared, so a bad item
// leaves the old default in place.
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
  std::lock_guard lk(MenuLock());
  Menu* m = FindMenu(menu);
  if (!m) return FALSE;
  MenuItem* target = nullptr;
  if (item != (UINT)-1) {
    if (byPosition) {
      if (item >= m->items.size()) return FALSE;
      target = &m->items[item];
    } else {
      for (MenuItem& it : m->items) {
        if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == item) target = &it;
      }
      if (!target) return FALSE;
    }
  }
  for (MenuItem& it : m->items) it.flags &= ~MF_DEFAULT;
  if (target) target->flags |= MF_DEFAULT;
  return TRUE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT) {
  std::lock_guard lk(MenuLock());
  Menu* m = FindMenu(menu);
  if (!m) return (UINT)-1;
  for (size_t i = 0; i < m->items.size(); i++) {
    if (m->items[i].flags & MF_DEFAULT) return byPosition ? (UINT)i : (UINT)m->items[i].id;
  }
  return (UINT)-1;
}

// ---- Menu bars of windows: the menu is kept in the window's id slot, as the window core
// expects of a top-level window with a menu ----

BOOL SetMenu(HWND hwnd, HMENU menu) {
  // A child window keeps its control id in the same slot, so storing a menu there would overwrite
  // it.
  if (!IsWindow(hwnd) || (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (menu && !IsMenu(menu)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The previous menu is detached, not destroyed, so its owner still has to free it. Null removes
  // the bar.
  SetWindowLongPtr(hwnd, GWLP_ID, (LONG_PTR)menu);
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  DrawMenuBar(hwnd);
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  if (!IsWindow(hwnd) || (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) return nullptr;
  HMENU menu = (HMENU)GetWindowLongPtr(hwnd, GWLP_ID);
  return IsMenu(menu) ? menu : nullptr;
}

// ---- The menu template ----

namespace {

// Reads menu text line by line, comparing p with end because the text needs no terminating zero. A
// method that fails doesn't rewind p; the whole template is then given up.
struct TemplateReader {
  const char* p;
  const char* end;
  // Counted across all nesting levels, END lines included, so the limit in Items covers the whole
  // template.
  int items = 0;

  void SkipBlanks() {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) p++;
  }
  void SkipLine() {
    while (p < end && *p != '\n') p++;
    if (p < end) p++;
  }
  bool AtLineEnd() {
    SkipBlanks();
    return p >= end || *p == '\n' || *p == '#';
  }
  bool Word(std::string& out) {
    SkipBlanks();
    out.clear();
    while (p < end && (isalnum((unsigned char)*p) || *p == '_')) out += *p++;
    return !out.empty() && out.size() < 32;
  }
  bool Quoted(std::string& out) {
    SkipBlanks();
    out.clear();
    if (p >= end || *p != '"') return false;
    p++;
    while (p < end && *p != '"' && *p != '\n') {
      if (*p == '\\' && p + 1 < end) {
        char c = p[1];
        if (c == 't') out += '\t';
        else if (c == 'n') out += '\n';
        else if (c == '\\' || c == '"') out += c;
        else return false;
        p += 2;
      } else {
        out += *p++;
      }
      if (out.size() > 1024) return false;
    }
    if (p >= end || *p != '"') return false;
    p++;
    return true;
  }
  bool Flags(UINT& flags) {
    std::string w;
    while (!AtLineEnd()) {
      if (!Word(w)) return false;
      for (char& c : w) c = (char)toupper((unsigned char)c);
      if (w == "CHECKED") flags |= MF_CHECKED;
      else if (w == "GRAYED") flags |= MF_GRAYED;
      else if (w == "DISABLED") flags |= MF_DISABLED;
      else if (w == "MENUBREAK") flags |= MF_MENUBREAK;
      else if (w == "MENUBARBREAK") flags |= MF_MENUBARBREAK;
      else if (w == "DEFAULT") flags |= MF_DEFAULT;
      else if (w == "RIGHTJUSTIFY") flags |= MF_RIGHTJUSTIFY;
      else return false;
    }
    return true;
  }

  // Reads items into menu until END (or the end of the text at depth 0).
  bool Items(HMENU menu, int depth) {
    if (depth > 16) return false;
    std::string w, text;
    while (p < end) {
      if (AtLineEnd()) {
        SkipLine();
        continue;
      }
      if (!Word(w)) return false;
      for (char& c : w) c = (char)toupper((unsigned char)c);
      if (++items > 4096) return false;
      if (w == "END") {
        if (depth == 0 || !AtLineEnd()) return false;
        SkipLine();
        return true;
      }
      if (w == "SEPARATOR") {
        if (!AtLineEnd()) return false;
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      } else if (w == "ITEM") {
        std::string idText;
        UINT flags = 0;
        if (!Word(idText) || !Quoted(text) || !Flags(flags)) return false;
        char* stop = nullptr;
        unsigned long id = strtoul(idText.c_str(), &stop, 10);
        // Word lets letters through, so *stop catches "12a". An id of zero would read as "nothing
        // chosen" during tracking.
        if (*stop || id == 0 || id > 0xFFFF) return false;
        if (!AppendMenuA(menu, MF_STRING | flags, id, text.c_str())) return false;
      } else if (w == "POPUP") {
        UINT flags = 0;
        if (!Quoted(text) || !Flags(flags)) return false;
        SkipLine();
        HMENU sub = CreatePopupMenu();
        if (!sub) return false;
        // The sub-menu is filled first and attached last. Until then no other menu refers to it,
        // so a failure has to destroy it here.
        if (!Items(sub, depth + 1) || !AppendMenuA(menu, MF_POPUP | flags, (UINT_PTR)sub, text.c_str())) {
          DestroyMenu(sub);
          return false;
        }
        // The nested call has already consumed the END line; the SkipLine below would swallow the
        // line after it.
        continue;
      } else {
        return false;
      }
      SkipLine();
    }
    // Running out of text is a normal end at the top level, but inside a popup END is missing.
    return depth == 0;
  }
};

}  // namespace

HMENU KuvLoadMenuTemplate(const char* text, size_t size) {
  if (!text) return nullptr;
  HMENU menu = CreateMenu();
  if (!menu) return nullptr;
  TemplateReader reader{text, text + size};
  if (!reader.Items(menu, 0)) {
    // Also frees the sub-menus attached so far. The error is set afterwards, so DestroyMenu can't
    // replace it.
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return menu;
}

HMENU LoadMenuA(HINSTANCE module, LPCSTR name) {
  HRSRC res = FindResourceA(module, name, RT_MENU);
  if (!res) return nullptr;
  HGLOBAL data = LoadResource(module, res);
  const char* text = (const char*)LockResource(data);
  DWORD size = SizeofResource(module, res);
  if (!text) return nullptr;
  return KuvLoadMenuTemplate(text, size);
}
