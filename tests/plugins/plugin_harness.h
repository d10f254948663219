// Loads a built native plug-in as the console does (LoadLibrary, the four exports by name), with
// its own host record and a request window that records every request and answers message boxes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/framework/fx_interface.h"
#include "win32.h"

// Plays the host for one plug-in library, so that tests can drive it through its exports. Load
// resolves the exports, opens a request window, fills the host record and hands its address to the
// library. The helpers then put their arguments into that shared record and call the main handler,
// and results are read back from the same fields. Requests sent by the library reach RequestProc,
// which stores a copy and answers through the record. Load must come first and Unload last.
struct PluginRequest {
  int32_t code;
  int32_t value;
  std::string text;     // message boxes: the message
  std::string caption;  // message boxes: the caption
  int32_t args[8];      // reqArg0-7 as sent
  int32_t placeX = 0, placeY = 0;  // FXREQ_PLACE_WINDOW: the proposed position
};

// Only one instance can be loaded at a time, since the window procedure finds it through sCurrent.
// It must not move after Load, because the library has been given the address of host.
class PluginHarness {
 public:
  static constexpr const char* EQ = "Tarnel_FX_Eq64.so";
  static constexpr const char* ECHO = "Tarnel_FX_Echo64.so";

  // Loads the library and runs FxInit with a fresh record at the given rate.
  void Load(const char* name, int32_t sampleRate = 48000, int32_t bytesPerSample = 4) {
    std::string path = std::string(KUV_PROGRAM_DIR) + "/Native_PlugIns/" + name;
    module_ = LoadLibraryA(path.c_str());
    ASSERT_NE(module_, nullptr) << path;
    init_ = reinterpret_cast<FxInitProc>(reinterpret_cast<void*>(GetProcAddress(module_, FX_EXPORT_INIT)));
    main_ = reinterpret_cast<FxMainHandlerProc>(reinterpret_cast<void*>(GetProcAddress(module_, FX_EXPORT_MAIN_HANDLER)));
    process_ = reinterpret_cast<FxProcessBufferFn>(reinterpret_cast<void*>(GetProcAddress(module_, FX_EXPORT_PROCESS_BUFFER)));
    // The position export is only checked for presence; no pointer to it is kept.
    ASSERT_TRUE(init_ && main_ && process_ && GetProcAddress(module_, FX_EXPORT_CHANGE_POSITION));
    // Static, because a window class name can be registered only once per process while Load runs
    // for many tests.
    static ATOM cls = 0;
    if (cls == 0) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = RequestProc;
      wc.lpszClassName = "KuvTestFxRequests";
      cls = RegisterClass(&wc);
    }
    window_ = CreateWindowEx(0, "KuvTestFxRequests", "requests", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(window_, nullptr);
    // Set before init_ runs, together with message_, so that a request sent during initialisation
    // is recorded too.
    sCurrent = this;
    // The same name yields the same message number throughout the session, which lets both sides
    // agree without passing it.
    message_ = RegisterWindowMessage(FX_REQUEST_MESSAGE_NAME);
    // Fields not set below start as 0.
    std::memset(&host, 0, sizeof host);
    host.requestWindow = reinterpret_cast<uintptr_t>(window_);
    host.interfaceVersion = FX_INTERFACE_VERSION;
    host.firstReturnChannel = 120;
    host.firstOutputChannel = 126;
    host.channelCount = 150;
    host.sampleRate = sampleRate;
    host.bitDepth = 24;
    host.channelsPerFrame = 2;
    host.bytesPerSample = bytesPerSample;
    host.maxBufferBytes = FX_MAX_BUFFER_BYTES;
    host.screenWidth = 1920;
    host.screenHeight = 1080;
    host.ownerValid = 1;
    host.choiceIndex = 3;
    init_(&host);
  }

  void Unload() {
    // Close runs while the window and the library still exist; freeing the library first would
    // leave main_ pointing at unloaded code. The null checks also allow a call after a failed Load
    // or a second Unload.
    if (main_) main_(FXCMD_CLOSE);
    if (window_) DestroyWindow(window_);
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
    window_ = nullptr;
    main_ = nullptr;
    sCurrent = nullptr;
  }

  void Command(int32_t code) { main_(code); }

