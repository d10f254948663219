// Serial ports: "COM1" / "COM2" are the terminal devices the settings name, opened raw and
// exclusive; their DCB line settings map onto termios.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/thread_objects.h"
#include "io/touch_device.h"

namespace {

// Opens serial ports through CreateFile and translates between the DCB and termios. CreateFile
// first diverts the touch device's name to its own opener, then resolves a port name to a device
// path, claims the terminal, puts it in raw mode and stores the descriptor in a kernel object
// behind the returned handle. GetCommState and SetCommState get back to that descriptor through
// FdOf. SetCommState has KuvCommLineFlags check and encode the line settings before it changes the
// terminal.
constexpr int kSerialObject = 0x434f;  // OBJ_ kind of a serial port

struct SerialRecord : kuv::core::KernelObject {
  int fd = -1;
  // The explicit unlock matters if the descriptor was inherited across a fork: a flock belongs to
  // the shared open file, so close alone would leave it held by the other copy. Both releases need
  // the descriptor still open, hence close comes last.
  ~SerialRecord() override {
    if (fd >= 0) {
      ioctl(fd, TIOCNXCL);
      flock(fd, LOCK_UN);
      close(fd);
    }
  }
};

struct Rate {
  DWORD bits;
  speed_t speed;
};
// Searched in both directions: by speed when reading settings, by bits when checking and applying
// them. A rate missing here is refused by KuvCommLineFlags.
constexpr Rate kRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},         {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {2000000, B2000000}, {4000000, B4000000},
};

// The descriptor of a live serial handle, -1 otherwise.
int FdOf(HANDLE handle) {
  kuv::core::LockObjects();
  kuv::core::KernelObject* o = kuv::core::ObjectOfHandle(handle);
  // The kind check must precede the cast, since other objects, such as the touch device, share the
  // handle table.
  const int fd = o != nullptr && o->kind == kSerialObject ? static_cast<SerialRecord*>(o)->fd : -1;
  kuv::core::UnlockObjects();
  return fd;
}

// An environment variable set to an empty string counts as unset, so the default path applies.
const char* DevicePath(LPCSTR name) {
  if (name == nullptr) return nullptr;
  if (std::strcmp(name, "COM1") == 0) {
    const char* p = std::getenv("KUV_COM1");
    return p != nullptr && p[0] != '\0' ? p : "/dev/ttyS0";
  }
  if (std::strcmp(name, "COM2") == 0) {
    const char* p = std::getenv("KUV_COM2");
    return p != nullptr && p[0] != '\0' ? p : "/dev/ttyS1";
  }
  return nullptr;
}

}  // namespace

