// The serial port: COM1 or COM2 opened with the settings of the preferences and kept open for
// the run, and the menu text that shows its settings. What the port serves is left open: it is
// neither read nor written.
#include <cstdio>

#include "app/app.h"
#include "app/ui/ui.h"
#include "links/links.h"

int32_t gCommPort = 0;
int32_t gCommBaudRate = 9600;
int32_t gCommByteSize = 8;
int32_t gCommStopBits = 0;
int32_t gCommParity = 0;
HANDLE gCommHandle = nullptr;

namespace {
constexpr UINT COMM_PORT_MENU_FIRST = 40272;  // + port: 40273 COM1, 40274 COM2
constexpr UINT COMM_SETUP_MENU = 40275;

void Warn(const char* text) { ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1); }
}  // namespace

void OpenCommPort(int port) {
  if (port != 1 && port != 2) return;
  if (gCommHandle != nullptr) {
    const bool same = gCommPort == port;
    CloseCommPort();
    if (same) return;
  }
  HANDLE h = CreateFile(port == 1 ? "COM1" : "COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) {
    gCommPort = 0;
    Warn("Comm Port Not Available Or Currently In Use!");
    return;
  }
  gCommHandle = h;
  gCommPort = port;
  ApplyCommPortSettings();
  CheckMainMenuItem(COMM_PORT_MENU_FIRST + static_cast<UINT>(port), true);
}

int ApplyCommPortSettings() {
  if (gCommHandle == nullptr) return 0;
  DCB dcb;
  if (!GetCommState(gCommHandle, &dcb)) return 1;
  dcb.BaudRate = static_cast<DWORD>(gCommBaudRate);
  dcb.ByteSize = static_cast<BYTE>(gCommByteSize);
  dcb.StopBits = static_cast<BYTE>(gCommStopBits);
  dcb.Parity = static_cast<BYTE>(gCommParity);
  dcb.fParity = gCommParity != NOPARITY;
  if (SetCommState(gCommHandle, &dcb)) return 0;
  Warn("Comm Port Settings Not Supported By The Device!\n(The Port Keeps Its Previous Settings)");
  return 1;
}

void CloseCommPort() {
  if (gCommHandle != nullptr) CloseHandle(gCommHandle);
  gCommHandle = nullptr;
  gCommPort = 0;
  CheckMainMenuItem(COMM_PORT_MENU_FIRST + 1, false);
  CheckMainMenuItem(COMM_PORT_MENU_FIRST + 2, false);
}

void FormatCommPortMenuText(char* out, int size) {
  static const char* const kStops[3] = {", 1", ", 1.5", ", 2"};
  static const char* const kParities[5] = {", No", ", Odd", ", Even", ", Mark", ", Space"};
  const char* stop = gCommStopBits >= 0 && gCommStopBits <= 2 ? kStops[gCommStopBits] : "";
  const char* parity = gCommParity >= 0 && gCommParity <= 4 ? kParities[gCommParity] : "";
  std::snprintf(out, static_cast<size_t>(size), "Comm Port Setup\t%u, %u%s%s", static_cast<unsigned>(gCommBaudRate),
                static_cast<unsigned>(gCommByteSize), stop, parity);
}

void UpdateCommPortMenuText() {
  char text[96];
  FormatCommPortMenuText(text, sizeof(text));
  SetMainMenuItemText(COMM_SETUP_MENU, text);
}
