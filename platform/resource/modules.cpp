// Modules: the module table (the program, data archives and native code libraries), archive
// validation, resource lookup and enumeration.
//
// Sections: archive reading · module table · LoadLibrary / FreeLibrary / GetProcAddress ·
// resource lookup · program resources
#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "resource/resource_internal.h"

namespace kuv::res {

// ==== Archive reading ====
namespace {

// Reads the low byte first on every host, the reverse of Put32 in the archive writer.
uint32_t Rd32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

}  // namespace

// Looks at the leading mark only, so LoadLibraryExA can decide from the first 8 bytes before it
// reads the whole file.
bool IsArchive(const uint8_t* data, size_t size) {
  return size >= 8 && memcmp(data, KUV_ARCHIVE_MAGIC, 8) == 0;
}

// Every count, offset and length is checked against the image before anything is used.
bool ParseArchive(std::shared_ptr<const std::vector<uint8_t>> blob, std::vector<Entry>& out) {
  const std::vector<uint8_t>& b = *blob;
  const uint8_t* d = b.data();
  uint64_t size = b.size();
  // The size test has to come first, as the header fields are read without further checks.
  if (size < sizeof(KUV_ARCHIVE_HEADER) || !IsArchive(d, b.size())) return false;
  uint32_t version = Rd32(d + 8), count = Rd32(d + 12), dirOff = Rd32(d + 16), namesOff = Rd32(d + 20),
           namesSize = Rd32(d + 24), fileSize = Rd32(d + 28);
  // The stored size must equal the real one, so a truncated or extended archive is refused.
  if (version != KUV_ARCHIVE_VERSION || fileSize != size || count > KUV_ARCHIVE_MAX_ENTRIES) return false;
  // The offset is checked before it is subtracted, or the unsigned difference would wrap to a huge
  // value. The product is made in 64 bits for the same reason.
  if (dirOff < sizeof(KUV_ARCHIVE_HEADER) || dirOff > size || (uint64_t)count * sizeof(KUV_ARCHIVE_ENTRY) > size - dirOff)
    return false;
  if (namesOff > size || namesSize > size - namesOff) return false;
  // Directory, names and data follow each other: none may overlap another.
  uint64_t dirEnd = dirOff + (uint64_t)count * sizeof(KUV_ARCHIVE_ENTRY), namesEnd = (uint64_t)namesOff + namesSize;
  // Gaps between the parts are allowed, only overlaps are refused.
  if (dirEnd > namesOff) return false;
  // Collected aside and appended to out only at the end, so a bad entry halfway leaves out
  // unchanged.
  std::vector<Entry> entries;
  entries.reserve(count);
  for (uint32_t i = 0; i < count; i++) {
    const uint8_t* e = d + dirOff + (size_t)i * sizeof(KUV_ARCHIVE_ENTRY);
    Entry en;
    en.type = Rd32(e);
    en.id = Rd32(e + 4);
    uint32_t nameOff = Rd32(e + 8), nameLen = Rd32(e + 12), dataOff = Rd32(e + 16), dataLen = Rd32(e + 20);
    if (en.type == 0 || en.type > 0xFFFF) return false;
    // Name length 0 marks an entry with an integer id, which must be 1 to 65535. A named entry is
    // found by its name alone, so its id is not checked.
    if (nameLen == 0) {
      if (en.id == 0 || en.id > 0xFFFF) return false;
    } else {
      if (nameLen > KUV_ARCHIVE_MAX_NAME || nameOff > namesSize || nameLen > namesSize - nameOff) return false;
      en.name.assign((const char*)d + namesOff + nameOff, nameLen);
      // Names are later compared as C strings; a zero byte inside would make the rest of the name
      // invisible to the lookup.
      if (en.name.find('\0') != std::string::npos) return false;
    }
    // Empty data may sit exactly at the end of the image. Entries may share data, since overlaps
    // between them are not checked.
    if (dataOff < namesEnd || dataOff > size || dataLen > size - dataOff) return false;
    // Entries hold no copy of their data, only an offset into the shared image, which lives as
    // long as one of them does.
    en.blob = blob;
    en.offset = dataOff;
    en.length = dataLen;
    entries.push_back(std::move(en));
  }
  out.insert(out.end(), entries.begin(), entries.end());
  return true;
}

// ==== Module table ====
namespace {

// The program sits in slot 1 and cannot be freed. Data modules carry resources, code modules also
// a loader handle, and the system module resolves names from a fixed table.
enum ModuleKind { MOD_PROGRAM, MOD_DATA, MOD_CODE, MOD_SYSTEM };

// Refs counts the loads that FreeLibrary has yet to balance; at zero the slot is emptied.
struct Module {
  int kind = MOD_DATA;
  std::string path;
  int refs = 1;
  std::shared_ptr<const std::vector<Entry>> entries = std::make_shared<std::vector<Entry>>();  // replaced whole, never changed
  void* dl = nullptr;          // code libraries
};

// Slots are reused. The generation changes on each release, so a handle from before no longer
// matches and is refused instead of reaching the new module.
struct Slot {
  uint32_t generation = 1;
  std::shared_ptr<Module> module;
};

// Guards gSlots and the modules in it. HandleOf, SlotOf and Add do not take it: their callers must
// hold it, and it cannot be locked twice by one thread. A Slot pointer is good only while it is
// held, as the vector may grow and move.
std::mutex gModuleLock;
std::vector<Slot> gSlots(2);  // 0 unused, 1 the program

// A module handle is (generation << 16 | slot) with a high tag, so it never looks like a small
// integer or a GDI handle.
constexpr uint64_t kModuleTag = 0x4B55ull << 48;

// Slot 2 in generation 1 gives 0x10002 below the tag.
HMODULE HandleOf(uint32_t index) {
  return (HMODULE)(uintptr_t)(kModuleTag | (uint64_t)gSlots[index].generation << 16 | index);
}

// Returns null for a wrong tag, an unused slot or an old generation; callers turn that into their
// own error.
Slot* SlotOf(HMODULE h) {
  uint64_t v = (uint64_t)(uintptr_t)h;
  if ((v & (0xFFFFull << 48)) != kModuleTag) return nullptr;
  uint32_t index = (uint32_t)(v & 0xFFFF), gen = (uint32_t)((v >> 16) & 0xFFFFFFFF);
  if (index == 0 || index >= gSlots.size()) return nullptr;
  Slot& s = gSlots[index];
  // The program's module is made on first use, so no start-up call is needed. This must come
  // before the test for an empty slot.
  if (index == 1 && !s.module) s.module = std::make_shared<Module>(), s.module->kind = MOD_PROGRAM;
  if (s.generation != gen || !s.module) return nullptr;
  return &s;
}

HMODULE Add(std::shared_ptr<Module> m) {
  uint32_t index = 0;
  // Slots 0 and 1 are reserved, which also lets index 0 mean that no free slot was found.
  for (uint32_t i = 2; i < gSlots.size(); i++)
    if (!gSlots[i].module) {
      index = i;
      break;
    }
  if (!index) {
    // The slot number has 16 bits in the handle, so the table must not outgrow them.
    if (gSlots.size() >= 0xFFFF) return nullptr;
    index = (uint32_t)gSlots.size();
    gSlots.emplace_back();
  }
  gSlots[index].module = std::move(m);
  return HandleOf(index);
}

bool ReadFile(const char* path, std::vector<uint8_t>& out, size_t limit) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  f.seekg(0, std::ios::end);
  std::streamoff n = f.tellg();
  // tellg gives -1 on failure. The limit is checked before memory is taken for the contents.
  if (n < 0 || (uint64_t)n > limit) return false;
  f.seekg(0);
  out.resize((size_t)n);
  // An empty file is a success, with nothing to read.
  return n == 0 || (bool)f.read((char*)out.data(), n);
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::string BaseName(const std::string& p) {
  size_t s = p.find_last_of('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

}  // namespace

bool ReadWholeFile(const char* path, std::vector<uint8_t>& out) { return ReadFile(path, out, kMaxFileSize); }

// Every resource lookup starts here; a null handle means the program. The caller gets the entries
// as they are now, and a later registration puts a new vector in the module without changing this
// one.
std::shared_ptr<const std::vector<Entry>> EntriesOf(HMODULE h) {
  std::lock_guard<std::mutex> g(gModuleLock);
  if (!h) h = HandleOf(1);
  Slot* s = SlotOf(h);
  if (!s) return nullptr;
  // Shared, so that a FreeLibrary on another thread cannot pull the entries away mid-use.
  return s->module->entries;
}

}  // namespace kuv::res

using namespace kuv::res;

// ==== LoadLibrary / FreeLibrary / GetProcAddress ====
// The system libraries a program binds at run time are the layer itself: their entry points
// resolve by name to the layer's own.
namespace {
struct SystemEntry {
  const char* name;
  FARPROC proc;
};
// GetProcAddress searches this table for the system module, so a function becomes available to
// programs by being listed here.
const SystemEntry kUser32[] = {
    {"RegisterTouchWindow", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RegisterTouchWindow))},
    {"UnregisterTouchWindow", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&UnregisterTouchWindow))},
    {"GetTouchInputInfo", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&GetTouchInputInfo))},
    {"CloseTouchInputHandle", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&CloseTouchInputHandle))},
    {"SetGestureConfig", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&SetGestureConfig))},
};
// Only the bare name counts; a path ending in it is treated as an ordinary file.
bool IsUser32(LPCSTR path) { return strcasecmp(path, "User32.dll") == 0 || strcasecmp(path, "User32") == 0; }
}  // namespace

