#pragma once

#include <string>
#include <vector>

// WebKitGTK loads its web-process extensions from one folder, which the toolkit sets for its own
// extension. The program's folder for the engine holds a link to each file that is to load: the
// toolkit's and the program's own.

// A folder of the user's own for files made at run time that only the user may change:
// $XDG_RUNTIME_DIR/tavrin, else tavrin-runtime in the user's cache folder (made 0700). Empty when
// neither is to be had, or the folder above could be changed by someone else.
std::string PrivateRuntimeFolder();

// A folder below base (which must be PrivateRuntimeFolder's) holding a link, named as its file, to
// each of files (absolute paths), and nothing else. The same files give the same folder, made
// once and found again by every start; one that holds anything else is made again. Empty when
// the folder cannot be made.
std::string SharedExtensionFolder(const std::string& base, const std::vector<std::string>& files);
