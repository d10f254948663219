// The 3M MicroTouch device: "\\.\TwTouchDevice1" is the node named by KUV_TOUCH_DEVICE, opened
// read-only and non-blocking. A hidraw node hands over one report per read; a named pipe or a
// file (the stand-in tests use) is cut into reports of the device's fixed size. The report-enable
// control is answered here: the panel's hidraw node sends reports without being asked.
#include "io/touch_device.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/thread_objects.h"

namespace {

constexpr int kTouchObject = 0x5444;  // OBJ_ kind of the touch device
constexpr DWORD kReportBytes = 61;    // report id and 60 bytes of contact records

struct TouchDeviceRecord : kuv::core::KernelObject {
  int fd = -1;
  bool stream = false;      // a pipe or file: cut into reports
  DWORD reportsEnabled = 0;
  ~TouchDeviceRecord() override {
    if (fd >= 0) close(fd);
  }
};

// The record of a live touch device handle (object lock held), null otherwise.
TouchDeviceRecord* RecordOf(HANDLE handle) {
  kuv::core::KernelObject* o = kuv::core::ObjectOfHandle(handle);
  return o != nullptr && o->kind == kTouchObject ? static_cast<TouchDeviceRecord*>(o) : nullptr;
}

}  // namespace

namespace kuv::io {

bool IsTouchDeviceName(LPCSTR name) { return name != nullptr && std::strcmp(name, KUV_MICROTOUCH_DEVICE_NAME) == 0; }

HANDLE OpenTouchDevice() {
  const char* path = std::getenv("KUV_TOUCH_DEVICE");
  if (path == nullptr || path[0] == '\0') {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto* record = new TouchDeviceRecord;
  record->kind = kTouchObject;
  record->fd = fd;
  record->stream = !S_ISCHR(st.st_mode);
  kuv::core::LockObjects();
  HANDLE h = kuv::core::NewHandle(record);
  kuv::core::UnlockObjects();
  if (h == nullptr) {
    delete record;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

}  // namespace kuv::io

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes, LPDWORD read, void* overlapped) {
  if (read != nullptr) *read = 0;
  kuv::core::LockObjects();
  TouchDeviceRecord* r = RecordOf(file);
  const int fd = r != nullptr ? r->fd : -1;
  const bool stream = r != nullptr && r->stream;
  kuv::core::UnlockObjects();
  if (fd < 0 || overlapped != nullptr || (buffer == nullptr && bytes > 0)) {
    SetLastError(fd < 0 ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const size_t want = stream && bytes > kReportBytes ? kReportBytes : bytes;
  const ssize_t n = ::read(fd, buffer, want);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return TRUE;
    SetLastError(ERROR_READ_FAULT);
    return FALSE;
  }
  if (read != nullptr) *read = static_cast<DWORD>(n);
  return TRUE;
}

BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inBytes, void* out, DWORD outBytes,
                     LPDWORD returned, void* overlapped) {
  if (returned != nullptr) *returned = 0;
  kuv::core::LockObjects();
  TouchDeviceRecord* r = RecordOf(device);
  if (r == nullptr) {
    kuv::core::UnlockObjects();
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (code != KUV_MICROTOUCH_IOCTL_REPORTS || in == nullptr || inBytes < 4 || overlapped != nullptr) {
    kuv::core::UnlockObjects();
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD on;
  std::memcpy(&on, in, 4);
  r->reportsEnabled = on != 0;
  kuv::core::UnlockObjects();
  if (out != nullptr && outBytes >= 4) {
    std::memcpy(out, &on, 4);
    if (returned != nullptr) *returned = 4;
  }
  return TRUE;
}
