// The user's private folder for the local channel: the message sockets of the user's processes
// and the names of their shared-memory sections live there, out of other users' reach.
//
// $XDG_RUNTIME_DIR/kuv64 when the session has a runtime folder, else /tmp/kuv64-<uid>. The folder
// is created with mode 0700 and used only when it is a real folder (not a link) of this user that
// nobody else may enter; otherwise the process has no channel and says why.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "ipc/ipc_internal.h"

namespace kuv::ipc {

namespace {

std::once_flag gOnce;
std::string gFolder, gFailure;

// sockaddr_un holds 108 bytes; "/wnd-1023" and its terminator must fit after the folder.
constexpr size_t kMaxFolderBytes = 90;

void Claim() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && runtime[0] == '/' ? std::string(runtime) + "/kuv64"
                                                    : "/tmp/kuv64-" + std::to_string(getuid());
  if (folder.size() > kMaxFolderBytes) {
    gFailure = "The Folder " + folder + " Has Too Long A Path.";
    return;
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    gFailure = "The Folder " + folder + " Cannot Be Created (" + strerror(errno) + ").";
    return;
  }
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    gFailure = "The Folder " + folder + " Belongs To Another User Or Is Open To Others.";
    return;
  }
  gFolder = folder;
}

}  // namespace

const std::string& PrivateFolder() {
  std::call_once(gOnce, Claim);
  return gFolder;
}

const std::string& PrivateFolderFailure() {
  std::call_once(gOnce, Claim);
  return gFailure;
}

}  // namespace kuv::ipc
