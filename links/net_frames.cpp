// Framing of the console network and the layout table of the remote-to-host requests.
#include "links/net_frames.h"
#include "links/net_codec.h"

#include <cstring>

namespace {

// Cuts the received byte stream into frames and checks each payload's byte count against its
// type's layout. FeedNetStream appends a chunk to the stream's buffer, takes every frame that is
// complete, asks the checker for a verdict and passes accepted payloads to the handler.
// CheckRequestLayout is such a checker: it binds the request table to CheckNetLayout, which does
// the size arithmetic. State lives in the NetStream, which needs ResetNetStream before its first
// chunk and after it was broken.
const NetLayout kRequestLayouts[] = {
    {30100, NET_LK_INTS, 1, 0, 0},      {30102, NET_LK_TEXT, 1, 260, 0},   {30104, NET_LK_TEXT, 0, 260, 0},
    {30106, NET_LK_TEXT, 0, 260, 0},    {30108, NET_LK_TEXT, 0, 260, 0},   {30110, NET_LK_INTS, 0, 0, 0},
    {30120, NET_LK_TEXT, 3, 260, 0},    {30122, NET_LK_RECORD, 0, 0, 0},   {30124, NET_LK_TEXT, 1, 260, 0},
    {30126, NET_LK_INTS, 0, 0, 0},      {30128, NET_LK_TEXT, 2, 260, 0},   {30130, NET_LK_TEXT, 1, 260, 0},
    {30140, NET_LK_INTS, 1, 0, 0},      {30142, NET_LK_INTS, 1, 0, 0},     {30200, NET_LK_INTS, 0, 0, 0},
    {30202, NET_LK_INTS, 0, 0, 0},      {30204, NET_LK_INTS, 0, 0, 0},     {30254, NET_LK_INTS, 2, 0, 0},
    {30258, NET_LK_INTS, 2, 0, 0},      {30270, NET_LK_INTS, 1, 0, 0},     {30272, NET_LK_INTS, 1, 0, 0},
    {30274, NET_LK_INTS, 1, 0, 0},      {30276, NET_LK_INTS, 3, 0, 0},     {30278, NET_LK_INTS, 3, 0, 0},
    {30280, NET_LK_INTS, 1, 0, 0},      {30282, NET_LK_INTS, 2, 0, 0},     {30284, NET_LK_INTS, 1, 0, 0},
    {30286, NET_LK_INTS, 2, 0, 0},      {30288, NET_LK_INTS, 4, 0, 0},     {30290, NET_LK_INTS, 1, 0, 0},
    {30298, NET_LK_INTS, 3, 0, 0},      {30300, NET_LK_TEXT_TAIL, 1, 260, 0},
    {30302, NET_LK_INTS, 0, 0, 0},      {30304, NET_LK_INTS, 0, 0, 0},     {30306, NET_LK_INTS, 8, 0, 0},     {30310, NET_LK_TEXT, 151, 48, 0},
    {30312, NET_LK_TEXT, 151, 48, 0},   {30400, NET_LK_INTS, 4, 0, 0},     {30402, NET_LK_INTS, 0, 0, 0},
    {30404, NET_LK_INTS, 1, 0, 0},      {30406, NET_LK_TEXT, 3, 512, 1},   {30408, NET_LK_LABELS, 0, 0, 0},
    {30409, NET_LK_INTS, 0, 0, 0},      {30410, NET_LK_ORDER, 0, 0, 0},    {30412, NET_LK_INTS, 4, 0, 0},
    {30414, NET_LK_FX_STATE, 0, 0, 0},  {30416, NET_LK_INTS, 3, 0, 0},     {30418, NET_LK_INTS, 2, 0, 0},
    {30419, NET_LK_INTS, 2, 0, 0},      {30420, NET_LK_INTS, 5, 0, 0},     {30422, NET_LK_INTS, 3, 0, 0},
    {30424, NET_LK_INTS, 2, 0, 0},      {30426, NET_LK_INTS, 4, 0, 0},     {30430, NET_LK_INTS, 5, 0, 0},
    {30432, NET_LK_INTS, 3, 0, 0},      {30434, NET_LK_INTS, 2, 0, 0},     {30436, NET_LK_INTS, 4, 0, 0},
    {30440, NET_LK_INTS, 4, 0, 0},      {30442, NET_LK_INTS, 2, 0, 0},     {30444, NET_LK_INTS, 1, 0, 0},
    {30446, NET_LK_INTS, 3, 0, 0},      {30600, NET_LK_INTS, 1, 0, 0},     {30700, NET_LK_INTS, 0, 0, 0},
    {30710, NET_LK_INTS, 0, 0, 0},      {30712, NET_LK_INTS, 0, 0, 0},     {30722, NET_LK_INTS, 0, 0, 0},
    {30724, NET_LK_INTS, 0, 0, 0},      {30726, NET_LK_INTS, 0, 0, 0},     {30728, NET_LK_INTS, 0, 0, 0},
    {30730, NET_LK_INTS, 0, 0, 0},      {30750, NET_LK_INTS, 0, 0, 0},
};

}  // namespace

NetLayoutCheck CheckRequestLayout(int32_t type, const uint8_t* payload, int32_t n) {
  return CheckNetLayout(kRequestLayouts, sizeof kRequestLayouts / sizeof kRequestLayouts[0], type, payload, n);
}

