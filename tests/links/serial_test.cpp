// The serial port on pseudo-terminals whose far ends a peer program holds: the line settings
// the slave gets for each row of settings, the toggle, COM2 closing COM1, a missing and a busy
// device, a setting the terminal cannot take, and the menu text.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <termios.h>

#include "midi_fixture.h"

namespace {

// Runs the serial layer against pseudo-terminals held open by a forked peer program, which writes
// the line settings it sees to a report file. SetUp starts the peer, waits for it to be ready and
// points the COM1 and COM2 environment variables at the slave paths it reports. The tests then set
// the global comm settings, open or reconfigure a port, and compare the report, the port state and
// the recorded message boxes. Those settings are shared by all tests here, so they go back to
// 9600, 8, 0, 0 afterwards.
class SerialTest : public MidiTest {
 protected:
  void SetUp() override {
    MidiTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("kuv-serial-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    report_ = (dir_ / "report.txt").string();
    peer_ = fork();
    if (peer_ == 0) {
      execl(KUV_SERIAL_PEER, KUV_SERIAL_PEER, "2", report_.c_str(), "60", static_cast<char*>(nullptr));
      // Reached only when exec fails; the child must leave at once, or it would go on running the
      // tests as a second copy of this process.
      _exit(127);
    }
    ASSERT_GT(peer_, 0);
    // The slave lines are parsed from one reading of the report, so this has to wait for "ready".
    ASSERT_TRUE(ReportHas("ready\n"));
    std::istringstream in(Report());
    std::string word, path;
    int n = 0;
    while (in >> word && word == "slave" && in >> n >> path) setenv(n == 1 ? "KUV_COM1" : "KUV_COM2", path.c_str(), 1);
    gCommBaudRate = 9600, gCommByteSize = 8, gCommStopBits = 0, gCommParity = 0;
  }
  void TearDown() override {
    CloseCommPort();
    // A failed fork leaves -1 here, and kill(-1) would signal every process this user may signal.
    if (peer_ > 0) {
      kill(peer_, SIGKILL);
      waitpid(peer_, nullptr, 0);
    }
    unsetenv("KUV_COM1");
    unsetenv("KUV_COM2");
    std::filesystem::remove_all(dir_);
    gCommBaudRate = 9600, gCommByteSize = 8, gCommStopBits = 0, gCommParity = 0;
    MidiTest::TearDown();
  }
  std::string Report() {
    std::ifstream in(report_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Polls up to 1000 times, 10 ms apart, so about ten seconds before giving up. Only text at or
  // after offset `from` counts, which lets a caller ignore earlier reports.
  bool ReportHas(const std::string& text, size_t from = 0) {
    for (int i = 0; i < 1000; ++i) {
      const std::string r = Report();
      if (r.size() > from && r.find(text, from) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::filesystem::path dir_;
  std::string report_;
  pid_t peer_ = -1;
};

// The slave gets the rate and the stop bits of each row. A pseudo-terminal keeps eight data
// bits without parity whatever it is told (it has no line), so those are checked as the flags
// the layer asks the terminal for.
TEST_F(SerialTest, TheSlaveTakesEachRowOfSettings) {
  OpenCommPort(1);
  ASSERT_EQ(gCommPort, 1) << (gBoxes.empty() ? "" : gBoxes[0]);
  EXPECT_TRUE(ReportHas("1 speed=9600 csize=8 cstopb=0")) << Report();
  // Stop codes 0, 1 and 2 mean 1, 1.5 and 2 stop bits, and parity 1 to 4 means odd, even, mark and
  // space. The 1200 row asks for 1.5 with five data bits, which is accepted and shows as CSTOPB.
  const struct {
    int32_t baud, bits, stop, parity;
    const char* line;
    tcflag_t flags;
  } rows[] = {
      {19200, 7, 2, 1, "1 speed=19200 csize=8 cstopb=1", CS7 | CSTOPB | PARENB | PARODD},
      {2400, 8, 0, 2, "1 speed=2400 csize=8 cstopb=0", CS8 | PARENB},
      {115200, 8, 0, 3, "1 speed=115200 csize=8 cstopb=0", CS8 | PARENB | PARODD | CMSPAR},
      {300, 7, 2, 4, "1 speed=300 csize=8 cstopb=1", CS7 | CSTOPB | PARENB | CMSPAR},
      {1200, 5, 1, 0, "1 speed=1200 csize=8 cstopb=1", CS5 | CSTOPB},
      {9600, 8, 0, 0, "1 speed=9600 csize=8 cstopb=0", CS8},
  };
  for (const auto& r : rows) {
    // Without this mark the last row would match at once, since opening the port already reported
    // the same 9600 line.
    const size_t mark = Report().size();
    gCommBaudRate = r.baud, gCommByteSize = r.bits, gCommStopBits = r.stop, gCommParity = r.parity;
    EXPECT_EQ(ApplyCommPortSettings(), 0) << r.line << (gBoxes.empty() ? "" : gBoxes.back());
    EXPECT_TRUE(ReportHas(r.line, mark)) << r.line << Report().substr(mark);
    DCB dcb;
    ASSERT_TRUE(GetCommState(gCommHandle, &dcb));
    EXPECT_EQ(dcb.BaudRate, static_cast<DWORD>(r.baud));
    // The state read back can't show the row's data bits and parity, so they are put into the DCB
    // by hand before its flags are computed.
    dcb.ByteSize = static_cast<BYTE>(r.bits), dcb.StopBits = static_cast<BYTE>(r.stop), dcb.Parity = static_cast<BYTE>(r.parity);
    EXPECT_EQ(KuvCommLineFlags(&dcb), static_cast<DWORD>(r.flags)) << r.line;
  }
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(SerialTest, SettingsTheTerminalCannotTakeAreRefusedAndTheOldOnesStay) {
  // 4800 baud with two stop bits differs from every refused row, so a partly applied row would
  // show in the state read back.
  gCommBaudRate = 4800, gCommStopBits = 2;
  OpenCommPort(1);
  ASSERT_EQ(gCommPort, 1);
  ASSERT_TRUE(ReportHas("1 speed=4800 csize=8 cstopb=1"));
  // 1.5 stop bits are refused with eight or seven data bits, 14400 as a rate, and nine as a data
  // size.
  const struct {
    int32_t baud, bits, stop;
  } refused[] = {{9600, 8, 1}, {9600, 7, 1}, {14400, 8, 0}, {9600, 9, 0}};
  for (const auto& r : refused) {
    gBoxes.clear();
    gCommBaudRate = r.baud, gCommByteSize = r.bits, gCommStopBits = r.stop;
    EXPECT_EQ(ApplyCommPortSettings(), 1) << r.baud << " " << r.bits << " " << r.stop;
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0], "Comm Port Settings Not Supported By The Device!\n(The Port Keeps Its Previous Settings)");
    DCB dcb;
    ASSERT_TRUE(GetCommState(gCommHandle, &dcb));
    EXPECT_EQ(dcb.BaudRate, 4800u);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
  }
  EXPECT_EQ(gCommPort, 1);  // the port stays open
}

TEST_F(SerialTest, TheSamePortTogglesAndTheOtherPortClosesTheFirst) {
  OpenCommPort(1);
  ASSERT_EQ(gCommPort, 1);
  OpenCommPort(2);
  EXPECT_EQ(gCommPort, 2);
  // COM1 is free again: it opens here, and the console can no longer take it.
  HANDLE mine = CreateFile("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(mine, INVALID_HANDLE_VALUE);
  // Asking for the port that is already open closes it, without a message box.
  OpenCommPort(2);
  EXPECT_EQ(gCommPort, 0);
  EXPECT_EQ(gCommHandle, nullptr);
  EXPECT_TRUE(gBoxes.empty());
  OpenCommPort(1);
  EXPECT_EQ(gCommPort, 0);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0], "Comm Port Not Available Or Currently In Use!");
  CloseHandle(mine);
  // Opening works once the other handle is gone, so the refused attempt left nothing behind that
  // blocks the port.
  OpenCommPort(1);
  EXPECT_EQ(gCommPort, 1);
}

TEST_F(SerialTest, AMissingDeviceIsReportedAndLeavesThePortClosed) {
  // Replaces the slave path from SetUp; TearDown unsets the variable.
  setenv("KUV_COM1", (dir_ / "no-such-tty").c_str(), 1);
  OpenCommPort(1);
  EXPECT_EQ(gCommPort, 0);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0], "Comm Port Not Available Or Currently In Use!");
  // A file that is no terminal is no port either.
  std::ofstream(dir_ / "plain").put('x');
  setenv("KUV_COM1", (dir_ / "plain").c_str(), 1);
  EXPECT_EQ(CreateFile("COM1", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFile("COM3", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

// Needs no port or peer, because the text is built from the globals alone. Stop code 1 prints as
// 1.5 even with eight data bits, a pair the terminal refuses when applied.
TEST(SerialMenuText, ShowsRateBitsStopBitsAndParity) {
  const struct {
    int32_t baud, bits, stop, parity;
    const char* text;
  } cases[] = {
      {9600, 8, 1, 2, "Comm Port Setup\t9600, 8, 1.5, Even"},
      {9600, 8, 0, 0, "Comm Port Setup\t9600, 8, 1, No"},
      {115200, 7, 2, 1, "Comm Port Setup\t115200, 7, 2, Odd"},
      {300, 7, 0, 3, "Comm Port Setup\t300, 7, 1, Mark"},
      {1200, 8, 2, 4, "Comm Port Setup\t1200, 8, 2, Space"},
  };
  for (const auto& c : cases) {
    gCommBaudRate = c.baud, gCommByteSize = c.bits, gCommStopBits = c.stop, gCommParity = c.parity;
    char text[96];
    FormatCommPortMenuText(text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  // No fixture restores the globals for this test.
  gCommBaudRate = 9600, gCommByteSize = 8, gCommStopBits = 0, gCommParity = 0;
}

}  // namespace
