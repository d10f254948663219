// The VST host's audio side: one engine block through a plug-in (in pieces that fit a plane),
// the initial delay taken out and put back on bypass, MIDI from a device ring into the event
// list, an instrument's further outputs copied to the multi-out planes the engine's routes read,
// and the tail an instrument renders when it is stopped.
//
//   Routes of instrument outputs
//   MIDI input
//   Block processing
//   Stop
#include <algorithm>
#include <cstring>

#include "app/app.h"
#include "engine/engine.h"
#include "fxhost/vst_host.h"
#include "links/midi_control.h"
#include "model/model.h"

namespace {

// The list and its events are shared by all slots; SendMidiEvents refills them on each call.
VstEventList sEventList;
VstMidiEvent sEvents[VST_MAX_EVENTS];
int32_t sStopScratch[VST_PLANE_SAMPLES * 2];

// The plug-in reports this count itself, so it is clamped before it indexes stereoPair, routed or
// the 32 output planes; a negative count becomes 0.
int TrackedOutputs(const VstInstance& s) { return std::clamp(s.numOutputs, 0, VST_MAX_OUTPUTS); }

}  // namespace

// ============================================================================================
// Routes of instrument outputs
// ============================================================================================
void WriteVstRoute(int32_t slot, int channel, int32_t plane, int32_t stereo) {
  if (slot < 0 || slot >= VST_MAX_INSTANCES) return;
  const VstInstance& s = gVstInstances[slot];
  // A solo patch's channel is a solo bus: no input channel belongs to it.
  if (s.ownerSoloPatch || s.ownerMixer < 0 || s.ownerMixer >= FX_MIXERS) return;
  if (channel < 0 || channel >= VST_FIRST_RETURN) return;
  VstOutputRoute& r = gVstOutputRouting[s.ownerMixer][channel];
  // Plane 0 is the main output and takes no route, so here it means "take the route off"; a plane
  // above 0 replaces the route the channel had.
  if (plane == 0 && r.output != 0) {
    r.output = r.stereo = 0;
  } else if (plane > 0) {
    r.output = plane;
    r.stereo = stereo ? 1 : 0;
  }
  gRoutingChanged = 1;
}

// Steps over two outputs at a stereo pair and one otherwise. Six outputs with pairs starting at 0
// and 3 give groups starting at 0, 2, 3 and 5. Group 0 is the main output.
int VstOutputGroups(int32_t slot, int32_t* firstOutput, int maxGroups) {
  if (slot < 0 || slot >= VST_MAX_INSTANCES) return 0;
  const VstInstance& s = gVstInstances[slot];
  const int n = TrackedOutputs(s);
  int groups = 0;
  for (int i = 0; i < n && groups < maxGroups; i += s.stereoPair[i] ? 2 : 1) firstOutput[groups++] = i;
  return groups;
}

// Group g was routed to channel s.channel + g, so the instance must still have the channel its
// routes were written for. Group 0 is left out: it goes back into the block itself.
void ClearVstRoutes(int32_t slot) {
  if (slot < 0 || slot >= VST_MAX_INSTANCES) return;
  VstInstance& s = gVstInstances[slot];
  int32_t first[VST_MAX_OUTPUTS];
  const int groups = VstOutputGroups(slot, first, VST_MAX_OUTPUTS);
  for (int g = 1; g < groups; ++g) {
    const int i = first[g];
    if (!s.routed[i]) continue;
    s.routed[i] = 0;
    if (s.stereoPair[i] && i + 1 < VST_MAX_OUTPUTS) s.routed[i + 1] = 0;
    const int channel = s.channel + g;
    // Another instrument may have routed into the channel since: only this output's route goes.
    if (!s.ownerSoloPatch && s.ownerMixer >= 0 && s.ownerMixer < FX_MIXERS && channel >= 0 && channel < VST_FIRST_RETURN &&
        gVstOutputRouting[s.ownerMixer][channel].output == i)
      WriteVstRoute(slot, channel, 0, 0);
  }
}

// Bit i stands for output i, and each half of a stereo pair has its own bit: outputs 2 and 3
// routed give 0xC.
uint32_t VstRoutedMask(int32_t slot) {
  if (slot < 0 || slot >= VST_MAX_INSTANCES) return 0;
  uint32_t mask = 0;
  for (int i = 0; i < VST_MAX_OUTPUTS; ++i)
    if (gVstInstances[slot].routed[i]) mask |= 1u << i;
  return mask;
}