HANDLE CreateFile(LPCSTR name, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE) {
  if (kuv::io::IsTouchDeviceName(name)) {
    if (disposition == OPEN_EXISTING) return kuv::io::OpenTouchDevice();
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const char* path = DevicePath(name);
  if (path == nullptr || disposition != OPEN_EXISTING) {
    SetLastError(path == nullptr ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const bool read = (access & GENERIC_READ) != 0, write = (access & GENERIC_WRITE) != 0;
  const int mode = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  // Non-blocking for the open only: a port without carrier would otherwise hold it.
  const int fd = open(path, mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing node or device reports "not found"; every other open failure, such as a
    // permission error, reports "access denied".
    SetLastError(errno == ENOENT || errno == ENXIO || errno == ENODEV ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  termios t;
  // Exclusivity is claimed twice: flock turns away another program that also takes the lock,
  // without waiting for it, and TIOCEXCL makes later opens of the terminal fail, except privileged
  // ones.
  if (!isatty(fd) || tcgetattr(fd, &t) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
    const bool busy = errno == EWOULDBLOCK || errno == EBUSY;
    close(fd);
    SetLastError(busy ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  cfmakeraw(&t);
  // CLOCAL ignores the modem control lines, so a three-wire cable without carrier works; CREAD
  // enables the receiver.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
  // Blocking mode is restored here; with VMIN 1 and VTIME 0 a read then waits until at least one
  // byte arrives.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto* record = new SerialRecord;
  record->kind = kSerialObject;
  record->fd = fd;
  kuv::core::LockObjects();
  HANDLE h = kuv::core::NewHandle(record);
  kuv::core::UnlockObjects();
  if (h == nullptr) {
    // The record already owns the descriptor, so its destructor releases the port; a separate
    // close here would close it twice.
    delete record;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

BOOL GetCommState(HANDLE port, LPDCB dcb) {
  const int fd = FdOf(port);
  termios t;
  if (fd < 0 || dcb == nullptr || tcgetattr(fd, &t) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Zeroing supplies the defaults for what follows: one stop bit, no parity, and a BaudRate of 0
  // when the terminal's speed is not in the table.
  std::memset(dcb, 0, sizeof(*dcb));
  dcb->DCBlength = sizeof(DCB);
  dcb->fBinary = 1;
  const speed_t speed = cfgetospeed(&t);
  for (const Rate& r : kRates)
    if (r.speed == speed) dcb->BaudRate = r.bits;
  switch (t.c_cflag & CSIZE) {
    case CS5: dcb->ByteSize = 5; break;
    case CS6: dcb->ByteSize = 6; break;
    case CS7: dcb->ByteSize = 7; break;
    default: dcb->ByteSize = 8; break;
  }
  // Needs ByteSize filled in first, because the same CSTOPB flag reads as 1.5 stop bits with five
  // data bits and as 2 otherwise.
  if (t.c_cflag & CSTOPB) dcb->StopBits = dcb->ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
  if (t.c_cflag & PARENB) {
    const bool odd = (t.c_cflag & PARODD) != 0;
    dcb->fParity = 1;
    if (t.c_cflag & CMSPAR)
      dcb->Parity = odd ? MARKPARITY : SPACEPARITY;
    else
      dcb->Parity = odd ? ODDPARITY : EVENPARITY;
  }
  dcb->fOutxCtsFlow = dcb->fRtsControl = (t.c_cflag & CRTSCTS) != 0;
  return TRUE;
}

// Returns the c_cflag bits for size, parity and stop bits; the baud rate is checked but not
// encoded. For example, 7 data bits, even parity and two stop bits give CS7 | CSTOPB | PARENB.
// Compare the result with KUV_COMM_REFUSED, not with zero: CS5 is 0 on Linux, so 5 data bits, no
// parity and one stop bit give 0.
DWORD KuvCommLineFlags(const DCB* dcb) {
  if (dcb == nullptr) return KUV_COMM_REFUSED;
  bool known = false;
  for (const Rate& r : kRates) known = known || r.bits == dcb->BaudRate;
  static constexpr tcflag_t kSizes[4] = {CS5, CS6, CS7, CS8};
  // One and a half stop bits exist only with five data bits (CSTOPB then means 1.5).
  const bool stopOk = dcb->StopBits == ONESTOPBIT || dcb->StopBits == TWOSTOPBITS ||
                      (dcb->StopBits == ONE5STOPBITS && dcb->ByteSize == 5);
  if (!known || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > SPACEPARITY || !stopOk) return KUV_COMM_REFUSED;
  // The range check above keeps the index within 0 to 3; 7 data bits pick kSizes[2], CS7.
  tcflag_t c = kSizes[dcb->ByteSize - 5];
  if (dcb->StopBits != ONESTOPBIT) c |= CSTOPB;
  switch (dcb->Parity) {
    case ODDPARITY: c |= PARENB | PARODD; break;
    case EVENPARITY: c |= PARENB; break;
    // CMSPAR makes the parity bit constant, and PARODD then selects mark (1) rather than space
    // (0).
    case MARKPARITY: c |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: c |= PARENB | CMSPAR; break;
    default: break;
  }
  return static_cast<DWORD>(c);
}

BOOL SetCommState(HANDLE port, const DCB* dcb) {
  const int fd = FdOf(port);
  termios old;
  if (fd < 0 || dcb == nullptr || tcgetattr(fd, &old) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const DWORD line = KuvCommLineFlags(dcb);
  if (line == KUV_COMM_REFUSED) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  speed_t speed = 0;
  // The search always finds a match, because KuvCommLineFlags has already checked the rate against
  // this table.
  for (const Rate& r : kRates)
    if (r.bits == dcb->BaudRate) speed = r.speed;
  termios t = old;
  // The old bits must go first: the size is a multi-bit field, so OR-ing CS7 onto an existing CS8
  // would leave CS8.
  t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  t.c_cflag |= static_cast<tcflag_t>(line) | CLOCAL | CREAD;
  t.c_iflag = dcb->Parity != NOPARITY ? (t.c_iflag | INPCK) : (t.c_iflag & ~INPCK);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  // A driver may take less than asked without an error: the rate and the stop bits are read
  // back, and one it did not take leaves the old line settings in place. (A pseudo-terminal has
  // no line: it keeps eight data bits without parity whatever it is told.)
  termios got;
  if (tcsetattr(fd, TCSANOW, &t) != 0 || tcgetattr(fd, &got) != 0 || cfgetospeed(&got) != speed ||
      (got.c_cflag & CSTOPB) != (t.c_cflag & CSTOPB)) {
    tcsetattr(fd, TCSANOW, &old);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
