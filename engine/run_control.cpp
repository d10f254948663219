// Engine run control: start, the stop handshake, the mix pass with its load figure and the
// bookkeeping at the end of every pass.
//
// Sections: state | start | stop | mix pass and load | end of pass | readouts and meters
#include <atomic>
#include <chrono>
#include <cstdio>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "engine/mix/mix.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

// ============================================================================================
// State
// ============================================================================================
int32_t gEngineStarted = 0;
std::atomic<int32_t> gStopReported{0};
int32_t gRestartRequest = 0;
int32_t gRestartAsio = 0;
int32_t gPollThreadActive = 0;
uint32_t gInPreload = 4;

uint32_t gBytesPerBlock = 8192;
uint32_t gDeviceBytesPerBlock = 4096;
uint32_t gInFramesPerBlock = 1024, gInBytesPerBlock = 8192, gInDeviceBytesPerBlock = 4096;
int32_t gEngineDither = 0;
MIX_THREAD_LOCAL uint32_t gStageFrames = 0;
MIX_THREAD_LOCAL uint32_t gStageBytes = 0;
MIX_THREAD_LOCAL StereoFrame* gStageBuffer = nullptr;

uint32_t gCpuLoad = 0;
uint32_t gCpuLoadShown = 0;
uint32_t gCpuLoadTicks = 0;
uint32_t gCpuLoadCountdown = 4;
uint32_t gCpuLoadSpanMs = 0;

namespace {
uint64_t SteadyNanoseconds() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}
}  // namespace
uint64_t (*gReadCpuCounter)() = SteadyNanoseconds;
uint64_t gCpuCounterFrequency = 1000000000;

uint32_t gInSlipCount = 0, gInSlipCorrected = 0, gOutSlipCount = 0, gOutSlipCorrected = 0;
uint32_t gInRingLead = 0, gOutRingLead = 0;
int32_t gSlipCorrectRequest = 0;
int32_t gAnyPilvoIn = 0, gAnyPilvoOut = 0;

int32_t gInputMeterTap = METER_TAP_SRC;
int32_t gOutputMeterTap = METER_TAP_POST_FADER;
int32_t gInputMeterTapRequest = 0, gOutputMeterTapRequest = 0;

int32_t gOutSlotUsed[DEVICE_SLOTS], gInSlotUsed[DEVICE_SLOTS];
int32_t gFirstOutSlot = -1, gFirstInSlot = -1;
int32_t gUsedOutCount = 0, gUsedInCount = 0, gOutsDoneThisCycle = 0, gInsDeliveredThisCycle = 0;

int32_t gSmpteOutDevice = -1;
int32_t gLinkPlayTap = 1, gLinkRecordTap = 1;
std::atomic<int32_t> gLinkActive{0};

