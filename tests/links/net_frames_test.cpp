// Cutting received bytes into frames, and the checks every received request frame passes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "links/net_frames.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first, so 30400 (0x76C0) becomes C0 76 00 00. The cast to unsigned keeps the
// shift well defined for negative values: -1 gives four FF bytes.
void PutI32(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; i++) b.push_back((uint8_t)((uint32_t)v >> (8 * i)));
}
void PutText(Bytes& b, const std::string& t) {
  b.insert(b.end(), t.begin(), t.end());
  b.push_back(0);
}
// A frame is its type, its byte count and the payload. The default of -2 stands for the payload's
// real size, which leaves -1 and the huge values free for cases that lie about the count.
Bytes Frame(int32_t type, const Bytes& payload, int32_t declared = -2) {
  Bytes f;
  PutI32(f, type);
  PutI32(f, declared == -2 ? (int32_t)payload.size() : declared);
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}
Bytes Ints(std::initializer_list<int32_t> v) {
  Bytes b;
  for (int32_t x : v) PutI32(b, x);
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// One handler call, with the payload copied out. A negative type marks the second look that Handle
// takes at the same payload after a nested pass.
struct Seen {
  int32_t type;
  Bytes payload;
};

// One connection's stream with a log of the frames that got through. Feed hands its own address to
// the stream as context, so a Receiver must stay where it is while feeding.
struct Receiver {
  std::unique_ptr<NetStream> stream = std::make_unique<NetStream>();
  std::vector<Seen> seen;
  // A frame of this type makes its handler feed these bytes into the same stream.
  int32_t nestOn = 0;
  Bytes nested;
  // Stays at OK when no nested pass ran, so a test that reads it also has to check Types.
  NetFeedResult nestedResult = NET_FEED_OK;

  Receiver() { ResetNetStream(*stream); }
  // Logs the frame before nesting, so the log reads outer frame, nested frames, then the outer
  // type negated. Clearing nestOn first keeps a nested frame of the same type from nesting again.
  // The default 0 lies below the accepted range and so never matches.
  static void Handle(void* ctx, int32_t type, const uint8_t* p, int32_t n) {
    auto* r = static_cast<Receiver*>(ctx);
    r->seen.push_back({type, Bytes(p, p + n)});
    if (type == r->nestOn) {
      r->nestOn = 0;
      r->nestedResult = r->Feed(r->nested);
      // The interrupted frame's payload is still in place.
      r->seen.push_back({-type, Bytes(p, p + n)});
    }
  }
  // Plays the host's side: only types from the remote range are accepted, and each payload must
  // pass CheckRequestLayout before Handle sees it.
  NetFeedResult Feed(const Bytes& b) {
    return FeedNetStream(*stream, b.data(), (int32_t)b.size(), NET_REMOTE_TYPE_FIRST, NET_REMOTE_TYPE_LAST,
                         CheckRequestLayout, Handle, this);
  }
  std::vector<int32_t> Types() const {
    std::vector<int32_t> t;
    for (auto& s : seen) t.push_back(s.type);
    return t;
  }
};

Bytes Hello(const std::string& name) { return Cat({Ints({2}), [&] { Bytes b; PutText(b, name); return b; }()}); }

TEST(NetStream, FramesAreTakenWholeInOrderHoweverTheBytesArrive) {
  const Bytes stream = Cat({Frame(30400, Ints({1, 2, 3, 4})), Frame(30302, {}), Frame(30300, Hello("DESK-2")),
                            Frame(30126, {})});
  const std::vector<int32_t> want = {30400, 30302, 30300, 30126};
  // The stream is 59 bytes long (24 + 8 + 19 + 8). Step 1 cuts at every possible place and step 5
  // cuts through headers. At step 9 the third part holds the last six bytes of the first frame and
  // the first three of the second.
  for (size_t step : {stream.size(), (size_t)1, (size_t)5, (size_t)9}) {
    Receiver r;
    for (size_t at = 0; at < stream.size(); at += step) {
      Bytes part(stream.begin() + at, stream.begin() + std::min(stream.size(), at + step));
      ASSERT_EQ(r.Feed(part), NET_FEED_OK);
    }
    EXPECT_EQ(r.Types(), want) << "step " << step;
    EXPECT_EQ(r.seen[0].payload, Ints({1, 2, 3, 4}));
    // Nothing may be left buffered once the last frame has run.
    EXPECT_EQ(r.stream->count, 0);
  }
  // A frame split over two receives runs once, after its second part.
  Receiver r;
  // Twelve bytes in all, so the first ten are the whole header and half of the payload's only
  // integer.
  Bytes f = Frame(30140, Ints({-1}));
  ASSERT_EQ(r.Feed(Bytes(f.begin(), f.begin() + 10)), NET_FEED_OK);
  EXPECT_TRUE(r.seen.empty());
  ASSERT_EQ(r.Feed(Bytes(f.begin() + 10, f.end())), NET_FEED_OK);
  EXPECT_EQ(r.Types(), std::vector<int32_t>{30140});
}

TEST(NetStream, UnknownTypeWithSaneCountIsSkippedWhole) {
  Receiver r;
  // The next frame is found only if exactly the 8 header bytes and the 40 payload bytes are passed
  // over. The unknown frame must not reach the handler.
  ASSERT_EQ(r.Feed(Cat({Frame(30555, Bytes(40, 0xAB)), Frame(30202, {})})), NET_FEED_OK);
  EXPECT_EQ(r.Types(), std::vector<int32_t>{30202});
}

TEST(NetStream, BrokenFramesCloseTheConnectionAndRunNothingOfThemOrAfter) {
  Bytes noNul = Ints({2});
  noNul.insert(noNul.end(), 30, 'x');
  Bytes longName = Ints({2});
  PutText(longName, std::string(260, 'n'));  // 261 bytes: over text(260)
  // The payload is 12 + 8 = 20 bytes and claims n = 9, one more than the 8 bytes that follow the
  // three integers.
  Bytes fxOver = Ints({1, 0, 9});
  fxOver.insert(fxOver.end(), 8, 0);
  Bytes fxNegative = Ints({1, 0, -1});
  // One entry short of the 150 that a single order holds.
  Bytes order = Ints({3});
  for (int i = 0; i < 149; i++) PutI32(order, i);
  // Has the right length of 136 bytes, so only the missing NUL can make it fail.
  Bytes record(136, 'r');  // name field without its NUL
  // Every text here is well formed; the check has to notice that the payload ends before the
  // 156th.
  Bytes labels = Ints({0});
  for (int i = 0; i < 155; i++) PutText(labels, "L");
  Bytes label512 = Ints({0, 1, 0});
  PutText(label512, "Vox");  // the colour after the text is missing
  struct Case {
    const char* what;
    Bytes frame;
  } cases[] = {
      {"count -1", Frame(30400, Ints({1, 2, 3, 4}), -1)},
      {"count 0x7FFFFFFF", Frame(30400, Ints({1, 2, 3, 4}), 0x7FFFFFFF)},
      {"count 300 KB", Frame(30400, Ints({1, 2, 3, 4}), 300 * 1024)},
      {"type below the range", Frame(29999, {})},
      {"host type sent to the host", Frame(40200, {})},
      {"fixed type a byte short", Frame(30400, Bytes(15, 0))},
      {"fixed type a byte long", Frame(30400, Bytes(17, 0))},
      {"empty type with bytes", Frame(30302, Bytes(1, 0))},
      {"text without NUL", Frame(30300, noNul)},
      {"text over its field", Frame(30300, longName)},
      {"FX state n over N - 12", Frame(30414, fxOver)},
      {"FX state n negative", Frame(30414, fxNegative)},
      {"order of 149", Frame(30410, order)},
      {"scene record name without NUL", Frame(30122, record)},
      {"155 labels of 156", Frame(30408, labels)},
      {"label without its colour", Frame(30406, label512)},
  };
  for (auto& c : cases) {
    Receiver r;
    // Sent whole after a good frame, and byte by byte.
    EXPECT_EQ(r.Feed(Cat({Frame(30202, {}), c.frame, Frame(30200, {})})), NET_FEED_CLOSE) << c.what;
    // The good frame ahead of the broken one has run, while the good frame behind it must not.
    EXPECT_EQ(r.Types(), std::vector<int32_t>{30202}) << c.what;
    EXPECT_EQ(r.Feed(Frame(30200, {})), NET_FEED_CLOSE) << c.what;  // stays refused
    // For the counts 0x7FFFFFFF and 300 KB the refusal has to come from the header alone, because
    // the 16 bytes sent after it would never complete the frame. The loop therefore accepts a
    // close at any byte.
    Receiver slow;
    NetFeedResult last = NET_FEED_OK;
    for (uint8_t b : c.frame)
      if ((last = slow.Feed(Bytes{b})) == NET_FEED_CLOSE) break;
    EXPECT_EQ(last, NET_FEED_CLOSE) << c.what;
    EXPECT_TRUE(slow.seen.empty()) << c.what;
  }
}

TEST(NetStream, GoodLayoutsOfEveryShapePass) {
  Bytes hello = Hello("DESK-2");
  Bytes helloProof = hello;
  helloProof.insert(helloProof.end(), 32, 0x5A);  // bytes appended after the defined fields
  // With -1 in front the payload carries 25 orders of 150 entries, 3750 integers, instead of a
  // single order.
  Bytes order = Ints({-1});
  for (int i = 0; i < 25 * 150; i++) PutI32(order, i % 150);
  // Alternates empty texts, which are just a NUL, with texts of 23 characters, 24 bytes with the
  // NUL, so the texts have to be walked one by one.
  Bytes labels = Ints({3});
  for (int i = 0; i < 156; i++) PutText(labels, i % 2 ? std::string(23, 'z') : "");
  Bytes group = Ints({7});
  for (int i = 0; i < 150; i++) PutI32(group, 0);
  PutText(group, "Drums");
  // Here n is 5 and the payload 17 bytes, so n equals N - 12 exactly, the largest value allowed.
  // The last case in the table covers n = 0.
  Bytes fx = Ints({1, 0, 5});
  fx.insert(fx.end(), 5, 1);
  Bytes label = Ints({0, 1, 0});
  PutText(label, "Vox");
  PutI32(label, 4);
  // The zero fill gives a name that is empty but terminated, unlike the record of 'r' bytes in the
  // broken cases.
  Bytes record = Ints({0, 1});
  record.resize(136, 0);
  struct Case {
    int32_t type;
    Bytes payload;
  } cases[] = {{30300, hello}, {30300, helloProof}, {30410, order}, {30408, labels}, {30310, group},
               {30414, fx},    {30406, label},      {30122, record}, {30414, Ints({1, 0, 0})}};
  // Checks the layout function directly and then through a stream, which shows that a passing
  // frame also reaches the handler once.
  for (auto& c : cases) {
    EXPECT_EQ(CheckRequestLayout(c.type, c.payload.data(), (int32_t)c.payload.size()), NET_LAYOUT_OK) << c.type;
    Receiver r;
    EXPECT_EQ(r.Feed(Frame(c.type, c.payload)), NET_FEED_OK);
    EXPECT_EQ(r.Types(), std::vector<int32_t>{c.type});
  }
  // Texts are exact elsewhere: bytes after a name break the frame.
  Bytes path;
  PutText(path, "\\\\HOST\\show\\a.mix");
  path.push_back('!');
  EXPECT_EQ(CheckRequestLayout(30104, path.data(), (int32_t)path.size()), NET_LAYOUT_BAD);
}

TEST(NetStream, NestedPassLeavesTheInterruptedFramesIntact) {
  Receiver r;
  // While 30126 runs its handler pumps the rest of the stream: the tail of 30404 and a reply.
  Bytes view = Frame(30404, Ints({5}));
  // The 30404 frame is cut after six bytes, inside its byte count. The outer feed brings the first
  // part and the nested feed the rest, so the two must join up in the same buffer.
  r.nestOn = 30126;
  r.nested = Cat({Bytes(view.begin() + 6, view.end()), Frame(30600, Ints({6}))});
  ASSERT_EQ(r.Feed(Cat({Frame(30126, {}), Frame(30400, Ints({9, 8, 7, 6})), Bytes(view.begin(), view.begin() + 6)})),
            NET_FEED_OK);
  EXPECT_EQ(r.nestedResult, NET_FEED_OK);
  // The nested pass ran the frames after the interrupted one in stream order, each once.
  EXPECT_EQ(r.Types(), (std::vector<int32_t>{30126, 30400, 30404, 30600, -30126}));
  EXPECT_EQ(r.seen[1].payload, Ints({9, 8, 7, 6}));
  EXPECT_EQ(r.stream->count, 0);
  // Both passes have returned, so the nesting depth is back at zero.
  EXPECT_EQ(r.stream->depth, 0);
  // A broken frame in the nested pass stops the outer pass too; what came before it still ran.
  Receiver b;
  // The outer feed had already buffered 30202, so the nested pass runs it before it meets the
  // 3-byte 30400, which should have 16. The interrupted handler still finishes and logs -30126.
  b.nestOn = 30126;
  b.nested = Frame(30400, Bytes(3, 0));
  EXPECT_EQ(b.Feed(Cat({Frame(30126, {}), Frame(30202, {})})), NET_FEED_CLOSE);
  EXPECT_EQ(b.nestedResult, NET_FEED_CLOSE);
  EXPECT_EQ(b.Types(), (std::vector<int32_t>{30126, 30202, -30126}));
}

}  // namespace
