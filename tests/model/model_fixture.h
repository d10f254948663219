// A freshly initialised console model with every outgoing service call recorded.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "app/app.h"
#include "engine/engine.h"
#include "links/links.h"
#include "model/model.h"
#include "views/views.h"

// One flat record serves all four hooks. The defaulted equality compares every field, so a hook
// that has no value for a field must store 0 there, or expected and recorded calls would differ.
struct ServiceCall {
  enum Kind { NET_SEND, HOST_SEND, CONTROL_OUT, IOIH } kind;
  int32_t type;  // NM_ / IOIH_ code; 0 for control-out
  int32_t a, b, c, v;
  bool operator==(const ServiceCall&) const = default;
};

inline std::vector<ServiceCall> gRecorded;

inline void PrintTo(const ServiceCall& c, std::ostream* os) {
  *os << "{kind " << c.kind << " type " << c.type << " " << c.a << "," << c.b << "," << c.c << "," << c.v << "}";
}

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateCriticalSections();
    gEngineRunning = 0;
    gEngineRunState = ENG_STOPPED;
    gEngineRate = 44100;
    gNetworkMode = NET_MODE_OFF;
    gNetConnected = 0;
    gApplyingHostChange = 0;
    gIoihConnected = 0;
    gStartupComplete = 1;
    gMidiControlOutActive = 1;
    gControlOutSuppress = 0;
    gCurrentMixer = MIXER_FOH;
    gSessionModified = 0;
    for (auto& row : gSelection)
      for (int32_t& s : row) s = 0;
    InitConsoleModel();
    // InitConsoleModel runs before this, so whatever it recorded is dropped. That matters for
    // tests that call SetUp again in a loop while the hooks of the previous round are still
    // installed.
    gRecorded.clear();
    // The second and third arguments are not recorded, so tests cannot check them.
    gSendToRemotesHook = [](int32_t type, int64_t, int32_t, const NetMessageArgs& a) {
      gRecorded.push_back({ServiceCall::NET_SEND, type, a.A, a.B, a.C, a.V});
    };
    gSendToHostHook = [](int32_t type, const NetMessageArgs& a) {
      gRecorded.push_back({ServiceCall::HOST_SEND, type, a.A, a.B, a.C, a.V});
    };
    gControlOutHook = [](int m, int ch, int code, int value) {
      gRecorded.push_back({ServiceCall::CONTROL_OUT, 0, m, ch, code, value});
    };
    // The channel goes to b and the value to v; a and c stay 0, which an expected IOIH call has to
    // repeat.
    gIoInterfaceHook = [](uint32_t type, int ch, int32_t value) {
      gRecorded.push_back({ServiceCall::IOIH, static_cast<int32_t>(type), 0, ch, 0, value});
    };
  }
  void TearDown() override {
    gSendToRemotesHook = nullptr;
    gSendToHostHook = nullptr;
    gControlOutHook = nullptr;
    gIoInterfaceHook = nullptr;
    gEngineRunning = 0;
  }
};
