// The request frames a remote sends its host, built from the message arguments. Each type is a
// run of i32 arguments followed by at most one tail of its own shape.
#include <cstring>

#include "links/net_codec.h"
#include "links/net_host.h"
#include "links/net_remote.h"
#include "model/model.h"

namespace {

enum RequestTail : uint8_t {
  RT_NONE,
  RT_PATH,      // text(260) from S2 (paths, scene names)
  RT_RECORD,    // the 136-byte scene insert record at S
  RT_HELLO,     // text(260) name from S2, then the 32-byte challenge at S
  RT_PROOF,     // the 32-byte proof at S
  RT_GROUP,     // 150 member flags at S, text(48) name from S2
  RT_LABEL,     // text(512) label from S, then V (the label colour)
  RT_LABELS,    // A, then the 156 labels of mixer A
  RT_ORDER,     // A, then the order of mixer A (S or the table), or all 25 for -1
  RT_FX_STATE,  // A, B, C, then C bytes of state at S
};

struct RequestShape {
  int32_t type;
  const char* ints;  // the arguments written first, in order
  RequestTail tail;
};

const RequestShape kRequestShapes[] = {
    {30100, "A", RT_NONE},     {30102, "A", RT_PATH},     {30104, "", RT_PATH},       {30106, "", RT_PATH},
    {30108, "", RT_PATH},      {30110, "", RT_NONE},      {30120, "ABC", RT_PATH},    {30122, "", RT_RECORD},
    {30124, "A", RT_PATH},     {30126, "", RT_NONE},      {30128, "AB", RT_PATH},     {30130, "A", RT_PATH},
    {30140, "A", RT_NONE},     {30142, "A", RT_NONE},     {30200, "", RT_NONE},       {30202, "", RT_NONE},
    {30204, "", RT_NONE},      {30254, "AB", RT_NONE},    {30258, "AB", RT_NONE},     {30270, "A", RT_NONE},
    {30272, "A", RT_NONE},     {30274, "A", RT_NONE},     {30276, "ABC", RT_NONE},    {30278, "ABC", RT_NONE},
    {30280, "A", RT_NONE},     {30282, "AB", RT_NONE},    {30284, "A", RT_NONE},      {30286, "AB", RT_NONE},
    {30288, "ABCD", RT_NONE},  {30290, "A", RT_NONE},     {30298, "ABC", RT_NONE},    {30300, "A", RT_HELLO},
    {30302, "", RT_NONE},      {30304, "", RT_NONE},      {30306, "", RT_PROOF},      {30310, "A", RT_GROUP},
    {30312, "A", RT_GROUP},    {30400, "ABCV", RT_NONE},  {30402, "", RT_NONE},       {30404, "A", RT_NONE},
    {30406, "ABC", RT_LABEL},  {30408, "", RT_LABELS},    {30409, "", RT_NONE},       {30410, "", RT_ORDER},
    {30412, "ABCD", RT_NONE},  {30414, "", RT_FX_STATE},  {30416, "ABC", RT_NONE},    {30418, "AB", RT_NONE},
    {30419, "AB", RT_NONE},    {30420, "ABCDE", RT_NONE}, {30422, "ABC", RT_NONE},    {30424, "AB", RT_NONE},
    {30426, "ABCD", RT_NONE},  {30430, "ABCDE", RT_NONE}, {30432, "ABC", RT_NONE},    {30434, "AB", RT_NONE},
    {30436, "ABCD", RT_NONE},  {30440, "ABCD", RT_NONE},  {30442, "AB", RT_NONE},     {30444, "A", RT_NONE},
    {30446, "ABC", RT_NONE},   {30600, "A", RT_NONE},     {30700, "", RT_NONE},       {30710, "", RT_NONE},
    {30712, "", RT_NONE},      {30722, "", RT_NONE},      {30724, "", RT_NONE},       {30726, "", RT_NONE},
    {30728, "", RT_NONE},      {30730, "", RT_NONE},      {30750, "", RT_NONE},
};

int32_t Argument(const NetMessageArgs& a, char name) {
  switch (name) {
    case 'A': return a.A;
    case 'B': return a.B;
    case 'C': return a.C;
    case 'D': return a.D;
    case 'E': return a.E;
    default: return a.V;
  }
}

bool WriteTail(NetWriter& w, RequestTail tail, const NetMessageArgs& a) {
  switch (tail) {
    case RT_NONE: return true;
    case RT_PATH: w.Text(a.S2, 260); return true;
    case RT_RECORD: w.Bytes(a.S, 136); return a.S != nullptr;
    case RT_HELLO:
      w.Text(a.S2, 260);
      if (a.S != nullptr) w.Bytes(a.S, NET_NONCE_BYTES);
      return true;
    case RT_PROOF: w.Bytes(a.S, NET_PROOF_BYTES); return a.S != nullptr;
    case RT_GROUP:
      w.Ints(static_cast<const int32_t*>(a.S), CHANNEL_COUNT);
      w.Text(a.S2, GROUP_NAME_CHARS);
      return a.S != nullptr;
    case RT_LABEL:
      w.Text(static_cast<const char*>(a.S), 512);
      w.I32(a.V);
      return true;
    case RT_LABELS: return WriteMixerLabels(w, a.A);
    case RT_ORDER: return WriteStripOrders(w, a.A, static_cast<const int32_t*>(a.S));
    case RT_FX_STATE:
      // The host takes the state only whole: a state without data or too large is not sent.
      if (a.C < 0 || (a.C > 0 && a.S == nullptr)) return false;
      w.I32(a.A);
      w.I32(a.B);
      w.I32(a.C);
      w.Bytes(a.S, a.C);
      return true;
  }
  return false;
}

}  // namespace

int32_t BuildRemoteFrame(int32_t type, uint8_t* out, int32_t room) {
  if (out == nullptr || room < NET_FRAME_HEADER_BYTES) return -1;
  const RequestShape* shape = nullptr;
  for (const RequestShape& s : kRequestShapes)
    if (s.type == type) shape = &s;
  if (shape == nullptr) return -1;
  const NetMessageArgs& a = gNetArgs;
  const int32_t limit = room - NET_FRAME_HEADER_BYTES < NET_MAX_PAYLOAD_BYTES ? room - NET_FRAME_HEADER_BYTES
                                                                               : NET_MAX_PAYLOAD_BYTES;
  NetWriter w{out + NET_FRAME_HEADER_BYTES, limit};
  for (const char* c = shape->ints; *c != '\0'; ++c) w.I32(Argument(a, *c));
  if (!WriteTail(w, shape->tail, a) || !w.ok) return -1;
  NetWriter::Header(out, type, w.at);
  return NET_FRAME_HEADER_BYTES + w.at;
}
