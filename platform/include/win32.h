// The platform layer's public header: the Win32-shaped types, constants and calls that the
// console uses. Every folder outside platform/ includes this header and nothing of the system.
#pragma once

#include "win32_base.h"
#include "win32_system.h"
#include "win32_thread.h"
#include "win32_window.h"
#include "win32_input.h"
#include "win32_gdi.h"
#include "win32_resource.h"
#include "win32_menu.h"
#include "win32_process.h"
#include "win32_controls.h"
#include "win32_dialogs.h"
#include "win32_audio.h"
#include "win32_ipc.h"
#include "win32_midi.h"
#include "win32_comm.h"
#include "win32_touch.h"
