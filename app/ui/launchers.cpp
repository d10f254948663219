// Launchers of outside programs: the help document and the release notes are opened with the
// desktop's "xdg-open", the on-screen keyboard is the command line a setting names. Each is
// started with an argument vector, never through a shell; the console does not control them
// further, and a helper that cannot be started leaves nothing behind.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "app/ui/ui.h"

namespace {
HANDLE sHelpProcess = nullptr;  // the last help viewer started, while it may still run

// One argument for the command line, quoted by the rules the launcher splits it with:
// backslashes before a quote are doubled and the quote escaped.
std::string Quoted(const std::string& argument) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, '\\');
  out.push_back('"');
  return out;
}

// Starts a command line; the process handle when wanted, closed otherwise. False when it could
// not be started.
bool Start(const std::string& commandLine, HANDLE* process) {
  std::string line = commandLine;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION info{};
  if (!CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return false;
  if (info.hThread != nullptr) CloseHandle(info.hThread);
  if (process != nullptr)
    *process = info.hProcess;
  else
    CloseHandle(info.hProcess);
  return true;
}

std::string ProgramFile(const char* name) { return std::string(gProgramFolder) + name; }
}  // namespace

// The desktop's opener returns once the document is shown; while it still runs, a second
// request would only open the document twice.
void OpenHelp() {
  if (sHelpProcess != nullptr) {
    DWORD code = 0;
    if (GetExitCodeProcess(sHelpProcess, &code) && code == STILL_ACTIVE) return;
    CloseHandle(sHelpProcess);
    sHelpProcess = nullptr;
  }
  Start("xdg-open " + Quoted(ProgramFile(HELP_FILE_NAME)), &sHelpProcess);
}

void ShowReleaseNotes() { Start("xdg-open " + Quoted(ProgramFile(RELEASE_NOTES_FILE_NAME)), nullptr); }

void OpenOnScreenKeyboard() {
  const char* command = std::getenv("KUV_OSK_COMMAND");
  if (command == nullptr || command[0] == '\0') command = DEFAULT_OSK_COMMAND;
  Start(command, nullptr);
}
