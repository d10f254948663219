// The COM core: GUID text, in-process class creation from the layer's own classes and from the
// modules of the "DirectX_Filters" folder, task memory, wide strings, the thread locale and
// WinHelp.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>

#include "com/com_internal.h"
#include "win32_com_testing.h"

// Creates COM objects and supplies the text, memory and help calls that go with them.
// CoCreateInstance tries the layer's own classes first, then looks the class up in the registry by
// its GUID text, loads the module named there and asks the module's exported factory for the
// object. The folder setting and the table of loaded modules share one non-recursive mutex, so
// ComFolder must be called before that mutex is taken. The string conversions treat narrow text as
// UTF-8, and an output size of zero makes them only count.
const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace kuv::com {
namespace {

std::mutex sLock;
std::string sFolder;  // empty: the program's folder
// Decides whether sFolder applies; ComFolder tests this flag and not whether the string is empty.
bool sFolderSet = false;
// Keyed by full path, so the same file name under another COM folder is a separate entry. Entries
// are added and not removed.
std::map<std::string, HMODULE> sModules;
// Atomic because CountObject and KuvComObjectCount touch it without taking sLock.
std::atomic<LONG> sObjects{0};

// Accepts both cases, e.g. 'b' gives 1 + 10 = 11. The -1 also covers the NUL and dashes, so a
// caller can test for a negative value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A plain file name: no folder part, no parent reference, nothing hidden.
bool PlainFileName(const std::string& name) {
  return !name.empty() && name.size() < 200 && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name[0] != '.';
}

}  // namespace

// Returns a copy made under the lock, so a later KuvSetComFolder cannot change it in the caller's
// hands. Without a set folder the program's own path is cut after its last slash: "/opt/app/run"
// gives "/opt/app/".
std::string ComFolder() {
  std::lock_guard<std::mutex> hold(sLock);
  if (sFolderSet) return sFolder;
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string p(path);
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

void CountObject(int delta) { sObjects += delta; }

}  // namespace kuv::com

using namespace kuv::com;

// Null goes back to the program's folder. A missing final slash is added because callers append
// names directly to ComFolder's result.
void KuvSetComFolder(const char* folder) {
  {
    std::lock_guard<std::mutex> hold(sLock);
    sFolderSet = folder != nullptr;
    sFolder = folder != nullptr ? folder : "";
    if (!sFolder.empty() && sFolder.back() != '/') sFolder += '/';
  }
  // Runs after the block has released sLock, since ComFolder takes the same mutex and would block
  // if reached with it held.
  ForgetRegistry();
}

LONG KuvComObjectCount() { return sObjects.load(); }

// ============================================================================================
// GUID text
// ============================================================================================
int GuidToText(REFGUID g, char* out, size_t size) {
  if (out == nullptr || size == 0) return 0;
  const int n = std::snprintf(out, size, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                              g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                              g.Data4[6], g.Data4[7]);
  // snprintf returns the length it wanted, so a value of size or more means the text was cut. The
  // full text is 38 characters, so the buffer needs 39 with the NUL; anything smaller returns 0.
  return n < 0 || static_cast<size_t>(n) >= size ? 0 : n;
}

// Accepts just the braced form, in either letter case. The output is cleared before the text is
// checked, so a failed parse leaves GUID_NULL there.
HRESULT GuidFromText(const char* text, GUID* out) {
  if (out == nullptr) return E_POINTER;
  *out = GUID_NULL;
  if (text == nullptr || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}') return E_INVALIDARG;
  // Hex digit positions of the braced form, dashes at 9, 14, 19 and 24.
  uint8_t bytes[16];
  int b = 0;
  // Positions 1 to 36 hold 32 digits and 4 dashes, which fills the 16 bytes exactly. The digit
  // groups have even lengths (8, 4, 4, 4, 12), so a pair read at i and i + 1 never straddles a
  // dash.
  for (int i = 1; i < 37;) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != '-') return E_INVALIDARG;
      ++i;
      continue;
    }
    const int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return E_INVALIDARG;
    bytes[b++] = static_cast<uint8_t>(hi << 4 | lo);
    i += 2;
  }
  GUID g;
  // The text shows the first three fields with the high digits first: "E436EBB3" is read as E4,
  // 36, EB, B3 and becomes 0xE436EBB3 on either byte order. Data4 is a byte array and is copied as
  // it stands.
  g.Data1 = static_cast<DWORD>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
  g.Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
  g.Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
  std::memcpy(g.Data4, bytes + 8, 8);
  *out = g;
  return S_OK;
}

