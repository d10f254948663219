// Scene files built byte by byte from the file layout (header offsets, tags, sections of each
// version), independent of the console's writer, for any input count.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Turns a handful of settings into the complete byte image of a scene file, with sections added or
// left out according to the version. Tests fill in the fields, call Build, and then often patch
// single words with At to create damage. Contents come from callbacks indexed by file channel, so
// the image follows the chosen input count rather than the console's 150 channels. Values are not
// checked for consistency, which lets a test describe files that contradict themselves.
struct SceneFixtureFx {
  int32_t kind, mixer, channel, slot, choice, instance;  // channel: file channel
  std::string name;
  std::string state;                                     // its state record's bytes
};

struct SceneFixture {
  int32_t version = 15;
  std::string magic = "KUV - VIRTUAL - MIX SCENE";
  int inputs = 120;
  // Kept apart from partials.size(), so the count in the header can disagree with the channels
  // listed.
  int32_t partialCount = 0;                    // header offset 100
  std::vector<std::pair<int, int>> partials;   // (mixer, file channel)
  std::vector<int> flags;                      // scope bytes set to 1
  int32_t fadeMs = 0;
  std::function<int32_t(int m, int fc, int p)> param = [](int, int, int) { return 0; };
  std::function<std::string(int m, int fl)> label = [](int, int) { return std::string(); };
  std::function<int32_t(int m, int i)> order = [](int, int i) { return i; };
  int32_t color = -1;
  std::vector<SceneFixtureFx> fx;  // in block order within each list

  // The 30 channels after the inputs are 6 returns and 24 outputs, so 120 inputs give 150 channels
  // and 4 inputs give 34.
  int Channels() const { return inputs + 30; }
  size_t HeaderBytes() const { return version >= 15 ? 4200 : version >= 13 ? 2850 : 256; }

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> b(HeaderBytes(), 0);
    // The magic must stay within 64 bytes, or the version written next would overwrite its end.
    std::memcpy(b.data(), magic.data(), magic.size());
    At(b, 64, version);
    const int c = Channels();
    // The last two are section sizes in bytes: 170 words of 4 bytes make 680 per channel, and
    // labels take 24 bytes each for the channels and 6 more. With 150 channels they are 2,550,000
    // and 93,600.
    const int32_t dims[8] = {25, c, inputs, 6, 24, 170, 25 * c * 680, 25 * (c + 6) * 24};
    for (int i = 0; i < 8; ++i) At(b, 68 + 4 * i, dims[i]);
    At(b, 100, partialCount);
    for (int f : flags) b[static_cast<size_t>(f)] = 1;
    At(b, 196, fadeMs);
    if (version >= 13)
      for (const auto& [m, fc] : partials) b[256 + static_cast<size_t>(m) * c + fc] = 1;
    Tag(b, "MIXER TEMPLATE ");
    for (int mx = 0; mx < 25; ++mx)
      for (int fc = 0; fc < c; ++fc)
        for (int p = 0; p < 170; ++p) I32(b, param(mx, fc, p));
    if (version < 13) {
      Tag(b, "MIXER SEL CHAN ");
      for (const auto& [m, fc] : partials) {
        I32(b, m);
        I32(b, fc);
      }
      I32(b, 0);
      I32(b, 0);
    }
    if (version >= 11) {
      Tag(b, "MIXER FX DATA  ");
      for (int mx = 0; mx < 25; ++mx)
        for (int fc = 0; fc < c; ++fc)
          for (int kind = 0; kind < 2; ++kind) {
            // Gathers the effects of one kind on one channel in the order they were added. An
            // effect whose kind, mixer or channel lies outside these loops matches no list and is
            // silently left out.
            std::vector<const SceneFixtureFx*> list;
            for (const SceneFixtureFx& f : fx)
              if (f.kind == kind && f.mixer == mx && f.channel == fc) list.push_back(&f);
            for (const SceneFixtureFx* f : list) {
              for (int32_t v : {f->kind, f->mixer, f->channel, f->slot, f->choice, f->instance}) I32(b, v);
              char name[128] = {};
              std::strncpy(name, f->name.c_str(), 127);
              b.insert(b.end(), name, name + 128);
            }
            // An empty list still writes both end marks, so the reader finds 8 bytes for every
            // channel and kind.
            I32(b, -1);
            for (const SceneFixtureFx* f : list) {
              for (int32_t v : {f->slot, f->choice, f->instance, static_cast<int32_t>(f->state.size())}) I32(b, v);
              b.insert(b.end(), f->state.begin(), f->state.end());
            }
            I32(b, -1);
          }
      I32(b, -1);
    }
    if (version < 12) return b;
    // The plug-in block varies in length, so the header records where the labels start. Files
    // before version 12 return above and leave this word 0.
    At(b, 104, static_cast<int32_t>(b.size()));
    Tag(b, "MIXER LABELS   ");
    for (int mx = 0; mx < 25; ++mx)
      for (int fl = 0; fl < c + 6; ++fl) {
        char text[24] = {};
        // Copying at most 23 characters into a zeroed field keeps a terminator and pads the rest
        // with zeros.
        std::strncpy(text, label(mx, fl).c_str(), 23);
        b.insert(b.end(), text, text + 24);
      }
    Tag(b, "MIXER CHN ORDER");
    for (int mx = 0; mx < 25; ++mx)
      for (int i = 0; i < c; ++i) I32(b, order(mx, i));
    if (version < 14) return b;
    Tag(b, "MIXER LBLCOLORS");
    for (int i = 0; i < 25 * c; ++i) I32(b, color);
    return b;
  }

  // Overwrites four bytes in place without a bounds check, so the offset must lie at least 4 bytes
  // before the end. memcpy allows offsets that are not aligned.
  static void At(std::vector<uint8_t>& b, size_t offset, int32_t v) { std::memcpy(b.data() + offset, &v, 4); }
  static int32_t Get(const std::vector<uint8_t>& b, size_t offset) {
    int32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
  }
  static void I32(std::vector<uint8_t>& b, int32_t v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + 4);
  }
  static void Tag(std::vector<uint8_t>& b, const char* tag) {
    char t[16] = {};
    // Copies 15 bytes whatever the text's length, so shorter tags are padded with spaces in the
    // literal. The sixteenth byte stays 0.
    std::memcpy(t, tag, 15);
    b.insert(b.end(), t, t + 16);
  }
};
