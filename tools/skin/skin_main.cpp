// kuv_skin_gen OUTPUT_FOLDER: draws the default skin and the program's own pictures and writes
// them as BMP files into OUTPUT_FOLDER (one file per name), for the archive step and review.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/skin/skin_art.h"

namespace {

// Renders each bitmap spec of the two catalogues and writes it as its own BMP file, the skin into
// one subfolder and the program resources into another. The run stops at the first picture that
// cannot be drawn or written, names it on stderr and exits with 1, so files written before it stay
// in the folder. An empty byte list stands for a failed drawing.
bool WriteAll(const std::filesystem::path& folder, const std::vector<SkinBitmapSpec>& specs) {
  for (const SkinBitmapSpec& spec : specs) {
    HBITMAP bitmap = RenderSkinBitmap(spec);
    const std::vector<uint8_t> bytes = BitmapFileBytes(bitmap);
    DeleteObject(bitmap);
    if (bytes.empty()) {
      std::fprintf(stderr, "kuv_skin_gen: cannot draw %s\n", spec.name.c_str());
      return false;
    }
    std::ofstream out(folder / (spec.name + ".bmp"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "kuv_skin_gen: cannot write %s\n", spec.name.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kuv_skin_gen OUTPUT_FOLDER\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  // With ec passed, a failed creation does not throw; a missing folder shows up in WriteAll, where
  // its first file cannot be opened.
  std::filesystem::create_directories(folder / "skin", ec);
  std::filesystem::create_directories(folder / "resources", ec);
  if (!WriteAll(folder / "skin", SkinCatalogue()) || !WriteAll(folder / "resources", ProgramResourceCatalogue()))
    return 1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("kuv_skin_gen: %zu skin bitmaps, %zu program pictures in %.2f s\n", SkinCatalogue().size(),
              ProgramResourceCatalogue().size(), seconds);
  return 0;
}
