// The program folder, the base of every data path the program reads beside itself.
#include "app/app.h"

char gProgramFolder[MAX_PATH] = "";
