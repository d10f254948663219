// The read-only HKEY_CLASSES_ROOT: a tree of keys and values read from the classes registry
// text file in the program's folder at first use. Key names compare without regard to case;
// sub-keys enumerate in the order the file names them first.
#include <strings.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "com/com_internal.h"

namespace kuv::com {
namespace {

// Turns the registry text into a flat vector of nodes that refer to each other by index, and
// answers the Reg* calls from it. Load feeds each [key] line to Make and the value lines below it
// to ParseValue. Lookups take sRegLock, call EnsureLoaded, turn a handle into a node with NodeOf,
// then go on through Find or FindValue. The helpers take no lock themselves, so their callers must
// hold it. ForgetRegistry drops the tree, and the next lookup reads the file again.
constexpr size_t kFileLimit = 8u << 20;   // a larger file is not read
constexpr size_t kNodeLimit = 200000;
constexpr size_t kPathLimit = 1024;
constexpr int kDepthLimit = 32;

struct Value {
  std::string name;  // empty: the default value
  DWORD type;
  std::string text;
  DWORD number;
};
struct Node {
  std::string name;
  std::vector<size_t> children;
  std::vector<Value> values;
};
// Its address is the HKEY handed out. It holds an index, not a pointer, because sNodes may move
// its elements as it grows.
struct OpenKey {
  size_t node;
};

std::mutex sRegLock;
bool sLoaded = false;
std::vector<Node> sNodes;  // node 0 is the root
std::set<OpenKey*> sOpen;

// SIZE_MAX means "no such node" throughout these helpers.
size_t Child(size_t parent, const std::string& name) {
  for (size_t c : sNodes[parent].children)
    if (strcasecmp(sNodes[c].name.c_str(), name.c_str()) == 0) return c;
  return SIZE_MAX;
}

// Splits a key path on backslashes; false for an empty part or one too deep.
bool SplitPath(const std::string& path, std::vector<std::string>* parts) {
  parts->clear();
  // An empty path gives no parts: Find then answers the starting key itself, while Make refuses
  // it.
  if (path.empty()) return true;
  if (path.size() > kPathLimit) return false;
  size_t at = 0;
  for (;;) {
    const size_t end = path.find('\\', at);
    // After a trailing backslash this part is empty, so "A\" is refused just like "A\\B".
    const std::string part = path.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // A name is text: a NUL inside would make it read as a shorter name (or none).
    if (part.empty() || part.find('\0') != std::string::npos) return false;
    parts->push_back(part);
    if (parts->size() > kDepthLimit) return false;
    if (end == std::string::npos) return true;
    at = end + 1;
  }
}

size_t Find(size_t from, const std::string& path) {
  std::vector<std::string> parts;
  if (!SplitPath(path, &parts)) return SIZE_MAX;
  size_t node = from;
  for (const std::string& p : parts) {
    node = Child(node, p);
    if (node == SIZE_MAX) return SIZE_MAX;
  }
  return node;
}

size_t Make(const std::string& path) {
  std::vector<std::string> parts;
  if (!SplitPath(path, &parts) || parts.empty()) return SIZE_MAX;
  size_t node = 0;
  for (const std::string& p : parts) {
    size_t next = Child(node, p);
    if (next == SIZE_MAX) {
      // Parents made earlier on this path stay in the tree when the limit stops a deeper one.
      if (sNodes.size() >= kNodeLimit) return SIZE_MAX;
      next = sNodes.size();
      sNodes.push_back(Node{p, {}, {}});
      // The parent is indexed anew here, since a reference taken before the push_back could
      // dangle.
      sNodes[node].children.push_back(next);
    }
    node = next;
  }
  return node;
}

// A quoted string at text[at] ('"' ... '"', with \" and \\); the index after it, or npos.
size_t ReadQuoted(const std::string& text, size_t at, std::string* out) {
  if (at >= text.size() || text[at] != '"') return std::string::npos;
  out->clear();
  for (size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') return i + 1;
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
      out->push_back(text[++i]);
      continue;
    }
    out->push_back(c);
  }
  return std::string::npos;
}

// Parses name=value into the node; a malformed line is dropped without a trace. The line must not
// be empty, which Load sees to.
void ParseValue(size_t node, const std::string& line) {
  Value v{};
  size_t at = 0;
  if (line[0] == '@') {
    at = 1;
  } else {
    at = ReadQuoted(line, 0, &v.name);
    // A quoted empty name is refused, so only @ can set the default value.
    if (at == std::string::npos || v.name.empty()) return;
  }
  if (at >= line.size() || line[at] != '=') return;
  ++at;
  if (line.compare(at, 6, "dword:") == 0) {
    const std::string hex = line.substr(at + 6);
    // Eight hex digits fill a DWORD, so the shift below never pushes a digit out. "1f" gives 1,
    // then 1 * 16 + 15 = 31.
    if (hex.empty() || hex.size() > 8) return;
    DWORD n = 0;
    for (char c : hex) {
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return;
      n = n << 4 | static_cast<DWORD>(d);
    }
    v.type = REG_DWORD;
    v.number = n;
  } else {
    const size_t end = ReadQuoted(line, at, &v.text);
    // Text after the closing quote spoils the whole line.
    if (end == std::string::npos || end != line.size()) return;
    v.type = REG_SZ;
  }
  // A repeated name replaces the earlier value in its place, so names stay unique within a key and
  // the last line wins.
  for (Value& old : sNodes[node].values)
    if (strcasecmp(old.name.c_str(), v.name.c_str()) == 0) {
      old = v;
      return;
    }
  sNodes[node].values.push_back(v);
}

void Load() {
  sNodes.clear();
  sNodes.push_back(Node{"", {}, {}});
  // Set before the file is opened, so a missing or oversized file leaves just the root and is not
  // tried again on every call.
  sLoaded = true;
  std::ifstream in(ComFolder() + KUV_COM_REGISTRY_FILE, std::ios::binary);
  if (!in) return;
  std::string text;
  // One byte more than the limit is asked for, to tell a file of exactly 8388608 bytes, which is
  // accepted, from a longer one.
  text.resize(kFileLimit + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  const size_t got = static_cast<size_t>(in.gcount());
  if (got > kFileLimit) return;
  text.resize(got);
  size_t key = SIZE_MAX;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    size_t lead = 0;
    while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
    line.erase(0, lead);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // A bad header sets key to SIZE_MAX, so the values below it are skipped instead of landing
      // in the previous key. "[]" counts as bad too, hence the root never gets values.
      key = line.back() == ']' ? Make(line.substr(1, line.size() - 2)) : SIZE_MAX;
      continue;
    }
    if (key != SIZE_MAX) ParseValue(key, line);
  }
}