// A clear bit takes no route away. The set bits first go into routed; then each group after the
// main one is routed, by its first output, to channel s.channel + g.
void ApplyRoutedOutputMask(int32_t slot, uint32_t mask) {
  if (!VstSlotUsed(slot)) return;
  VstInstance& s = gVstInstances[slot];
  const int n = TrackedOutputs(s);
  for (int i = 0; i < n; ++i)
    if (mask & (1u << i)) s.routed[i] = 1;
  int32_t first[VST_MAX_OUTPUTS];
  const int groups = VstOutputGroups(slot, first, VST_MAX_OUTPUTS);
  for (int g = 1; g < groups; ++g) {
    const int i = first[g];
    if (!s.routed[i]) continue;
    const int channel = s.channel + g;
    if (s.ownerSoloPatch || channel < 0 || channel >= VST_FIRST_RETURN) {
      // No input channel to take it: the output stays unused.
      s.routed[i] = 0;
      if (s.stereoPair[i]) s.routed[i + 1] = 0;
      continue;
    }
    if (s.stereoPair[i]) s.routed[i + 1] = 1;
    WriteVstRoute(slot, channel, i, s.stereoPair[i]);
  }
  gRoutingChanged = 1;
}

// Toggles one group, or takes all routes off with 10000. For an instance on channel 4, command
// 10002 is group 1 and switches the route into channel 5; 10001 would be the main output and is
// refused.
void ApplyVstMultiOutCommand(int32_t slot, int32_t command) {
  if (!VstSlotUsed(slot)) return;
  VstInstance& s = gVstInstances[slot];
  int32_t first[VST_MAX_OUTPUTS];
  const int groups = VstOutputGroups(slot, first, VST_MAX_OUTPUTS);
  if (command == 10000) {
    ClearVstRoutes(slot);
    gRoutingChanged = 1;
    return;
  }
  const int g = command - 10001;  // group index from 0; 0 is the main output
  if (g < 1 || g >= groups) return;
  const int i = first[g];
  const int channel = s.channel + g;
  if (s.ownerSoloPatch || channel < 0 || channel >= VST_FIRST_RETURN) return;
  const int32_t on = s.routed[i] ? 0 : 1;
  s.routed[i] = on;
  if (s.stereoPair[i]) s.routed[i + 1] = on;
  WriteVstRoute(slot, channel, on ? i : 0, s.stereoPair[i]);
}

// ============================================================================================
// MIDI input
// ============================================================================================
void OpenVstMidiPort(int32_t slot, int32_t port) {
  if (slot < 0 || slot >= VST_MAX_INSTANCES) return;
  VstInstance& s = gVstInstances[slot];
  if (port < 0 || port >= PLUGIN_MIDI_DEVICES) {
    s.midiPort = -1;
    return;
  }
  // A port opened earlier is not closed here; TakeMidiPort does that before it calls.
  s.midiPort = port;
  OpenPluginMidiInput(port, slot < PLUGIN_MIDI_SLOTS ? slot : -1);
  // Reading starts at the ring's current write position, so records from before the opening are
  // not played.
  s.midiReadPos = __atomic_load_n(&gPluginMidiWriteIndex[port], __ATOMIC_ACQUIRE) % PLUGIN_MIDI_RING_RECORDS;
}

// Leaves midiPort as it is: a caller that gives up the port must reset it, as TakeMidiPort does.
void CloseVstMidiPort(int32_t slot) {
  if (slot < 0 || slot >= VST_MAX_INSTANCES) return;
  VstInstance& s = gVstInstances[slot];
  if (s.midiPort < 0 || s.midiPort >= PLUGIN_MIDI_DEVICES) return;
  ClosePluginMidiInput(s.midiPort, slot < PLUGIN_MIDI_SLOTS ? slot : -1);
  s.midiReadPos = __atomic_load_n(&gPluginMidiWriteIndex[s.midiPort], __ATOMIC_ACQUIRE) % PLUGIN_MIDI_RING_RECORDS;
}

