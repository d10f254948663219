// MIDI-control input: the bytes a controller sends, matched against rows that a template may
// hold, through the actions on the console model. Input: one byte of row count n (0-7), n rows
// of 112 bytes (kept only when a template holding them would be accepted), then MIDI bytes fed
// to the ring in pieces.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "links/links.h"
#include "links/midi_control.h"
#include "model/model.h"

namespace {

bool gReady = false;
MidiControlRow gIn[MIDI_CONTROL_ROWS];
MidiControlRow gOut[MIDI_CONTROL_ROWS];

void Setup() {
  if (gReady) return;
  gReady = true;
  CreateCriticalSections();
  InitConsoleModel();
  gStartupComplete = 1;
  gMidiControlInActive = 1;
  gMidiControlOutActive = 0;
  gMidiKeyPressHook = [](int, int) {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size < 1) return 0;
  const size_t rows = data[0] % 8;
  if (size < 1 + rows * sizeof(MidiControlRow)) return 0;
  std::vector<uint8_t> image(256, 0);
  std::memcpy(image.data(), MIDI_TEMPLATE_MAGIC, sizeof(MIDI_TEMPLATE_MAGIC));
  const int32_t head[5] = {11, static_cast<int32_t>(rows), 112, 0, 112};
  std::memcpy(image.data() + 128, head, sizeof head);
  image.insert(image.end(), MIDI_TEMPLATE_IN_TAG, MIDI_TEMPLATE_IN_TAG + 16);
  image.insert(image.end(), data + 1, data + 1 + rows * sizeof(MidiControlRow));
  image.insert(image.end(), MIDI_TEMPLATE_OUT_TAG, MIDI_TEMPLATE_OUT_TAG + 16);
  if (ParseMidiTemplate(image.data(), image.size(), gIn, gOut) != nullptr) return 0;
  std::memcpy(gControlInRows, gIn, sizeof(MidiControlRow) * (rows + 1));
  gHotStrip = 0;
  gControllerBankOffset = 0;
  gMidiInPorts[0].readIndex = gMidiInPorts[0].writeIndex = 0;
  size_t at = 1 + rows * sizeof(MidiControlRow);
  while (at < size) {
    const size_t piece = 1 + data[at] % 16;
    const size_t n = piece < size - at - 1 ? piece : size - at - 1;
    if (n == 0) break;
    StoreMidiRingBytes(0, data + at + 1, static_cast<uint32_t>(n));
    ParseMidiControlInput(0);
    at += 1 + n;
  }
  gControlInRows[0] = BlankMidiControlRow();
  return 0;
}
