// The console network's receive side on the host: received bytes cut into frames and each
// request frame checked against its layout. The first byte sets how the rest is split into
// receives, and a frame of type 30126 pumps the next receive from inside its handler.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "links/net_frames.h"

namespace {

struct Run {
  NetStream* stream;
  const uint8_t* data;
  size_t size;
  size_t at;
  size_t step;
  int nests;
};

bool NextChunk(Run& r, const uint8_t** p, int32_t* n) {
  if (r.at >= r.size) return false;
  size_t len = r.size - r.at < r.step ? r.size - r.at : r.step;
  *p = r.data + r.at;
  *n = (int32_t)len;
  r.at += len;
  return true;
}

void Handle(void* ctx, int32_t type, const uint8_t* payload, int32_t n) {
  auto* r = static_cast<Run*>(ctx);
  // Every frame handed out fits the stream and passes its own layout.
  if (n < 0 || n > NET_MAX_PAYLOAD_BYTES || type < NET_REMOTE_TYPE_FIRST || type > NET_REMOTE_TYPE_LAST ||
      CheckRequestLayout(type, payload, n) != NET_LAYOUT_OK)
    __builtin_trap();
  volatile uint8_t sum = 0;
  for (int32_t i = 0; i < n; i++) sum = sum + payload[i];  // the payload is readable whole
  const uint8_t* p;
  int32_t len;
  if (type == 30126 && r->nests < 4 && NextChunk(*r, &p, &len)) {
    r->nests++;
    FeedNetStream(*r->stream, p, len, NET_REMOTE_TYPE_FIRST, NET_REMOTE_TYPE_LAST, CheckRequestLayout, Handle, r);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto stream = std::make_unique<NetStream>();
  if (size < 1) return 0;
  ResetNetStream(*stream);
  Run r{stream.get(), data + 1, size - 1, 0, (size_t)data[0] + 1, 0};
  const uint8_t* p;
  int32_t len;
  while (NextChunk(r, &p, &len)) {
    if (FeedNetStream(*stream, p, len, NET_REMOTE_TYPE_FIRST, NET_REMOTE_TYPE_LAST, CheckRequestLayout, Handle, &r) ==
        NET_FEED_CLOSE)
      break;
    if (stream->depth != 0 || stream->count < 0 || stream->count > NET_REASSEMBLY_BYTES ||
        stream->offset > stream->count)
      __builtin_trap();
  }
  return 0;
}
