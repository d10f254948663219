/*
 * Checks the system calls for processors, memory, program path, folders and files against the real
 * machine and a scratch folder under the temporary directory. The Folders fixture only picks a
 * random folder name; each test creates the folder itself, and TearDown removes it with its
 * contents. Failures are checked by their last-error code as well as by the return value, and then
 * by what is left on disk. Counting the folder's entries shows whether a replacement left a
 * temporary file behind. Write faults are armed with KuvFailNextFileReplace just before the call
 * that is to hit them.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <atomic>

#include "win32.h"

namespace fs = std::filesystem;

TEST(System, ProcessorsAndMemoryAreReported) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  // One bit per processor: 8 processors need a mask with exactly 8 bits set.
  EXPECT_EQ(info.dwNumberOfProcessors, std::bitset<64>(info.dwActiveProcessorMask).count());
  EXPECT_GE(info.dwPageSize, 4096u);
  DWORD_PTR processMask = 0, systemMask = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask));
  EXPECT_EQ(systemMask, info.dwActiveProcessorMask);

  MEMORYSTATUSEX memory{};
  SetLastError(0);
  // The caller has to state the structure's size first; with dwLength still 0 the call is refused.
  EXPECT_FALSE(GlobalMemoryStatusEx(&memory));  // dwLength not set
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  memory.dwLength = sizeof memory;
  ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
  EXPECT_GT(memory.ullTotalPhys, 16ull << 20);
  EXPECT_LE(memory.ullAvailPhys, memory.ullTotalPhys);
  EXPECT_LE(memory.dwMemoryLoad, 100u);
  EXPECT_GE(memory.ullTotalPageFile, memory.ullTotalPhys);
}

TEST(System, TheProgramPathIsTheRunningProgramAndIsCutToTheBuffer) {
  char path[MAX_PATH * 4];
  DWORD length = GetModuleFileName(nullptr, path, sizeof path);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::string(path).size(), length);
  EXPECT_EQ(path[0], '/');
  // Ties the test to the name of its executable: renaming the test program means changing this
  // line.
  EXPECT_EQ(fs::path(path).filename(), "test_platform");
  EXPECT_EQ(GetFileAttributes(path) & FILE_ATTRIBUTE_DIRECTORY, 0u);

  char shortPath[5];
  SetLastError(0);
  // A path that does not fit is cut to 4 characters and a terminator, and the result is the buffer
  // size, 5, not the length of the full path.
  EXPECT_EQ(GetModuleFileName(nullptr, shortPath, sizeof shortPath), 5u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(shortPath), std::string(path, 4));
  // The address of a local buffer is no module handle, so no path is found for it.
  EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(path), path, sizeof path), 0u);
}

class Folders : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("kuv_folders_" + std::to_string(random()));
    GetCurrentDirectory(sizeof startDir_, startDir_);
  }
  void TearDown() override {
    // Done before the removal, since a test may have made the folder below the current directory
    // of the whole process, which later tests share.
    SetCurrentDirectory(startDir_);
    // With an error code remove_all reports trouble instead of throwing out of the cleanup.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static void Write(const std::string& path, const char* text) { std::ofstream(path) << text; }
  // Returns the first line only, and an empty string for a file that cannot be opened, so it suits
  // just the short one-line texts that Write makes here.
  static std::string Read(const std::string& path) {
    std::string text;
    std::getline(std::ifstream(path), text);
    return text;
  }

  fs::path dir_;
  char startDir_[4096];
};

TEST_F(Folders, CreateAttributesMoveAndDelete) {
  std::string dir = dir_.string(), one = Path("one.txt"), two = Path("two.txt");
  ASSERT_TRUE(CreateDirectory(dir.c_str(), nullptr));
  EXPECT_EQ(GetFileAttributes(dir.c_str()), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  Write(one, "one");
  Write(two, "two");
  EXPECT_EQ(GetFileAttributes(one.c_str()), (DWORD)FILE_ATTRIBUTE_NORMAL);

  // Failures, each with its error code; none changes anything.
  struct Case {
    const char* what;
    // A plain function pointer: the lambdas in the table must capture nothing and get the folder
    // and both files as arguments.
    BOOL (*call)(const std::string& dir, const std::string& one, const std::string& two);
    DWORD error;
  } failures[] = {
      {"folder exists", [](auto& d, auto&, auto&) { return CreateDirectory(d.c_str(), nullptr); },
       ERROR_ALREADY_EXISTS},
      {"parent missing",
       [](auto& d, auto&, auto&) { return CreateDirectory((d + "/no/sub").c_str(), nullptr); },
       ERROR_PATH_NOT_FOUND},
      {"move onto a file", [](auto&, auto& o, auto& t) { return MoveFileEx(o.c_str(), t.c_str(), 0); },
       ERROR_ALREADY_EXISTS},
      {"move a missing file",
       [](auto& d, auto&, auto& t) { return MoveFileEx((d + "/none").c_str(), t.c_str(), 0); },
       ERROR_FILE_NOT_FOUND},
      {"delete a folder", [](auto& d, auto&, auto&) { return DeleteFile(d.c_str()); },
       ERROR_ACCESS_DENIED},
      {"delete a missing file", [](auto& d, auto&, auto&) { return DeleteFile((d + "/none").c_str()); },
       ERROR_FILE_NOT_FOUND},
      {"enter a missing folder",
       [](auto& d, auto&, auto&) { return SetCurrentDirectory((d + "/none").c_str()); },
       ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : failures) {
    // Cleared before each call, so an error code left by the previous case cannot satisfy the
    // check.
    SetLastError(0);
    EXPECT_FALSE(c.call(dir, one, two)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_EQ(Read(one), "one");
  EXPECT_EQ(Read(two), "two");
  SetLastError(0);
  EXPECT_EQ(GetFileAttributes((dir + "/none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  EXPECT_TRUE(MoveFileEx(one.c_str(), two.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Read(two), "one");
  EXPECT_EQ(GetFileAttributes(one.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(DeleteFile(two.c_str()));
  EXPECT_EQ(GetFileAttributes(two.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Folders, CurrentDirectoryFollowsSetCurrentDirectory) {
  std::string dir = dir_.string();
  ASSERT_TRUE(CreateDirectory(dir.c_str(), nullptr));
  ASSERT_TRUE(SetCurrentDirectory(dir.c_str()));
  // The temporary directory may be reached through a symbolic link, while the current directory is
  // reported with links resolved.
  std::string expected = fs::canonical(dir_).string();
  char buffer[4096];
  DWORD length = GetCurrentDirectory(sizeof buffer, buffer);
  EXPECT_EQ(length, expected.size());
  EXPECT_EQ(std::string(buffer), expected);
  char small[4] = "abc";
  EXPECT_EQ(GetCurrentDirectory(sizeof small, small), expected.size() + 1);  // size needed
  EXPECT_EQ(std::string(small), "abc");                                     // left alone
  // The border case: a buffer of exactly the path's length has no room for the terminator and gets
  // the size needed, one more. With that one byte added the call succeeds and returns the length
  // without the terminator.
  EXPECT_EQ(GetCurrentDirectory(DWORD(expected.size()), buffer), expected.size() + 1);
  EXPECT_EQ(GetCurrentDirectory(DWORD(expected.size() + 1), buffer), expected.size());
}

TEST_F(Folders, FilesAreReplacedWholeOrNotAtAll) {
  ASSERT_TRUE(CreateDirectory(Path("").c_str(), nullptr));
  const std::string file = Path("data.bin");
  auto contents = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  ASSERT_TRUE(KuvWriteFileReplacing(file.c_str(), "first", 5));
  ASSERT_TRUE(KuvWriteFileReplacing(file.c_str(), "second", 6));
  EXPECT_EQ(contents(), "second");
  // A target that cannot be replaced (a folder of that name) leaves no temporary file behind.
  const std::string folder = Path("sub");
  ASSERT_TRUE(CreateDirectory(folder.c_str(), nullptr));
  EXPECT_FALSE(KuvWriteFileReplacing(folder.c_str(), "x", 1));
  // The two entries are data.bin and the folder sub; a third would be a leftover temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("")), fs::directory_iterator()), 2);
  // A missing folder fails with its reason and touches nothing.
  EXPECT_FALSE(KuvWriteFileReplacing(Path("missing/data.bin").c_str(), "x", 1));
  // Unlike CreateDirectory, which reports ERROR_PATH_NOT_FOUND for a missing parent, the replacing
  // write gives ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(contents(), "second");
}

TEST_F(Folders, SavesOfOneFileAtOnceNeverPublishAPartOfOne) {
  ASSERT_TRUE(CreateDirectory(Path("").c_str(), nullptr));
  const std::string file = Path("mix.bin");
  const std::string a(200000, 'a'), b(150000, 'b');
  // The file must exist before the reader starts, because an empty read counts as a failure. This
  // also means that the name may not vanish for a moment between two replacements.
  ASSERT_TRUE(KuvWriteFileReplacing(file.c_str(), a.data(), a.size()));
  std::atomic<bool> done{false};
  std::atomic<int> failures{0}, reads{0};
  std::string bad;
  std::thread reader([&] {
    while (!done) {
      std::ifstream in(file, std::ios::binary);
      const std::string got(std::istreambuf_iterator<char>(in), {});
      ++reads;
      // The texts differ in letter and length, so a short, mixed or overlong file equals neither.
      // Only the reader thread writes bad, and it is read after the join, so it needs no lock.
      if (got != a && got != b && failures++ == 0) bad = std::to_string(got.size()) + " bytes";
    }
  });
  auto writer = [&](const std::string& data) {
    // Both writers together make 300 replacements of the same file, and each of them has to
    // succeed even when the other is busy.
    for (int i = 0; i < 150; ++i)
      if (!KuvWriteFileReplacing(file.c_str(), data.data(), data.size())) ++failures;
  };
  std::thread w1(writer, a), w2(writer, b);
  w1.join();
  w2.join();
  // Set only after both writers have ended, so the reader keeps looking for as long as they write.
  done = true;
  reader.join();
  EXPECT_EQ(failures.load(), 0) << bad;
  // Without a single read the check for partial files would have passed without testing anything.
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("")), fs::directory_iterator()), 1);  // no temporary left
}

TEST_F(Folders, AFailedReplacementKeepsTheOldFileAndItsMode) {
  ASSERT_TRUE(CreateDirectory(Path("").c_str(), nullptr));
  const std::string file = Path("prefs.bin");
  ASSERT_TRUE(KuvWriteFileReplacing(file.c_str(), "old", 3));
  // 0640 differs from the 0644 that a new file gets under the common umask of 022, so a mode that
  // was not carried over shows up at the end.
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  auto contents = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct Case {
    int stage;
    DWORD error;
  } cases[] = {{KUV_REPLACE_FAIL_WRITE, ERROR_DISK_FULL},
               {KUV_REPLACE_FAIL_SYNC, ERROR_WRITE_FAULT},
               {KUV_REPLACE_FAIL_CLOSE, ERROR_WRITE_FAULT},
               {KUV_REPLACE_FAIL_RENAME, ERROR_WRITE_FAULT}};
  for (const Case& c : cases) {
    // Armed again for each stage. Wherever the replacement breaks off, the old content must stay
    // and the folder must hold one entry.
    KuvFailNextFileReplace(c.stage);
    EXPECT_FALSE(KuvWriteFileReplacing(file.c_str(), "new data", 8)) << c.stage;
    EXPECT_EQ(GetLastError(), c.error) << c.stage;
    EXPECT_EQ(contents(), "old") << c.stage;
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("")), fs::directory_iterator()), 1) << c.stage;
  }
  // The injection is one shot; the saved file keeps the old one's permissions.
  ASSERT_TRUE(KuvWriteFileReplacing(file.c_str(), "new data", 8));
  EXPECT_EQ(contents(), "new data");
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(Folders, CopiesNeverOverwriteAndTellExistsApart) {
  ASSERT_TRUE(CreateDirectory(Path("").c_str(), nullptr));
  const std::string a = Path("a.scn"), b = Path("b.scn"), copy = Path("copy.scn");
  Write(a, "alpha");
  Write(b, "beta");
  auto entries = [&] { return std::distance(fs::directory_iterator(Path("")), fs::directory_iterator()); };
  ASSERT_TRUE(CopyFile(a.c_str(), copy.c_str(), TRUE));
  EXPECT_EQ(Read(copy), "alpha");
  struct Case {
    const char* what;
    // The source and destination of the copy; inject is the stage that is made to fail, or
    // KUV_REPLACE_FAIL_NONE where the paths alone cause the error.
    std::string from, to;
    int inject;
    DWORD error;
  } cases[] = {
      {"destination exists", b, copy, KUV_REPLACE_FAIL_NONE, ERROR_FILE_EXISTS},
      {"source missing", Path("none.scn"), Path("new.scn"), KUV_REPLACE_FAIL_NONE, ERROR_FILE_NOT_FOUND},
      {"source is a folder", Path(""), Path("new.scn"), KUV_REPLACE_FAIL_NONE, ERROR_ACCESS_DENIED},
      {"folder missing", a, Path("none/new.scn"), KUV_REPLACE_FAIL_NONE, ERROR_FILE_NOT_FOUND},
      {"disk full", a, Path("new.scn"), KUV_REPLACE_FAIL_WRITE, ERROR_DISK_FULL},
      {"rename fails", a, Path("new.scn"), KUV_REPLACE_FAIL_RENAME, ERROR_WRITE_FAULT},
  };
  for (const Case& c : cases) {
    KuvFailNextFileReplace(c.inject);
    SetLastError(0);
    EXPECT_FALSE(CopyFile(c.from.c_str(), c.to.c_str(), TRUE)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    // In the first case this file is the destination and b the source, so "beta" here would mean
    // that it was overwritten.
    EXPECT_EQ(Read(copy), "alpha") << c.what;
    EXPECT_EQ(entries(), 3) << c.what;  // a, b, copy: nothing new, no temporary left
  }
  // Leaves no fault armed for the copies that follow.
  KuvFailNextFileReplace(KUV_REPLACE_FAIL_NONE);
  // Without failIfExists the copy replaces.
  ASSERT_TRUE(CopyFile(b.c_str(), copy.c_str(), FALSE));
  EXPECT_EQ(Read(copy), "beta");
  // Two copies racing to one new name: exactly one lands, whole; the other is told it exists.
  for (int round = 0; round < 40; ++round) {
    // A new name in each round, so both copies start with the destination missing.
    const std::string to = Path(("race" + std::to_string(round)).c_str());
    std::atomic<int> landed{0}, existed{0};
    auto copier = [&](const std::string& from) {
      // The last error belongs to the calling thread, so each copier reads the result of its own
      // call. A failure with another code raises neither counter and is caught by the checks
      // below.
      if (CopyFile(from.c_str(), to.c_str(), TRUE)) ++landed;
      else if (GetLastError() == ERROR_FILE_EXISTS) ++existed;
    };
    std::thread t1(copier, a), t2(copier, b);
    t1.join();
    t2.join();
    EXPECT_EQ(landed.load(), 1) << round;
    EXPECT_EQ(existed.load(), 1) << round;
    const std::string got = Read(to);
    EXPECT_TRUE(got == "alpha" || got == "beta") << got;
    fs::remove(to);
  }
  // Each round removed its own file, so only a, b and copy may remain; a temporary left by a
  // losing copy would be counted here.
  EXPECT_EQ(entries(), 3);
}
