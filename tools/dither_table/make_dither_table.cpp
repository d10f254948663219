// Writes the dither data file: make_dither_table OUTPUT
#include <cstdio>
#include <cstring>
#include <vector>

#include "dither_values.h"

// Builds the whole data file in memory, 512 directory bytes plus 131072 table bytes, and writes it
// in one go. Exit code 2 means wrong usage, 1 a failed write.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_dither_table OUTPUT\n");
    return 2;
  }
  std::vector<unsigned char> file(dither_table::kDirectoryBytes + dither_table::kValues * 2);
  for (uint32_t e = 0; e < 64; ++e) {
    const int32_t offset = e == 0 ? static_cast<int32_t>(dither_table::kDirectoryBytes) : -1;
    const uint32_t length = e == 0 ? dither_table::kValues * 2 : 0;
    // memcpy stores the numbers in the byte order of the machine that runs the generator.
    std::memcpy(&file[e * 8], &offset, 4);
    std::memcpy(&file[e * 8 + 4], &length, 4);
  }
  std::vector<int16_t> values(dither_table::kValues);
  dither_table::Generate(values.data());
  std::memcpy(&file[dither_table::kDirectoryBytes], values.data(), values.size() * 2);
  std::FILE* f = std::fopen(argv[1], "wb");
  // fclose is tested too, since buffered bytes may fail only then.
  if (f == nullptr || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "make_dither_table: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
