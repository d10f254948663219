// kuvarchive: makes, lists and unpacks resource archives (skin libraries, shades files).
//
//   kuvarchive pack FOLDER ARCHIVE     every NAME.bmp, NAME.cur, NAME.ico, NAME.ttf of FOLDER, and
//                                      strings.txt (lines "ID text", \n \t \\ escapes); a name
//                                      "#123" stands for the integer id 123
//   kuvarchive list ARCHIVE            one line per entry: type, name, bytes
//   kuvarchive extract ARCHIVE FOLDER  the entries back as files
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "win32.h"

namespace fs = std::filesystem;

namespace {

// Converts between a folder of files and a resource archive. Pack gathers names and bytes into
// parallel vectors, then hands them to the archive writer in one call. List and Extract both go
// through Open, which loads the archive as a data file and fills a vector of Item through nested
// type and name enumeration callbacks. The items point into the loaded module, so it must stay
// loaded until the last one is used. Integer ids travel as "#id" text, which lets an extracted
// folder be packed again with the same ids.
struct Kind {
  WORD type;
  const char* ext;
  const char* label;
};
// The numbers are the standard resource types. Strings (type 6) are absent because they share
// strings.txt instead of having a file each.
const Kind kKinds[] = {{2, ".bmp", "bitmap"}, {1, ".cur", "cursor"}, {3, ".ico", "icon"}, {8, ".ttf", "font"}};

// Takes its argument by value because it lowers the case in place, so ".BMP" matches too. An
// extension outside the table gives null, and Pack then skips the file.
const Kind* KindOfExt(std::string ext) {
  std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
  for (const Kind& k : kKinds)
    if (ext == k.ext) return &k;
  return nullptr;
}

const Kind* KindOfType(WORD type) {
  for (const Kind& k : kKinds)
    if (k.type == type) return &k;
  return nullptr;
}

bool ReadAll(const fs::path& p, std::string& out) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  // An empty file inserts nothing and sets the fail bit of s, which is not tested, so it still
  // counts as read and leaves out empty.
  s << f.rdbuf();
  out = s.str();
  return true;
}

bool WriteAll(const fs::path& p, const void* data, size_t n) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  // The flush pushes buffered bytes out now, so a write error shows up in the result instead of
  // being lost in the destructor.
  return f.write((const char*)data, (std::streamsize)n) && f.flush();
}

// "#123" -> integer id 123; any other text is a name.
bool IntegerId(const std::string& name, WORD& id) {
  if (name.size() < 2 || name[0] != '#') return false;
  unsigned long v = 0;
  for (size_t i = 1; i < name.size(); i++) {
    // Testing v before the next digit keeps it under 655370, so a long run of digits cannot
    // overflow. "#70000" passes this loop and is refused by the range test below.
    if (name[i] < '0' || name[i] > '9' || v > 65535) return false;
    v = v * 10 + (name[i] - '0');
  }
  // Zero is refused because MAKEINTRESOURCE(0) is a null pointer, which Pack uses to mark an entry
  // with a text name.
  if (v == 0 || v > 65535) return false;
  id = (WORD)v;
  return true;
}

std::string Unescape(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); i++) {
    // A backslash that ends the text is kept as it is. Before an unlisted character the backslash
    // is dropped, which is also how a doubled one becomes single.
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      r += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    } else {
      r += s[i];
    }
  }
  return r;
}

// Inverse of Unescape: line breaks must go, since strings.txt holds one entry per line, and
// backslashes are doubled so that they read back unchanged.
std::string Escape(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '\n') r += "\\n";
    else if (c == '\t') r += "\\t";
    else if (c == '\r') r += "\\r";
    else if (c == '\\') r += "\\\\";
    else r += c;
  }
  return r;
}

int Pack(const fs::path& folder, const fs::path& archive) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file()) files.push_back(e.path());
  if (ec) {
    std::cerr << "kuvarchive: cannot read folder " << folder << "\n";
    return 2;
  }
  // Directory iteration has no fixed order; sorting makes the entry order depend on the paths
  // alone.
  std::sort(files.begin(), files.end());
  std::vector<std::string> names, datas;
  std::vector<KUV_ARCHIVE_ITEM> items;
  names.reserve(files.size() + 70000);
  datas.reserve(files.size() + 70000);
  for (const fs::path& p : files) {
    std::string stem = p.stem().string();
    if (p.filename() == "strings.txt") {
      std::ifstream f(p);
      std::string line;
      int lineNo = 0;
      while (std::getline(f, line)) {
        lineNo++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // Only the first space or tab is a separator; further ones belong to the text. "12 Play"
        // gives id 12 and "Play", a line with no separator gives an empty string, and a leading
        // space leaves no digits and is refused.
        size_t sp = line.find_first_of(" \t");
        std::string idText = "#" + line.substr(0, sp);
        WORD id;
        if (!IntegerId(idText, id)) {
          std::cerr << "kuvarchive: strings.txt line " << lineNo << ": bad string id\n";
          return 2;
        }
        datas.push_back(sp == std::string::npos ? "" : Unescape(line.substr(sp + 1)));
        // The unused name keeps names, datas and items at equal indexes, which the final loop
        // relies on.
        names.push_back("");
        items.push_back({RT_STRING, MAKEINTRESOURCE(id), nullptr, 0});
      }
      continue;
    }
    const Kind* k = KindOfExt(p.extension().string());
    if (!k) {
      std::cerr << "kuvarchive: skipped " << p.filename() << "\n";
      continue;
    }
    std::string data;
    if (!ReadAll(p, data)) {
      std::cerr << "kuvarchive: cannot read " << p << "\n";
      return 2;
    }
    if (k->type == 2) {
      // Refuse what the program could not load later.
      HANDLE bm = LoadImage(nullptr, p.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
      if (!bm) {
        std::cerr << "kuvarchive: not a usable BMP file: " << p << "\n";
        return 2;
      }
      // The bitmap was loaded only as a test; the archive receives the file's bytes unchanged.
      DeleteObject(bm);
    }
    WORD id;
    names.push_back(stem);
    datas.push_back(std::move(data));
    // A null name here means "use the text in names". Data and size are filled in for all entries
    // later.
    items.push_back({MAKEINTRESOURCE(k->type), IntegerId(stem, id) ? MAKEINTRESOURCE(id) : nullptr, nullptr, 0});
  }
  // Pointers are taken only now that both vectors have stopped growing; a reallocation could have
  // left earlier ones dangling.
  for (size_t i = 0; i < items.size(); i++) {
    if (!items[i].name) items[i].name = names[i].c_str();
    items[i].data = datas[i].data();
    items[i].size = (DWORD)datas[i].size();
  }
  if (!KuvWriteResourceArchive(archive.c_str(), items.data(), (int)items.size())) {
    std::cerr << "kuvarchive: cannot write " << archive << "\n";
    return 2;
  }
  return 0;
}

