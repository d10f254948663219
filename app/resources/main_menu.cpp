// The program's own menu "MainMenu" and its string table (the start-up failure texts),
// registered with the program's resources so that LoadMenu and LoadString find them.
#include <cstring>

#include "app/resources/program_resources.h"
#include "win32.h"

namespace {

// The main window's menu bar: 190 command items, ids 40001-40436.
constexpr char kMainMenu[] = R"MENU(
POPUP "&File"
  ITEM 40002 "&Open Mix Session"
  ITEM 40023 "&Close Mix Session"
  ITEM 40045 "&Recent Mix Session FileList \t=>>>"
  ITEM 40402 "Open Last AutoSave Session"
  SEPARATOR
  ITEM 40024 "&Save And Update Mix Session \t{Ctrl - S}"
  ITEM 40003 "Save Mix Session &As..."
  ITEM 40021 "Save Mix Session Copy As..."
  SEPARATOR
  POPUP "Mix Template File"
    ITEM 40009 "Open"
    ITEM 40008 "Save"
    ITEM 40012 "Save Default"
    ITEM 40013 "Clear Default"
  END
  POPUP "Midi-Control Template File"
    ITEM 40174 "Open"
    ITEM 40175 "Save"
    ITEM 40176 "Clear"
  END
  POPUP "F-Key File"
    ITEM 40026 "Open"
    ITEM 40199 "Open Alternate"
    ITEM 40025 "Save"
    ITEM 40200 "Save Alternate"
    ITEM 40010 "Save Default"
    ITEM 40027 "Clear Default"
  END
  POPUP "Preferences File"
    ITEM 40040 "Open"
    ITEM 40041 "Save"
    ITEM 40042 "Save Default"
    ITEM 40043 "Clear Default"
  END
  POPUP "Shades"
    ITEM 40157 "Open"
    ITEM 40160 "Reset To Original Vintage"
  END
  SEPARATOR
  ITEM 40001 "E&xit"
END
POPUP "&Mixer"
  POPUP "SampleRate"
    ITEM 40360 "44100"
    ITEM 40359 "48000"
    ITEM 40361 "88200"
    ITEM 40362 "96000"
    ITEM 40366 "Custom"
  END
  POPUP "Resolution"
    ITEM 40363 "16 Bits"
    ITEM 40364 "20 Bits"
    ITEM 40365 "24 Bits"
    SEPARATOR
    ITEM 40408 "Dither"
  END
  SEPARATOR
  ITEM 40011 "Clear All Mixers To Default"
  ITEM 40329 "Clear Current Mixer"
  ITEM 40039 "Clear All Mixer Labels"
  ITEM 40397 "Clear Current (Or Selected) Mixer Labels"
  SEPARATOR
  POPUP "Meter Active"
    ITEM 40060 "Full Mixer View"
    ITEM 40061 "Exploded/Zoom/Wide/Touch Mixer View"
  END
  POPUP "Meter PeakHold"
    ITEM 40052 "Off"
    ITEM 40053 "Infinite"
    ITEM 40054 "Slow"
    ITEM 40055 "Fast"
  END
  POPUP "Meter Response"
    ITEM 40056 "Slow"
    ITEM 40057 "Med"
    ITEM 40058 "Fast"
  END
  POPUP "Meter Tap Point"
    ITEM 40368 "Input/Return - Src"
    ITEM 40369 "Input/Return - Pre-Fdr"
    ITEM 40370 "Input/Return - Pst-Fdr"
    SEPARATOR
    ITEM 40379 "Output - Src"
    ITEM 40380 "Output - Pre-Fdr"
    ITEM 40381 "Output - Pst-Fdr"
  END
  POPUP "Chan Fader Taper"
    ITEM 40192 "Standard Log"
    ITEM 40195 "Expanded Log"
    ITEM 40196 "Condensed Log"
    ITEM 40193 "Linear"
    ITEM 40194 "Custom"
  END
  POPUP "Navigation Links"
    ITEM 40102 "Link Full Mixer View To HotChan"
    ITEM 40187 "Link Zoom Mixer View To HotChan"
    ITEM 40382 "Link Wide Mixer View To HotChan"
    ITEM 40383 "Link Epld Mixer View To HotChan"
    ITEM 40415 "Link Touch Mixer View To HotChan"
    ITEM 40435 "Link Monitor F Mixer View To Cur Mixer"
    SEPARATOR
    ITEM 40197 "Link Midi Hardware Controller To HotChan"
    ITEM 40384 "Link Midi Hardware Controller To Full Mixer View"
    ITEM 40385 "Link Midi Hardware Controller To Zoom Mixer View"
    ITEM 40386 "Link Midi Hardware Controller To Wide Mixer View"
    ITEM 40416 "Link Midi Hardware Controller To Touch Mixer View"
  END
  POPUP "Full Mixer Label Position"
    ITEM 40181 "Top"
    ITEM 40182 "Center"
    ITEM 40183 "Bottom"
  END
  ITEM 40409 "Disable Default Value Snap-To"
  SEPARATOR
  ITEM 40291 "FOH  Pre-Fx Patch Signal Flow \t=>>>"
  ITEM 40292 "FOH  Eq / Dyn Signal Flow \t=>>>"
  SEPARATOR
  ITEM 40389 "KUV Link Rec / Play Tap At SRC PRE ATT"
  ITEM 40390 "KUV Link Rec / Play Tap At SRC PST ATT"
  ITEM 40391 "KUV Link Rec / Play Tap At PRE FDR"
  SEPARATOR
  POPUP "Solo Mode"
    ITEM 40334 "Solo In Place - Mutes Other Channels"
    ITEM 40335 "Solo Bus - Pre Fader"
    ITEM 40336 "Solo Bus - Post Fader"
    ITEM 40388 "Solo Bus - Pre Fader (Input-Return) / Post Fader (Output)"
    ITEM 40392 "Solo Bus - Post Fader (Input-Return) / Pre Fader (Output)"
    SEPARATOR
    ITEM 40394 "Output Post Fader Solo Tap At Post-Fx"
    SEPARATOR
    ITEM 40337 "FOH Solo Bus Out Device"
    ITEM 40371 "MON Solo Bus Out Device"
    ITEM 40338 "FOH Solo Bus Level"
    ITEM 40420 "MON Solo Bus Level"
    ITEM 40393 "Clear FOH Solo Bus Master Offset Chan"
    ITEM 40421 "Clear MON Solo Bus Master Offset Chan"
  END
  SEPARATOR
  ITEM 40396 "Touch Screen Mode"
  ITEM 40417 "Touch Screen Mode - Lrg TitleBars"
END
POPUP "&View"
  ITEM 40004 "&Full Mixer"
  ITEM 40005 "&Zoom Mixer"
  ITEM 40131 "&Wide Mixer"
  ITEM 40414 "&Touch Mixer"
  ITEM 40434 "&Monitor F Mixer"
  ITEM 40433 "&IOIH Control"
  SEPARATOR
  ITEM 40109 "FX &Choices"
  ITEM 40110 "FX Pr&e Patches"
  ITEM 40111 "FX P&ost Patches"
  ITEM 40387 "FX &Solo Patches"
  SEPARATOR
  ITEM 40357 "&1 - Scenes"
  ITEM 40358 "&2 - Sequence" GRAYED
  ITEM 40256 "&3 - Control" GRAYED
  SEPARATOR
  ITEM 40398 "Touch &Panel "
  ITEM 40412 "Touch Panel &Lrg"
  ITEM 40399 "Touch Panel Visible As Default"
  ITEM 40413 "Touch Panel Lrg Visible As Default"
END
POPUP "&Smpte/Midi"
  POPUP "Smpte / Mtc Format"
    ITEM 40116 "30 Non-Drop"
    ITEM 40117 "30 Drop"
    ITEM 40118 "29.97 Non-Drop"
    ITEM 40119 "29.97 Drop"
    ITEM 40120 "25"
    ITEM 40121 "24"
    ITEM 40325 "23.97 Non-Drop"
  END
  POPUP "Smpte / Mtc Sync"
    ITEM 40167 "Generate Smpte Sync"
    ITEM 40168 "Generate Mtc Sync"
    ITEM 40169 "Generate Smpte And Mtc Sync"
    SEPARATOR
    ITEM 40170 "Trigger From Smpte Sync" GRAYED
    ITEM 40171 "Trigger From Mtc Sync"
    ITEM 40172 "Chase Trigger From Smpte Sync" GRAYED
    ITEM 40173 "Chase Trigger From Mtc Sync"
    SEPARATOR
    ITEM 40204 "Mtc Trigger Sync Advance"
    ITEM 40205 "Mtc Trigger Sync Delay Frame Count"
    ITEM 40203 "Mtc Trigger Sync Latency Adjust"
    ITEM 40206 "Sync Trigger Auto Format Detect"
    ITEM 40214 "Sync Trigger Auto Stop Detect"
    ITEM 40207 "Sync Trigger Record = SRP"
  END
  ITEM 40180 "Smpte / Mtc Start Offset"
  SEPARATOR
  ITEM 40088 "Midi-Control In Active"
  ITEM 40089 "Midi-Control Out Active"
  POPUP "Midi-Control In Filter"
    ITEM 40137 "Faders Off"
    ITEM 40138 "Mutes Off"
    ITEM 40139 "Solos Off"
    ITEM 40411 "BankChange Off"
  END
  POPUP "Midi-Control Out Filter"
    ITEM 40134 "Faders Off"
    ITEM 40135 "Mutes Off"
    ITEM 40136 "Solos Off"
  END
END
POPUP "&Options"
  ITEM 40035 "Audio Device Setup"
  ITEM 40036 "Midi Device Setup"
  ITEM 40037 "Sync Device Setup"
  ITEM 40038 "File Path Setup"
  ITEM 40403 "Color Setup"
  POPUP "I/O Interface Hardware Device Setup"
    ITEM 40423 "Activate I/O Interface TCP/IP Control"
    ITEM 40429 "I/O Interface Name/IP"
    ITEM 40430 "I/O Interface Port"
  END
  POPUP "Touch Device Setup"
    ITEM 40410 "Activate 3M MicroTouch Protocol"
    ITEM 40405 "3M MicroTouch Resolution"
    ITEM 40406 "3M MicroTouch X-Offset"
    ITEM 40407 "3M MicroTouch Y-Offset"
    SEPARATOR
    ITEM 40419 "Activate Win 8 MultiTouch Protocol"
    ITEM 40436 "Touch Flick Reverse"
  END
  POPUP "Audio Driver Model"
    ITEM 40219 "Standard MultiMedia"
    ITEM 40048 "Hi Performance MultiMedia"
    ITEM 40270 "24 Bit WDM Compatible MultiMedia"
    ITEM 40049 "Pilvo Protocol"
    SEPARATOR
    ITEM 40266 "Asio Protocol"
    ITEM 40277 "Asio Driver Setup"
  END
  SEPARATOR
  ITEM 40211 "Activate TCP/IP Host/Master Mode"
  ITEM 40269 "Activate TCP/IP Remote Mode"
  ITEM 40372 "TCP/IP Computer User-Rights List"
  ITEM 40213 "TCP/IP Port"
  ITEM 40212 "TCP/IP Host Computer Name/Address"
  SEPARATOR
  ITEM 40400 "Auto Save/Recall Shutdown Session"
  ITEM 40401 "Background AutoSave Delay Time"
  SEPARATOR
  ITEM 40163 "Force Single CPU"
  ITEM 40418 "Force CPU Blocking"
  ITEM 40344 "Force High Priority Class"
  ITEM 40345 "Force RealTime Priority Class"
  SEPARATOR
  POPUP "Message/Dialog Box Position"
    ITEM 40243 "Top Left"
    ITEM 40244 "Top Center"
    ITEM 40245 "Top Right"
    ITEM 40246 "Center Left"
    ITEM 40247 "Center"
    ITEM 40248 "Center Right"
    ITEM 40249 "Bottom Left"
    ITEM 40250 "Bottom Center"
    ITEM 40251 "Bottom Right"
    ITEM 40252 "Follow Mouse"
  END
  POPUP "Monitor Configuration"
    ITEM 40258 "Single"
    ITEM 40259 "Dual Left To Right"
    ITEM 40260 "Dual Top To Bottom"
  END
  ITEM 40346 "Max Screen Resolution Override"
END
POPUP "&Info"
  ITEM 40007 "Help &Contents"
  ITEM 40087 "Latest &Release Notes"
  SEPARATOR
  ITEM 40006 "&About..."
END
ITEM 40375 "[ZEF - &Link]" GRAYED
)MENU";

