// Console-network framing: the frame header, the layouts that a received frame's byte count is
// checked against, and the per-connection stream that cuts received bytes into frames.
#pragma once

#include <cstdint>

constexpr int32_t NET_FRAME_HEADER_BYTES = 8;
constexpr int32_t NET_SEND_BUFFER_BYTES = 262144;
constexpr int32_t NET_MAX_PAYLOAD_BYTES = NET_SEND_BUFFER_BYTES - NET_FRAME_HEADER_BYTES;
constexpr int32_t NET_REASSEMBLY_BYTES = 524288;
constexpr int32_t NET_HOST_TYPE_FIRST = 40100;  // host to remote
constexpr int32_t NET_HOST_TYPE_LAST = 40769;
constexpr int32_t NET_REMOTE_TYPE_FIRST = 30100;  // remote to host
constexpr int32_t NET_REMOTE_TYPE_LAST = 30750;

// The little-endian 32-bit word at index of a payload.
inline int32_t NetWord(const uint8_t* payload, int index) {
  const uint8_t* p = payload + 4 * index;
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// What a frame's payload is against its type's layout.
enum NetLayoutCheck : int32_t {
  NET_LAYOUT_OK = 0,
  NET_LAYOUT_UNKNOWN = 1,  // the type has no layout: the frame is skipped whole
  NET_LAYOUT_BAD = 2,      // sizes, counts or texts do not fit: the connection is closed
};

// Layout of a frame type's payload, for the table-driven checks of both directions.
enum NetLayoutKind : uint8_t {
  NET_LK_INTS,        // ints i32, nothing else
  NET_LK_TEXT,        // ints i32, one text(textMax), after i32
  NET_LK_TEXT_TAIL,   // as NET_LK_TEXT; bytes appended after the defined fields are allowed
  NET_LK_RECORD,      // fixed bytes: i32 position, i32 used, field(128) name
  NET_LK_LABELS,      // i32 mixer, 156 texts of up to 24 bytes
  NET_LK_ORDER,       // i32 mixer or -1, then 150 or 25 x 150 i32
  NET_LK_FX_STATE,    // i32 choice, i32 instance, i32 n, n bytes
};
struct NetLayout {
  int32_t type;
  NetLayoutKind kind;
  int16_t ints;
  int16_t textMax;
  int16_t after;
};
// Checks a payload against the layout of its type in table (NET_LAYOUT_UNKNOWN when it has none).
NetLayoutCheck CheckNetLayout(const NetLayout* table, int32_t count, int32_t type, const uint8_t* payload, int32_t n);

// Checks a remote-to-host payload: exact fixed sizes, texts NUL-terminated inside their field and
// inside N, counts inside N.
NetLayoutCheck CheckRequestLayout(int32_t type, const uint8_t* payload, int32_t n);

// Receives of one connection. Frames are executed in stream order; a frame handler may pump
// further receives of the same connection (a nested pass), which executes the frames that are
// complete by then, and the interrupted pass goes on after them. Bytes are moved only when no
// pass is running, so a payload stays in place while its handler runs.
struct NetStream {
  uint8_t bytes[NET_REASSEMBLY_BYTES];
  int32_t count;   // bytes held
  int32_t offset;  // start of the next frame not yet taken
  int32_t depth;   // passes running
  int32_t broken;  // 1 once a frame broke the rules: nothing more is taken
};

enum NetFeedResult : int32_t {
  NET_FEED_OK = 0,
  NET_FEED_CLOSE = 1,  // the connection must be closed; nothing of the bad frame was executed
};

// Handles one whole frame whose payload passed the layout check.
typedef void (*NetFrameHandler)(void* context, int32_t type, const uint8_t* payload, int32_t n);
typedef NetLayoutCheck (*NetLayoutChecker)(int32_t type, const uint8_t* payload, int32_t n);

void ResetNetStream(NetStream& stream);
// Takes received bytes; types outside [firstType, lastType] or a byte count outside 0..256 KB - 8
// break the stream as soon as the header is in, without waiting for the payload.
NetFeedResult FeedNetStream(NetStream& stream, const uint8_t* chunk, int32_t length, int32_t firstType,
                            int32_t lastType, NetLayoutChecker check, NetFrameHandler handler, void* context);
