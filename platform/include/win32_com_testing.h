// Tests point the COM layer at a folder of their own: its classes registry file and its
// "DirectX_Filters" modules are read from there (the program's folder otherwise).
#pragma once

// The folder ends with '/' or not; the registry is read again at its next use. Null: the
// program's folder.
void KuvSetComFolder(const char* folder);
