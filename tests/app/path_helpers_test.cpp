// Path helpers: folders, file-name parts and drive / network path conversion.
#include <cstring>

#include "app_fixture.h"

namespace {
// Runs the path helpers and the click test for rectangles over small tables of inputs and expected
// results. Four of the path helpers rewrite a MAX_PATH buffer in place, so the input is copied
// there first; GetFileNamePart writes to a second buffer. The drive and network conversions also
// read the computer name and the share table from globals, which their test fills first and
// empties at the end.
struct PathCase {
  const char* in;
  const char* out;
};

TEST(PathHelpers, TruncateToFolder) {
  // A leading slash alone is no place to cut: "/KUV64" gains a slash, while "/opt/KUV64/KUV64"
  // loses its last part.
  const PathCase cases[] = {
      {"/opt/KUV64/KUV64", "/opt/KUV64/"}, {"", "/"}, {"KUV64", "KUV64/"},
      {"/KUV64", "/KUV64/"},               {"/opt/", "/opt/"},
  };
  for (const PathCase& c : cases) {
    char path[MAX_PATH];
    std::strcpy(path, c.in);
    TruncateToFolder(path);
    EXPECT_STREQ(path, c.out) << "'" << c.in << "'";
  }
}

TEST(PathHelpers, GetFileNamePart) {
  const PathCase cases[] = {
      {"/Mix/Show.mxs", "Show.mxs"}, {"C:Show.mxs", "Show.mxs"}, {"S", "S"}, {"", ""}, {"/", "/"},
      {"Show.mxs", "Show.mxs"},
  };
  for (const PathCase& c : cases) {
    char out[MAX_PATH];
    GetFileNamePart(c.in, out);
    EXPECT_STREQ(out, c.out) << "'" << c.in << "'";
  }
}

TEST(PathHelpers, AppendBackslashLeavesEmptyAndEndedPaths) {
  // An empty path stays empty here, where TruncateToFolder turns it into "/".
  const PathCase cases[] = {{"", ""}, {"/Mix", "/Mix/"}, {"/Mix/", "/Mix/"}};
  for (const PathCase& c : cases) {
    char path[MAX_PATH];
    std::strcpy(path, c.in);
    AppendBackslash(path);
    EXPECT_STREQ(path, c.out);
  }
}

TEST(PathHelpers, DriveAndNetworkPathsConvertBothWays) {
  std::strcpy(gComputerName, "FohRack");
  // Shares are indexed by drive letter, so D is slot 3; an empty name means the drive has no
  // share.
  std::strcpy(gDriveShares['D' - 'A'], "Shows");
  std::strcpy(gDriveShares['E' - 'A'], "");
  const PathCase toNetwork[] = {
      {"D:/Mix/Show.mxs", "//FohRack/Shows/Mix/Show.mxs"},
      {"d:/Mix/Show.mxs", "//FohRack/Shows/Mix/Show.mxs"},
      {"E:/Mix/Show.mxs", "E:/Mix/Show.mxs"},  // no share for the drive
      {"1:/Mix", "1:/Mix"},
      {"/opt/Mix", "/opt/Mix"},
      {"", ""},
  };
  for (const PathCase& c : toNetwork) {
    char path[MAX_PATH];
    std::strcpy(path, c.in);
    DrivePathToNetworkPath(path);
    EXPECT_STREQ(path, c.out) << c.in;
  }
  // Computer and share names match in any letter case, and the drive letter comes back as a
  // capital.
  const PathCase toDrive[] = {
      {"//fohrack/SHOWS/Mix/Show.mxs", "D:/Mix/Show.mxs"},
      {"//MonRack/Shows/Mix/Show.mxs", "//MonRack/Shows/Mix/Show.mxs"},  // another computer
      {"//FohRack/Other/Mix", "//FohRack/Other/Mix"},                   // no drive has the share
      {"/opt/Mix/Show.mxs", "/opt/Mix/Show.mxs"},                       // a local path
      {"D:/Mix", "D:/Mix"},
  };
  for (const PathCase& c : toDrive) {
    char path[MAX_PATH];
    std::strcpy(path, c.in);
    NetworkPathToDrivePath(path);
    EXPECT_STREQ(path, c.out) << c.in;
  }
  gDriveShares['D' - 'A'][0] = '\0';
  gComputerName[0] = '\0';
}

TEST(WindowHelpers, IsLastClickInRectCountsTheEdgesAsInside) {
  const RECT r{10, 20, 30, 40};
  // The right and bottom edges count too, unlike in PtInRect. With the offset 5, 5 the click 35,
  // 45 falls on the corner 30, 40.
  const struct {
    int x, y, dx, dy, inside;
  } cases[] = {{30, 40, 0, 0, 1}, {10, 20, 0, 0, 1}, {31, 40, 0, 0, 0}, {35, 45, 5, 5, 1}, {9, 30, 0, 0, 0}};
  for (const auto& c : cases) {
    gLastClickX = c.x;
    gLastClickY = c.y;
    EXPECT_EQ(IsLastClickInRect(&r, c.dx, c.dy), c.inside) << c.x << "," << c.y;
  }
}
}  // namespace
