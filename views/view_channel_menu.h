// The channel menu the mixer views pop up: one item per strip of a mixer in strip order, split
// by channel kind and label colour, broken into columns of about thirty.
#pragma once

#include "views/views.h"

// Item ids are CHANNEL_MENU_FIRST_ID plus the strip position. The item at checkedPosition, or
// showing checkedChannel, is checked (-1: none by that test).
void AppendChannelMenuItems(HMENU menu, int mixer, int checkedPosition, int checkedChannel);
// Shows the menu at the cursor (or hands it to the test hook), destroys it, and returns the
// command the menu returned.
int TrackChannelMenu(HMENU menu, int (*hook)(HMENU menu), HWND owner, int leftAligned);