namespace {

struct StopMessage {
  int32_t code;
  const char* text;
  int width, height, timeoutMs;
};
constexpr StopMessage kStopMessages[] = {
    {ENGSTOP_PLAY_OVERRUN, "Play Buffer OverRun... Data Not Processed Fast Enough!\n\n{Left-Click To Continue}", 300, 120, 5000},
    {ENGSTOP_SOURCE_UNDERRUN, "Source Buffer UnderRun... Source Data Not Retrieved Fast Enough!\n\n{Left-Click To Continue}", 300, 120, 5000},
    {ENGSTOP_DISK_WRITE, "Trouble Writing Disk File... Check Available Disk Space!\n\n{Left-Click To Continue}", 300, 120, 5000},
    {ENGSTOP_RECORD_OVERRUN, "Record Buffer OverRun... Data Not Processed Fast Enough!\n\n{Left-Click To Continue}", 300, 120, 5000},
    {ENGSTOP_FX_RES_CHANGE, "FX Final Res Buffer Size Changes On Output Track %u Are Not Allowed!", 300, 100, 5000},
    {ENGSTOP_RATE_RANGE, "VariSpeed/Rate Conversion Is Out Of Range!", 300, 100, 5000},
    {ENGSTOP_ASIO_BUFFER_MISMATCH, "Asio Buffer Size Mismatch... Use The Asio Driver Setup To Adjust Buffer Size!\n\n{Left-Click To Continue}", 300, 120, 5000},
    {ENGSTOP_ASIO_RESET, "Asio Driver Reset In Progress... ", 300, 80, 600},
};

void ShowStopNotice(const char* text, int width, int height, int timeoutMs) {
  SetNoticeText("", text);
  ShowNotice(-1, -1, width, height, timeoutMs, WM_LBUTTONDOWN);  // a left click closes it
}

void ShowStopMessage(int32_t code) {
  for (const StopMessage& m : kStopMessages) {
    if (m.code != code) continue;
    char text[NOTICE_TEXT_CHARS];
    if (code == ENGSTOP_FX_RES_CHANGE) std::snprintf(text, sizeof(text), m.text, 1u);
    else std::snprintf(text, sizeof(text), "%s", m.text);
    ShowStopNotice(text, m.width, m.height, m.timeoutMs);
    return;
  }
}

void SendEngineStopped() {
  if (gNetworkMode == NET_MODE_HOST) SendToRemotes(NM_ENGINE_STOPPED, 0, NET_DEST_ALL, 0);
}

void CloseUsedDevices() {
  for (int s = 0; s < DEVICE_SLOTS; ++s) {
    if (gInSlotUsed[s]) CloseWaveInDevice(s);
    if (gOutSlotUsed[s]) CloseWaveOutDevice(s);
  }
}

void ResetAllRingOffsets() {
  for (InputRing& r : gInputRings) r.writePos = r.readPos = 0;
  for (auto& row : gReturnFeeds)
    for (ReturnFeed& r : row) r.writePos = r.readPos = 0;
  auto reset = [](MixBus& b) { b.writePos = b.clearedPos = b.readPos = 0; };
  for (auto& row : gAuxBuses)
    for (MixBus& b : row) reset(b);
  for (auto& row : gOutputBuses)
    for (MixBus& b : row) reset(b);
  for (MixBus& b : gDeviceBuses) reset(b);
  for (MixBus& b : gSoloBuses) reset(b);
  gOutRingWritePos = gOutRingReadPos = gInRingWritePos = gInRingReadPos = 0;
}

int32_t AnySolo(int group) {
  return gSoloTotals[group][SOLO_CLASS_INPUTS] | gSoloTotals[group][SOLO_CLASS_RETURNS] |
         gSoloTotals[group][SOLO_CLASS_OUTPUTS];
}

}  // namespace

uint32_t ValidBlockFrames(int32_t frames) {
  if (frames <= static_cast<int32_t>(MIN_BLOCK_FRAMES)) return MIN_BLOCK_FRAMES;
  if (frames >= static_cast<int32_t>(MAX_BLOCK_FRAMES)) return MAX_BLOCK_FRAMES;
  uint32_t p = MIN_BLOCK_FRAMES;
  while (p * 2 <= static_cast<uint32_t>(frames)) p *= 2;
  return p;
}

// ============================================================================================
// Start
// ============================================================================================
void ToggleEngine() {
  if (gEngineStarted == 1) RequestEngineStop(ENGSTOP_REQUESTED);
  else StartEngine();
}

void RestartEngine() {
  if (gEngineRunning == 0) return;
  gRestartRequest = RESTART_REQUESTED;
  RequestEngineStop(ENGSTOP_REQUESTED);
}

int32_t MarkUsedOutputDevices() {
  int n = 0;
  gFirstOutSlot = -1;
  for (int s = 0; s < DEVICE_SLOTS; ++s) {
    gOutSlotUsed[s] = gPrefs.outDeviceIds[s] != -1 ? 1 : 0;
    if (!gOutSlotUsed[s]) continue;
    if (gFirstOutSlot < 0) gFirstOutSlot = s;
    gOutDeviceList[n++] = s;
  }
  gOutDeviceList[n] = -1;
  return 0;
}

int32_t MarkUsedInputDevices() {
  gFirstInSlot = -1;
  for (int s = 0; s < DEVICE_SLOTS; ++s) {
    gInSlotUsed[s] = gPrefs.inDeviceIds[s] != -1 ? 1 : 0;
    if (gInSlotUsed[s] && gFirstInSlot < 0) gFirstInSlot = s;
  }
  return 0;
}

