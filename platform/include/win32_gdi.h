// Drawing: device contexts, bitmaps, brushes, pens, regions, fonts and text.
// Software rendering into pixel surfaces; every drawing call is atomic on its surface.
#pragma once

#include "win32_base.h"

// ---- Records ----
struct BITMAP {
  LONG bmType;        // 0
  LONG bmWidth;       // pixels
  LONG bmHeight;      // pixels
  // Step from row to row with this value, not with width times pixel size. A 24-bit row of 3
  // pixels holds 9 bytes of colour but takes 12 in a DIB section and 10 in another bitmap.
  LONG bmWidthBytes;  // bytes per row: DWORD-aligned for DIB sections, WORD-aligned otherwise
  WORD bmPlanes;      // 1
  WORD bmBitsPixel;   // 1, 24 or 32
  LPVOID bmBits;      // the pixels of a DIB section; null for device-dependent bitmaps
};
typedef BITMAP* LPBITMAP;

#pragma pack(push, 2)
// Two-byte packing keeps bfSize at offset 2, as the file format has it. Default alignment would
// move it to offset 4 and make the record 16 bytes.
struct BITMAPFILEHEADER {
  WORD bfType;       // 'BM'
  DWORD bfSize;      // file size
  WORD bfReserved1;
  WORD bfReserved2;
  // Counted from the start of the file. A 24-bit image without a colour table has its rows at 14 +
  // 40 = 54.
  DWORD bfOffBits;   // offset of the pixel rows
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
  DWORD biSize;           // 40
  LONG biWidth;
  // The row count is the absolute value. In a bottom-up image of 100 rows, row y from the top is
  // stored as row 99 - y.
  LONG biHeight;          // positive: bottom-up rows; negative: top-down
  WORD biPlanes;          // 1
  WORD biBitCount;        // 1, 4, 8, 16, 24 or 32
  DWORD biCompression;    // BI_RGB (BI_BITFIELDS accepted for 16 and 32 bits)
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
// This holds only while LONG and DWORD are 32 bits wide, so a platform whose long has 64 bits
// cannot simply map LONG to it.
static_assert(sizeof(BITMAPINFOHEADER) == 40);
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;

// Blue comes first in memory, whereas a COLORREF keeps red in its lowest byte (0x00BBGGRR).
// Converting between the two means swapping red and blue.
struct RGBQUAD { BYTE rgbBlue; BYTE rgbGreen; BYTE rgbRed; BYTE rgbReserved; };

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // The array stands for a colour table of variable length that continues past the struct. An
  // 8-bit image with 256 colours needs 40 + 256 * 4 = 1064 bytes, so a plain BITMAPINFO variable
  // is too small for it.
  RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;

struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

struct LOGBRUSH { UINT lbStyle; COLORREF lbColor; ULONG_PTR lbHatch; };
// The pen width is in lopnWidth.x; Win32 ignores the y member.
struct LOGPEN { UINT lopnStyle; POINT lopnWidth; COLORREF lopnColor; };

#define LF_FACESIZE 32
struct LOGFONTA {
  LONG lfHeight;          // < 0: character (em) height; > 0: cell height; 0: default
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;          // FW_ values; 600 and more is bold
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // The size includes the terminating NUL, so a face name has at most 31 characters.
  CHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTA LOGFONT;
typedef LOGFONTA* LPLOGFONT;

// tmHeight is tmAscent plus tmDescent and already contains tmInternalLeading. The em height is the
// difference: a height of 16 with 3 of internal leading is what an lfHeight of -13 asks for.
struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
typedef TEXTMETRICA TEXTMETRIC;
typedef TEXTMETRICA* LPTEXTMETRIC;

// ---- Constants ----
#define BI_RGB 0L
#define BI_BITFIELDS 3L
#define DIB_RGB_COLORS 0

// The top byte of a real COLORREF colour is zero, so this value cannot be mistaken for white,
// 0x00FFFFFF.
#define CLR_INVALID 0xFFFFFFFF

// Object types (GetObjectType).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

// Raster operations (ternary: pattern, source, destination).
#define SRCCOPY 0x00CC0020
// Bits 16 to 23 of each code are a truth table, found by applying the operation to pattern 0xF0,
// source 0xCC and destination 0xAA. SRCPAINT is 0xCC | 0xAA = 0xEE, and PATINVERT is 0xF0 ^ 0xAA =
// 0x5A.
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// Brush and pen styles.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_PATTERN 3
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5
#define PS_INSIDEFRAME 6

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Text alignment.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// This value contains the TA_RIGHT bit, and TA_BASELINE likewise contains TA_BOTTOM. Mask the
// whole group and compare: (align & TA_CENTER) == TA_RIGHT, not align & TA_RIGHT.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

// DrawText formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// In Win32, DT_VCENTER and DT_BOTTOM take effect only together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
// Measures instead of drawing: the rectangle is adjusted to the text and no pixel changes.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_WORD_ELLIPSIS 0x00040000

// Font weights, character sets, families and qualities.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
// The family sits in the high four bits and the pitch in the low two, so both share
// lfPitchAndFamily: FF_MODERN | FIXED_PITCH is 0x31.
#define FF_MODERN 0x30
#define FR_PRIVATE 0x10
#define FR_NOT_ENUM 0x20

// GetDeviceCaps indexes.
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define DT_RASDISPLAY 1

// Region results (also of clip calls).
#define ERROR 0
// An empty region is a successful result, so testing a call for non-zero detects failure, not
// emptiness.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
// RGN_AND and RGN_COPY are combine modes, not results; RGN_AND merely shares the number 1 with
// NULLREGION.
#define RGN_AND 1
#define RGN_COPY 5

// System colours.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
// Index 25 has no name here, so a table indexed by these values needs 31 entries, 0 to 30, with
// one gap.
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT

#ifndef ERROR_BAD_FORMAT
#define ERROR_BAD_FORMAT 11L
#endif

// ---- Device contexts ----
HDC CreateCompatibleDC(HDC hdc);
// For DCs from CreateCompatibleDC. Those from GetDC and GetWindowDC go back through ReleaseDC.
BOOL DeleteDC(HDC hdc);
// Returns the object that was selected before. Keep it and select it again before deleting the new
// one, since an object must not be deleted while a DC uses it.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
BOOL DeleteObject(HGDIOBJ obj);
HGDIOBJ GetStockObject(int index);
// The size chooses the record. For a DIB section, sizeof(BITMAP) yields just the leading dsBm part
// and sizeof(DIBSECTION) the whole.
int GetObjectA(HGDIOBJ obj, int size, LPVOID out);
#define GetObject GetObjectA
DWORD GetObjectType(HGDIOBJ obj);
int GetDeviceCaps(HDC hdc, int index);
// Window DCs: GetDC draws in the client area, GetWindowDC in the whole window (frame included);
// GetDC(NULL) is the screen's DC (device facts only). Classes with CS_OWNDC keep one DC per
// window, CS_CLASSDC one per class; ReleaseDC frees the others.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HWND WindowFromDC(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetBrushOrgEx(HDC hdc, LPPOINT org);
// The origin is added to logical coordinates: with (100, 50) set, drawing at (5, 5) lands on
// device pixel (105, 55).
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT org);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old);
BOOL GdiFlush();