namespace {

// Everything waiting in the device ring, at most 512 events, goes to the plug-in at frame 0.
void SendMidiEvents(int32_t slot) {
  VstInstance& s = gVstInstances[slot];
  const int32_t port = s.midiPort;
  if (port < 0 || port >= PLUGIN_MIDI_DEVICES) return;
  // The write index is read once, so records that arrive during the loop wait for the next call.
  // The acquire load keeps the record reads below from moving ahead of it.
  const uint32_t write = __atomic_load_n(&gPluginMidiWriteIndex[port], __ATOMIC_ACQUIRE) % PLUGIN_MIDI_RING_RECORDS;
  uint32_t read = s.midiReadPos % PLUGIN_MIDI_RING_RECORDS;
  sEventList.count = 0;
  sEventList.reserved = 0;
  while (read != write && sEventList.count < VST_MAX_EVENTS) {
    const PluginMidiRecord r = gPluginMidiRings[port][read];
    read = (read + 1) % PLUGIN_MIDI_RING_RECORDS;
    VstMidiEvent& e = sEvents[sEventList.count];
    std::memset(&e, 0, sizeof(e));
    e.type = VST_EVENT_MIDI;
    e.byteSize = 24;
    e.midiData[0] = r.status;
    e.midiData[1] = r.data1;
    e.midiData[2] = r.data2;
    e.midiData[3] = r.zero;
    sEventList.events[sEventList.count++] = &e;
  }
  // When the list fills up first, this is the first record not taken, and the rest go out with the
  // next call.
  s.midiReadPos = read;
  if (sEventList.count > 0) VstDispatch(slot, VST_EFF_PROCESS_EVENTS, 0, 0, &sEventList, 0.0f);
}

// processReplacing overwrites the output planes while process adds to them, so the planes must be
// cleared before a call that ends in process.
void CallProcess(VstInstance& s, uint32_t frames) {
  VstEffect* e = s.effect;
  VstProcess fn = s.canReplacing && e->processReplacing != nullptr ? e->processReplacing : e->process;
  if (fn != nullptr) fn(e, gVstInputTable, gVstOutputTable, static_cast<int32_t>(frames));
}

// One piece of at most one plane of frames; block holds frames interleaved stereo int32 frames.
void RunPiece(int32_t slot, int32_t* block, uint32_t frames, bool midi) {
  VstInstance& s = gVstInstances[slot];
  // The plug-in is told a block size only when it grows: after 1024, a piece of 512 sends nothing.
  if (s.blockSizeSent < static_cast<int32_t>(frames)) {
    VstDispatch(slot, VST_EFF_SET_BLOCK_SIZE, 0, static_cast<intptr_t>(frames), nullptr, 0.0f);
    s.blockSizeSent = static_cast<int32_t>(frames);
  }
  if (s.synth) {
    if (midi) SendMidiEvents(slot);
  } else {
    if (midi && s.wantsMidi) SendMidiEvents(slot);
    ConvertToVstPlanar(block, gVstInputPlanes[0], frames * 8);
  }
  const int n = TrackedOutputs(s);
  // An accumulating plug-in adds into its planes, so every tracked one starts silent.
  if (!s.canReplacing || s.synth)
    for (int i = 0; i < n; ++i)
      if (s.routed[i] || !s.canReplacing) ClearVstPlane(gVstOutputPlanes[i], frames);
  CallProcess(s, frames);
  // Without outputs the block goes on with what it held.
  if (n == 0) return;
  int next;
  // The main output overwrites the block; next is the first output behind it.
  if (s.stereoPair[0]) {
    ConvertFromVstPlanar(gVstOutputPlanes[0], block, frames * 8);
    next = 2;
  } else {
    ConvertFromVstMono(gVstOutputPlanes[0], block, frames * 8);
    next = 1;
  }
  if (!s.synth) return;
  for (int i = next; i < n; i += s.stereoPair[i] ? 2 : 1) {
    if (!s.routed[i]) continue;
    const int count = s.stereoPair[i] ? 2 : 1;
    for (int k = 0; k < count; ++k) {
      // The output planes are shared by all slots and reused by the next process call, so routed
      // outputs are copied out now.
      CopyDwordCount(gVstOutputPlanes[i + k], gVstMultiOutPlanes[i + k], frames);
      // A bypassed instrument copies nothing and has this set to 1 in ProcessVstBlock; a fresh
      // copy sets it back to 0.
      gVstOutputPending[i + k] = 0;
    }
  }
}

}  // namespace

