// The remote console's side of the network: connection to the host, entry into and exit from
// the remote session, and the mirror of the host's engine.
#include "links/net_remote.h"

int32_t gHostProtocolVersion = 0;
int32_t gJoiningHost = 0;
COLORREF gOwnCustomColors[16] = {};
uint8_t gLocalFxAvailable[500] = {};

void OnHostMessages(const uint8_t*, int32_t) {}
int32_t EnterRemoteSession() { return 1; }
void LeaveRemoteSession() {}
void OnHostHello(const uint8_t*, int32_t) {}
void FinishRemoteSync() {}
void ShowRemoteSessionMenu() {}
void MirrorEngineStarted() {}
void MirrorEngineStopped() {}
void ShowRemoteSessionNotice(const char*, int) {}
void SetRemoteTemplatePath(const char*) {}
