// Program entry.
#include "win32.h"

int main(int, char**) {
  return 0;
}