void EnsureLoaded() {
  if (!sLoaded) Load();
}

// The node of an open key (HKEY_CLASSES_ROOT is the root), or npos for a stale handle.
size_t NodeOf(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return 0;
  auto* k = reinterpret_cast<OpenKey*>(key);
  // The set is searched before k is dereferenced, so a closed or made-up handle is never read
  // through.
  return sOpen.count(k) && k->node < sNodes.size() ? k->node : SIZE_MAX;
}

// A null name means the default value. The result points into sNodes, so use it only while the
// lock is held.
const Value* FindValue(size_t node, const char* name) {
  for (const Value& v : sNodes[node].values)
    if (strcasecmp(v.name.c_str(), name != nullptr ? name : "") == 0) return &v;
  return nullptr;
}

}  // namespace

bool RegistryDefaultString(const std::string& path, std::string* out) {
  std::lock_guard<std::mutex> hold(sRegLock);
  EnsureLoaded();
  const size_t node = Find(0, path);
  if (node == SIZE_MAX) return false;
  const Value* v = FindValue(node, "");
  if (v == nullptr || v->type != REG_SZ) return false;
  *out = v->text;
  return true;
}

void ForgetRegistry() {
  // SIZE_MAX - 1 lies above any index kNodeLimit allows, so NodeOf rejects these handles even
  // after a reload, yet RegCloseKey can still free them.
  std::lock_guard<std::mutex> hold(sRegLock);
  // Keys still open keep their handles; they no longer name anything.
  for (OpenKey* k : sOpen) k->node = SIZE_MAX - 1;
  sLoaded = false;
  sNodes.clear();
}

}  // namespace kuv::com

using namespace kuv::com;

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY out) {
  if (out == nullptr) return ERROR_INVALID_PARAMETER;
  *out = nullptr;
  std::lock_guard<std::mutex> hold(sRegLock);
  EnsureLoaded();
  const size_t from = NodeOf(key);
  if (from == SIZE_MAX) return ERROR_INVALID_HANDLE;
  const size_t node = Find(from, subKey != nullptr ? subKey : "");
  if (node == SIZE_MAX) return ERROR_FILE_NOT_FOUND;
  auto* k = new OpenKey{node};
  sOpen.insert(k);
  *out = reinterpret_cast<HKEY>(k);
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  // The root is a constant, not an OpenKey, so there is nothing to free.
  if (key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> hold(sRegLock);
  auto* k = reinterpret_cast<OpenKey*>(key);
  if (sOpen.erase(k) == 0) return ERROR_INVALID_HANDLE;
  delete k;
  return ERROR_SUCCESS;
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD, LPSTR, LPDWORD, void*) {
  if (name == nullptr || nameChars == nullptr) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> hold(sRegLock);
  EnsureLoaded();
  const size_t node = NodeOf(key);
  if (node == SIZE_MAX) return ERROR_INVALID_HANDLE;
  if (node >= sNodes.size() || index >= sNodes[node].children.size()) return ERROR_NO_MORE_ITEMS;
  const std::string& n = sNodes[sNodes[node].children[index]].name;
  // On entry *nameChars counts the terminator, on return it does not: "CLSID" needs 6 and reports
  // 5.
  if (n.size() + 1 > *nameChars) return ERROR_MORE_DATA;
  std::memcpy(name, n.c_str(), n.size() + 1);
  *nameChars = static_cast<DWORD>(n.size());
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD bytes) {
  std::lock_guard<std::mutex> hold(sRegLock);
  EnsureLoaded();
  const size_t node = NodeOf(key);
  if (node == SIZE_MAX) return ERROR_INVALID_HANDLE;
  if (node >= sNodes.size()) return ERROR_FILE_NOT_FOUND;
  const Value* v = FindValue(node, valueName);
  if (v == nullptr) return ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = v->type;
  // The size of a string includes its NUL: "abc" needs 4 bytes.
  const DWORD need = v->type == REG_DWORD ? 4 : static_cast<DWORD>(v->text.size() + 1);
  // With neither buffer nor size the call just tests that the value exists and reports its type.
  if (bytes == nullptr) return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  if (data == nullptr) {
    *bytes = need;
    return ERROR_SUCCESS;
  }
  if (*bytes < need) {
    *bytes = need;
    return ERROR_MORE_DATA;
  }
  if (v->type == REG_DWORD) std::memcpy(data, &v->number, 4);
  else std::memcpy(data, v->text.c_str(), need);
  *bytes = need;
  return ERROR_SUCCESS;
}
