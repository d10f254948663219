// The serial port and the time-of-day wait.
#include "links/links.h"

// Keeps the serial port choice as a number, 1 or 2, with 0 for none; choosing the port already
// chosen switches it back to 0.
int32_t gCommPort = 0;
int32_t gCommBaudRate = 9600, gCommByteSize = 8, gCommStopBits = 0, gCommParity = 0;
HANDLE gCommHandle = nullptr;

void OpenCommPort(int port) {
  if (port != 1 && port != 2) return;
  gCommPort = gCommPort == port ? 0 : port;
}
void CloseCommPort() { gCommPort = 0; }
int ApplyCommPortSettings() { return 0; }
void UpdateCommPortMenuText() {}
void FormatCommPortMenuText(char* out, int size) { if (size > 0) out[0] = 0; }
void ResetEngineTimeStamps() {}
