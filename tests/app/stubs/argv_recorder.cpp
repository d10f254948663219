// A stand-in for the programs the launchers start: writes its own name (without folder) and
// then each argument on a line of the file named by KUV_ARGV_OUT, whole (written aside and
// renamed), and exits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("KUV_ARGV_OUT");
  if (out == nullptr) return 2;
  const std::string temp = std::string(out) + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "w");
  if (f == nullptr) return 3;
  const char* slash = std::strrchr(argv[0], '/');
  std::fprintf(f, "%s\n", slash != nullptr ? slash + 1 : argv[0]);
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fclose(f);
  return std::rename(temp.c_str(), out) == 0 ? 0 : 4;
}
