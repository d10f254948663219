// The MTC input with its quarter-frame decoder, the start and stop of an MTC chase (and of a
// trigger), and the sync lamp of the main window. The decoded position is kept for whatever
// locks to it; nothing in the console follows it yet.
#include <atomic>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "prefs/prefs.h"

HMIDIIN gMtcIn = nullptr;
int32_t gMtcInIsOwn = 0;
MtcDecoder gMtcDecoder = {};
uint32_t gMtcPosition = 0;
int32_t gSyncActive = 0;
int32_t gSyncLampLit = 0;
int32_t gMtcDelayFramesArmed = 0;
int64_t gChaseStartMarker = -1;

namespace {

int32_t sRememberedMode = SYNC_OFF;  // the mode a lamp click switched off

void Warn(const char* text) { ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1); }

void CALLBACK MtcInProc(HANDLE, UINT message, DWORD_PTR, DWORD_PTR p1, DWORD_PTR p2) {
  if (message == MIM_DATA && (p1 & 0xFF) == 0xF1) AssembleMtcQuarterFrame(p1, p2);
}

// The MIDI device id the stored MTC input names now (its id while the name still matches).
int MtcInDevice() {
  const SyncDeviceEntry& e = gPrefs.syncDevices[SYNC_DEVICE_MTC_IN];
  return ResolveMidiDevice(1, e.id, e.name);
}

// Adds frames to the decoded time with carries; hours are not wrapped.
void AddFrames(MtcDecoder& d, int frames) {
  const int32_t fps = gTcNominalFps > 0 ? gTcNominalFps : 30;
  d.mtcFrames += frames;
  if (d.mtcFrames >= fps) {
    d.mtcFrames -= fps;
    if (++d.mtcSeconds >= 60) {
      d.mtcSeconds -= 60;
      if (++d.mtcMinutes >= 60) {
        d.mtcMinutes -= 60;
        ++d.mtcHours;
      }
    }
  }
}

void Publish(const MtcDecoder& d) {
  const uint32_t position = static_cast<uint32_t>(d.mtcHours & 0xFF) << 24 | static_cast<uint32_t>(d.mtcMinutes & 0xFF) << 16 |
                            static_cast<uint32_t>(d.mtcSeconds & 0xFF) << 8 | static_cast<uint32_t>(d.mtcFrames & 0xFF);
  __atomic_store_n(&gMtcPosition, position, __ATOMIC_RELEASE);
  if (gSpareSuspendThread != nullptr) ResumeThread(gSpareSuspendThread);
}

int32_t FormatOfRateCode(int32_t code) {
  switch (code) {
    case 0x60: return TC_FORMAT_30_NON_DROP;
    case 0x40: return TC_FORMAT_30_DROP;
    case 0xA0: return TC_FORMAT_2997_NON_DROP;
    case 0x80: return TC_FORMAT_2997_DROP;
    case 0x20: return TC_FORMAT_25;
    case 0x00: return TC_FORMAT_24;
    case 0x90: return TC_FORMAT_23976_NON_DROP;
    default: return 7;
  }
}

bool EngineStopped() { return gEngineRunState.load() == ENG_STOPPED && gEngineRunning == 0; }

}  // namespace

// ============================================================================================
// Quarter-frame decoder
// ============================================================================================
void ResetMtcDecoder() {
  gMtcDecoder = MtcDecoder{};
  gMtcDecoder.lastRateCode = -1;
  __atomic_store_n(&gMtcPosition, 0u, __ATOMIC_RELEASE);
}

void AssembleMtcQuarterFrame(DWORD_PTR message, DWORD_PTR) {
  if ((message & 0xFF) != 0xF1) return;
  MtcDecoder& d = gMtcDecoder;
  const uint8_t data = static_cast<uint8_t>((message >> 8) & 0x7F);
  const int piece = data >> 4;
  if (piece != d.nextPiece) return;
  d.quarterFrame[piece] = data;
  if (++d.nextPiece < 8) {
    // Half way through the next time the current one has moved on by a frame.
    if (d.fullFrameSeen && d.nextPiece == 4) {
      AddFrames(d, 1);
      Publish(d);
    }
    return;
  }
  d.nextPiece = 0;
  d.fullFrameSeen = 1;
  const uint8_t* q = d.quarterFrame;
  const int32_t rateCode = (q[7] & 0x0F) << 4;
  if (rateCode != d.lastRateCode) {
    d.lastRateCode = rateCode;
    d.detectedFormat = FormatOfRateCode(rateCode);
  }
  // The high pieces' reserved bits (always 0 from a sound source) are left out, so that no
  // field of a damaged time goes past its width: frames 5 bits, seconds and minutes 6.
  d.mtcFrames = (q[1] & 0x01) << 4 | (q[0] & 0x0F);
  d.mtcSeconds = (q[3] & 0x03) << 4 | (q[2] & 0x0F);
  d.mtcMinutes = (q[5] & 0x03) << 4 | (q[4] & 0x0F);
  d.mtcHours = (q[7] & 0x01) << 4 | (q[6] & 0x0F);
  // The time of the eight pieces was current when they started: two frames ago.
  AddFrames(d, MTC_TRANSPORT_FRAMES);
  if ((d.detectedFormat == TC_FORMAT_30_DROP || d.detectedFormat == TC_FORMAT_2997_DROP) && d.mtcFrames < 2 &&
      d.mtcSeconds == 0 && d.mtcMinutes % 10 != 0)
    d.mtcFrames = 2;
  Publish(d);
}

