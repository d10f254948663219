// Mix template and session files built byte by byte from the file layout (header offsets, tags,
// section bodies), independent of the console's writer, for any input count.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// One record of the effect section: Build writes the index, the name cut to 127 characters in a
// 128-byte field, the state's byte count and then the state bytes. An empty state still writes its
// count of 0.
struct FixtureFx {
  int32_t fileIndex;
  std::string name;
  std::vector<uint8_t> state;
};
// Build writes the six values in this order, so channel lies 8 bytes into the record. The list
// ends with a -1 where the next kind would stand.
struct FixturePatch {
  int32_t kind, mixer, channel, slot, choice, instance;
};

struct MixFixture {
  bool session = false;
  int32_t version = 13;
  std::string magic;  // empty: the kind's own
  int inputs = 120;
  // Contents by file position; defaults give a zero plane, empty labels and identity orders.
  std::function<int32_t(int m, int fc, int p)> param = [](int, int, int) { return 0; };
  std::function<std::string(int m, int fl)> label = [](int, int) { return std::string(); };
  std::function<int32_t(int m, int i)> order = [](int, int i) { return i; };
  std::vector<FixtureFx> fx;
  std::vector<FixturePatch> patches;
  int32_t groupFlag = 0;  // every member flag of every group and latch
  int32_t flowPre = 0, flowDyn = 0;
  int32_t sceneCount = 0;  // used records before the end record
  // Colours are written only together with latches, so latches = false drops both sections.
  bool latches = true, colors = true;
  int32_t color = -1;
  // Session header values at 104-159.
  int32_t settings[14] = {48000, 24, 1, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 1};

  int Channels() const { return inputs + 30; }

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> b(session ? 512 : 256, 0);
    const std::string m = magic.empty() ? (session ? "KUV - VIRTUAL - MIX SESSION" : "KUV - VIRTUAL - MIX TEMPLATE") : magic;
    std::memcpy(b.data(), m.data(), m.size());
    At(b, 64, version);
    const int c = Channels();
    // The last two are the byte sizes of the parameter and label sections. With 120 inputs there
    // are 150 channels of 170 four-byte values: 25 * 150 * 680 = 2,550,000 bytes, and 25 * 156 *
    // 24 = 93,600 bytes of labels.
    const int32_t dims[8] = {25, c, inputs, 6, 24, 170, 25 * c * 680, 25 * (c + 6) * 24};
    for (int i = 0; i < 8; ++i) At(b, (session ? 72 : 68) + 4 * i, dims[i]);
    if (session)
      for (int i = 0; i < 14; ++i) At(b, 104 + 4 * i, settings[i]);
    Tag(b, "MIXER TEMPLATE ");
    for (int mx = 0; mx < 25; ++mx)
      for (int fc = 0; fc < c; ++fc)
        for (int p = 0; p < 170; ++p) I32(b, param(mx, fc, p));
    Tag(b, "MIXER LABELS   ");
    for (int mx = 0; mx < 25; ++mx)
      for (int fl = 0; fl < c + 6; ++fl) {
        // Zeroed first and filled with at most 23 characters, so the last byte stays a terminator.
        char text[24] = {};
        std::strncpy(text, label(mx, fl).c_str(), 23);
        b.insert(b.end(), text, text + 24);
      }
    Tag(b, "MIXER CHN ORDER");
    for (int mx = 0; mx < 25; ++mx)
      for (int i = 0; i < c; ++i) I32(b, order(mx, i));
    Tag(b, "FX PARAM DATA  ");
    for (const FixtureFx& f : fx) {
      I32(b, f.fileIndex);
      char name[128] = {};
      std::strncpy(name, f.name.c_str(), 127);
      b.insert(b.end(), name, name + 128);
      I32(b, static_cast<int32_t>(f.state.size()));
      b.insert(b.end(), f.state.begin(), f.state.end());
    }
    I32(b, -1);
    Tag(b, "FX PATCH DATA  ");
    for (const FixturePatch& p : patches)
      for (int32_t v : {p.kind, p.mixer, p.channel, p.slot, p.choice, p.instance}) I32(b, v);
    I32(b, -1);
    Groups(b, "MIXER GROUPS   ");
    Tag(b, "MIX SIGNAL FLOW");
    for (int i = 0; i < inputs; ++i) {
      I32(b, flowPre);
      I32(b, flowDyn);
    }
    if (session) {
      Tag(b, "SCENE DATA     ");
      // The count includes the end record, so sceneCount 2 writes 3. A record is 4 + 128 + 11 * 4
      // = 176 bytes; the end record has the same length in 0xFF bytes, which makes its first value
      // -1.
      I32(b, sceneCount + 1);
      I32(b, 176);
      for (int s = 0; s < sceneCount; ++s) {
        I32(b, 1);
        char name[128] = {};
        std::snprintf(name, sizeof(name), "Scene %03d", s + 1);
        b.insert(b.end(), name, name + 128);
        for (int r = 0; r < 11; ++r) I32(b, -1);
      }
      b.insert(b.end(), 176, 0xFF);
    }
    if (latches) Groups(b, "MIXER LATCHES  ");
    if (latches && colors) {
      Tag(b, "MIXER LBLCOLORS");
      for (int i = 0; i < 25 * c; ++i) I32(b, color);
    }
    return b;
  }

  static void At(std::vector<uint8_t>& b, size_t offset, int32_t v) { std::memcpy(b.data() + offset, &v, 4); }
  static void I32(std::vector<uint8_t>& b, int32_t v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + 4);
  }
  // tag must hold at least 15 characters, hence the padding spaces at the callers; the sixteenth
  // byte stays zero.
  static void Tag(std::vector<uint8_t>& b, const char* tag) {
    char t[16] = {};
    std::memcpy(t, tag, 15);
    b.insert(b.end(), t, t + 16);
  }
  // Groups and latches share this layout: tag, two dimensions, 32 * 152 flags, 32 blocks of 48
  // zero bytes and a closing -1, 21,020 bytes in all.
  void Groups(std::vector<uint8_t>& b, const char* tag) const {
    Tag(b, tag);
    I32(b, 32);
    I32(b, 152);
    for (int i = 0; i < 32 * 152; ++i) I32(b, groupFlag);
    b.insert(b.end(), 32 * 48, 0);
    I32(b, -1);
  }
};
