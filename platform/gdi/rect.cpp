// Rectangle helpers (right and bottom exclusive) and MulDiv.
#include <algorithm>

#include "win32.h"

// Does plain edge arithmetic on rectangles the caller owns, with nothing kept between calls.
// IsRectEmpty is the one place that decides emptiness, and IntersectRect and UnionRect branch on
// it to choose their result. A null pointer gives FALSE, except in IsRectEmpty, where null counts
// as empty.
BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = {left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

// Inverted edges count as empty too: {10, 0, 5, 8} is empty although its height is 8.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

BOOL PtInRect(const RECT* r, POINT pt) {
  return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}

BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Built in a local, so dst may be the same rectangle as a or b. {0, 0, 10, 10} and {5, 5, 20,
  // 20} give {5, 5, 10, 10}.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // An empty input must stay out of the minimum and maximum below, or {0, 0, 0, 0} would stretch
  // the union to the origin.
  if (IsRectEmpty(a)) {
    if (IsRectEmpty(b)) return SetRectEmpty(dst), FALSE;
    *dst = *b;
    return TRUE;
  }
  if (IsRectEmpty(b)) {
    *dst = *a;
    return TRUE;
  }
  *dst = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
          std::max(a->bottom, b->bottom)};
  return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
         a->bottom == b->bottom;
}

// number * numerator / denominator with a 64-bit product, rounded half away from zero;
// -1 when the denominator is 0 or the result does not fit.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t p = (int64_t)number * numerator;
  int64_t d = denominator;
  bool neg = (p < 0) != (d < 0);
  if (p < 0) p = -p;
  if (d < 0) d = -d;
  // Works on magnitudes and puts the sign back afterwards: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5
  // gives -3.
  int64_t q = (p + d / 2) / d;
  if (neg) q = -q;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return (int)q;
}
