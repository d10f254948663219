// The open and save dialogs: a modal window with the folder, its folders and files (filtered
// by the chosen type), the file name and the file types; an application hook as a child
// window that sees CDN_INITDONE and may refuse a choice at CDN_FILEOK.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "ui/ui_internal.h"

namespace kuv::ui {

// Run resets it to 0 at the start, so after a FALSE return 0 means cancelled and another value
// names the failure.
thread_local DWORD gLastError = 0;

namespace {

// Allows one dialog per thread: a nested call, say from the hook, fails with CDERR_INITIALIZATION.
thread_local bool gBusy = false;

constexpr int kMaxFilters = 64;
constexpr int kLineMax = 1024;

// Lives on the stack of Run, while the dialog and hook windows keep pointers to it in DWLP_USER,
// so both must be destroyed before Run returns. The handlers end the dialog by setting result,
// which the message loop in Run watches.
struct DialogState {
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  std::string folder;
  std::vector<std::pair<std::string, std::string>> filters;  // text, patterns
  int filter = 0;
  // Kept in the order of the list box rows, so a row number is an index here.
  std::vector<std::string> entries;                        // as listed; folders end with '/'
  HWND dialog = nullptr;
  HWND hook = nullptr;
  int result = -1;                                         // -1 running, 0 cancelled, 1 chosen
};

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare name gives the current folder.
std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Filter pairs of the record, read with bounds.
void ReadFilters(DialogState& s) {
  // The filter is a run of zero-terminated strings in pairs, ended by an empty one. Reading also
  // stops at a string of kLineMax bytes or more, at an empty pattern or after kMaxFilters pairs;
  // pairs read before that are kept.
  const char* p = s.ofn->lpstrFilter;
  for (int i = 0; p && *p && i < kMaxFilters; i++) {
    size_t n1 = strnlen(p, kLineMax);
    if (n1 == kLineMax) break;
    const char* pattern = p + n1 + 1;
    size_t n2 = strnlen(pattern, kLineMax);
    if (n2 == 0 || n2 == kLineMax) break;
    s.filters.emplace_back(std::string(p, n1), std::string(pattern, n2));
    p = pattern + n2 + 1;
  }
  // The record counts filters from 1; 0 or a number past the end selects the first.
  DWORD index = s.ofn->nFilterIndex;
  s.filter = index >= 1 && index <= s.filters.size() ? (int)index - 1 : 0;
}

bool Matches(const DialogState& s, const std::string& name) {
  if (s.filters.empty()) return true;
  const std::string& patterns = s.filters[(size_t)s.filter].second;
  size_t start = 0;
  // Takes the patterns between semicolons in turn. For "*.txt; *.log" and "a.LOG" the first fails,
  // the second loses its leading space and matches without regard to case.
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    std::string p = patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!p.empty() && p[0] == ' ') p.erase(0, 1);
    // Handled apart because fnmatch would want a dot in the name for "*.*" and so leave out
    // "Makefile".
    if (p == "*.*" || p == "*") return true;
    if (!p.empty() && fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// Rebuilds entries and the list box together. A folder that can't be opened simply shows no
// contents, with the way up still there.
void Fill(DialogState& s) {
  std::vector<std::string> folders, files;
  if (DIR* d = opendir(s.folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      // Skips hidden names along with "." and ".."; the way up is added separately below, except
      // at the root.
      if (name.empty() || name[0] == '.') continue;
      // Folders are not filtered, so the user can browse through them whatever the file type.
      if (IsDir(Join(s.folder, name))) folders.push_back(name + "/");
      else if (Matches(s, name)) files.push_back(name);
      if (folders.size() + files.size() > 20000) break;
    }
    closedir(d);
  }
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  s.entries.clear();
  if (s.folder != "/") s.entries.push_back("../");
  s.entries.insert(s.entries.end(), folders.begin(), folders.end());
  s.entries.insert(s.entries.end(), files.begin(), files.end());
  HWND list = GetDlgItem(s.dialog, lst1);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& e : s.entries) {
    std::string shown = e.back() == '/' ? "[" + e.substr(0, e.size() - 1) + "]" : e;
    SendMessage(list, LB_ADDSTRING, 0, (LPARAM)shown.c_str());
  }
  SetDlgItemTextA(s.dialog, stc1, s.folder.c_str());
}

UINT_PTR SendHook(DialogState& s, UINT code, LRESULT* result) {
  if (!s.hook || !(s.ofn->Flags & OFN_ENABLEHOOK) || !s.ofn->lpfnHook) return 0;
  OFNOTIFYA n = {};
  n.hdr.hwndFrom = s.dialog;
  n.hdr.code = code;
  n.lpOFN = s.ofn;
  n.pszFile = s.ofn->lpstrFile;
  // Cleared first, so an answer left by an earlier notification is not taken for this one.
  SetWindowLongPtr(s.hook, DWLP_MSGRESULT, 0);
  // Calls the hook directly, not through HookProc, so its own return value comes back and the
  // answer in DWLP_MSGRESULT can be read separately.
  UINT_PTR r = s.ofn->lpfnHook(s.hook, WM_NOTIFY, 0, (LPARAM)&n);
  if (result) *result = GetWindowLongPtr(s.hook, DWLP_MSGRESULT);
  return r;
}

void Navigate(DialogState& s, const std::string& folder) {
  char real[PATH_MAX];
  // Resolving the path turns "/a/b/../" into "/a", so going up does not pile up ".." parts. If
  // that fails, the path is used as given.
  s.folder = realpath(folder.c_str(), real) ? std::string(real) : folder;
  Fill(s);
  SendHook(s, CDN_FOLDERCHANGE, nullptr);
}

// Writes the chosen path into the record; false (with FNERR_BUFFERTOOSMALL) when it does not fit.
bool Store(DialogState& s, const std::string& path) {
  OPENFILENAMEA* o = s.ofn;
  // The buffer must also hold the terminator, and the path may not pass 0xFFFF because the offsets
  // below are WORDs.
  if (!o->lpstrFile || o->nMaxFile < path.size() + 1 || path.size() > 0xFFFF) {
    if (o->lpstrFile && o->nMaxFile >= 2) {
      // On failure the first two bytes of the buffer carry the size needed, not text: a path of
      // 299 bytes gives 300.
      WORD need = (WORD)std::min<size_t>(path.size() + 1, 0xFFFF);
      memcpy(o->lpstrFile, &need, sizeof need);
    }
    gLastError = FNERR_BUFFERTOOSMALL;
    return false;
  }
  memcpy(o->lpstrFile, path.c_str(), path.size() + 1);
  size_t slash = path.find_last_of('/');
  size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of('.');
  o->nFileOffset = (WORD)nameAt;
  // A dot counts only inside the name and not as its first character. "/tmp/a.b/notes.txt" gives
  // name offset 9 and extension offset 15; "/tmp/a.b/notes" and "/tmp/.notes" give extension 0.
  o->nFileExtension = (WORD)(dot != std::string::npos && dot > nameAt ? dot + 1 : 0);
  if (o->lpstrFileTitle && o->nMaxFileTitle > 0) {
    std::string name = path.substr(nameAt);
    size_t n = std::min<size_t>(name.size(), o->nMaxFileTitle - 1);
    memcpy(o->lpstrFileTitle, name.data(), n);
    o->lpstrFileTitle[n] = 0;
  }
  o->nFilterIndex = s.filters.empty() ? 0 : (DWORD)s.filter + 1;
  return true;
}

void Refuse(DialogState& s, const char* text) {
  MessageBoxA(s.dialog, text, s.save ? "Save As" : "Open", MB_OK | MB_ICONWARNING);
}

// The OK action: enters a folder, or checks and takes the named file.
void Accept(DialogState& s) {
  char buf[MAX_PATH * 4];
  GetDlgItemTextA(s.dialog, edt1, buf, sizeof buf);
  std::string name = buf;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  HWND list = GetDlgItem(s.dialog, lst1);
  int sel = (int)SendMessage(list, LB_GETCURSEL, 0, 0);
  // With no name typed, OK can only open the folder selected in the list.
  if (name.empty()) {
    if (sel >= 0 && (size_t)sel < s.entries.size() && s.entries[(size_t)sel].back() == '/') {
      Navigate(s, Join(s.folder, s.entries[(size_t)sel]));
    }
    return;
  }
  std::string path = Join(s.folder, name);
  if (IsDir(path)) {
    // Emptied because the name would otherwise be joined to the new folder at the next OK.
    SetDlgItemTextA(s.dialog, edt1, "");
    Navigate(s, path);
    return;
  }
  DWORD flags = s.ofn->Flags;
  std::string ext = s.ofn->lpstrDefExt ? s.ofn->lpstrDefExt : "";
  while (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  // Without a slash, npos + 1 wraps to 0 and the whole path is taken.
  std::string last = path.substr(path.find_last_of('/') + 1);
  // Done before the checks below so that they test the final path: "notes" with "txt" becomes
  // "notes.txt", while "notes.md" stays.
  if (!ext.empty() && last.find('.') == std::string::npos && !(s.ofn->Flags & OFN_NOVALIDATE)) path += "." + ext;
  // The folder is tested first so that the message names the real cause; requiring the file
  // implies requiring its folder.
  if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsDir(Parent(path))) {
    Refuse(s, "The folder does not exist.\nCheck the path and try again.");
    return;
  }
  if (!s.save && (flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
    Refuse(s, "File not found.\nCheck the file name and try again.");
    return;
  }
  if (s.save && (flags & OFN_OVERWRITEPROMPT) && Exists(path)) {
    std::string q = last + " already exists.\nDo you want to replace it?";
    if (MessageBoxA(s.dialog, q.c_str(), "Confirm Save As", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
      return;
    }
  }
  // Stored before the hook is asked, so its CDN_FILEOK handler finds the path in the record.
  if (!Store(s, path)) {
    s.result = 0;
    return;
  }
  LRESULT refuse = 0;
  // Refusing takes both a nonzero return from the hook and a nonzero DWLP_MSGRESULT.
  if (SendHook(s, CDN_FILEOK, &refuse) && refuse) return;
  s.result = 1;
}

LRESULT CALLBACK HookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = (DialogState*)GetWindowLongPtr(hwnd, DWLP_USER);
  if (msg == WM_NCCREATE) {
    auto* cs = (CREATESTRUCTA*)lParam;
    s = (DialogState*)cs->lpCreateParams;
    SetWindowLongPtr(hwnd, DWLP_USER, (LONG_PTR)s);
  }
  // The hook is not shown the creation messages. A nonzero return from it means handled, and the
  // reply is then read from DWLP_MSGRESULT; otherwise default handling follows.
  if (s && s->ofn && s->ofn->lpfnHook && msg != WM_NCCREATE && msg != WM_CREATE) {
    if (s->ofn->lpfnHook(hwnd, msg, wParam, lParam)) return GetWindowLongPtr(hwnd, DWLP_MSGRESULT);
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = (DialogState*)GetWindowLongPtr(hwnd, DWLP_USER);
  // Run sets the pointer after CreateWindowEx returns, so messages sent during creation go to the
  // default handling.
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_COMMAND: {
      WORD id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK && code == BN_CLICKED) Accept(*s);
      else if (id == IDCANCEL && code == BN_CLICKED) s->result = 0;
      else if (id == cmb1 && code == CBN_SELCHANGE) {
        // No selection reads as -1 and is treated as the first filter.
        s->filter = std::max(0, (int)SendDlgItemMessageA(hwnd, cmb1, CB_GETCURSEL, 0, 0));
        Fill(*s);
        SendHook(*s, CDN_TYPECHANGE, nullptr);
      } else if (id == lst1 && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        int sel = (int)SendDlgItemMessageA(hwnd, lst1, LB_GETCURSEL, 0, 0);
        if (sel < 0 || (size_t)sel >= s->entries.size()) return 0;
        const std::string& e = s->entries[(size_t)sel];
        bool folder = e.back() == '/';
        // Selecting a folder keeps the typed name, so a name for saving survives browsing. A
        // disabled name box is left alone too.
        if (code == LBN_SELCHANGE && !folder && IsWindowEnabled(GetDlgItem(hwnd, edt1))) {
          SetDlgItemTextA(hwnd, edt1, e.c_str());
          SendHook(*s, CDN_SELCHANGE, nullptr);
        }
        if (code == LBN_DBLCLK) {
          // Navigate rebuilds entries, which ends the life of e; Join has made its own string by
          // then.
          if (folder) Navigate(*s, Join(s->folder, e));
          else Accept(*s);
        }
      }
      return 0;
    }
    case WM_CLOSE:
      // The window is not destroyed here; setting result ends the loop, and Run then cleans up.
      s->result = 0;
      return 0;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      if (wParam) FillSolid((HDC)wParam, r, kFace);
      return 1;
    }
    case CDM_GETFILEPATH:
    case CDM_GETFOLDERPATH: {
      std::string out = s->folder;
      if (msg == CDM_GETFILEPATH) {
        char buf[MAX_PATH * 4];
        GetDlgItemTextA(hwnd, edt1, buf, sizeof buf);
        out = Join(s->folder, buf);
      }
      if (lParam && wParam > 0) {
        size_t n = std::min<size_t>(out.size(), wParam - 1);
        memcpy((char*)lParam, out.data(), n);
        ((char*)lParam)[n] = 0;
      }
      // Returns the full size with the terminator even when the text was cut or no buffer was
      // given, so a caller can ask for the size first.
      return (LRESULT)out.size() + 1;
    }
    case CDM_SETCONTROLTEXT:
      return SetDlgItemTextA(hwnd, (int)wParam, (LPCSTR)lParam);
    case CDM_HIDECONTROL:
      ShowWindow(GetDlgItem(hwnd, (int)wParam), SW_HIDE);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterClasses() {
  // The initialiser of a static local runs once per process, even with several threads opening
  // dialogs.
  static bool done = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DialogProc;
    // Provides the DWLP_USER and DWLP_MSGRESULT slots that both window classes use.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "KuvFileDialog";
    RegisterClass(&wc);
    wc.lpfnWndProc = HookProc;
    wc.lpszClassName = "KuvFileDialogHook";
    RegisterClass(&wc);
    return true;
  }();
  (void)done;
}

HWND Child(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
  HWND c = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, (HMENU)(INT_PTR)id, nullptr,
                          nullptr);
  return c;
}

BOOL Run(OPENFILENAMEA* ofn, bool save) {
  gLastError = 0;
  // Accepts the shorter record that ends before pvReserved, so the code must not touch the fields
  // from there on.
  if (!ofn || ofn->lStructSize < offsetof(OPENFILENAMEA, pvReserved)) {
    gLastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (gBusy) {
    gLastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  RegisterClasses();
  DialogState s;
  s.ofn = ofn;
  s.save = save;
  ReadFilters(s);
  // The first folder and name.
  std::string initial = ofn->lpstrFile && ofn->nMaxFile ? std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile)) : "";
  std::string name = initial;
  // A path such as "/tmp/a.txt" is split into name and folder, but the folder counts only without
  // lpstrInitialDir. After that come the initial folder, the current one and "/".
  if (initial.find('/') != std::string::npos) {
    name = initial.substr(initial.find_last_of('/') + 1);
    if (!ofn->lpstrInitialDir && IsDir(Parent(initial))) s.folder = Parent(initial);
  }
  if (s.folder.empty() && ofn->lpstrInitialDir && IsDir(ofn->lpstrInitialDir)) s.folder = ofn->lpstrInitialDir;
  if (s.folder.empty()) {
    char cwd[PATH_MAX];
    s.folder = getcwd(cwd, sizeof cwd) ? cwd : "/";
  }
  char real[PATH_MAX];
  if (realpath(s.folder.c_str(), real)) s.folder = real;

  const int cw = 500, ch = 360;
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME | WS_CLIPCHILDREN;
  RECT wr = {0, 0, cw, ch};
  AdjustWindowRectEx(&wr, style, FALSE, 0);
  HWND owner = ofn->hwndOwner && IsWindow(ofn->hwndOwner) ? ofn->hwndOwner : nullptr;
  RECT area = ScreenAreaAt(POINT{0, 0});
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  const char* title = ofn->lpstrTitle ? ofn->lpstrTitle : save ? "Save As" : "Open";
  s.dialog = CreateWindowEx(WS_EX_DLGMODALFRAME, "KuvFileDialog", title, style, (area.right - w) / 2,
                            (area.bottom - h) / 2, w, h, owner, nullptr, nullptr, nullptr);
  if (!s.dialog) {
    gLastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  // Set once the window exists, so the failed returns above need not clear it; a return added
  // below would have to.
  gBusy = true;
  // Comes before the children, so DialogProc has its state when they send commands.
  SetWindowLongPtr(s.dialog, DWLP_USER, (LONG_PTR)&s);
  Child(s.dialog, "STATIC", "", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 10, 8, cw - 20, 20, stc1);
  Child(s.dialog, "LISTBOX", "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 10, 32, cw - 20, 210, lst1);
  Child(s.dialog, "STATIC", "File &name:", 0, 10, 256, 90, 20, 0xFFFF);
  Child(s.dialog, "EDIT", name.c_str(), ES_AUTOHSCROLL | WS_TABSTOP, 104, 252, cw - 114, 24, edt1);
  Child(s.dialog, "STATIC", "Files of &type:", 0, 10, 290, 90, 20, 0xFFFF);
  HWND types = Child(s.dialog, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 104, 286, cw - 114, 200, cmb1);
  // Added in the order of filters, so the combo box index can be stored as the filter.
  for (auto& f : s.filters) SendMessage(types, CB_ADDSTRING, 0, (LPARAM)f.first.c_str());
  SendMessage(types, CB_SETCURSEL, (WPARAM)s.filter, 0);
  Child(s.dialog, "BUTTON", save ? "&Save" : "&Open", BS_DEFPUSHBUTTON | WS_TABSTOP, cw - 200, ch - 38, 90, 28, IDOK);
  Child(s.dialog, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, cw - 100, ch - 38, 90, 28, IDCANCEL);
  Fill(s);
  if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook) {
    s.hook = CreateWindowEx(0, "KuvFileDialogHook", "", WS_CHILD, 0, 0, 0, 0, s.dialog, nullptr, nullptr, &s);
    if (s.hook) ofn->lpfnHook(s.hook, WM_INITDIALOG, 0, (LPARAM)ofn);
  }
  // An owner that was already disabled must stay so afterwards, hence the remembered state.
  bool ownerEnabled = owner && IsWindowEnabled(owner);
  if (ownerEnabled) EnableWindow(owner, FALSE);
  ShowWindow(s.dialog, SW_SHOW);
  SetFocus(GetDlgItem(s.dialog, edt1));
  SendMessage(GetDlgItem(s.dialog, edt1), EM_SETSEL, 0, -1);
  // Sent when the controls are filled and visible, so the hook can adjust them.
  SendHook(s, CDN_INITDONE, nullptr);

  MSG m;
  while (s.result < 0 && IsWindow(s.dialog)) {
    BOOL got = GetMessage(&m, nullptr, 0, 0);
    if (got <= 0) {
      // WM_QUIT was meant for the whole thread, so it is posted again for the outer message loop.
      if (got == 0) PostQuitMessage((int)m.wParam);
      s.result = 0;
      break;
    }
    bool mine = m.hwnd == s.dialog || IsChild(s.dialog, m.hwnd);
    if (mine && m.message == WM_KEYDOWN) {
      HWND combo = GetDlgItem(s.dialog, cmb1);
      // While the type list is open, Escape and Enter belong to the combo box.
      bool dropped = SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0);
      if (m.wParam == VK_ESCAPE && !dropped) {
        s.result = 0;
        continue;
      }
      if (m.wParam == VK_RETURN && !dropped) {
        HWND focus = GetFocus();
        if (focus == GetDlgItem(s.dialog, IDCANCEL)) s.result = 0;
        else if (focus == GetDlgItem(s.dialog, lst1)) SendMessage(s.dialog, WM_COMMAND, MAKEWPARAM(lst1, LBN_DBLCLK), 0);
        else Accept(s);
        continue;
      }
    }
    bool input = (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
                 (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST);
    // Drops mouse and key input for other windows of this thread, except topmost ones; paint,
    // timer and other messages still go through, so those windows keep working.
    if (!mine && input && !(m.hwnd && GetWindowLong(m.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST)) continue;  // modal
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // The owner is enabled before the dialog goes, since Windows would otherwise activate some other
  // window.
  if (ownerEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(s.dialog)) DestroyWindow(s.dialog);  // the hook gets WM_NCDESTROY here
  gBusy = false;
  if (s.result == 1 && !(ofn->Flags & OFN_NOCHANGEDIR) && save) {
    // Saving leaves the chosen folder current, like the system dialog (a folder that has
    // gone meanwhile leaves the current one as it was).
    int ignored = chdir(Parent(ofn->lpstrFile).c_str());
    (void)ignored;
  }
  return s.result == 1;
}

}  // namespace

}  // namespace kuv::ui

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return kuv::ui::Run(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return kuv::ui::Run(ofn, true); }
DWORD CommDlgExtendedError() { return kuv::ui::gLastError; }
