// X key symbols to virtual-key codes (key symbols of the unshifted level, as the layer's own
// keyboard layout makes the characters).
#include <X11/keysym.h>

#include "win32_input.h"
#include "x11/x11_bridge.h"

namespace kuv::x11 {

// Turns an X key symbol into a Win32 virtual-key code, by arithmetic for the contiguous runs of
// letters, digits, function keys and keypad digits, and by a table search for the rest. It keeps
// no state between calls, and a symbol found in neither gives 0. The mapping can't be reversed:
// left and right Shift, Control and Alt each fold into one code, while the two Super keys stay
// apart.
unsigned VirtualKeyOfKeysym(unsigned long ks) {
  // Letter codes equal the capital ASCII letters, so both cases meet: XK_c and XK_C each give 'A'
  // + 2 = 'C'.
  if (ks >= XK_a && ks <= XK_z) return (unsigned)('A' + (ks - XK_a));
  if (ks >= XK_A && ks <= XK_Z) return (unsigned)('A' + (ks - XK_A));
  if (ks >= XK_0 && ks <= XK_9) return (unsigned)('0' + (ks - XK_0));
  if (ks >= XK_F1 && ks <= XK_F12) return VK_F1 + (unsigned)(ks - XK_F1);
  // With Num Lock off the same keys arrive as XK_KP_Home and the like, which the table maps to
  // navigation codes.
  if (ks >= XK_KP_0 && ks <= XK_KP_9) return VK_NUMPAD0 + (unsigned)(ks - XK_KP_0);
  // Shifted symbols such as XK_colon have no entry, so pass the unshifted one, here XK_semicolon.
  static const struct {
    unsigned long keysym;
    unsigned vk;
  } kTable[] = {
      {XK_BackSpace, VK_BACK},     {XK_Tab, VK_TAB},           {XK_ISO_Left_Tab, VK_TAB},
      {XK_Return, VK_RETURN},      {XK_KP_Enter, VK_RETURN},   {XK_Escape, VK_ESCAPE},
      {XK_space, VK_SPACE},        {XK_Pause, VK_PAUSE},       {XK_Caps_Lock, VK_CAPITAL},
      {XK_Shift_L, VK_SHIFT},      {XK_Shift_R, VK_SHIFT},     {XK_Control_L, VK_CONTROL},
      {XK_Control_R, VK_CONTROL},  {XK_Alt_L, VK_MENU},        {XK_Alt_R, VK_MENU},
      {XK_ISO_Level3_Shift, VK_MENU}, {XK_Meta_L, VK_MENU},    {XK_Super_L, VK_LWIN},
      {XK_Super_R, VK_RWIN},       {XK_Menu, VK_APPS},         {XK_Prior, VK_PRIOR},
      {XK_Next, VK_NEXT},          {XK_End, VK_END},           {XK_Home, VK_HOME},
      {XK_Left, VK_LEFT},          {XK_Up, VK_UP},             {XK_Right, VK_RIGHT},
      {XK_Down, VK_DOWN},          {XK_Insert, VK_INSERT},     {XK_Delete, VK_DELETE},
      {XK_Print, VK_SNAPSHOT},     {XK_Num_Lock, VK_NUMLOCK},  {XK_Scroll_Lock, VK_SCROLL},
      {XK_KP_Home, VK_HOME},       {XK_KP_End, VK_END},        {XK_KP_Prior, VK_PRIOR},
      {XK_KP_Next, VK_NEXT},       {XK_KP_Left, VK_LEFT},      {XK_KP_Right, VK_RIGHT},
      {XK_KP_Up, VK_UP},           {XK_KP_Down, VK_DOWN},      {XK_KP_Insert, VK_INSERT},
      {XK_KP_Delete, VK_DELETE},   {XK_KP_Begin, VK_CLEAR},    {XK_KP_Multiply, VK_MULTIPLY},
      {XK_KP_Add, VK_ADD},         {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL},
      {XK_KP_Divide, VK_DIVIDE},   {XK_semicolon, VK_OEM_1},   {XK_equal, VK_OEM_PLUS},
      {XK_comma, VK_OEM_COMMA},    {XK_minus, VK_OEM_MINUS},   {XK_period, VK_OEM_PERIOD},
      {XK_slash, VK_OEM_2},        {XK_grave, VK_OEM_3},       {XK_bracketleft, VK_OEM_4},
      {XK_backslash, VK_OEM_5},    {XK_bracketright, VK_OEM_6}, {XK_apostrophe, VK_OEM_7},
  };
  for (const auto& k : kTable) {
    if (k.keysym == ks) return k.vk;
  }
  return 0;
}

}  // namespace kuv::x11
