// CBasePropertyPage: a filter's property page as a child window of the window that Activate
// names, with its title, size and help, and its site.
#include <cstdio>
#include <cstring>

#include "win32_dshow.h"

namespace {

// Shows a property page as a child window and routes the window's messages to the page object. The
// page's address travels through CreateWindowEx into the window's extra bytes, where PageProc
// finds it for later messages. PageProc calls the page only while Window() names that same window,
// so changing window_ switches the page's message handling on or off. Activate must come before
// Show, Move and Deactivate, which fail when there is no window.
constexpr const char* kPageClass = "KuvPropertyPage";

LRESULT CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtr(window, 0));
  // Messages that arrive before the address is stored find a zero slot and get the default
  // handling.
  if (page == nullptr || page->Window() != window) return DefWindowProc(window, message, wParam, lParam);
  return page->OnReceiveMessage(window, message, wParam, lParam);
}

bool RegisterPageClass() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSA wc{};
  wc.lpfnWndProc = PageProc;
  // Reserves the slot at offset 0 where PageProc keeps the page's address.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.lpszClassName = kPageClass;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A class that already exists under this name counts as registered. A failure is not remembered,
  // so the next Activate tries again.
  registered = RegisterClass(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return registered;
}

}  // namespace

CBasePropertyPage::CBasePropertyPage(const char* name, IUnknown* outer, const char* title, int width, int height)
    : CUnknown(name, outer), width_(width), height_(height) {
  std::snprintf(title_, sizeof(title_), "%s", title != nullptr ? title : "");
}

CBasePropertyPage::~CBasePropertyPage() {
  // The window's last messages go to the default procedure: this object is going.
  HWND w = window_;
  window_ = nullptr;
  // The window may already be gone, for example destroyed along with its parent, so the handle is
  // checked first.
  if (w != nullptr && IsWindow(w)) DestroyWindow(w);
  if (site_ != nullptr) site_->Release();
}

HRESULT CBasePropertyPage::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (iid == IID_IPropertyPage) return GetInterface(static_cast<IPropertyPage*>(this), out);
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

LRESULT CBasePropertyPage::OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

void CBasePropertyPage::SetHelp(const char* file, DWORD context) {
  std::snprintf(helpFile_, sizeof(helpFile_), "%s", file != nullptr ? file : "");
  helpContext_ = context;
}

HRESULT CBasePropertyPage::SetPageSite(IPropertyPageSite* site) {
  if (site != nullptr) site->AddRef();
  // The new site was counted before this release, so setting the same site again cannot drop its
  // last reference in between.
  if (site_ != nullptr) site_->Release();
  site_ = site;
  return S_OK;
}

HRESULT CBasePropertyPage::Activate(HWND parent, LPCRECT rect, BOOL) {
  if (rect == nullptr) return E_POINTER;
  if (window_ != nullptr) return E_UNEXPECTED;
  if (!RegisterPageClass()) return E_FAIL;
  // The window is known before its first message arrives.
  window_ = reinterpret_cast<HWND>(-1);
  HWND w = CreateWindowEx(0, kPageClass, title_, WS_CHILD | WS_VISIBLE, rect->left, rect->top, rect->right - rect->left,
                          rect->bottom - rect->top, parent, nullptr, nullptr, this);
  // From here PageProc can match the page to its window. If creation failed this stores null, so
  // Activate may be called again.
  window_ = w;
  if (w == nullptr) return E_OUTOFMEMORY;
  SetWindowLongPtr(w, 0, reinterpret_cast<LONG_PTR>(this));
  const HRESULT hr = OnActivate();
  if (FAILED(hr)) {
    DestroyWindow(w);
    window_ = nullptr;
    return hr;
  }
  return S_OK;
}

HRESULT CBasePropertyPage::Deactivate() {
  if (window_ == nullptr) return E_UNEXPECTED;
  // The page is told while its window still exists; window_ is cleared before the destruction, so
  // the closing messages get the default handling.
  OnDeactivate();
  HWND w = window_;
  window_ = nullptr;
  if (IsWindow(w)) DestroyWindow(w);
  return S_OK;
}

// The strings are new task memory blocks that the caller frees. A page without a help file reports
// null there, and only a missing title makes the call fail.
HRESULT CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info) {
  if (info == nullptr) return E_POINTER;
  std::memset(info, 0, sizeof(*info));
  info->cb = sizeof(PROPPAGEINFO);
  info->pszTitle = KuvWideDup(title_);
  info->size = SIZE{width_, height_};
  info->pszHelpFile = helpFile_[0] != '\0' ? KuvWideDup(helpFile_) : nullptr;
  info->dwHelpContext = helpContext_;
  return info->pszTitle != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects) {
  // A count of zero detaches the page. Otherwise the old object is let go before the new one is
  // connected, and only the first object in the array is used.
  if (count == 0) return OnDisconnect();
  if (objects == nullptr || objects[0] == nullptr) return E_POINTER;
  OnDisconnect();
  return OnConnect(objects[0]);
}

HRESULT CBasePropertyPage::Show(UINT command) {
  if (window_ == nullptr) return E_UNEXPECTED;
  ShowWindow(window_, static_cast<int>(command));
  InvalidateRect(window_, nullptr, TRUE);
  return S_OK;
}

HRESULT CBasePropertyPage::Move(LPCRECT rect) {
  if (window_ == nullptr) return E_UNEXPECTED;
  if (rect == nullptr) return E_POINTER;
  // The rectangle holds edges while MoveWindow wants a size: left 10 and right 110 give a width of
  // 100.
  MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
  return S_OK;
}