// String table: the texts of the start-up failures, by StartupError.
constexpr const char* kStrings[] = {
    "Error Registering Window Class... Application Can Not Run!",
    "Error Creating Window... Application Can Not Run!",
    "Incomplete Install Error... Application Can Not Run!",
    "Graphic Initialization Error... Application Can Not Run!",
    "Memory Allocation Error!\nTry Closing Other Applications To Free Some Additional RAM.",
    "This Program Needs A Min Of 65K Colors To Run. Try Adjusting Your Video Color Settings.",
    "This Program Needs A Min Of 1024x768x65K Video Resolution To Run!",
    "This Program Needs WinNT-4.0 Or Higher To Run!",
    "This Program Needs A Min Of 256 Megs Of RAM To Run!",
};

}  // namespace

// Gives code outside this file a way to the menu text, since the array itself sits in an unnamed
// namespace. A const pointer at namespace scope is also local to its file unless an extern
// declaration comes before it, so that declaration must stay in view. The text begins and ends
// with a line break, because the raw string opens and closes on lines of their own. The item ids
// in it are repeated as plain numbers in app/option_menus.cpp, for example 40163 for the
// single-processor option and 40334 for the first solo mode, so renumbering an item means changing
// both places.
const char* const gMainMenuTemplate = kMainMenu;
// Counts the characters without the terminating zero: a text of "END" plus a line break takes 5
// bytes as an array and gives 4 here. The sizeof must be applied to the array, because on
// gMainMenuTemplate it would yield the size of a pointer. The compiler works the value out, so it
// follows edits to the menu without further care. A reader should go by this length and need not
// search for the end of the text.
const size_t gMainMenuTemplateSize = sizeof(kMainMenu) - 1;

