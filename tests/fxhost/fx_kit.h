// Test kit for effect hosting: fake native choices served in-process by three function
// pointers each (main handler, block processing, position), recording every call with a copy of
// the host record as the plug-in saw it. A choice's behaviour is a function the test sets; by
// default FXCMD_CREATE hands out instances 0, 1, 2, ...
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "fxhost/fxhost.h"

namespace fxkit {

constexpr int CHOICES = 8;

struct Call {
  int choice;
  int32_t code;
  HostRecord record;  // as the plug-in found it
};

inline std::vector<Call> calls;
inline std::vector<int> positions;  // choices whose FxChangePosition ran, in order
inline std::function<void(int32_t code, HostRecord& h)> action[CHOICES];
inline std::function<void(int32_t instance, void* block)> process[CHOICES];
inline int32_t nextInstance[CHOICES];

template <int C>
void Main(int32_t code) {
  HostRecord& h = *gHostRecord;
  calls.push_back({C, code, h});
  if (action[C]) action[C](code, h);
  else if (code == FXCMD_CREATE) h.newInstance = nextInstance[C]++;
}
template <int C>
void Process(int32_t instance, void* block) {
  if (process[C]) process[C](instance, block);
}
template <int C>
void Position() {
  positions.push_back(C);
}

inline constexpr FxMainHandlerProc kMain[CHOICES] = {Main<0>, Main<1>, Main<2>, Main<3>, Main<4>, Main<5>, Main<6>, Main<7>};
inline constexpr FxProcessBufferFn kProcess[CHOICES] = {Process<0>, Process<1>, Process<2>, Process<3>,
                                                        Process<4>, Process<5>, Process<6>, Process<7>};
inline constexpr FxChangePositionProc kPosition[CHOICES] = {Position<0>, Position<1>, Position<2>, Position<3>,
                                                            Position<4>, Position<5>, Position<6>, Position<7>};

// Choices 0..count-1 become fake native choices named "Fake 0", ...; the host record exists.
inline void Install(int count) {
  if (gHostRecord == nullptr) CreateHostRecord();
  gFxChoiceCount = count;
  for (int c = 0; c < CHOICES; ++c) {
    gFxChoiceKind[c] = FX_KIND_NATIVE;
    gFxChoiceMainHandler[c] = c < count ? kMain[c] : nullptr;
    gFxChoiceProcessBuffer[c] = c < count ? kProcess[c] : nullptr;
    gFxChoiceChangePosition[c] = c < count ? kPosition[c] : nullptr;
    std::snprintf(gFxChoiceNames[c], FX_NAME_CHARS, "Fake %d", c);
    action[c] = nullptr;
    process[c] = nullptr;
    nextInstance[c] = 0;
  }
  calls.clear();
  positions.clear();
  ResetFxUseList();
}

// Empties every patch quietly and forgets the fake choices and the record.
inline void Remove() {
  EmptyAllFxPatches();
  ResetFxUseList();
  for (int c = 0; c < CHOICES; ++c) {
    gFxChoiceMainHandler[c] = nullptr;
    gFxChoiceProcessBuffer[c] = nullptr;
    gFxChoiceChangePosition[c] = nullptr;
    gFxChoiceNames[c][0] = '\0';
    action[c] = nullptr;
    process[c] = nullptr;
  }
  gFxChoiceCount = 0;
  FreeHostRecord();
  calls.clear();
  positions.clear();
}

// The codes the fake choices received, in order, for one choice (-1: all).
inline std::vector<int32_t> Codes(int choice = -1) {
  std::vector<int32_t> out;
  for (const Call& c : calls)
    if (choice < 0 || c.choice == choice) out.push_back(c.code);
  return out;
}

}  // namespace fxkit