// ============================================================================================
// Class creation
// ============================================================================================
HRESULT CoInitialize(void*) { return S_OK; }
// Nothing to undo: CoInitialize sets nothing up, and loaded modules stay in sModules.
void CoUninitialize() {}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  // Any answer but "not registered" is final, so a registry entry cannot replace a built-in class
  // and a built-in class that fails is not looked for in a module.
  const HRESULT own = CreateBuiltInObject(clsid, iid, out);
  if (own != REGDB_E_CLASSNOTREG) return own;
  char text[KUV_GUID_TEXT_CHARS];
  GuidToText(clsid, text, sizeof(text));
  std::string module;
  if (!RegistryDefaultString(std::string("CLSID\\") + text + "\\InprocServer32", &module)) return REGDB_E_CLASSNOTREG;
  // The value comes from the registry and is joined to a path below, so one with a folder part or
  // a leading dot is refused before it can name something outside the module folder.
  if (!PlainFileName(module)) return CO_E_DLLNOTFOUND;
  const std::string path = ComFolder() + KUV_COM_MODULE_FOLDER "/" + module;
  HMODULE handle = nullptr;
  {
    // Held across both the lookup and the load, so two threads asking for the same module do not
    // both load it.
    std::lock_guard<std::mutex> hold(sLock);
    auto found = sModules.find(path);
    if (found != sModules.end()) {
      handle = found->second;
    } else {
      struct stat st {};
      if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return CO_E_DLLNOTFOUND;
      // Modules stay loaded: objects of theirs may outlive any one caller.
      handle = LoadLibraryA(path.c_str());
      if (handle == nullptr) return CO_E_DLLNOTFOUND;
      sModules[path] = handle;
    }
  }
  auto factory = reinterpret_cast<KuvComFactoryProc>(reinterpret_cast<void*>(GetProcAddress(handle, KUV_COM_FACTORY_EXPORT)));
  if (factory == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  // On this path the caller gets a non-null pointer exactly when the result is a success: a
  // failure clears whatever the factory left, and a success without an object is turned into
  // E_NOINTERFACE.
  const HRESULT hr = factory(&clsid, &iid, out);
  if (FAILED(hr)) *out = nullptr;
  else if (*out == nullptr) return E_NOINTERFACE;
  return hr;
}