// ============================================================================================
// MTC input
// ============================================================================================
int32_t OpenMtcInput() {
  if (gPrefs.syncDevices[SYNC_DEVICE_MTC_IN].id < 0) {
    Warn("Attempt To Open An Un-Assigned Midi In Device!");
    return 1;
  }
  const int device = MtcInDevice();
  // A MIDI-control input on the same device hands its quarter frames over.
  for (int p = 0; p < MIDI_CONTROL_PORTS && device >= 0; ++p) {
    if (hMidiIn[p] != nullptr && ResolveMidiDevice(1, gPrefs.midiControlInIds[p], gPrefs.midiControlInNames[p]) == device) {
      CloseMtcInput();
      __atomic_store_n(&gMtcIn, hMidiIn[p], __ATOMIC_RELEASE);
      gMtcInIsOwn = 0;
      return 0;
    }
  }
  CloseMtcInput();
  HMIDIIN h = nullptr;
  MidiSetNextPortName("Mtc In");
  if (device < 0 ||
      midiInOpen(&h, static_cast<UINT>(device), reinterpret_cast<DWORD_PTR>(MtcInProc), 0, CALLBACK_FUNCTION) !=
          MMSYSERR_NOERROR) {
    Warn("Sync MTC Device In Driver Is Currently Not Available!");
    return 1;
  }
  midiInReset(h);
  __atomic_store_n(&gMtcIn, h, __ATOMIC_RELEASE);
  gMtcInIsOwn = 1;
  midiInStart(h);
  return 0;
}

void CloseMtcInput() {
  HMIDIIN h = __atomic_exchange_n(&gMtcIn, nullptr, __ATOMIC_ACQ_REL);
  if (h != nullptr && gMtcInIsOwn) {
    midiInReset(h);
    midiInClose(h);
  }
  gMtcInIsOwn = 0;
}

// ============================================================================================
// Chase and trigger
// ============================================================================================
int32_t StartMtcChase() {
  if (gSyncMode != SYNC_CHASE_MTC) return 1;
  ResetMtcDecoder();
  gChaseStartMarker = -1;
  if (OpenMtcInput() != 0) return 1;
  __atomic_store_n(&gSyncWatchParkRequest, 0, __ATOMIC_RELEASE);
  if (gSyncWatchThread != nullptr) ResumeThread(gSyncWatchThread);
  gMtcDelayFramesArmed = gMtcTriggerDelayFrames;
  gSyncActive = 1;
  PostMainWindowMessage(WMU_SYNC_STATE, 0, 0);
  return 0;
}

namespace {
void StopSync() {
  __atomic_store_n(&gSyncWatchParkRequest, 1, __ATOMIC_RELEASE);
  CloseMtcInput();
  gSyncActive = 0;
  PostMainWindowMessage(WMU_SYNC_STATE, 0, 0);
}
}  // namespace

void StopMtcChase() {
  if (gSyncMode == SYNC_CHASE_MTC) StopSync();
}

void StopMtcTrigger() {
  if (gSyncMode == SYNC_TRIGGER_MTC) StopSync();
}

// ============================================================================================
// Lamps
// ============================================================================================
void UpdateSyncLamp() {
  EnterCriticalSection(&gBlinkLock);
  if (gSyncActive && !gSyncLampLit) {
    DrawSyncLamp(1);
    gSyncLampLit = 1;
    LeaveCriticalSection(&gBlinkLock);
    WakeBlinkThread();
    return;
  }
  if (!gSyncActive && gSyncLampLit) {
    gSyncLampLit = 0;
    DrawSyncLamp(0);
    LeaveCriticalSection(&gBlinkLock);
    std::atomic_ref<int32_t> users(gBlinkCount);
    int32_t now = users.load();
    while (now > 0 && !users.compare_exchange_weak(now, now - 1)) {
    }
    return;
  }
  DrawSyncLamp(0);
  LeaveCriticalSection(&gBlinkLock);
}

void BlinkSyncLamp(int phase) {
  if (gSyncLampLit) DrawSyncLamp(phase ? 1 : 0);
}

void ToggleSyncFromLamp(int which) {
  if (!EngineStopped()) return;
  if (which == 1) {
    if (gSyncMode != SYNC_OFF) {
      sRememberedMode = gSyncMode;
      SetSyncMode(SYNC_OFF);
    } else if (sRememberedMode != SYNC_OFF) {
      SetSyncMode(sRememberedMode);
    }
    return;
  }
  StopMtcTrigger();
  StopMtcChase();
  if (gSyncChaseMtc) StartMtcChase();
}

void LightSyncGenerateLamp() { DrawSyncLamp(2); }
void ClearSyncGenerateLamp() { DrawSyncLamp(0); }