NetLayoutCheck CheckNetLayout(const NetLayout* table, int32_t count, int32_t type, const uint8_t* payload, int32_t n) {
  const NetLayout* l = nullptr;
  for (int32_t i = 0; i < count && !l; ++i)
    if (table[i].type == type) l = &table[i];
  // An unlisted type is reported before its size is looked at, so the stream skips the frame and
  // stays open.
  if (!l) return NET_LAYOUT_UNKNOWN;
  if (n < 0) return NET_LAYOUT_BAD;
  switch (l->kind) {
    case NET_LK_INTS:
      return n == l->ints * 4 ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
    case NET_LK_TEXT:
    case NET_LK_TEXT_TAIL: {
      const int32_t head = l->ints * 4;
      if (n < head + 1) return NET_LAYOUT_BAD;
      // The scan may run into the words behind the text. A NUL found there makes defined larger
      // than n, so the exact comparison still refuses the frame. For 30406 with the text "ab", 12
      // + 3 + 4 gives 19 bytes.
      const int32_t text = NetTextBytes(payload + head, n - head, l->textMax);
      if (!text) return NET_LAYOUT_BAD;
      const int32_t defined = head + text + l->after * 4;
      if (l->kind == NET_LK_TEXT_TAIL) return n >= defined ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
      return n == defined ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
    }
    case NET_LK_RECORD:
      // The size test comes first, so memchr stays inside the payload: 8 bytes of integers, then
      // the 128-byte name.
      return n == 136 && memchr(payload + 8, 0, 128) ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
    case NET_LK_LABELS: {
      int32_t at = 4;
      if (n < at) return NET_LAYOUT_BAD;
      // Each text starts where the previous one's NUL ended. With 156 empty labels the payload is
      // 4 + 156 = 160 bytes.
      for (int i = 0; i < 156; i++) {
        const int32_t text = NetTextBytes(payload + at, n - at, 24);
        if (!text) return NET_LAYOUT_BAD;
        at += text;
      }
      return at == n ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
    }
    case NET_LK_ORDER: {
      if (n < 4) return NET_LAYOUT_BAD;
      // One order takes 4 + 150 * 4 = 604 bytes, all 25 take 15004. The mixer number itself is not
      // range-checked here.
      const int32_t count = NetWord(payload, 0) == -1 ? 25 * 150 : 150;
      return n == 4 + count * 4 ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
    }
    case NET_LK_FX_STATE: {
      if (n < 12) return NET_LAYOUT_BAD;
      // The third word must equal the bytes behind the three words. Comparing with n - 12 avoids a
      // sum that could overflow.
      const int32_t bytes = NetWord(payload, 2);
      return bytes >= 0 && bytes == n - 12 ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
    }
  }
  return NET_LAYOUT_BAD;
}

// The buffer is not cleared, since count 0 puts its bytes out of reach. Must not run inside a
// frame handler: the interrupted pass would then lower depth to -1, and the tests for 0 would no
// longer hold.
void ResetNetStream(NetStream& stream) {
  stream.count = 0;
  stream.offset = 0;
  stream.depth = 0;
  stream.broken = 0;
}

NetFeedResult FeedNetStream(NetStream& s, const uint8_t* chunk, int32_t length, int32_t firstType, int32_t lastType,
                            NetLayoutChecker check, NetFrameHandler handler, void* context) {
  if (s.broken) return NET_FEED_CLOSE;
  if (length < 0 || (length > 0 && !chunk)) return NET_FEED_OK;
  // Drops the frames already taken: with count 100 and offset 60, the last 40 bytes move to the
  // front.
  if (s.depth == 0 && s.offset > 0) {
    memmove(s.bytes, s.bytes + s.offset, (size_t)(s.count - s.offset));
    s.count -= s.offset;
    s.offset = 0;
  }
  // Nested passes cannot compact, so frames already executed still use up room here.
  if (length > NET_REASSEMBLY_BYTES - s.count) {
    s.broken = 1;
    return NET_FEED_CLOSE;
  }
  if (length) memcpy(s.bytes + s.count, chunk, (size_t)length);
  s.count += length;
  s.depth++;
  // Both fields are read afresh on each round, because a nested pass inside the handler may have
  // moved them.
  while (!s.broken && s.count - s.offset >= NET_FRAME_HEADER_BYTES) {
    const uint8_t* frame = s.bytes + s.offset;
    const int32_t type = NetWord(frame, 0), n = NetWord(frame, 1);
    if (type < firstType || type > lastType || n < 0 || n > NET_MAX_PAYLOAD_BYTES) {
      s.broken = 1;
      break;
    }
    // The header stays unread in effect: offset is unchanged, so the next chunk parses it again.
    if (s.count - s.offset - NET_FRAME_HEADER_BYTES < n) break;  // the rest has not arrived
    const uint8_t* payload = frame + NET_FRAME_HEADER_BYTES;
    const NetLayoutCheck verdict = check ? check(type, payload, n) : NET_LAYOUT_OK;
    if (verdict == NET_LAYOUT_BAD) {
      s.broken = 1;
      break;
    }
    // Taken before the handler runs, so a nested pass starts after it.
    s.offset += NET_FRAME_HEADER_BYTES + n;
    if (verdict == NET_LAYOUT_OK && handler) handler(context, type, payload, n);
  }
  s.depth--;
  // A nested pass may have broken the stream, and then the outer pass reports the close too.
  if (s.broken) return NET_FEED_CLOSE;
  // Only the outermost pass rewinds. A nested rewind would let later bytes overwrite the payload
  // an outer handler is still reading.
  if (s.depth == 0 && s.offset == s.count) s.count = s.offset = 0;
  return NET_FEED_OK;
}