// Gathers the menu and the start-up texts into one table and registers them with a single call, so
// its result stands for the whole set. The table is a local array that ends with the function,
// whereas the menu text and the strings it points to have static storage and last as long as the
// program. Keep it that way when adding an entry: data built in a local buffer would not outlive
// the call. LoadMenu and LoadString can serve these resources only after this has run, so call it
// before the first use of either.
BOOL RegisterProgramMenuAndStrings() {
  // Slot 0 is for the menu and the rest for the strings, which makes 10 entries with the present
  // nine texts. The size comes from kStrings, so a new text enlarges the table by itself. The
  // entries start without values, so the assignments below must fill each slot before the table is
  // handed over.
  KUV_ARCHIVE_ITEM items[1 + std::size(kStrings)];
  // The name is the key by which the menu is looked up, so it must match the one passed to
  // LoadMenu. The length leaves out the terminating zero and equals gMainMenuTemplateSize; if one
  // calculation changes, the other has to change with it.
  items[0] = {RT_MENU, "MainMenu", kMainMenu, static_cast<DWORD>(sizeof(kMainMenu) - 1)};
  // The position in kStrings decides the id: index 0 becomes string 1, and index 4, the memory
  // allocation text, goes into items[5] as string 5. Inserting a text in the middle would
  // therefore shift the ids of all later ones, while appending leaves them alone. Counting from 1
  // also avoids MAKEINTRESOURCE(0), which is a null pointer and no usable name. The length again
  // omits the terminating zero, and the cast is needed because braces do not allow a run-time
  // size_t to be narrowed to a DWORD silently.
  for (size_t i = 0; i < std::size(kStrings); ++i)
    items[1 + i] = {RT_STRING, MAKEINTRESOURCE(i + 1), kStrings[i], static_cast<DWORD>(std::strlen(kStrings[i]))};
  // The count passed covers the menu as well as the strings, 10 at present. The result goes back
  // unchanged, so it is up to the caller to act on a failure.
  return KuvRegisterProgramResourceTable(items, static_cast<int>(std::size(items)));
}
