// What the COM layer's parts share: the folder of the registry and the modules, and the
// registry's lookups for class creation.
#pragma once

#include <string>

#include "win32_com.h"

namespace kuv::com {

// The folder holding the registry file and the module folder, ending with '/'.
std::string ComFolder();
// The registry's default string value of a key path below HKEY_CLASSES_ROOT, or false.
bool RegistryDefaultString(const std::string& path, std::string* out);
// Drops the loaded registry so that the next use reads the file again.
void ForgetRegistry();
// The layer's own classes (the graph manager): S_OK, or REGDB_E_CLASSNOTREG when not one.
HRESULT CreateBuiltInObject(REFCLSID clsid, REFIID iid, void** out);
void CountObject(int delta);

}  // namespace kuv::com
