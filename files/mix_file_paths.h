// Path helpers of the mix-file dialogs.
#pragma once

// Shows the open (save 0) or save dialog starting in folder (the program folder's "Mix" when
// empty) with the remembered name; the chosen path into out (MAX_PATH). false when cancelled.
// Tests answer through gFileDialogHook.
bool ChooseMixFilePath(int save, const char* title, const char* folder, const char* name, int filter,
                       const char* extension, int x, int y, char* out);
// Stores the path's folder and (when name is not null) its file part.
void RememberMixFilePath(const char* path, char* folder, char* name);
// Clears every mixer with or without the default template.
void ClearAllMixersTo(int confirm, int useDefaultTemplate);
