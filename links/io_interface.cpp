// I/O interface client: the preamplifier words of the FOH inputs.
#include "links/links.h"
#include "model/model.h"

int32_t gIoihConnected = 0;
int32_t gIoInterfaceControlActive = 0;
void (*gIoInterfaceHook)(uint32_t, int, int32_t) = nullptr;

void SendIoInterfaceParam(int channel, int parameter, int32_t value) {
  // Only inputs carry preamplifier words; the same word numbers of returns and outputs are
  // reserved and must not reach the unit as channels beyond its 120.
  if (!gIoihConnected || channel < 0 || channel >= INPUT_COUNT) return;
  if (parameter < CP_IN_IOIH_GAIN || parameter > CP_IN_IOIH_PAD) return;
  if (gIoInterfaceHook)
    gIoInterfaceHook(IOIH_PARAM_0 + static_cast<uint32_t>(parameter - CP_IN_IOIH_GAIN), channel, value);
}

// The I/O interface connection. Its socket comes with the I/O interface work; control is off.
int32_t ConnectIoInterface() { return 1; }
void DisconnectIoInterface() { gIoihConnected = 0; }
void ToggleIoInterfaceControl() {}
void PromptIoInterfaceHost() {}
void PromptIoInterfacePort() {}
void OnIoInterfaceSocketEvent(WPARAM, LPARAM) {}