struct Item {
  WORD type;
  std::string name;  // "#id" for integer ids
  // Points into the loaded module, not to a copy, so it is valid only until FreeLibrary.
  const void* data;
  DWORD size;
};

BOOL CollectName(HMODULE m, LPCSTR type, LPSTR name, LONG_PTR param) {
  auto* out = (std::vector<Item>*)param;
  HRSRC r = FindResource(m, name, type);
  // For an integer id the name pointer itself is the number and must not be read as text.
  std::string n = IS_INTRESOURCE(name) ? "#" + std::to_string((uintptr_t)name) : std::string(name);
  out->push_back({(WORD)(uintptr_t)type, n, LockResource(LoadResource(m, r)), SizeofResource(m, r)});
  // TRUE asks the enumeration to go on to the next name.
  return TRUE;
}

BOOL CollectType(HMODULE m, LPSTR type, LONG_PTR param) {
  EnumResourceNames(m, type, CollectName, param);
  return TRUE;
}

// On success the caller owns the module and must free it after its last use of items. On failure
// the message is already printed.
HMODULE Open(const fs::path& archive, std::vector<Item>& items) {
  HMODULE m = LoadLibraryEx(archive.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!m) {
    std::cerr << "kuvarchive: not a valid archive: " << archive << "\n";
    return nullptr;
  }
  EnumResourceTypes(m, CollectType, (LONG_PTR)&items);
  return m;
}

int List(const fs::path& archive) {
  std::vector<Item> items;
  HMODULE m = Open(archive, items);
  if (!m) return 2;
  for (const Item& it : items) {
    const Kind* k = KindOfType(it.type);
    std::string label = it.type == 6 ? "string" : k ? k->label : "type" + std::to_string(it.type);
    std::printf("%s %s %u\n", label.c_str(), it.name.c_str(), (unsigned)it.size);
  }
  FreeLibrary(m);
  return 0;
}

int Extract(const fs::path& archive, const fs::path& folder) {
  std::vector<Item> items;
  HMODULE m = Open(archive, items);
  if (!m) return 2;
  std::error_code ec;
  // An error here is not reported at once; it shows when the files cannot be written.
  fs::create_directories(folder, ec);
  std::string strings;
  int rc = 0;
  for (const Item& it : items) {
    if (it.type == 6) {
      // Drops the "#", so "#12" becomes the line "12 text" that Pack reads. The length comes from
      // the entry's size, not from a terminator.
      strings += it.name.substr(1) + " " + Escape(std::string((const char*)it.data, it.size)) + "\n";
      continue;
    }
    const Kind* k = KindOfType(it.type);
    // Types outside the table are saved as .bin, which Pack would skip on the way back.
    std::string file = it.name + (k ? k->ext : ".bin");
    // Names come from the archive: keep them inside the folder.
    if (file.find('/') != std::string::npos || it.name == "." || it.name == "..") {
      std::cerr << "kuvarchive: skipped unsafe name " << it.name << "\n";
      continue;
    }
    // A failed write does not stop the loop; the other entries are still tried and the exit code
    // becomes 2.
    if (!WriteAll(folder / file, it.data, it.size)) rc = 2;
  }
  if (!strings.empty() && !WriteAll(folder / "strings.txt", strings.data(), strings.size())) rc = 2;
  FreeLibrary(m);
  if (rc) std::cerr << "kuvarchive: cannot write into " << folder << "\n";
  return rc;
}

}  // namespace

// Each command needs its exact argument count. Exit code 1 means wrong usage, 2 a failed
// operation.
int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "pack" && argc == 4) return Pack(argv[2], argv[3]);
  if (cmd == "list" && argc == 3) return List(argv[2]);
  if (cmd == "extract" && argc == 4) return Extract(argv[2], argv[3]);
  std::cerr << "usage: kuvarchive pack FOLDER ARCHIVE | list ARCHIVE | extract ARCHIVE FOLDER\n";
  return 1;
}