void ResetEngineRunState(uint32_t outFrames, uint32_t inFrames) {
  gStopReason = ENGSTOP_NONE;
  gRoutingChanged = 0;
  gSlipCorrectRequest = 0;
  // The meter painters skip a view while its redraws are queued: none are queued at a start.
  for (MixerViewState* v : {&gFullView, &gZoomView, &gWideView}) std::atomic_ref<int32_t>(v->pendingRedraws).store(0);
  gFramesPerBlock = outFrames;
  gBytesPerBlock = outFrames * 8;
  gDeviceBytesPerBlock = outFrames * (gEngineBits < 17 ? 4 : 8);
  gInFramesPerBlock = inFrames;
  gInBytesPerBlock = inFrames * 8;
  gInDeviceBytesPerBlock = inFrames * (gEngineBits < 17 ? 4 : 8);
  gCpuLoad = gCpuLoadShown = 0;
  gCpuLoadTicks = 0;
  gCpuLoadCountdown = 4;
  gCpuLoadSpanMs = gEngineRate ? outFrames * 4 * 1000 / gEngineRate : 0;
  gSoloFxHoldReload = outFrames ? 256000 / outFrames : 0;
  ResetAllRingOffsets();
  gFohSoloBusOn = AnySolo(SOLO_GROUP_FOH) != 0 || gSoloFollow ? 1 : 0;
  gMonSoloBusOn = AnySolo(SOLO_GROUP_MON) != 0 || gSoloFollow ? 1 : 0;
  for (int v = 0; v < ENGINE_INPUTS; ++v) gFohDisabled[v] = gStoredParams[0][v][CP_IN_DISABLE];
  BuildProcessingLists();
}

void StartEngine() {
  if (gEngineRunning != 0) return;
  if (gNetworkMode == NET_MODE_REMOTE) {
    // The host owns the engine; a single-MON right may not start it.
    if (gOwnRights >= UR_FOH) SendToHost(NM_START_ENGINE_REQ);
    return;
  }
  StopEngineLampBlink();
  EmptySceneRamps();
  if (gPrefs.asioProtocol && gRestartAsio) {
    CloseAsioDriver();
    OpenAsioDriver();
    gRestartAsio = 0;
  }
  gEngineStarted = 1;
  gSampleTime = 0;
  // The format in force for the whole run: rates and depths outside the console's are taken
  // as its defaults. Nothing written while the engine runs changes these.
  const int32_t rate = gPrefs.sampleRate;
  gEngineRate = static_cast<uint32_t>(rate >= MIN_CUSTOM_RATE && rate <= MAX_CUSTOM_RATE ? rate : 44100);
  const int32_t bits = gPrefs.bitResolution;
  gEngineBits = bits == 16 || bits == 20 || bits == 24 ? bits : 16;
  gEngineDither = gPrefs.dither != 0 ? 1 : 0;
  // Block sizes are powers of two from 32 to 1024 frames: a stored size outside is corrected.
  // Every input block wakes one mix pass, so the inputs run at the output block size.
  gPrefs.outBufferSize = static_cast<int32_t>(ValidBlockFrames(gPrefs.outBufferSize));
  gPrefs.inBufferSize = gPrefs.outBufferSize;
  ResetEngineRunState(static_cast<uint32_t>(gPrefs.outBufferSize), static_cast<uint32_t>(gPrefs.inBufferSize));
  SetupDeviceBuffers(gFramesPerBlock, gDeviceBytesPerBlock, gInFramesPerBlock, gInDeviceBytesPerBlock);
  MarkUsedInputDevices();
  MarkUsedOutputDevices();
  bool ok = gFirstInSlot >= 0 && gFirstOutSlot >= 0;
  // Nothing would tell the operator why the button did nothing: say which side is missing.
  if (gFirstInSlot < 0)
    ShowDeviceWarning("No Audio In Device Assigned!\nCheck Audio Device Setup Options!");
  else if (gFirstOutSlot < 0)
    ShowDeviceWarning("No Audio Out Device Assigned!\nCheck Audio Device Setup Options!");
  gUsedInCount = gUsedOutCount = gInsDeliveredThisCycle = gOutsDoneThisCycle = 0;
  for (int s = 0; ok && s < DEVICE_SLOTS; ++s)
    if (gInSlotUsed[s]) {
      if (OpenWaveInDevice(gEngineRate, gEngineBits, s) != 0) ok = false;
      else ++gUsedInCount;
    }
  for (int s = 0; ok && s < DEVICE_SLOTS; ++s)
    if (gOutSlotUsed[s]) {
      if (OpenWaveOutDevice(gEngineRate, gEngineBits, s) != 0) ok = false;
      else ++gUsedOutCount;
    }
  if (!ok) {
    gEngineRunState = ENG_STOPPED;
    CloseUsedDevices();
    gEngineStarted = 0;
    SendEngineStopped();
    return;
  }
  gEngineRunState = ENG_RUNNING;
  PostControlOut(gCurrentMixer, 0, CTL_ENGINE_RUNNING, 1);
  // The start resets every meter; remotes learn of the start itself, not of each meter.
  gQuietMeterReset = 1;
  PrepareEngineStart(gSampleTime);
  gQuietMeterReset = 0;
  StartAllFx(1, gSampleTime, FX_POSITION_ORIGIN);
  LoadDitherTable();
  for (uint32_t i = 0; i < gOutPreload + 1; ++i) PreloadEngineCycle();
  DrawEngineLamp(1);
  GreyEngineMenus();
  StartMixWorkers();
  StartWaveDevices(-1);
  if (gNetworkMode == NET_MODE_HOST) {
    gNetArgs.A = ENG_RUNNING;
    SendToRemotes(NM_ENGINE_STARTED, 0, NET_DEST_ALL, 0);
  }
}

