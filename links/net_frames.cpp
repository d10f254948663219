// Framing of the console network and the layout table of the remote-to-host requests.
#include "links/net_frames.h"

#include <cstring>

namespace {

int32_t ReadI32(const uint8_t* p) {
  uint32_t v = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
  return (int32_t)v;
}

enum LayoutKind : uint8_t {
  LK_INTS,        // ints i32, nothing else
  LK_TEXT,        // ints i32, one text(textMax), after i32
  LK_TEXT_TAIL,   // as LK_TEXT; bytes appended after the defined fields are allowed
  LK_RECORD,      // fixed bytes: i32 position, i32 used, field(128) name
  LK_LABELS,      // i32 mixer, 156 texts of up to 24 bytes
  LK_ORDER,       // i32 mixer or -1, then 150 or 25 x 150 i32
  LK_FX_STATE,    // i32 choice, i32 instance, i32 n, n bytes
};

struct Layout {
  int32_t type;
  LayoutKind kind;
  int16_t ints;
  int16_t textMax;
  int16_t after;
};

const Layout kRequestLayouts[] = {
    {30100, LK_INTS, 1, 0, 0},      {30102, LK_TEXT, 1, 260, 0},   {30104, LK_TEXT, 0, 260, 0},
    {30106, LK_TEXT, 0, 260, 0},    {30108, LK_TEXT, 0, 260, 0},   {30110, LK_INTS, 0, 0, 0},
    {30120, LK_TEXT, 3, 260, 0},    {30122, LK_RECORD, 0, 0, 0},   {30124, LK_TEXT, 1, 260, 0},
    {30126, LK_INTS, 0, 0, 0},      {30128, LK_TEXT, 2, 260, 0},   {30130, LK_TEXT, 1, 260, 0},
    {30140, LK_INTS, 1, 0, 0},      {30142, LK_INTS, 1, 0, 0},     {30200, LK_INTS, 0, 0, 0},
    {30202, LK_INTS, 0, 0, 0},      {30204, LK_INTS, 0, 0, 0},     {30254, LK_INTS, 2, 0, 0},
    {30258, LK_INTS, 2, 0, 0},      {30270, LK_INTS, 1, 0, 0},     {30272, LK_INTS, 1, 0, 0},
    {30274, LK_INTS, 1, 0, 0},      {30276, LK_INTS, 3, 0, 0},     {30278, LK_INTS, 3, 0, 0},
    {30280, LK_INTS, 1, 0, 0},      {30282, LK_INTS, 2, 0, 0},     {30284, LK_INTS, 1, 0, 0},
    {30286, LK_INTS, 2, 0, 0},      {30288, LK_INTS, 4, 0, 0},     {30290, LK_INTS, 1, 0, 0},
    {30298, LK_INTS, 3, 0, 0},      {30300, LK_TEXT_TAIL, 1, 260, 0},
    {30302, LK_INTS, 0, 0, 0},      {30304, LK_INTS, 0, 0, 0},     {30306, LK_INTS, 8, 0, 0},     {30310, LK_TEXT, 151, 48, 0},
    {30312, LK_TEXT, 151, 48, 0},   {30400, LK_INTS, 4, 0, 0},     {30402, LK_INTS, 0, 0, 0},
    {30404, LK_INTS, 1, 0, 0},      {30406, LK_TEXT, 3, 512, 1},   {30408, LK_LABELS, 0, 0, 0},
    {30409, LK_INTS, 0, 0, 0},      {30410, LK_ORDER, 0, 0, 0},    {30412, LK_INTS, 4, 0, 0},
    {30414, LK_FX_STATE, 0, 0, 0},  {30416, LK_INTS, 3, 0, 0},     {30418, LK_INTS, 2, 0, 0},
    {30419, LK_INTS, 2, 0, 0},      {30420, LK_INTS, 5, 0, 0},     {30422, LK_INTS, 3, 0, 0},
    {30424, LK_INTS, 2, 0, 0},      {30426, LK_INTS, 4, 0, 0},     {30430, LK_INTS, 5, 0, 0},
    {30432, LK_INTS, 3, 0, 0},      {30434, LK_INTS, 2, 0, 0},     {30436, LK_INTS, 4, 0, 0},
    {30440, LK_INTS, 4, 0, 0},      {30442, LK_INTS, 2, 0, 0},     {30444, LK_INTS, 1, 0, 0},
    {30446, LK_INTS, 3, 0, 0},      {30600, LK_INTS, 1, 0, 0},     {30700, LK_INTS, 0, 0, 0},
    {30710, LK_INTS, 0, 0, 0},      {30712, LK_INTS, 0, 0, 0},     {30722, LK_INTS, 0, 0, 0},
    {30724, LK_INTS, 0, 0, 0},      {30726, LK_INTS, 0, 0, 0},     {30728, LK_INTS, 0, 0, 0},
    {30730, LK_INTS, 0, 0, 0},      {30750, LK_INTS, 0, 0, 0},
};

const Layout* FindLayout(int32_t type) {
  for (const Layout& l : kRequestLayouts)
    if (l.type == type) return &l;
  return nullptr;
}

// Bytes of a NUL-terminated text at p of at most max bytes (NUL included) inside avail; 0 if none.
int32_t TextBytes(const uint8_t* p, int32_t avail, int32_t max) {
  const int32_t limit = avail < max ? avail : max;
  if (limit <= 0) return 0;
  const void* nul = memchr(p, 0, (size_t)limit);
  return nul ? (int32_t)((const uint8_t*)nul - p) + 1 : 0;
}

}  // namespace