  // FXCMD_CREATE for a channel: the new instance or -1.
  int32_t Create(int32_t channel, int32_t width = 4, int32_t mixer = 0) {
    host.cmdArg0 = width;
    host.cmdArg1 = channel;
    host.ownerMixer = mixer;
    host.ownerSoloPatch = 0;
    // A marker that is neither an index nor the refusal -1, so a command that writes no result
    // shows up.
    host.newInstance = -99;
    main_(FXCMD_CREATE);
    return host.newInstance;
  }
  void Destroy(int32_t instance) {
    host.cmdArg0 = instance;
    main_(FXCMD_DESTROY);
  }
  void Start(int32_t instance) {
    host.cmdArg0 = instance;
    host.runMode = 1;
    main_(FXCMD_START);
  }
  // FXCMD_PARAM_SET_APPLY on the instance's channel.
  void SetParam(int32_t instance, int32_t channel, int32_t param, int32_t value) {
    host.cmdArg0 = instance;
    host.cmdArg1 = channel;
    host.cmdArg2 = param;
    host.cmdArg4 = value;
    main_(FXCMD_PARAM_SET_APPLY);
  }
  // FXCMD_GET_STATE: the blob (empty for byte count 0).
  std::vector<uint8_t> GetState(int32_t instance, int32_t capacity = 0) {
    std::vector<uint8_t> buffer(65536, 0xEE);
    host.cmdArg0 = instance;
    // If the command leaves this count alone, it stays negative and the result is an empty blob.
    host.cmdArg1 = -5;
    host.cmdArg2 = capacity;
    host.dataPtr = reinterpret_cast<uintptr_t>(buffer.data());
    main_(FXCMD_GET_STATE);
    buffer.resize(static_cast<size_t>(host.cmdArg1 < 0 ? 0 : host.cmdArg1));
    return buffer;
  }
  // FXCMD_SET_STATE: the reader's result in cmdArg2.
  int32_t SetState(int32_t instance, const std::vector<uint8_t>& blob) {
    host.cmdArg0 = instance;
    host.cmdArg1 = static_cast<int32_t>(blob.size());
    // The same field carries 1 in and the result out, so a command that does not write it returns
    // 1.
    host.cmdArg2 = 1;
    host.cmdArg3 = 0;
    host.dataPtr = reinterpret_cast<uintptr_t>(blob.data());
    main_(FXCMD_SET_STATE);
    return host.cmdArg2;
  }
  void Process(int32_t instance, void* buffer, int32_t bytes) {
    // The length travels in the record, in bytes: a stereo frame of 4-byte samples counts 8.
    host.bufferBytes = bytes;
    process_(instance, buffer);
  }

  int32_t CountRequests(int32_t code) const {
    int32_t n = 0;
    for (const PluginRequest& r : requests)
      if (r.code == code) n++;
    return n;
  }

  // FXCMD_OPEN_EDITOR for an instance with the given parent window.
  void OpenEditor(int32_t instance, int32_t channel, HWND parent = nullptr) {
    host.cmdArg0 = instance;
    host.cmdArg1 = channel;
    host.parentWindow = reinterpret_cast<uintptr_t>(parent);
    main_(FXCMD_OPEN_EDITOR);
  }
  HMODULE Module() const { return module_; }
  HWND RequestWindow() const { return window_; }

  // Values persist between calls, and each helper sets only the fields it names.
  HostRecord host;
  // In order of arrival. Neither Load nor Unload empties it, so a test clears it before counting
  // afresh.
  std::vector<PluginRequest> requests;
  bool moveProposal = false;  // answer FXREQ_PLACE_WINDOW by moving the proposal by (7, 9)

 private:
  // Static because a window procedure has no object; messages other than the registered one get
  // default handling.
  static LRESULT RequestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    PluginHarness* h = sCurrent;
    if (h != nullptr && msg == h->message_) {
      PluginRequest r;
      r.code = static_cast<int32_t>(wParam);
      r.value = static_cast<int32_t>(lParam);
      // Reads reqArg0 to reqArg7 as an array, which needs them to be eight adjacent int32 fields
      // in the record.
      const int32_t* a = &h->host.reqArg0;
      for (int k = 0; k < 8; k++) r.args[k] = a[k];
      if (r.code == FXREQ_MESSAGE_BOX) {
        r.text = reinterpret_cast<const char*>(static_cast<uintptr_t>(h->host.reqText));
        r.caption = reinterpret_cast<const char*>(static_cast<uintptr_t>(h->host.reqCaption));
        // Written after the arguments were copied, so args[3] keeps what was sent and not this
        // answer.
        h->host.reqArg3 = 1;  // OK
      }
      if (r.code == FXREQ_PLACE_WINDOW) {
        // For this request the caption and hint fields hold the addresses of x and y.
        int32_t* x = reinterpret_cast<int32_t*>(static_cast<uintptr_t>(h->host.reqCaption));
        int32_t* y = reinterpret_cast<int32_t*>(static_cast<uintptr_t>(h->host.reqHint));
        r.placeX = *x;
        r.placeY = *y;
        // The position is recorded before the move, so placeX and placeY show the library's own
        // proposal.
        if (h->moveProposal) *x += 7, *y += 9;
      }
      h->requests.push_back(r);
      return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }

  static inline PluginHarness* sCurrent = nullptr;
  HMODULE module_ = nullptr;
  HWND window_ = nullptr;
  UINT message_ = 0;
  FxInitProc init_ = nullptr;
  FxMainHandlerProc main_ = nullptr;
  FxProcessBufferFn process_ = nullptr;
};