// A request for zero bytes still gets a block, so null means only that memory ran out.
void* CoTaskMemAlloc(size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
void CoTaskMemFree(void* block) { std::free(block); }

// ============================================================================================
// Wide strings and the locale
// ============================================================================================
namespace {

// One UTF-16 code point from wide (at most `left` units); its units used (0 at the end).
int NextCodePoint(LPCWSTR wide, int left, uint32_t* cp) {
  if (left <= 0) return 0;
  const uint32_t a = wide[0];
  // The count is tested before wide[1] is read. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600; a surrogate without its partner becomes U+FFFD and uses one unit.
  if (a >= 0xD800 && a <= 0xDBFF && left >= 2 && wide[1] >= 0xDC00 && wide[1] <= 0xDFFF) {
    *cp = 0x10000 + ((a - 0xD800) << 10) + (wide[1] - 0xDC00);
    return 2;
  }
  *cp = (a >= 0xD800 && a <= 0xDFFF) ? 0xFFFD : a;
  return 1;
}

// Writes one to four bytes without a NUL and returns how many, so out needs room for four. 0x20AC
// takes the three-byte branch and gives E2 82 AC.
int EncodeUtf8(uint32_t cp, char* out) {
  if (cp < 0x80) { out[0] = static_cast<char>(cp); return 1; }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | cp >> 6);
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | cp >> 12);
    out[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | cp >> 18);
  out[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

}  // namespace

// The code page and flags are ignored. A negative wideChars means NUL-terminated input, and the
// NUL is then converted and counted; with an explicit length no NUL is added on success.
int WideCharToMultiByte(UINT, DWORD, LPCWSTR wide, int wideChars, LPSTR out, int outBytes, LPCSTR, LPBOOL usedDefault) {
  if (usedDefault != nullptr) *usedDefault = FALSE;
  if (wide == nullptr || outBytes < 0 || (outBytes > 0 && out == nullptr)) return 0;
  const bool toNul = wideChars < 0;
  int length = wideChars;
  if (toNul) {
    length = 0;
    while (wide[length] != 0) ++length;
    ++length;  // the NUL is converted too
  }
  int written = 0;
  for (int i = 0; i < length;) {
    uint32_t cp = 0;
    const int used = NextCodePoint(wide + i, length - i, &cp);
    i += used;
    char bytes[4];
    const int n = EncodeUtf8(cp, bytes);
    // With no output size this only adds up the bytes: "é" with a negative length needs 2 + 1 = 3.
    if (outBytes == 0) {
      written += n;
      continue;
    }
    if (written + n > outBytes) {
      // Too small: what fitted, ended by a NUL.
      if (written < outBytes) out[written] = '\0';
      else out[outBytes - 1] = '\0';
      SetLastError(122);  // insufficient buffer
      return 0;
    }
    std::memcpy(out + written, bytes, n);
    written += n;
  }
  return written;
}

int MultiByteToWideChar(UINT, DWORD, LPCSTR text, int bytes, LPWSTR out, int outChars) {
  if (text == nullptr || outChars < 0) return 0;
  // A negative length takes in the closing NUL, so the result is terminated and the returned count
  // includes it.
  const int length = bytes < 0 ? static_cast<int>(std::strlen(text)) + 1 : bytes;
  int written = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  for (int i = 0; i < length;) {
    uint32_t cp = s[i];
    int n = 1;
    if (cp >= 0xF0 && i + 3 < length) cp = (cp & 7) << 18 | (s[i + 1] & 0x3F) << 12 | (s[i + 2] & 0x3F) << 6 | (s[i + 3] & 0x3F), n = 4;
    else if (cp >= 0xE0 && i + 2 < length) cp = (cp & 15) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F), n = 3;
    else if (cp >= 0xC0 && i + 1 < length) cp = (cp & 31) << 6 | (s[i + 1] & 0x3F), n = 2;
    else if (cp >= 0x80) cp = 0xFFFD;
    i += n;
    // Code points from 0x10000 up need a surrogate pair. 0x1F600 leaves 0xF600 after the
    // subtraction, which splits into D83D and DE00.
    const int units = cp >= 0x10000 ? 2 : 1;
    if (outChars > 0) {
      if (written + units > outChars) return 0;
      if (units == 2) {
        out[written] = static_cast<WCHAR>(0xD800 + ((cp - 0x10000) >> 10));
        out[written + 1] = static_cast<WCHAR>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        out[written] = static_cast<WCHAR>(cp);
      }
    }
    written += units;
  }
  return written;
}

// The first call counts units including the NUL, the second fills a block of that size, so ""
// still gives one unit. The caller owns the result and releases it with CoTaskMemFree.
LPOLESTR KuvWideDup(const char* text) {
  if (text == nullptr) return nullptr;
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  auto* w = static_cast<LPOLESTR>(CoTaskMemAlloc(static_cast<size_t>(n) * sizeof(WCHAR)));
  if (w != nullptr) MultiByteToWideChar(CP_ACP, 0, text, -1, w, n);
  return w;
}

LCID GetThreadLocale() { return 0x0409; }

// ============================================================================================
// WinHelp
// ============================================================================================
BOOL WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR) {
  // Nothing is kept open between calls, so a quit request has nothing to do and counts as done.
  if (command == HELP_QUIT || helpFile == nullptr || helpFile[0] == '\0') return TRUE;
  // A file name without a folder is the filter's own, beside its module.
  std::string path = helpFile;
  if (path[0] != '/') path = ComFolder() + KUV_COM_MODULE_FOLDER "/" + path;
  struct stat st {};
  // A missing help file is reported as handled, not as an error.
  if (stat(path.c_str(), &st) != 0) return TRUE;
  // A document only: a help file is never started as a program.
  if (!S_ISREG(st.st_mode) || (st.st_mode & 0111) != 0) return FALSE;
  // ShellExecute reports success as a value above 32.
  return reinterpret_cast<intptr_t>(ShellExecuteA(window, "open", path.c_str(), nullptr, nullptr, 1)) > 32;
}
