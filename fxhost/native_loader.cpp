// The native plug-in loader: reads "KUV_Fx_Native.ini", loads each listed library from inside
// the program folder, binds the four exports, calls FxInit with the host record and makes a
// choice of it; then the DirectX and VST choices, the emptied patches and the groups. Unloading
// closes and frees every library and the record.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "links/links.h"

namespace {

// Copies at most limit characters of text that need not be terminated.
void CopyCut(char* dst, size_t dstSize, const char* src, size_t limit) {
  size_t n = 0;
  while (n < limit && n + 1 < dstSize && src[n] != '\0') ++n;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

void ClearChoice(int c) {
  gFxChoiceKind[c] = FX_KIND_NATIVE;
  gFxChoiceGroupMask[c] = 0;
  gFxChoiceNames[c][0] = '\0';
  gFxChoiceSourceLines[c][0] = '\0';
  gFxChoiceModules[c] = nullptr;
  gFxChoiceInit[c] = nullptr;
  gFxChoiceMainHandler[c] = nullptr;
  gFxChoiceProcessBuffer[c] = nullptr;
  gFxChoiceChangePosition[c] = nullptr;
}

// Reads the list into text (FX_LIST_BYTES and a zero): 0, 1 when there is no list, 3 when it
// exists but cannot be read.
int ReadList(char* text) {
  char path[MAX_PATH];
  const int n = std::snprintf(path, sizeof(path), "%s%s", gNativePlugInFolder, FX_NATIVE_LIST_FILE);
  if (n <= 0 || n >= MAX_PATH) return 3;
  const DWORD attributes = GetFileAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return 1;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return 3;
  std::ifstream f(path, std::ios::binary);
  if (!f) return 3;
  std::memset(text, 0, FX_LIST_BYTES + 1);
  f.read(text, FX_LIST_BYTES);
  if (f.bad()) return 3;
  return 0;
}

template <typename T>
T Export(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void LoadNativeChoice(const char* line) {
  char path[MAX_PATH];
  if (ResolveFxLibraryPath(gProgramFolder, line, path, sizeof(path)) != 0) return;
  if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return;
  HMODULE module = LoadLibrary(path);
  if (module == nullptr) return;
  const int c = gFxChoiceCount;
  auto init = Export<FxInitProc>(module, FX_EXPORT_INIT);
  if (init == nullptr) {
    FreeLibrary(module);
    return;
  }
  gFxChoiceModules[c] = module;
  gFxChoiceInit[c] = init;
  gFxChoiceMainHandler[c] = Export<FxMainHandlerProc>(module, FX_EXPORT_MAIN_HANDLER);
  gFxChoiceProcessBuffer[c] = Export<FxProcessBufferFn>(module, FX_EXPORT_PROCESS_BUFFER);
  gFxChoiceChangePosition[c] = Export<FxChangePositionProc>(module, FX_EXPORT_CHANGE_POSITION);
  gHostRecord->choiceIndex = c;
  init(gHostRecord);
  CopyCut(gFxChoiceSourceLines[c], FX_NAME_CHARS, line, FX_NAME_CHARS - 1);
  // The name is the plug-in's: never read past the record's 64-byte field.
  CopyCut(gFxChoiceNames[c], FX_NAME_CHARS, gHostRecord->pluginName, sizeof(gHostRecord->pluginName));
  gFxChoiceKind[c] = FX_KIND_NATIVE;
  gFxChoiceGroupMask[c] = 0;
  ++gFxChoiceCount;
}

char sListText[FX_LIST_BYTES + 1];
FxListLine sListLines[FX_LIST_MAX_LINES];

}  // namespace

int ParseFxNativeList(const char* text, size_t length, FxListLine* out, int maxLines) {
  int count = 0;
  size_t pos = 0;
  for (int line = 0; line < FX_LIST_MAX_LINES && count < maxLines && pos < length; ++line) {
    size_t end = pos;
    while (end < length && text[end] != '\0' && text[end] != '\n') ++end;
    // A last line without its line end is not read, nor anything after a zero byte.
    if (end >= length || text[end] != '\n') break;
    size_t n = end - pos;
    if (n > 0 && text[pos + n - 1] == '\r') --n;
    if (n > 0 && n <= static_cast<size_t>(FX_LIST_LINE_CHARS) && text[pos] != ';') {
      std::memcpy(out[count].text, text + pos, n);
      out[count].text[n] = '\0';
      ++count;
    }
    pos = end + 1;
  }
  return count;
}

int ResolveFxLibraryPath(const char* programFolder, const char* line, char* out, size_t outSize) {
  if (programFolder == nullptr || line == nullptr || programFolder[0] == '\0' || line[0] == '\0') return 1;
  std::string rel(line);
  std::replace(rel.begin(), rel.end(), '\\', '/');
  if (rel[0] == '/' || rel.find(':') != std::string::npos) return 1;
  // Any ".." component is refused, whether or not it would come back inside.
  for (size_t start = 0; start <= rel.size();) {
    size_t slash = rel.find('/', start);
    if (slash == std::string::npos) slash = rel.size();
    if (rel.compare(start, slash - start, "..") == 0 && slash - start == 2) return 1;
    start = slash + 1;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(fs::path(programFolder), ec);
  if (ec) return 1;
  const fs::path full = fs::weakly_canonical(base / rel, ec);
  if (ec) return 1;
  // Links inside the folder may not lead out of it.
  const std::string b = base.string(), f = full.string();
  if (f.size() <= b.size() || f.compare(0, b.size(), b) != 0 || (b.back() != '/' && f[b.size()] != '/')) return 1;
  if (f.size() + 1 > outSize) return 1;
  std::memcpy(out, f.c_str(), f.size() + 1);
  return 0;
}

int32_t LoadFxPlugins() {
  if (CreateHostRecord() != 0) return 5;
  for (int c = 0; c < FX_MAX_CHOICES; ++c) ClearChoice(c);
  gFxChoiceCount = 0;
  ResetFxUseList();
  const int read = ReadList(sListText);
  if (read == 3) return 3;
  if (read == 0) {
    const int lines = ParseFxNativeList(sListText, FX_LIST_BYTES + 1, sListLines, FX_LIST_MAX_LINES);
    for (int i = 0; i < lines && gFxChoiceCount < FX_MAX_CHOICES; ++i) LoadNativeChoice(sListLines[i].text);
  }
  InitDirectXHost();
  InitVstHost();
  EmptyAllFxPatches();
  LoadFxGroups();
  UpdateUsedFxGroupMask();
  RefillFxChoicesList();
  return 0;
}

void UpdateUsedFxGroupMask() {
  uint32_t mask = 0;
  for (int32_t c = 0; c < gFxChoiceCount && c < FX_MAX_CHOICES; ++c) mask |= gFxChoiceGroupMask[c];
  gUsedFxGroupMask = static_cast<int32_t>(mask & 0x3FFFFFFFu);  // groups 1-30
}

void UnloadFxPlugins() {
  ReleaseDirectXHost();
  ReleaseVstHost();
  // A remote's table holds the host's choices; the libraries are those of its own list.
  const int32_t count = std::min<int32_t>(FX_MAX_CHOICES, std::max(gFxChoiceCount, gFxOwnChoiceCount));
  // The engine and the position broadcast stop calling the plug-ins before they close.
  const bool locks = CriticalSectionsCreated();
  if (locks) EnterCriticalSection(&gFxPatchLock), EnterCriticalSection(&gFxInstanceLock);
  gFxChoiceCount = 0;
  gFxOwnChoiceCount = 0;
  ResetFxUseList();
  if (locks) LeaveCriticalSection(&gFxInstanceLock), LeaveCriticalSection(&gFxPatchLock);
  for (int32_t c = 0; c < count; ++c) {
    if (gFxChoiceMainHandler[c] != nullptr && gHostRecord != nullptr) gFxChoiceMainHandler[c](FXCMD_CLOSE);
    FreeFxLibrary(c);
    ClearChoice(c);
  }
  if (locks) EnterCriticalSection(&gFxPatchLock), EnterCriticalSection(&gFxInstanceLock);
  HostRecord* record = gHostRecord;
  gHostRecord = nullptr;
  if (locks) LeaveCriticalSection(&gFxInstanceLock), LeaveCriticalSection(&gFxPatchLock);
  std::free(record);
}
