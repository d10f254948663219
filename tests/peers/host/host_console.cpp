// The console's own host code in a process of its own, for the remote's tests: it listens on a
// port with a program folder's network key, serves remotes until it is killed, and reports how
// its connection table changes.
//
//   kuv_host_console FOLDER PORT REMOTE-NAME RIGHTS REPORT
//
// REMOTE-NAME gets RIGHTS (a UR_ value) in the host's rights list. Report lines: "listening" or
// "listen-failed", then "slot S name N rights R updates U view V" whenever a slot changes, and
// "notice TEXT" for each notice.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/ui/ui.h"
#include "links/links.h"
#include "links/net_host.h"
#include "links/user_rights.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "win32_sockets.h"

namespace {
FILE* gReport = nullptr;

void Report(const std::string& line) {
  std::fprintf(gReport, "%s\n", line.c_str());
  std::fflush(gReport);
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WMU_NET_ACCEPT: OnAcceptRemote(lParam); return 0;
    case WMU_NET_SOCKET: OnNetworkSocketEvent(wParam, lParam); return 0;
    case WMU_NET_RELISTEN:
      if (StartHostListening(NET_MODE_HOST) == 0) CheckMainMenuItem(40211, true);
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

std::string SlotLine(int i) {
  const RemoteSlot& s = gRemoteSlots[i];
  char line[200];
  std::snprintf(line, sizeof line, "slot %d name %s rights %d updates %d view %d", i,
                s.declaredMode ? s.computerName : "-", s.declaredMode ? s.userRights : 0, s.updatesEnabled,
                s.viewedMixer);
  return line;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s FOLDER PORT REMOTE-NAME RIGHTS REPORT\n", argv[0]);
    return 2;
  }
  gReport = std::fopen(argv[5], "a");
  if (gReport == nullptr) return 2;
  std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", argv[1]);
  CreateCriticalSections();
  InitConsoleModel();
  SetDefaultPreferences();
  WSADATA d;
  if (WSAStartup(MAKEWORD(1, 1), &d) != 0) return 2;
  DefaultUserRightsList(gUserRightsList);
  std::snprintf(gUserRightsList.names[1], USER_RIGHTS_NAME_BYTES, "%s", argv[3]);
  gUserRightsList.rights[1] = std::atoi(argv[4]);
  gShowNoticeHook = [](const NoticeCall& c) { Report(std::string("notice ") + (c.text ? c.text : "")); };
  gShowMessageBoxHook = [](const char* text, const char*, uint32_t, int) {
    Report(std::string("box ") + (text ? text : ""));
    return MBR_OK;
  };
  WNDCLASS wc{};
  wc.lpfnWndProc = MainProc;
  wc.lpszClassName = "KUV_HOST_CONSOLE";
  RegisterClass(&wc);
  gMainWindow = CreateWindowEx(0, "KUV_HOST_CONSOLE", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (gMainWindow == nullptr) return 2;
  gPrefs.tcpPort = std::atoi(argv[2]);
  ToggleHostMode(NET_MODE_HOST);
  Report(gNetworkMode == NET_MODE_HOST ? "listening" : "listen-failed");
  std::string last[NET_SLOTS];
  for (;;) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    for (int i = 1; i < NET_SLOTS; ++i) {
      const std::string line = SlotLine(i);
      if (line != last[i] && (gRemoteSlots[i].socket != 0 || !last[i].empty())) Report(line);
      last[i] = line;
    }
    Sleep(2);
  }
}