// ============================================================================================
// Stop
// ============================================================================================
void RequestEngineStop(int32_t reason) {
  StopMtcTrigger();
  StopMtcChase();
  if (gEngineRunning == 0) return;
  if (gPollThreadActive) {
    gStopReason = reason;
    if (reason != ENGSTOP_FORCED) {
      SignalMixEvent();
      return;
    }
    SetNoticeText("", "Forcing Engine Shutdown...");
    ShowNotice(-1, -1, 240, 82, 1000, -1);
  }
  HandleEngineStop();
}

void HandleEngineStop() {
  if (gNetworkMode == NET_MODE_REMOTE) {
    SendToHost(NM_STOP_ENGINE_REQ);
    return;
  }
  if (gEngineRunState == ENG_STOPPED) {
    gStopReported = 0;
    return;
  }
  gSyncActive = 0;
  CloseNotice();
  StopEngine();
  if (gLinkActive) SendLinkCommand(LINK_NOTIFY_STOP, 0);
  ShowStopMessage(gStopReason);
  // A driver reset stops the engine only to start it again on the reopened driver.
  if (gStopReason == ENGSTOP_ASIO_RESET) {
    CloseAsioDriver();
    OpenAsioDriver();
    gRestartRequest = RESTART_REQUESTED;
  }
  gStopReason = ENGSTOP_NONE;
  gStopReported = 0;
  gEngineRunState = ENG_STOPPED;
  SendEngineStopped();
  if (gSyncMode == SYNC_CHASE_MTC) StartMtcChase();
  if (gRestartRequest == RESTART_REQUESTED) {
    gRestartRequest = 0;
    StartEngine();
  } else {
    gRestartRequest = 0;
  }
}

void StopEngine() {
  if (gEngineRunState == ENG_STOPPED) return;
  // A fade cut short by the stop leaves no value half way: every ramp lands on its target.
  EmptySceneRamps();
  StopWaveDevices(-1);
  StopMixWorkers();
  CloseUsedDevices();
  ResetAllMeterDisplays();
  StopAllFx();
  ResetCpuLoadReadout();
  gEngineStarted = 0;
  DrawEngineLamp(0);
  EnableEngineMenus();
  PostControlOut(gCurrentMixer, 0, CTL_LINK_STOPPED, 1);
  PostControlOut(gCurrentMixer, 0, CTL_ENGINE_RUNNING, 0);
  SendEngineStopped();
}

// ============================================================================================
// Mix pass and load
// ============================================================================================
// Percent of the audio time of 4 blocks that 4 passes took. The span is taken in whole
// milliseconds; below one millisecond (small blocks at high rates) microseconds are used.
uint32_t ComputeCpuLoad(uint32_t ticks, uint64_t frequency, uint32_t framesPerBlock, uint32_t rate) {
  if (frequency == 0 || rate == 0) return 0;
  const uint64_t spanMs = uint64_t{framesPerBlock} * 4 * 1000 / rate;
  uint64_t load;
  if (spanMs != 0) {
    const uint64_t tenthsMs = uint64_t{ticks} * 10000 / frequency;
    load = tenthsMs * 10 / spanMs;
  } else {
    const uint64_t spanUs = uint64_t{framesPerBlock} * 4 * 1000000 / rate;
    const uint64_t us = uint64_t{ticks} * 1000000 / frequency;
    load = spanUs ? us * 100 / spanUs : 99;
  }
  return load > 99 ? 99 : static_cast<uint32_t>(load);
}

void RunEngineCycle() {
  if (gStopReason == ENGSTOP_NONE) {
    RunMixPass();
    StorePilvoOutOffsets();
  }
}

