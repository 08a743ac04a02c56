// Making an application bundle folder from a game folder.
#ifndef ZOLVIN_ARCHIVE_BUNDLE_H
#define ZOLVIN_ARCHIVE_BUNDLE_H

// Compiles every .lua file of gameDir with the Lua compiler at luacPath into
// a .lu chunk stored in bundleDir/resource.zolvin-archive, copies every other
// file to the same relative path under bundleDir, and writes an Info.plist
// naming the game after its folder, with the keys of its build.settings
// (BuildSettings), unless the game brings its own. The
// archive keeps bare names, so lib/util.lua is stored as util.lu and is
// required as "util"; two scripts with the same bare name are refused.
// Names beginning with "." are left out. False (with a message) on failure.
bool MakeBundle(const char* gameDir, const char* bundleDir, const char* luacPath);

#endif