// ---- Bitmaps ----
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// The pixel pointer stored through bits belongs to the bitmap and must not be used after
// DeleteObject.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
              UINT usage);
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);

// ---- Blits ----
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                int srcWidth, int srcHeight, DWORD rop);
// There is no source DC, so use codes that do not depend on a source, such as PATCOPY, PATINVERT,
// DSTINVERT, BLACKNESS and WHITENESS.
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);

// ---- Brushes and pens ----
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
HPEN CreatePen(int style, int width, COLORREF color);
DWORD GetSysColor(int index);
// The system owns these brushes; callers must not delete them.
HBRUSH GetSysColorBrush(int index);

// ---- Lines, shapes and pixels ----
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old);
// How one-pixel pen lines combine with the pixels under them: R2_COPYPEN (the default) draws
// the pen's colour, R2_XORPEN the pixel XOR the pen's colour (drawing twice restores it), R2_NOT
// the pixel inverted; the other modes draw as R2_COPYPEN. The previous mode, 0 for a bad DC or
// mode.
#define R2_BLACK 1
#define R2_NOT 6
// For example, pixel 0xFF8040 under pen 0x00FFFF becomes 0xFF7FBF, and the same line again gives
// 0xFF8040 back.
#define R2_XORPEN 7
#define R2_COPYPEN 13
#define R2_WHITE 16
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);
// The end point is not drawn but becomes the current position. From (0, 0) to (3, 0) the pixels 0,
// 1 and 2 are painted, so joined XOR lines do not hit a corner twice.
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rect);
// Drawn by XOR, so a second call with the same rectangle erases it; unpaired calls leave a stray
// frame.
BOOL DrawFocusRect(HDC hdc, const RECT* rect);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);

// ---- Regions and clipping (rectangular regions) ----
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
int GetRgnBox(HRGN rgn, LPRECT rect);
int SelectClipRgn(HDC hdc, HRGN rgn);
// Can only shrink the clip area. To widen it again, use SelectClipRgn, where a null region removes
// the clipping.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int GetClipBox(HDC hdc, LPRECT rect);

// ---- Rectangles ----
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rect);
// Left and top are inside, right and bottom outside: a rectangle from 0 to 10 contains 9 but not
// 10.
BOOL PtInRect(const RECT* rect, POINT pt);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
// Moves every side, so dx = 1 widens a 10-pixel rectangle to 12. Negative values shrink it.
BOOL InflateRect(LPRECT rect, int dx, int dy);
// Rectangles that merely share an edge do not intersect; the result is then FALSE and dst is set
// empty.
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);

// ---- Fonts and text (text is Windows-1252) ----
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                  LPCSTR face);
#define CreateFont CreateFontA
HFONT CreateFontIndirectA(const LOGFONTA* lf);
#define CreateFontIndirect CreateFontIndirectA
int AddFontResourceA(LPCSTR path);
#define AddFontResource AddFontResourceA
int AddFontResourceExA(LPCSTR path, DWORD flags, void* reserved);
#define AddFontResourceEx AddFontResourceExA
BOOL RemoveFontResourceA(LPCSTR path);
#define RemoveFontResource RemoveFontResourceA
// Pass the same flags as when the font was added, or the font is not found.
BOOL RemoveFontResourceExA(LPCSTR path, DWORD flags, void* reserved);
#define RemoveFontResourceEx RemoveFontResourceExA
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length);
#define TextOut TextOutA
// A length of -1 means NUL-terminated text. The result is the height of the text, 0 on failure.
int DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format);
#define DrawText DrawTextA
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size);
#define GetTextExtentPoint32 GetTextExtentPoint32A
BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRIC tm);
#define GetTextMetrics GetTextMetricsA
// The product is held in 64 bits and the quotient rounded to nearest; a zero denominator or an
// overflow gives -1. A 10-point font at 96 dpi is MulDiv(10, 96, 72) = 13, passed negated as
// lfHeight.
int MulDiv(int number, int numerator, int denominator);
