// Processes over posix_spawn: command lines split into argument vectors (never a shell),
// process handles with exit codes, and the "open" verb through xdg-open.
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win32.h"

extern char** environ;

namespace kuv::process {

// Splits a command line by the Windows rules: blanks separate words, double quotes group,
// 2n backslashes before a quote give n backslashes and a quote that groups, 2n+1 give n and a
// literal quote; other backslashes are literal.
std::vector<std::string> SplitCommandLine(const char* line) {
  std::vector<std::string> words;
  if (!line) return words;
  const char* p = line;
  for (;;) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) break;
    std::string word;
    bool quoted = false;
    while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
      if (*p == '\\') {
        size_t n = 0;
        while (p[n] == '\\') n++;
        if (p[n] == '"') {
          word.append(n / 2, '\\');
          p += n;
          if (n % 2) {
            word += '"';
            p++;
          }
        } else {
          word.append(n, '\\');
          p += n;
        }
        continue;
      }
      if (*p == '"') {
        if (quoted && p[1] == '"') {  // "" inside quotes: a literal quote
          word += '"';
          p += 2;
          continue;
        }
        quoted = !quoted;
        p++;
        continue;
      }
      word += *p++;
    }
    words.push_back(std::move(word));
  }
  return words;
}

namespace {

struct ProcessRecord {
  pid_t pid = 0;
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  DWORD exitCode = STILL_ACTIVE;
};

constexpr uintptr_t kHandleTag = 0x50000000u;  // process handles: tag | slot << 2
constexpr size_t kMaxHandles = 4096;

std::mutex gTableLock;
std::vector<std::shared_ptr<ProcessRecord>> gTable(1);

std::shared_ptr<ProcessRecord> RecordOf(HANDLE h) {
  uintptr_t v = (uintptr_t)h;
  if ((v & 0xF0000003u) != kHandleTag || v > 0xFFFFFFFFu) return nullptr;
  size_t slot = (v & 0x0FFFFFFFu) >> 2;
  std::lock_guard lk(gTableLock);
  return slot < gTable.size() ? gTable[slot] : nullptr;
}

HANDLE NewHandle(std::shared_ptr<ProcessRecord> record) {
  std::lock_guard lk(gTableLock);
  for (size_t i = 1; i < gTable.size(); i++) {
    if (!gTable[i]) {
      gTable[i] = std::move(record);
      return (HANDLE)(kHandleTag | (i << 2));
    }
  }
  if (gTable.size() >= kMaxHandles) return nullptr;
  gTable.push_back(std::move(record));
  return (HANDLE)(kHandleTag | ((gTable.size() - 1) << 2));
}

// Waits for the child on a thread of its own, so that it never lingers as a zombie.
void Reap(std::shared_ptr<ProcessRecord> record) {
  std::thread([record] {
    int status = 0;
    pid_t r;
    do {
      r = waitpid(record->pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    DWORD code = 0;
    if (r == record->pid) {
      if (WIFEXITED(status)) code = (DWORD)WEXITSTATUS(status);
      else if (WIFSIGNALED(status)) code = 128u + (DWORD)WTERMSIG(status);
    }
    std::lock_guard lk(record->lock);
    record->exitCode = code;
    record->done = true;
    record->ended.notify_all();
  }).detach();
}

DWORD ErrorOfErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
  }
  return ERROR_INVALID_PARAMETER;
}

// Starts argv[0] (through PATH when it holds no '/'); 0 or an errno value.
int Spawn(const std::string& program, const std::vector<std::string>& args, char* const* env, const char* dir,
          pid_t* pid) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (dir && *dir) {
    struct stat st;
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
      posix_spawn_file_actions_destroy(&actions);
      return ENOENT;
    }
    posix_spawn_file_actions_addchdir_np(&actions, dir);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with default signal handling and an empty signal mask.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  int rc = program.find('/') != std::string::npos
               ? posix_spawn(pid, program.c_str(), &actions, &attr, argv.data(), env)
               : posix_spawnp(pid, program.c_str(), &actions, &attr, argv.data(), env);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

// Starts a program and reaps it; the record, or null with the last error set.
std::shared_ptr<ProcessRecord> Start(const std::string& program, const std::vector<std::string>& args,
                                     char* const* env, const char* dir) {
  if (program.empty() || args.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  auto record = std::make_shared<ProcessRecord>();
  int rc = Spawn(program, args, env, dir, &record->pid);
  if (rc != 0) {
    SetLastError(ErrorOfErrno(rc));
    return nullptr;
  }
  Reap(record);
  return record;
}

}  // namespace

}  // namespace kuv::process