// ============================================================================================
// Block processing
// ============================================================================================
void ProcessVstBlock(int32_t instance, void* buffer) {
  if (gVstInputPlanes[0] == nullptr || gHostRecord == nullptr || buffer == nullptr || !VstSlotUsed(instance)) return;
  VstInstance& s = gVstInstances[instance];
  HostRecord& h = *gHostRecord;
  if (s.synthDisabled || h.channelsPerFrame == 1 || h.bufferBytes <= 0) return;
  const uint32_t bytes = static_cast<uint32_t>(h.bufferBytes);
  const uint32_t frames = bytes / 8;
  auto* block = static_cast<int32_t*>(buffer);
  if (s.bypassEngaged) {
    if (s.synth) {
      const int n = TrackedOutputs(s);
      for (int i = 0; i < n; ++i)
        if (s.routed[i]) gVstOutputPending[i] = 1;
      return;
    }
    if (s.droppedFrames > 0) {
      // The delay taken out comes back once as silence, as far as the engine's buffer allows.
      const uint32_t room = h.maxBufferBytes > h.bufferBytes ? static_cast<uint32_t>(h.maxBufferBytes) - bytes : 0;
      // With 1000 frames dropped, 8000 bytes are owed; room for 4100 gives a gap of 4096, since
      // the mask keeps whole 8-byte frames. The product is formed in 64 bits so that a large count
      // cannot wrap.
      const uint32_t gap = std::min<uint64_t>(uint64_t{s.droppedFrames} * 8, room) & ~7u;
      auto* bytesPtr = static_cast<uint8_t*>(buffer);
      // The two ranges overlap when the gap is smaller than the block, hence memmove; the sound
      // must move before silence is written over its old place.
      std::memmove(bytesPtr + gap, bytesPtr, bytes);
      std::memset(bytesPtr, 0, gap);
      h.bufferBytes = static_cast<int32_t>(bytes + gap);
      // The delay is armed again for the end of bypass, and clearing droppedFrames keeps later
      // bypassed blocks from getting the silence a second time.
      s.pendingDelay = s.effect->initialDelay > 0 ? static_cast<uint32_t>(s.effect->initialDelay) : 0;
      s.droppedFrames = 0;
    }
    return;
  }
  // 40000 frames run as pieces of 16384, 16384 and 7232. Just the first takes MIDI, so the ring is
  // read once a block.
  for (uint32_t done = 0; done < frames;) {
    const uint32_t piece = std::min(frames - done, VST_PLANE_SAMPLES);
    RunPiece(instance, block + size_t{done} * 2, piece, done == 0);
    done += piece;
  }
  if (s.pendingDelay > 0) {
    if (frames < s.pendingDelay) {
      // With 1500 frames pending, a block of 1024 is held back whole and 476 stay pending.
      s.pendingDelay -= frames;
      s.droppedFrames += frames;
      h.bufferBytes = 0;
    } else {
      h.bufferBytes = static_cast<int32_t>((frames - s.pendingDelay) * 8);
      s.droppedFrames += s.pendingDelay;
      s.pendingDelay = 0;
    }
  }
}

// ============================================================================================
// Stop
// ============================================================================================
void StopVstInstance(int32_t instance) {
  if (gVstInputPlanes[0] == nullptr || !VstSlotUsed(instance)) return;
  VstInstance& s = gVstInstances[instance];
  if (s.synthDisabled) return;
  if (s.synth) {
    FxScopedLock lock(gFxPatchLock);
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const uint32_t frames = std::clamp<uint32_t>(gFramesPerBlock, 1, VST_PLANE_SAMPLES);
    std::memset(sStopScratch, 0, size_t{frames} * 8);
    // This piece also delivers MIDI still waiting in the ring, such as note-offs, before the tail
    // is measured.
    RunPiece(instance, sStopScratch, frames, true);
    // At most 300 blocks, 153600 frames at 512 each, so an instrument that keeps sounding cannot
    // keep the loop going.
    for (int tail = 0; tail < 300; ++tail) {
      // Without this an accumulating plug-in would add to the last round's sound and the peak
      // would not fall.
      ClearVstPlane(gVstOutputPlanes[0], frames);
      if (s.stereoPair[0]) ClearVstPlane(gVstOutputPlanes[1], frames);
      CallProcess(s, frames);
      if (s.stereoPair[0]) ConvertFromVstPlanar(gVstOutputPlanes[0], sStopScratch, frames * 8);
      else ConvertFromVstMono(gVstOutputPlanes[0], sStopScratch, frames * 8);
      if (MeasureBufferPeak(sStopScratch, frames * 8) < 1000) break;
    }
    SetCursor(old != nullptr ? old : LoadCursor(nullptr, IDC_ARROW));
  }
  // Value 0 switches the plug-in off; an effect gets just this call.
  VstDispatch(instance, VST_EFF_MAINS_CHANGED, 0, 0, nullptr, 0.0f);
}