HMODULE LoadLibraryExA(LPCSTR path, HANDLE, DWORD flags) {
  if (!path || !path[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // One spelling is used from here on, so that loading "user32" after "USER32.DLL" finds the same
  // module.
  if (IsUser32(path) && !(flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))) path = "User32.dll";
  {
    // The same file loaded again gives the same handle with one more reference.
    std::lock_guard<std::mutex> g(gModuleLock);
    // Paths are compared as text, so a relative and an absolute path to one file give two modules.
    for (uint32_t i = 2; i < gSlots.size(); i++)
      if (gSlots[i].module && gSlots[i].module->path == path) {
        gSlots[i].module->refs++;
        return HandleOf(i);
      }
  }
  // Zero-filled, because a file shorter than 8 bytes fills only part of it.
  char head[8] = {};
  bool readable = false;
  {
    // A name that is not a readable file may still be a library on the system's search path.
    std::ifstream f(path, std::ios::binary);
    if (f) f.read(head, 8), readable = true;
  }
  // The module is built without the lock and becomes visible only through Add, when it is
  // complete.
  auto m = std::make_shared<Module>();
  m->path = path;
  if (std::strcmp(path, "User32.dll") == 0) {
    m->kind = MOD_SYSTEM;
  } else if (IsArchive((const uint8_t*)head, 8)) {
    auto blob = std::make_shared<std::vector<uint8_t>>();
    auto entries = std::make_shared<std::vector<Entry>>();
    // A file with the archive mark must parse in full; a damaged one is never passed on to dlopen.
    if (!ReadFile(path, *blob, kMaxFileSize) || !ParseArchive(blob, *entries)) {
      SetLastError(ERROR_BAD_FORMAT);
      return nullptr;
    }
    m->entries = entries;
    m->kind = MOD_DATA;
  } else if (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {
    // A resource library must be one of our archives: nothing else is opened as data.
    SetLastError(readable ? ERROR_BAD_FORMAT : ERROR_FILE_NOT_FOUND);
    return nullptr;
  } else {
    // Called without the lock, since a library's initialisers run inside dlopen and may call back
    // into these functions. RTLD_NOW makes unresolved functions fail here and not at their first
    // call.
    m->dl = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!m->dl) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    m->kind = MOD_CODE;
  }
  std::lock_guard<std::mutex> g(gModuleLock);
  HMODULE h = Add(m);
  // With the table full nobody would own the loader handle, so it is given back.
  if (!h && m->dl) dlclose(m->dl);
  return h;
}

HMODULE LoadLibraryA(LPCSTR path) { return LoadLibraryExA(path, nullptr, 0); }

BOOL FreeLibrary(HMODULE h) {
  void* dl = nullptr;
  {
    std::lock_guard<std::mutex> g(gModuleLock);
    Slot* s = SlotOf(h);
    if (!s || s->module->kind == MOD_PROGRAM) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (--s->module->refs > 0) return TRUE;
    // Saved for after the lock is released: dlclose can run the library's own cleanup code, which
    // may call functions that take this lock.
    dl = s->module->dl;
    // Threads that already hold the entries from EntriesOf keep them alive past this point.
    s->module.reset();
    // Makes every handle given out for this slot invalid. The count restarts at 1 and never
    // becomes 0.
    if (++s->generation > 0xFFFFFFFFu - 1) s->generation = 1;
  }
  if (dl) dlclose(dl);
  return TRUE;
}

// Copies what it needs under the lock and searches after releasing it. Only code and system
// modules have functions; the program and data archives end in ERROR_INVALID_HANDLE.
FARPROC GetProcAddress(HMODULE h, LPCSTR name) {
  void* dl = nullptr;
  bool system = false;
  {
    std::lock_guard<std::mutex> g(gModuleLock);
    Slot* s = SlotOf(h);
    if (s && s->module->kind == MOD_CODE) dl = s->module->dl;
    system = s && s->module->kind == MOD_SYSTEM;
  }
  if (system && name && !IS_INTRESOURCE(name)) {
    // Names are matched exactly here, unlike the names of modules and resources.
    for (const SystemEntry& e : kUser32)
      if (std::strcmp(e.name, name) == 0) return e.proc;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (!dl || !name || IS_INTRESOURCE(name)) {
    // With a valid code module the name is at fault: it is null or an ordinal, which dlsym cannot
    // look up.
    SetLastError(dl ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* p = dlsym(dl, name);
  if (!p) SetLastError(ERROR_PROC_NOT_FOUND);
  return (FARPROC)p;
}

// Directories and case are ignored on both sides: "skin.dat" finds a module loaded as
// "/opt/app/Skin.dat". The first slot that matches wins, and no reference is added.
HMODULE GetModuleHandleA(LPCSTR name) {
  std::lock_guard<std::mutex> g(gModuleLock);
  if (!name) return HandleOf(1);
  for (uint32_t i = 2; i < gSlots.size(); i++)
    if (gSlots[i].module && (SameName(BaseName(gSlots[i].module->path), BaseName(name).c_str())))
      return HandleOf(i);
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module) {
  if (module == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *module = nullptr;
  HMODULE found = nullptr;
  if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    // The code library whose image holds the address, matched by its loader handle.
    Dl_info info = {};
    void* dl = nullptr;
    // RTLD_NOLOAD loads nothing; it returns the handle of a library already present, equal to the
    // one kept in the module, so the two can be compared.
    if (name && dladdr(name, &info) && info.dli_fname) dl = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (dl) {
      std::lock_guard<std::mutex> g(gModuleLock);
      for (uint32_t i = 2; i < gSlots.size(); i++)
        if (gSlots[i].module && gSlots[i].module->dl == dl) found = HandleOf(i);
    }
    // The dlopen above added a loader reference even without loading, so it is dropped whether or
    // not a module matched.
    if (dl) dlclose(dl);
  } else {
    // GetModuleHandleA takes the lock itself, so it must not be held here.
    found = GetModuleHandleA(name);
  }
  if (!found) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
    std::lock_guard<std::mutex> g(gModuleLock);
    // The lock was released since the search, so the handle is looked up again; if the module has
    // been freed meanwhile, no other module is counted by mistake. The program has no counted
    // references.
    if (Slot* s = SlotOf(found); s && s->module->kind != MOD_PROGRAM) s->module->refs++;
  }
  *module = found;
  return TRUE;
}

namespace kuv::res {
// The program is a valid module without a path: the result is true with an empty string, while
// false means a bad handle.
bool LibraryPathOf(HMODULE h, std::string& path) {
  std::lock_guard<std::mutex> g(gModuleLock);
  Slot* s = SlotOf(h);
  if (!s) return false;
  path = s->module->kind == MOD_PROGRAM ? std::string() : s->module->path;
  return true;
}
}  // namespace kuv::res

// ==== Resource lookup ====
namespace kuv::res {

// Names: a string (case-insensitive), "#123" or MAKEINTRESOURCE(123) for integer ids.
bool Matches(const Entry& e, LPCSTR name) {
  // Must come first: an integer id is no pointer, and reading its first character would crash.
  if (IS_INTRESOURCE(name)) return e.name.empty() && e.id == (uint32_t)(uintptr_t)name;
  if (name[0] == '#') {
    char* end = nullptr;
    unsigned long v = strtoul(name + 1, &end, 10);
    // The whole rest must be a number: "#12" finds id 12, "#12a" finds nothing. A lone "#" gives
    // 0, which no parsed entry has as its id.
    return e.name.empty() && *end == 0 && v == e.id;
  }
  return !e.name.empty() && SameName(e.name, name);
}

const Entry* Find(const std::vector<Entry>& entries, LPCSTR name, uint32_t type, size_t* index) {
  if (!name) return nullptr;
  // Later entries win: the program's later registrations override earlier ones.
  for (size_t i = entries.size(); i-- > 0;)
    if (entries[i].type == type && Matches(entries[i], name)) {
      if (index) *index = i;
      return &entries[i];
    }
  return nullptr;
}

}  // namespace kuv::res

// A type given as a string becomes 0. ParseArchive refuses entries of type 0, so such a type finds
// nothing.
static uint32_t TypeOf(LPCSTR type) { return IS_INTRESOURCE(type) ? (uint32_t)(uintptr_t)type : 0; }

HRSRC FindResourceA(HMODULE h, LPCSTR name, LPCSTR type) {
  auto entries = EntriesOf(h);
  size_t index = 0;
  if (!entries || !Find(*entries, name, TypeOf(type), &index)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The handle is the entry's position plus one, keeping 0 for failure. It says nothing about its
  // module, so it must be used with the module it was found in.
  return (HRSRC)(uintptr_t)(index + 1);
}

HGLOBAL LoadResource(HMODULE h, HRSRC r) {
  auto entries = EntriesOf(h);
  size_t i = (size_t)(uintptr_t)r;
  // Catches the 0 of a failed search and positions beyond this module's entries.
  if (!entries || i == 0 || i > entries->size()) return nullptr;
  const Entry& e = (*entries)[i - 1];
  // The data stays valid while the module is loaded, as with a mapped library.
  return (HGLOBAL)(e.blob->data() + e.offset);
}

// LoadResource already returns the address of the data, so there is nothing to lock or to release.
LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE h, HRSRC r) {
  auto entries = EntriesOf(h);
  size_t i = (size_t)(uintptr_t)r;
  if (!entries || i == 0 || i > entries->size()) return 0;
  return (*entries)[i - 1].length;
}

// Reports each type once, in the order of first appearance. The callback runs without the module
// lock and may itself look up resources. It can stop the listing by returning false, and the
// result is still TRUE.
BOOL EnumResourceTypesA(HMODULE h, ENUMRESTYPEPROCA proc, LONG_PTR param) {
  auto entries = EntriesOf(h);
  if (!entries || !proc) return FALSE;
  std::vector<uint32_t> types;
  for (const Entry& e : *entries)
    if (std::find(types.begin(), types.end(), e.type) == types.end()) types.push_back(e.type);
  for (uint32_t t : types)
    if (!proc(h, MAKEINTRESOURCE(t), param)) break;
  return TRUE;
}

BOOL EnumResourceNamesA(HMODULE h, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param) {
  auto entries = EntriesOf(h);
  if (!entries || !proc) return FALSE;
  for (const Entry& e : *entries) {
    // Duplicates are not merged: a name registered twice is reported twice, though Find returns
    // only the later entry.
    if (e.type != TypeOf(type)) continue;
    // The callback gets a writable string, so it is given a copy and cannot change the shared
    // entry. The copy lasts for that one call.
    std::string name = e.name;
    if (!proc(h, type, name.empty() ? MAKEINTRESOURCE(e.id) : name.data(), param)) break;
  }
  return TRUE;
}

// ==== Program resources ====
BOOL KuvRegisterProgramResources(const void* archive, size_t size) {
  if (!archive) return FALSE;
  // The archive is copied, so the caller may free its buffer after the call.
  auto blob = std::make_shared<std::vector<uint8_t>>((const uint8_t*)archive, (const uint8_t*)archive + size);
  std::vector<Entry> entries;
  if (!ParseArchive(blob, entries)) {
    SetLastError(ERROR_BAD_FORMAT);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(gModuleLock);
  // Cannot be null: the lookup itself creates the program's module if needed.
  Slot* s = SlotOf(HandleOf(1));
  // Other threads may be reading the present entries, so a new vector is built and swapped in.
  auto merged = std::make_shared<std::vector<Entry>>(*s->module->entries);
  // New entries go last, which lets them override older ones in Find and keeps the positions
  // behind resource handles already given out.
  merged->insert(merged->end(), entries.begin(), entries.end());
  s->module->entries = merged;
  return TRUE;
}

BOOL KuvRegisterModuleResources(HMODULE module, const void* archive, size_t size) {
  if (!archive) return FALSE;
  auto blob = std::make_shared<std::vector<uint8_t>>((const uint8_t*)archive, (const uint8_t*)archive + size);
  auto entries = std::make_shared<std::vector<Entry>>();
  if (!ParseArchive(blob, *entries)) {
    SetLastError(ERROR_BAD_FORMAT);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(gModuleLock);
  Slot* s = SlotOf(module);
  // Only code libraries can be given resources this way; a data module has its own from its file.
  if (!s || s->module->kind != MOD_CODE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Replaces what the module had, unlike the program's registrations, which add up.
  s->module->entries = entries;
  return TRUE;
}

// Builds an archive in memory and registers it as if it came from outside, so a table passes the
// same checks and follows the same override order. The items are copied and need not outlive the
// call.
BOOL KuvRegisterProgramResourceTable(const KUV_ARCHIVE_ITEM* items, int count) {
  std::vector<BYTE> image;
  if (!KuvBuildResourceArchive(items, count, image)) return FALSE;
  return KuvRegisterProgramResources(image.data(), image.size());
}
