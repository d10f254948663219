// Launchers: CreateProcess and ShellExecute start programs with an exact argument vector (no
// shell), report exit codes and refuse missing programs and documents.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "win32.h"

namespace fs = std::filesystem;

namespace {

// A folder with a recording stub: a program that writes each argument on a line of the file
// named by KUV_ARGV_OUT and exits with 7.
struct LauncherFixture : ::testing::Test {
  fs::path dir;
  fs::path out;
  std::string oldPath;

  void SetUp() override {
    char tmpl[] = "/tmp/kuv_launch_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    out = dir / "argv.txt";
    for (const char* name : {"recorder", "xdg-open"}) {
      fs::path stub = dir / name;
      std::ofstream f(stub);
      f << "#!/bin/sh\n: > \"$KUV_ARGV_OUT.tmp\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$KUV_ARGV_OUT.tmp\"; done\n"
           "pwd > \"$KUV_ARGV_OUT.pwd\"\nmv \"$KUV_ARGV_OUT.tmp\" \"$KUV_ARGV_OUT\"\nexit 7\n";
      f.close();
      chmod(stub.c_str(), 0755);
    }
    setenv("KUV_ARGV_OUT", out.c_str(), 1);
    oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", oldPath.c_str(), 1);
    fs::remove_all(dir);
  }
  // The recorded arguments, once the stub has written them.
  std::vector<std::string> Recorded() {
    for (int i = 0; i < 500 && !fs::exists(out); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines;
    std::ifstream f(out);
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    fs::remove(out);
    return lines;
  }
  static DWORD WaitExit(HANDLE h) {
    EXPECT_EQ(WaitForSingleObject(h, 5000), (DWORD)WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(h, &code));
    return code;
  }
};

TEST_F(LauncherFixture, CreateProcessPassesTheExactArgumentVector) {
  char line[] = "recorder \"two words\" semi;colon $HOME `id` a\\\\b \"say \\\"hi\\\"\" 'single' *";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcess(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi));
  EXPECT_NE(pi.dwProcessId, 0u);
  std::vector<std::string> expected = {"two words", "semi;colon", "$HOME", "`id`", "a\\\\b", "say \"hi\"", "'single'", "*"};
  EXPECT_EQ(Recorded(), expected);
  EXPECT_EQ(WaitExit(pi.hProcess), 7u);
  std::ifstream pwd(out.string() + ".pwd");
  std::string cwd;
  std::getline(pwd, cwd);
  EXPECT_EQ(fs::canonical(cwd), fs::canonical(dir));  // started in the folder asked for
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  DWORD code;
  EXPECT_FALSE(GetExitCodeProcess(pi.hProcess, &code));  // closed handles fail harmlessly
}

TEST_F(LauncherFixture, MissingProgramsAndDocumentsFail) {
  char line[] = "no-such-program-kuv arg";
  PROCESS_INFORMATION pi = {};
  SetLastError(0);
  EXPECT_FALSE(CreateProcess(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ((uintptr_t)ShellExecute(nullptr, "open", (dir / "missing.rtf").c_str(), nullptr, nullptr, SW_SHOWNORMAL),
            (uintptr_t)SE_ERR_FNF);
  EXPECT_EQ((uintptr_t)ShellExecute(nullptr, "print", out.c_str(), nullptr, nullptr, SW_SHOWNORMAL), (uintptr_t)SE_ERR_NOASSOC);
  // Without xdg-open on the PATH, opening a document fails at once.
  fs::path doc = dir / "notes.rtf";
  std::ofstream(doc) << "x";
  setenv("PATH", "/nonexistent-kuv", 1);
  EXPECT_LE((uintptr_t)ShellExecute(nullptr, "open", doc.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 32u);
}

TEST_F(LauncherFixture, ShellExecuteOpensDocumentsThroughXdgOpenAndRunsPrograms) {
  fs::path doc = dir / "Release Notes; v2.rtf";
  std::ofstream(doc) << "notes";
  EXPECT_GT((uintptr_t)ShellExecute(nullptr, "open", doc.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 32u);
  EXPECT_EQ(Recorded(), std::vector<std::string>{doc.string()});
  EXPECT_GT((uintptr_t)ShellExecute(nullptr, nullptr, "notes.txt", nullptr, dir.c_str(), SW_SHOWNORMAL), 0u);  // relative to the folder
  std::ofstream(dir / "notes.txt") << "n";
  EXPECT_GT((uintptr_t)ShellExecute(nullptr, nullptr, "notes.txt", nullptr, dir.c_str(), SW_SHOWNORMAL), 32u);
  EXPECT_EQ(Recorded(), std::vector<std::string>{(dir / "notes.txt").string()});
  // An executable file is run with its parameters.
  EXPECT_GT((uintptr_t)ShellExecute(nullptr, "open", (dir / "recorder").c_str(), "-x \"a b\"", nullptr, SW_SHOWNORMAL), 32u);
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"-x", "a b"}));
}

}  // namespace
