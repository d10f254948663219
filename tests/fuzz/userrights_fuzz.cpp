// The host's user rights list file: a sound image is taken whole and writes back as read.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "links/links.h"
#include "links/user_rights.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UserRightsList list;
  DefaultUserRightsList(list);
  const int32_t n = size > USER_RIGHTS_FILE_READ_MAX ? USER_RIGHTS_FILE_READ_MAX : static_cast<int32_t>(size);
  if (!ParseUserRightsImage(data, n, list)) return 0;
  for (const auto& name : list.names)
    if (std::memchr(name, 0, sizeof(name)) == nullptr) __builtin_trap();
  uint8_t image[USER_RIGHTS_FILE_BYTES];
  UserRightsImage(list, image);
  UserRightsList again;
  DefaultUserRightsList(again);
  if (!ParseUserRightsImage(image, USER_RIGHTS_FILE_BYTES, again) ||
      std::memcmp(again.rights, list.rights, sizeof(list.rights)) != 0)
    __builtin_trap();
  return 0;
}
