// Rights texts, the rights list file, and the host's check of each request against the
// requester's rights.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "links/links.h"
#include "links/user_rights.h"

namespace {

// Packs the values as little-endian 32-bit words, the form in which the requests below carry their
// fields. The cast to unsigned comes before the shift, so negative values give their two's
// complement bytes: -2 becomes FE FF FF FF.
std::vector<uint8_t> Ints(std::initializer_list<int32_t> v) {
  std::vector<uint8_t> b;
  for (int32_t x : v)
    for (int i = 0; i < 4; i++) b.push_back((uint8_t)((uint32_t)x >> (8 * i)));
  return b;
}

TEST(UserRights, TextsOfEveryRightAndOthersLeaveTheBuffer) {
  struct Case {
    int32_t rights;
    const char* text;
  } cases[] = {{UR_NO_ACCESS, "NO ACCESS"}, {1, "PER MON-1"},  {24, "PER MON-24"},   {UR_FOH, "FOH"},
               {UR_MON, "MON"},             {UR_MON_FOH, "MON-FOH"}, {25, "unchanged"}, {-1, "unchanged"},
               {103, "unchanged"}};
  for (auto& c : cases) {
    // The buffer is filled anew for each case, so a value without a text (25, -1, 103) has to
    // leave this word in place and cannot pass on the text of the case before.
    char out[USER_RIGHTS_TEXT_BYTES] = "unchanged";
    FormatUserRights(c.rights, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.rights;
  }
}

TEST(UserRights, ListFileRoundTripsAndADamagedImageChangesNothing) {
  UserRightsList list;
  DefaultUserRightsList(list);
  strcpy(list.names[1], "Stage-Left");
  list.rights[1] = 7;
  list.rights[0] = UR_MON_FOH;
  uint8_t image[USER_RIGHTS_FILE_BYTES];
  UserRightsImage(list, image);
  UserRightsList back;
  DefaultUserRightsList(back);
  ASSERT_TRUE(ParseUserRightsImage(image, sizeof image, back));
  // The comparison takes in the whole name fields, so the bytes behind the terminators have to
  // survive the round trip too.
  EXPECT_EQ(memcmp(&back, &list, sizeof list), 0);

  // Breaks a fresh copy of the good image in one way, then expects the parser to refuse it without
  // having written anything to the target.
  auto damaged = [&](auto change) {
    std::vector<uint8_t> bad(image, image + sizeof image);
    change(bad);
    UserRightsList target;
    DefaultUserRightsList(target);
    UserRightsList before = target;
    EXPECT_FALSE(ParseUserRightsImage(bad.data(), (int32_t)bad.size(), target));
    EXPECT_EQ(memcmp(&before, &target, sizeof target), 0);
  };
  // Offsets used from here on: name 1 starts at 64, the host's right at 192 and the right of entry
  // 1 at 196, where the good image holds 7.
  damaged([](std::vector<uint8_t>& b) { b.resize(203); });
  damaged([](std::vector<uint8_t>& b) { memset(b.data() + 64, 'x', 64); });  // name without NUL
  damaged([](std::vector<uint8_t>& b) { b[196] = 25; });                    // entry 1: no such right
  damaged([](std::vector<uint8_t>& b) { b[192] = 0; });                     // host: NO ACCESS
  damaged([](std::vector<uint8_t>& b) { b[192] = 3; });                     // host: per-MON
}

TEST(UserRights, RemotesGetTheirListedRightAndNeverTheHostEntry) {
  UserRightsList list;
  DefaultUserRightsList(list);
  strcpy(list.names[1], "Stage-Left");
  list.rights[1] = UR_MON;
  // The right is set so that a lookup matching this entry would show up as UR_FOH.
  list.rights[2] = UR_FOH;  // entry 2 has no name
  EXPECT_EQ(LookupRemoteRights(list, "STAGE-left"), UR_MON);
  // A remote that calls itself by the host's name must not inherit the host's right.
  EXPECT_EQ(LookupRemoteRights(list, "Host/Master"), UR_NO_ACCESS);
  EXPECT_EQ(LookupRemoteRights(list, ""), UR_NO_ACCESS);
  EXPECT_EQ(LookupRemoteRights(list, "Elsewhere"), UR_NO_ACCESS);
}

TEST(UserRights, EachRightAgainstEachRequestCategory) {
  // The order must match the columns of allowed below, as both are read with the same index.
  const int32_t R[] = {UR_NO_ACCESS, 5, UR_MON, UR_FOH, UR_MON_FOH};
  struct Case {
    const char* what;
    int32_t type;
    // Where a request is bound to a mixer, the first word selects it: 0 is FOH, 5 is MON 5, -1 all
    // mixers and -2 all MON. Numbers outside these, such as 25 or INT32_MIN, are refused even with
    // MON-FOH. Type 30444 carries a flag instead, 1 for FOH.
    std::vector<uint8_t> payload;
    bool allowed[5];  // NO ACCESS, PER MON-5, MON, FOH, MON-FOH
  } cases[] = {
      {"engine start", 30202, {}, {0, 0, 0, 1, 1}},
      {"meter decay", 30270, Ints({1}), {0, 0, 0, 1, 1}},
      {"session close", 30100, Ints({0}), {0, 0, 1, 1, 1}},
      {"scene clear", 30126, {}, {0, 0, 1, 1, 1}},
      {"parameter on FOH", 30400, Ints({0, 1, 2, 3}), {0, 0, 0, 1, 1}},
      {"parameter on MON 5", 30400, Ints({5, 1, 2, 3}), {0, 1, 1, 1, 1}},
      {"parameter on MON 6", 30400, Ints({6, 1, 2, 3}), {0, 0, 1, 1, 1}},
      {"parameter on all mixers", 30400, Ints({-1, 1, 2, 3}), {0, 0, 0, 1, 1}},
      {"parameter on all MON", 30400, Ints({-2, 1, 2, 3}), {0, 0, 1, 1, 1}},
      {"parameter on mixer 25", 30400, Ints({25, 1, 2, 3}), {0, 0, 0, 0, 0}},
      {"parameter on INT_MIN", 30400, Ints({INT32_MIN, 1, 2, 3}), {0, 0, 0, 0, 0}},
      {"order of MON 5", 30410, Ints({5}), {0, 1, 1, 1, 1}},
      {"pre-FX on FOH", 30420, Ints({0, 1, 2, 3, 0}), {0, 0, 0, 1, 1}},
      {"clear all mixers", 30140, Ints({-1}), {0, 0, 0, 1, 1}},
      {"clear MON 5", 30140, Ints({5}), {0, 1, 1, 1, 1}},
      {"FOH solo FX", 30444, Ints({1}), {0, 0, 0, 1, 1}},
      {"MON solo FX", 30444, Ints({0}), {0, 0, 1, 1, 1}},
      {"group", 30310, {}, {0, 0, 0, 1, 1}},
      {"own solos cleared", 30402, {}, {0, 1, 1, 1, 1}},
      {"hello", 30300, {}, {1, 1, 1, 1, 1}},
      {"view mixer", 30404, Ints({3}), {1, 1, 1, 1, 1}},
      {"unknown type", 30555, {}, {0, 0, 0, 0, 0}},
  };
  for (auto& c : cases)
    for (int i = 0; i < 5; i++)
      EXPECT_EQ(RemoteRequestAllowed(R[i], c.type, c.payload.data(), (int32_t)c.payload.size()), c.allowed[i])
          << c.what << " with rights " << R[i];
}

}  // namespace
