// Processes over posix_spawn: command lines split into argument vectors (never a shell),
// process handles with exit codes, and the "open" verb through xdg-open.
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/thread_objects.h"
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

// A started process is a kernel object of the layer: its handle is closed with CloseHandle and
// waited on with WaitForSingleObject, and it is signalled when the process ends.
constexpr int kProcessObject = 3;

struct ProcessRecord : kuv::core::KernelObject {
  pid_t pid = 0;
  DWORD exitCode = STILL_ACTIVE;
};

// The process record of a handle, with the object lock held; null (lock released) for others.
ProcessRecord* LockRecordOf(HANDLE h) {
  kuv::core::LockObjects();
  kuv::core::KernelObject* o = kuv::core::ObjectOfHandle(h);
  if (o && o->kind == kProcessObject) return static_cast<ProcessRecord*>(o);
  kuv::core::UnlockObjects();
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// Waits for the child on a thread of its own, so that it never lingers as a zombie; the thread
// holds a reference to the record until the child has ended.
void Reap(ProcessRecord* record) {
  pid_t pid = record->pid;
  std::thread([record, pid] {
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    DWORD code = 0;
    if (r == pid) {
      if (WIFEXITED(status)) code = (DWORD)WEXITSTATUS(status);
      else if (WIFSIGNALED(status)) code = 128u + (DWORD)WTERMSIG(status);
    }
    kuv::core::LockObjects();
    record->exitCode = code;
    record->signalled = true;
    kuv::core::WakeWaiters(record);
    kuv::core::ReleaseObject(record);
    kuv::core::UnlockObjects();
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

// Starts a program and reaps it: its handle (withHandle), or a non-null marker without one;
// null with the last error set on failure.
HANDLE Start(const std::string& program, const std::vector<std::string>& args, char* const* env, const char* dir,
             bool withHandle, pid_t* pidOut) {
  if (program.empty() || args.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  pid_t pid = 0;
  int rc = Spawn(program, args, env, dir, &pid);
  if (rc != 0) {
    SetLastError(ErrorOfErrno(rc));
    return nullptr;
  }
  if (pidOut) *pidOut = pid;
  auto* record = new ProcessRecord;
  record->kind = kProcessObject;
  record->manualReset = true;
  record->pid = pid;
  record->refs = withHandle ? 2 : 1;  // the handle and the reaper
  kuv::core::LockObjects();
  HANDLE h = withHandle ? kuv::core::NewHandle(record) : (HANDLE)1;
  if (!h) record->refs = 1;  // handle table full: the process runs, unseen
  kuv::core::UnlockObjects();
  Reap(record);
  return h ? h : (HANDLE)1;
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
  pid_t pid = 0;
  HANDLE h = Start(program, args, env, currentDirectory, info != nullptr, &pid);
  if (!h) return FALSE;
  if (info) {
    info->hProcess = h == (HANDLE)1 ? nullptr : h;
    info->hThread = nullptr;
    info->dwProcessId = (DWORD)pid;
    info->dwThreadId = (DWORD)pid;
  }
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ProcessRecord* record = LockRecordOf(process);
  if (!record) return FALSE;
  *exitCode = record->signalled ? record->exitCode : STILL_ACTIVE;
  kuv::core::UnlockObjects();
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT) {
  ProcessRecord* record = LockRecordOf(process);
  if (!record) return FALSE;
  if (!record->signalled) kill(record->pid, SIGKILL);
  kuv::core::UnlockObjects();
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
  if (!Start(program, args, environ, directory, false, nullptr)) {
    DWORD e = GetLastError();
    return (HINSTANCE)(uintptr_t)(e == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED
                                  : e == ERROR_NOT_ENOUGH_MEMORY ? SE_ERR_OOM : SE_ERR_FNF);
  }
  return (HINSTANCE)(uintptr_t)42;
}
