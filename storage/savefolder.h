#pragma once

#include <string>

#include "rtl/paths.h"
#include "rtl/textfile.h"

namespace tarnwick {

inline constexpr const char* dirinfoFileName = "dirinfo";

// The start-up folder, fixed at start-up.
extern rtl::NativeString dirinfo0;
// The folder of the last saved password file: empty, or a folder path.
extern rtl::NativeString dirinfo;
// The one text-file handle used for every file the program reads or writes.
extern rtl::TextFile txt;

// Records the start-up folder and reads the remembered folder from the file "dirinfo"
// in it. A file that cannot be read leaves the remembered folder empty.
void loadSaveFolder();

// Remembers the folder of `fileName`, makes it the working directory and rewrites the
// file "dirinfo" in the start-up folder. Throws rtl::EInOutError, also when the start-up
// folder is unknown.
void storeSaveFolder(const rtl::NativeString& fileName);

// The folder the save dialog opens in.
rtl::NativeString initialSaveFolder();

// `folder` if a save dialog may be handed it as its initial folder, else empty (the dialog
// then opens where it would with none): names of 260 UTF-16 units and more are not.
rtl::NativeString dialogFolder(const rtl::NativeString& folder);

} // namespace tarnwick
