// Synthesised key strokes for the MIDI-command and touch-panel handlers.
#include <cctype>

#include "app/ui/ui.h"

namespace {
void Stroke(BYTE vk, DWORD flags) {
  keybd_event(vk, 0, flags, 0);
  keybd_event(vk, 0, flags | KEYEVENTF_KEYUP, 0);
}
}  // namespace

int SendKeystroke(int key, int modifierVk, int delayMs) {
  // Caps Lock would turn the letter keys into other characters: off around the stroke.
  int capsLock = GetKeyState(VK_CAPITAL) & 0x0001;
  if (capsLock) Stroke(VK_CAPITAL, 0);
  BYTE vk = static_cast<BYTE>(key & 0xFF);
  DWORD flags = 0;
  if (vk == ':')
    vk = VK_OEM_1;
  else if (vk == '\\')
    vk = VK_OEM_5;
  else if (vk == '_')
    vk = VK_OEM_MINUS;
  else if (vk >= VK_F1 && vk <= VK_F12)
    flags = KEYEVENTF_EXTENDEDKEY;
  else if (!std::isupper(vk))
    vk = static_cast<BYTE>(std::toupper(vk));
  if (modifierVk != 0) {
    keybd_event(static_cast<BYTE>(modifierVk), 0, 0, 0);
    Stroke(vk, flags);
    keybd_event(static_cast<BYTE>(modifierVk), 0, KEYEVENTF_KEYUP, 0);
  } else {
    Stroke(vk, flags);
  }
  if (delayMs != 0) Sleep(static_cast<DWORD>(delayMs));
  if (capsLock) Stroke(VK_CAPITAL, 0);
  return capsLock;
}
