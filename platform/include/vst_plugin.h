/* The VST 2.x-shaped plug-in interface of this console, written here for its own host and its
 * own test plug-ins. It holds only what the host uses: the effect record, the dispatcher opcodes
 * the host sends, the host callback opcodes it answers, the time-information record, the MIDI
 * event list, the output-properties record, the editor rectangle and the entry signature.
 *
 * Layout choices (all ours, fixed by the static assertions below, little-endian, 64-bit):
 * - Every call takes (effect, int32 opcode, int32 index, intptr value, pointer, float) and
 *   returns an intptr, in the platform's C calling convention.
 * - The effect record's fields are in the order given below, pointers first.
 * - A plug-in library is a shared object "NAME.so" that exports one entry by name, looked up in
 *   this order: "VSTPluginMain", "main", "Main". The entry takes the host callback and returns the
 *   plug-in's effect record, or null when it cannot make one.
 * - An editor (opcode VST_EFF_EDIT_OPEN) receives the console's window handle (a platform HWND,
 *   cast to a pointer) and builds its view as a child window through the console's platform
 *   layer, which the plug-in links. Plug-ins built against the published VST 2.x interface do not
 *   load: their headers and entry records are not this one, and their editors expect X11 windows.
 * The header is usable from C and C++. */
#ifndef KUV_VST_PLUGIN_H
#define KUV_VST_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define KUV_VST_ASSERT(c, m) static_assert(c, m)
extern "C" {
#else
#define KUV_VST_ASSERT(c, m) _Static_assert(c, m)
#endif

struct VstEffect;

typedef intptr_t (*VstHostCallbackProc)(struct VstEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                    void* ptr, float opt);
typedef intptr_t (*VstDispatcher)(struct VstEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                  void* ptr, float opt);
/* inputs and outputs: arrays of plane pointers, one float32 plane of `frames` samples each. The
 * accumulating form adds into the outputs; the replacing form overwrites them. */
typedef void (*VstProcess)(struct VstEffect* effect, float** inputs, float** outputs, int32_t frames);
typedef void (*VstSetParameter)(struct VstEffect* effect, int32_t index, float value);
typedef float (*VstGetParameter)(struct VstEffect* effect, int32_t index);
typedef struct VstEffect* (*VstEntry)(VstHostCallbackProc host);

/* ---- Effect record ------------------------------------------------------------------------- */
struct VstEffect {
  VstDispatcher dispatcher;        /* +0  opcodes below */
  VstProcess process;              /* +8  accumulating process */
  VstProcess processReplacing;     /* +16 replacing process; used when flags has VST_FLAG_CAN_REPLACE */
  VstSetParameter setParameter;    /* +24 parameter value 0.0-1.0 */
  VstGetParameter getParameter;    /* +32 */
  int32_t numPrograms;             /* +40 */
  int32_t numParams;               /* +44 */
  int32_t numInputs;               /* +48 */
  int32_t numOutputs;              /* +52 */
  int32_t flags;                   /* +56 VST_FLAG_ bits */
  int32_t initialDelay;            /* +60 frames of latency the plug-in adds */
  void* object;                    /* +64 the plug-in's own */
  void* user;                      /* +72 the host's own */
};
KUV_VST_ASSERT(sizeof(struct VstEffect) == 80, "effect record size");
KUV_VST_ASSERT(offsetof(struct VstEffect, numPrograms) == 40 && offsetof(struct VstEffect, flags) == 56 &&
                   offsetof(struct VstEffect, initialDelay) == 60 && offsetof(struct VstEffect, object) == 64,
               "effect record offsets");

#define VST_FLAG_HAS_EDITOR 0x01      /* bit 0 */
#define VST_FLAG_CAN_REPLACE 0x10     /* bit 4 */
#define VST_FLAG_PROGRAM_CHUNKS 0x20  /* bit 5: state travels as one chunk (opcodes 23 / 24) */

/* ---- Dispatcher opcodes (host to plug-in) --------------------------------------------------- */
enum {
  VST_EFF_OPEN = 0,
  VST_EFF_CLOSE = 1,
  VST_EFF_SET_PROGRAM = 2,        /* value = program */
  VST_EFF_GET_PROGRAM = 3,        /* result = current program */
  VST_EFF_SET_PROGRAM_NAME = 4,   /* ptr = text, renames the current program */
  VST_EFF_GET_PROGRAM_NAME = 5,   /* ptr = buffer of VST_NAME_BYTES */
  VST_EFF_SET_SAMPLE_RATE = 10,   /* opt = rate */
  VST_EFF_SET_BLOCK_SIZE = 11,    /* value = frames */
  VST_EFF_MAINS_CHANGED = 12,     /* value 1 resume, 0 suspend */
  VST_EFF_EDIT_GET_RECT = 13,     /* ptr = struct VstRect** that receives the plug-in's rectangle */
  VST_EFF_EDIT_OPEN = 14,         /* ptr = parent window */
  VST_EFF_EDIT_CLOSE = 15,
  VST_EFF_EDIT_IDLE = 19,
  VST_EFF_GET_CHUNK = 23,         /* index 0 whole bank; ptr = void** receiving the data; result = bytes */
  VST_EFF_SET_CHUNK = 24,         /* index 0; value = bytes; ptr = data */
  VST_EFF_PROCESS_EVENTS = 25,    /* ptr = struct VstEventList* */
  VST_EFF_GET_PROGRAM_NAME_INDEXED = 29, /* index = program, value -1, ptr = buffer of VST_NAME_BYTES */
  VST_EFF_GET_OUTPUT_PROPERTIES = 34,    /* index = output, ptr = struct VstPinProperties*; 1 = answered */
  VST_EFF_GET_CATEGORY = 35,      /* VST_CATEGORY_INSTRUMENT for an instrument */
  VST_EFF_CAN_DO = 51             /* ptr = text; 1 = yes */
};
#define VST_CATEGORY_INSTRUMENT 2
#define VST_NAME_BYTES 256        /* program-name buffers the host hands out */

/* ---- Host callback opcodes (plug-in to host) ------------------------------------------------ */
enum {
  VST_HOST_VERSION = 1,           /* answers 2400 */
  VST_HOST_CURRENT_ID = 2,
  VST_HOST_PIN_CONNECTED = 4,     /* index = pin; 0 = connected */
  VST_HOST_GET_TIME = 7,          /* value = request mask; answers a struct VstTimeInfo* */
  VST_HOST_GET_BLOCK_SIZE = 17,
  VST_HOST_GET_VENDOR_STRING = 32,  /* ptr = buffer of 64 bytes */
  VST_HOST_GET_PRODUCT_STRING = 33, /* ptr = buffer of 64 bytes */
  VST_HOST_GET_VENDOR_VERSION = 34,
  VST_HOST_CAN_DO = 37            /* ptr = text */
};

/* ---- Time information ----------------------------------------------------------------------- */
struct VstTimeInfo {
  double samplePos;               /* +0 */
  double sampleRate;              /* +8 */
  double nanoSeconds;             /* +16 */
  double ppqPos;                  /* +24 musical position in quarter notes */
  double tempo;                   /* +32 beats per minute */
  double barStartPos;             /* +40 */
  double cycleStartPos;           /* +48 */
  double cycleEndPos;             /* +56 */
  int32_t timeSigNumerator;       /* +64 */
  int32_t timeSigDenominator;     /* +68 */
  int32_t smpteOffset;            /* +72 */
  int32_t smpteFrameRate;         /* +76 */
  int32_t samplesToNextClock;     /* +80 */
  int32_t flags;                  /* +84 */
};
KUV_VST_ASSERT(sizeof(struct VstTimeInfo) == 88 && offsetof(struct VstTimeInfo, timeSigNumerator) == 64 &&
                   offsetof(struct VstTimeInfo, smpteFrameRate) == 76 && offsetof(struct VstTimeInfo, flags) == 84,
               "time information offsets");
#define VST_TIME_NANOS_VALID 0x100
#define VST_TIME_PPQ_VALID 0x200
#define VST_TIME_TEMPO_VALID 0x400
#define VST_TIME_BARS_VALID 0x800
#define VST_TIME_CYCLE_VALID 0x1000
#define VST_TIME_SIG_VALID 0x2000
#define VST_TIME_SMPTE_VALID 0x4000
#define VST_TIME_CLOCK_VALID 0x8000

/* ---- MIDI events ---------------------------------------------------------------------------- */
struct VstMidiEvent {
  int32_t type;                   /* +0  1 = MIDI */
  int32_t byteSize;               /* +4  24 */
  int32_t deltaFrames;            /* +8  frame offset within the block */
  int32_t flags;                  /* +12 0 */
  int32_t noteLength;             /* +16 0 */
  int32_t noteOffset;             /* +20 0 */
  uint8_t midiData[4];            /* +24 status, data 1, data 2, 0 */
  int8_t detune;                  /* +28 0 */
  uint8_t noteOffVelocity;        /* +29 0 */
  uint8_t reserved[2];            /* +30 0 */
};
KUV_VST_ASSERT(sizeof(struct VstMidiEvent) == 32, "event size");
#define VST_EVENT_MIDI 1
#define VST_MAX_EVENTS 512

struct VstEventList {
  int32_t count;                  /* +0 */
  intptr_t reserved;              /* +8 0 */
  struct VstMidiEvent* events[VST_MAX_EVENTS]; /* +16 */
};
KUV_VST_ASSERT(offsetof(struct VstEventList, events) == 16 && sizeof(struct VstEventList) == 16 + 8 * VST_MAX_EVENTS,
               "event list layout");

/* ---- Output properties and editor rectangle ------------------------------------------------ */
struct VstPinProperties {
  char label[64];                 /* +0 */
  int32_t flags;                  /* +64 VST_PIN_ bits */
  char reserved[60];              /* +68 */
};
KUV_VST_ASSERT(sizeof(struct VstPinProperties) == 128 && offsetof(struct VstPinProperties, flags) == 64,
               "pin properties layout");
#define VST_PIN_IS_STEREO 2       /* bit 1: the output starts a stereo pair */

struct VstRect {
  int16_t top, left, bottom, right;
};
KUV_VST_ASSERT(sizeof(struct VstRect) == 8, "rectangle size");

#ifdef __cplusplus
}
#endif
#endif
