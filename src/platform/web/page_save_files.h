#pragma once
// Saved progress in the browser: the store's files live in a folder of emscripten's in-memory
// file system that mirrors the page's IndexedDB. It is filled from there before the game
// starts (save_storage.js), and every change the store makes is synced back at once, so a
// reload or a closed tab keeps it. The folder's lock is the page's: a second tab of the game
// learns the progress is in use, as a second desktop copy does.

#include <memory>

#include "core/save_files.h"

namespace sp::web {

// The folder the page mounts its IndexedDB on.
inline constexpr const char* kSaveFolder = "/save";

std::unique_ptr<SaveFiles> page_save_files();

// Asks the page to copy the save folder to IndexedDB now (after a flush).
void sync_saves_to_page();

}  // namespace sp::web
