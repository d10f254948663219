// Program entry: main hands the command line to WinMain, which starts the console, runs the
// message loop and shuts everything down again.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/resources/program_resources.h"
#include "files/files.h"
#include "prefs/prefs.h"

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  gInstance = instance;
  KuvRegisterProgramResources(gProgramResourceArchive, gProgramResourceArchiveSize);
  if (int error = StartUp()) {
    char text[256];
    LoadStartupErrorText(error, text, sizeof(text));
    ShowStartupError(text);
    ShutDown();
    return 0;
  }
  std::snprintf(gCommandLine, sizeof(gCommandLine), "%s", commandLine != nullptr ? commandLine : "");
  OpenCommandLineSession();
  if (gPrefs.shutdownSessionRecall) LoadShutdownSession();
  MSG msg{};
  int exitCode = 0;
  for (;;) {
    BOOL got = GetMessage(&msg, nullptr, 0, 0);
    if (got == 0) {
      exitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (got < 0) break;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  ShutDown();
  return exitCode;
}

int main(int argc, char** argv) {
  // The one argument is a session file; a path with blanks is passed quoted as on Windows.
  char commandLine[COMMAND_LINE_CHARS] = "";
  if (argc > 1) std::snprintf(commandLine, sizeof(commandLine), "\"%s\"", argv[1]);
  return WinMain(GetModuleHandle(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
}