void RunMixPass() {
  const uint64_t start = gReadCpuCounter ? gReadCpuCounter() : 0;
  if (gStopReason == ENGSTOP_NONE) {
    RunMixPassChains();
    EndMixCycle();
    if (gCpuLoadCountdown) --gCpuLoadCountdown;
  }
  if (gReadCpuCounter) {
    const uint64_t end = gReadCpuCounter();
    gCpuLoadTicks += static_cast<uint32_t>(end - start);
    if (gCpuLoadCountdown == 0) {
      gCpuLoad = ComputeCpuLoad(gCpuLoadTicks, gCpuCounterFrequency, gFramesPerBlock, gEngineRate);
      gCpuLoadCountdown = 4;
      gCpuLoadTicks = 0;
    }
  }
}

void PreloadEngineCycle() {
  if (gStopReason == ENGSTOP_NONE) FillDeviceRingsSilence();
}

// ============================================================================================
// End of pass
// ============================================================================================
namespace {

// Input rings and return feeds hold whole blocks of their own size; after a slip each read
// offset is put one block behind its write offset, on the block grid, dropping what lagged.
void RealignChannelRings() {
  auto realign = [](InputRing& r) {
    const uint32_t size = RingBytes(r.base, r.end);
    if (size == 0 || gBytesPerBlock == 0) return;
    if (r.readPos == r.writePos) return;
    r.readPos = r.writePos >= gBytesPerBlock ? r.writePos - gBytesPerBlock : size - gBytesPerBlock;
  };
  for (InputRing& r : gInputRings) realign(r);
  for (ReturnFeed& r : gReturnFeeds[0]) realign(r);
}

}  // namespace

void EndMixCycle() {
  EnterCriticalSection(&gAudioBufferLock);
  gSampleTime += gFramesPerBlock;
  if (gLinkActive) AdvanceLinkPositions();
  if (!gAnyPilvoIn && gInSlipCount > gInSlipCorrected) {
    gInSlipCorrected = gInSlipCount;
    gSlipCorrectRequest = 1;
  }
  if (!gAnyPilvoOut && gOutSlipCount > gOutSlipCorrected) {
    gOutSlipCorrected = gOutSlipCount;
    gSlipCorrectRequest = 1;
  }
  if (gSlipCorrectRequest) {
    gSlipCorrectRequest = 0;
    gInRingReadPos = (gInRingWritePos + DEVICE_RING_BYTES - gInRingLead % DEVICE_RING_BYTES) % DEVICE_RING_BYTES;
    gOutRingReadPos = (gOutRingWritePos + DEVICE_RING_BYTES - gOutRingLead % DEVICE_RING_BYTES) % DEVICE_RING_BYTES;
    RealignChannelRings();
  }
  if (gInputMeterTapRequest) {
    gInputMeterTap = gInputMeterTapRequest;
    gInputMeterTapRequest = 0;
  }
  if (gOutputMeterTapRequest) {
    gOutputMeterTap = gOutputMeterTapRequest;
    gOutputMeterTapRequest = 0;
  }
  if (gRoutingChanged) {
    gRoutingChanged = 0;
    BuildProcessingLists();
    ResyncMixBuses();
    PostMainWindowMessage(WMU_CLEAR_METERS, 0, 0);
  }
  LeaveCriticalSection(&gAudioBufferLock);
  // One step message at a time: a busy UI thread gets no queue of them, and its next run
  // takes the steps that fell due meanwhile.
  if (gSceneRampState.load(std::memory_order_relaxed) != 0 && gSceneRampStepPending.exchange(1) == 0)
    PostMainWindowMessage(WMU_SCENE_RAMP_STEP, 0, 0);
}

// ============================================================================================
// Readouts and meters
// ============================================================================================
// After a rebuild of the processing lists: every clip latch and maximum peak is cleared and
// every meter shown at rest, the aux masters as aux meters.
void ClearAllMeters() {
  EnterCriticalSection(&gDisplayLock);
  for (int m = 0; m < ENGINE_MIXERS; ++m) {
    for (int c = 0; c < AUX_METER_BASE; ++c) {
      ClearMeterClip(m, c);
      ResetChannelMeter(m, c);
    }
    for (int k = AUX_METER_BASE; k < METERS_PER_MIXER; ++k) {
      ClearMeterClip(m, k);
      ResetAuxMasterMeter(m, k);
    }
    for (int i = 0; i < ENGINE_INPUTS; ++i) ResetGainReductionMeter(m, i);
  }
  LeaveCriticalSection(&gDisplayLock);
}

void ResetCpuLoadReadout() {
  EnterCriticalSection(&gDisplayLock);
  gCpuLoad = gCpuLoadShown = 0;
  gCpuLoadReadoutCountdown = 8;
  gCpuLoadReadoutSnap = 1;
  DrawCpuLoadReadout();
  LeaveCriticalSection(&gDisplayLock);
}
