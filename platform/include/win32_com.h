// The COM shape the DirectX host relies on: GUIDs and their braced text, HRESULTs, IUnknown
// counting, in-process class creation, task memory, 16-bit wide strings, the thread locale, and
// a read-only HKEY_CLASSES_ROOT.
//
// Classes come from the layer itself (the filter graph manager) or from ".so" modules in the
// "DirectX_Filters" folder beside the program. A module exports one factory function,
// KUV_COM_FACTORY_EXPORT ("KuvComCreateObject"), of type KuvComFactoryProc. The classes
// registry is a text file, KUV_COM_REGISTRY_FILE, beside the program:
//
//   ; comment
//   [Filter\{GUID}]                   a key (every parent key exists with it)
//   @="Display Name"                  the key's default value (REG_SZ)
//   "Merit"=dword:00200000            a named DWORD value (hexadecimal)
//   "Text"="words"                    a named string value
//
// Sub-keys are enumerated in the order the file names them first. A class's module is the
// default value of "CLSID\{GUID}\InprocServer32": a file name inside "DirectX_Filters" (no
// folder part); any other value is refused.
#pragma once

#include <cstdint>

#include "win32.h"

// =============================================================================================
// Results
// =============================================================================================
typedef int32_t HRESULT;
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define KUV_HR(x) static_cast<HRESULT>(static_cast<uint32_t>(x))
#define S_OK KUV_HR(0x00000000)
#define S_FALSE KUV_HR(0x00000001)
#define E_NOTIMPL KUV_HR(0x80004001)
#define E_NOINTERFACE KUV_HR(0x80004002)
#define E_POINTER KUV_HR(0x80004003)
#define E_FAIL KUV_HR(0x80004005)
#define E_UNEXPECTED KUV_HR(0x8000FFFF)
#define E_OUTOFMEMORY KUV_HR(0x8007000E)
#define E_INVALIDARG KUV_HR(0x80070057)
#define CLASS_E_NOAGGREGATION KUV_HR(0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE KUV_HR(0x80040111)
#define REGDB_E_CLASSNOTREG KUV_HR(0x80040154)
#define CO_E_DLLNOTFOUND KUV_HR(0x800401F8)
#define STG_E_MEDIUMFULL KUV_HR(0x80030070)
#define STG_E_INVALIDFUNCTION KUV_HR(0x80030001)

// =============================================================================================
// GUIDs (GUID itself is in win32_audio.h)
// =============================================================================================
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
inline bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }
extern const GUID GUID_NULL;
#define KUV_GUID_TEXT_CHARS 39  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and its NUL
// The braced upper-case text of a GUID into out (at least 39 bytes); the characters written.
int GuidToText(REFGUID guid, char* out, size_t size);
// The GUID of a braced text (either case); S_OK, or E_INVALIDARG with out cleared.
HRESULT GuidFromText(const char* text, GUID* out);

// =============================================================================================
// IUnknown and class creation
// =============================================================================================
class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
extern const IID IID_IUnknown;

#define CLSCTX_INPROC_SERVER 0x1
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// Creates an object of a class in-process and asks it for the interface. Aggregation is not
// offered (outer must be null).
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out);
void* CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void* block);

// A module's one export: creates an object of one of its classes and asks it for the interface.
typedef HRESULT (*KuvComFactoryProc)(const CLSID* clsid, const IID* iid, void** out);
#define KUV_COM_FACTORY_EXPORT "KuvComCreateObject"
#define KUV_COM_MODULE_FOLDER "DirectX_Filters"
#define KUV_COM_REGISTRY_FILE "KUV64_Classes.reg"

// =============================================================================================
// Wide strings and the locale
// =============================================================================================
typedef char16_t WCHAR;
typedef WCHAR OLECHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef OLECHAR* LPOLESTR;
typedef DWORD LCID;
#define CP_ACP 0
// UTF-16 into the 8-bit code page (UTF-8 here): with wideChars -1 the source ends at its NUL,
// which is written too. At most outBytes bytes, never a split character; the bytes written, or
// the bytes needed when outBytes is 0; 0 when out is too small (it then holds what fitted and
// a NUL).
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideChars, LPSTR out, int outBytes,
                        LPCSTR defaultChar, LPBOOL usedDefault);
// 8-bit text into UTF-16 (the mirror of the above; counts in WCHARs).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR out, int outChars);
// A copy of 8-bit text as a task-memory wide string (CoTaskMemFree frees it); null without memory.
LPOLESTR KuvWideDup(const char* text);
LCID GetThreadLocale();

// =============================================================================================
// Registry (read-only HKEY_CLASSES_ROOT)
// =============================================================================================
KUV_DECLARE_HANDLE(HKEY);
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define KEY_READ 0x20019
#define REG_NONE 0
#define REG_SZ 1
#define REG_DWORD 4
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#ifndef ERROR_BAD_PATHNAME
#define ERROR_BAD_PATHNAME 161L
#endif
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY out);
#define RegOpenKeyEx RegOpenKeyExA
LONG RegCloseKey(HKEY key);
// The index-th sub-key's name (file order); ERROR_NO_MORE_ITEMS past the last.
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved, LPSTR className,
                   LPDWORD classChars, void* lastWrite);
#define RegEnumKeyEx RegEnumKeyExA
// A value (null or empty name: the default value). A string's bytes include its NUL;
// ERROR_MORE_DATA with the size needed when the buffer is too small.
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD bytes);
#define RegQueryValueEx RegQueryValueExA

// =============================================================================================
// Help files
// =============================================================================================
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_FINDER 0x000B
// Opens the help file with the desktop's document launcher (HELP_CONTEXT, HELP_FINDER), or does
// nothing (HELP_QUIT, a missing file). TRUE unless the launcher could not be started.
BOOL WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data);
#define WinHelp WinHelpA
