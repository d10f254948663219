/* A test plug-in written in C whose entry is named "main": a stereo pass-through with an editor
 * flag and nothing else. */
#include <stdlib.h>
#include <string.h>

#include "vst_plugin.h"

static intptr_t Dispatch(struct VstEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  (void)index, (void)value, (void)opt;
  if (opcode == VST_EFF_CLOSE) free(e);
  if (opcode == VST_EFF_EDIT_GET_RECT && ptr != NULL) {
    static struct VstRect rect = {0, 0, 100, 100};
    *(struct VstRect**)ptr = &rect;
    return 1;
  }
  return 0;
}

static void Replace(struct VstEffect* e, float** in, float** out, int32_t frames) {
  (void)e;
  memcpy(out[0], in[0], (size_t)frames * sizeof(float));
  memcpy(out[1], in[1], (size_t)frames * sizeof(float));
}

__attribute__((visibility("default"))) struct VstEffect* main(VstHostCallbackProc host) {
  (void)host;
  struct VstEffect* e = (struct VstEffect*)calloc(1, sizeof(struct VstEffect));
  if (e == NULL) return NULL;
  e->dispatcher = Dispatch;
  e->processReplacing = Replace;
  e->numInputs = 2;
  e->numOutputs = 2;
  e->flags = VST_FLAG_HAS_EDITOR | VST_FLAG_CAN_REPLACE;
  return e;
}
