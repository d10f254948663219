// The program's message box and notices. The skinned windows come later; for now every call
// reaches an observation seam and answers as a box nobody clicked.
#include <cstring>

#include "app/ui/ui.h"

char gNoticeCaption[NOTICE_CAPTION_CHARS];
char gNoticeText[NOTICE_TEXT_CHARS];

void (*gShowNoticeHook)(const NoticeCall& call) = nullptr;
void (*gCloseNoticeHook)() = nullptr;
int (*gShowMessageBoxHook)(const char* text, const char* caption, uint32_t flags, int buttons) = nullptr;

namespace {
void CopyBounded(char* dst, size_t size, const char* src) {
  size_t n = src ? std::strlen(src) : 0;
  if (n >= size) n = size - 1;
  if (n) std::memcpy(dst, src, n);
  dst[n] = '\0';
}
}  // namespace

void SetNoticeText(const char* caption, const char* text) {
  CopyBounded(gNoticeCaption, sizeof(gNoticeCaption), caption);
  CopyBounded(gNoticeText, sizeof(gNoticeText), text);
}

int ShowMessageBox(HWND, const char* text, const char* caption, uint32_t flags, int buttons, int, int) {
  return gShowMessageBoxHook ? gShowMessageBoxHook(text, caption, flags, buttons) : 0;
}

void ShowNotice(int x, int y, int width, int height, int timeoutMs, int endMessageId) {
  if (gShowNoticeHook)
    gShowNoticeHook({gNoticeCaption, gNoticeText, x, y, width, height, timeoutMs, endMessageId});
}

void CloseNotice() {
  if (gCloseNoticeHook) gCloseNoticeHook();
}

HWND gNoticeWindow = nullptr, gListNoticeWindow = nullptr, gPromptWindow = nullptr, gAboutWindow = nullptr;
char gListNoticeLines[LIST_NOTICE_LINES][LIST_NOTICE_LINE_CHARS];
int32_t gListNoticeHighlight[LIST_NOTICE_LINES];
void ShowListNotice(int, int, int, int) {}
void CloseListNotice() {}
int32_t gEditFieldRunning = 0;