NetLayoutCheck CheckRequestLayout(int32_t type, const uint8_t* payload, int32_t n) {
  const Layout* l = FindLayout(type);
  if (!l) return NET_LAYOUT_UNKNOWN;
  if (n < 0) return NET_LAYOUT_BAD;
  switch (l->kind) {
    case LK_INTS:
      return n == l->ints * 4 ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
    case LK_TEXT:
    case LK_TEXT_TAIL: {
      const int32_t head = l->ints * 4;
      if (n < head + 1) return NET_LAYOUT_BAD;
      const int32_t text = TextBytes(payload + head, n - head, l->textMax);
      if (!text) return NET_LAYOUT_BAD;
      const int32_t defined = head + text + l->after * 4;
      if (l->kind == LK_TEXT_TAIL) return n >= defined ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
      return n == defined ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
    }
    case LK_RECORD:
      return n == 136 && memchr(payload + 8, 0, 128) ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
    case LK_LABELS: {
      int32_t at = 4;
      if (n < at) return NET_LAYOUT_BAD;
      for (int i = 0; i < 156; i++) {
        const int32_t text = TextBytes(payload + at, n - at, 24);
        if (!text) return NET_LAYOUT_BAD;
        at += text;
      }
      return at == n ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
    }
    case LK_ORDER: {
      if (n < 4) return NET_LAYOUT_BAD;
      const int32_t count = ReadI32(payload) == -1 ? 25 * 150 : 150;
      return n == 4 + count * 4 ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
    }
    case LK_FX_STATE: {
      if (n < 12) return NET_LAYOUT_BAD;
      const int32_t bytes = ReadI32(payload + 8);
      return bytes >= 0 && bytes == n - 12 ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
    }
  }
  return NET_LAYOUT_BAD;
}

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
  if (s.depth == 0 && s.offset > 0) {
    memmove(s.bytes, s.bytes + s.offset, (size_t)(s.count - s.offset));
    s.count -= s.offset;
    s.offset = 0;
  }
  if (length > NET_REASSEMBLY_BYTES - s.count) {
    s.broken = 1;
    return NET_FEED_CLOSE;
  }
  if (length) memcpy(s.bytes + s.count, chunk, (size_t)length);
  s.count += length;
  s.depth++;
  while (!s.broken && s.count - s.offset >= NET_FRAME_HEADER_BYTES) {
    const uint8_t* frame = s.bytes + s.offset;
    const int32_t type = ReadI32(frame), n = ReadI32(frame + 4);
    if (type < firstType || type > lastType || n < 0 || n > NET_MAX_PAYLOAD_BYTES) {
      s.broken = 1;
      break;
    }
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
  if (s.broken) return NET_FEED_CLOSE;
  if (s.depth == 0 && s.offset == s.count) s.count = s.offset = 0;
  return NET_FEED_OK;
}