using namespace kuv::process;

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA,
                    LPPROCESS_INFORMATION info) {
  std::vector<std::string> args = SplitCommandLine(commandLine);
  std::string program = applicationName ? applicationName : (args.empty() ? "" : args[0]);
  if (args.empty() && applicationName) args.push_back(applicationName);
  // The environment block: NUL-separated strings ended by an empty one (at most 64 KiB).
  std::vector<std::string> envStrings;
  std::vector<char*> envPointers;
  char* const* env = environ;
  if (environment) {
    const char* p = (const char*)environment;
    size_t total = 0;
    while (*p && total < 65536) {
      size_t n = strnlen(p, 65536 - total);
      envStrings.emplace_back(p, n);
      total += n + 1;
      p += n + 1;
    }
    for (std::string& s : envStrings) envPointers.push_back(s.data());
    envPointers.push_back(nullptr);
    env = envPointers.data();
  }
  auto record = Start(program, args, env, currentDirectory);
  if (!record) return FALSE;
  HANDLE h = NewHandle(record);
  if (info) {
    info->hProcess = h;
    info->hThread = nullptr;
    info->dwProcessId = (DWORD)record->pid;
    info->dwThreadId = (DWORD)record->pid;
  } else if (h) {
    KuvCloseProcessHandle(h);
  }
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  auto record = RecordOf(process);
  if (!record || !exitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lk(record->lock);
  *exitCode = record->done ? record->exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT) {
  auto record = RecordOf(process);
  if (!record) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lk(record->lock);
  if (!record->done) kill(record->pid, SIGKILL);
  return TRUE;
}

BOOL KuvCloseProcessHandle(HANDLE process) {
  uintptr_t v = (uintptr_t)process;
  if (!RecordOf(process)) return FALSE;
  std::lock_guard lk(gTableLock);
  gTable[(v & 0x0FFFFFFFu) >> 2].reset();
  return TRUE;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT) {
  if (verb && strcasecmp(verb, "open") != 0) return (HINSTANCE)(uintptr_t)SE_ERR_NOASSOC;
  if (!file || !*file) return (HINSTANCE)(uintptr_t)SE_ERR_FNF;
  std::string path = file;
  bool url = path.find("://") != std::string::npos || path.rfind("mailto:", 0) == 0;
  if (!url && path[0] != '/' && directory && *directory) path = std::string(directory) + "/" + path;
  std::vector<std::string> args;
  std::string program;
  struct stat st;
  if (url) {
    program = "xdg-open";
    args = {program, file};
  } else if (stat(path.c_str(), &st) != 0) {
    return (HINSTANCE)(uintptr_t)SE_ERR_FNF;
  } else if (S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0) {
    program = path.find('/') == std::string::npos ? "./" + path : path;
    args = SplitCommandLine(parameters);
    args.insert(args.begin(), program);
  } else {
    program = "xdg-open";
    args = {program, path};
  }
  auto record = Start(program, args, environ, directory);
  if (!record) {
    DWORD e = GetLastError();
    return (HINSTANCE)(uintptr_t)(e == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED
                                  : e == ERROR_NOT_ENOUGH_MEMORY ? SE_ERR_OOM : SE_ERR_FNF);
  }
  return (HINSTANCE)(uintptr_t)42;
}
