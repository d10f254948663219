// Screenshots for tests and tools: the pixels of a DC or bitmap read out, or written as a BMP
// or PNG file. (A window's pixels: pass its window DC.)
#pragma once

#include <vector>

#include "win32_base.h"
#include "win32_gdi.h"

// The pixels of a rectangle of a DC (logical coordinates; null: everything the DC covers) as
// 0x00RRGGBB words, top row first. Fails for stale handles and empty areas.
BOOL KuvReadDcPixels(HDC hdc, const RECT* rect, std::vector<DWORD>& pixels, int& width, int& height);

// Image files from 0x00RRGGBB pixels, top row first: a 24-bit bottom-up BMP, or an 8-bit RGB
// PNG (stored deflate blocks: larger than a compressed one, but exact and dependency-free).
BOOL KuvEncodeBmp(const DWORD* pixels, int width, int height, std::vector<BYTE>& file);
BOOL KuvEncodePng(const DWORD* pixels, int width, int height, std::vector<BYTE>& file);

// A DC's pixels (rect null: all of it) written as a file; the format follows the extension
// (".png", otherwise BMP). The file is replaced whole.
BOOL KuvSaveDcImage(HDC hdc, const RECT* rect, LPCSTR path);
BOOL KuvSaveBitmapImage(HBITMAP bitmap, LPCSTR path);
