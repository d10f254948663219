// What the main window's title strip shows and opens of the console network and timecode:
// the remote slot, this computer's address, the rights text, the two network menus and the
// sync lamp's toggle. The menus and the sync toggle come with the network and timecode work.
#include <cstdio>

#include "links/links.h"

int32_t gRemoteSlot = 0;
int32_t gRemoteWaitCursor = 0;
char gLocalAddress[64] = "";

