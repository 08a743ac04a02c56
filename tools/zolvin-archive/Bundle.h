// Making an application bundle folder from a game folder.
#ifndef ZOLVIN_ARCHIVE_BUNDLE_H
#define ZOLVIN_ARCHIVE_BUNDLE_H

// Compiles every .lua file of gameDir with the Lua compiler at luacPath into
// a .lu chunk stored in bundleDir/resource.zolvin-archive, copies every other
// file to the same relative path under bundleDir, and writes an Info.plist
// naming the game after its folder, with the keys of its build.settings
// (BuildSettings), unless the game brings its own. Each chunk is stored
// under its module name, the path in the game folder with "/" as ".", so
// scenes/menu.lua is stored as scenes.menu.lu and is required as
// "scenes.menu", as from the folder; two scripts that would get one name
// (a.b.lua and a/b.lua) are refused.
// Names beginning with "." are left out. False (with a message) on failure.
bool MakeBundle(const char* gameDir, const char* bundleDir, const char* luacPath);

#endif
