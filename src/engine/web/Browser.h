// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The browser's side of the platform layer (built only with Emscripten).
#include <string>

struct SDL_Surface;

namespace engine {
class App;
}

namespace engine::web {

// The user's data folder: kept in IndexedDB by the page (mounted before main).
inline constexpr const char* kDataDir = "/bimsy-data";

// Runs the app's frames on the browser's animation frames; does not return.
// When the run ends the stores are flushed and the page reports the status.
void RunLoop(App& app);

// A milestone of the start on the page's timeline (performance mark "bimsy-NAME").
void Mark(const char* name);

// Writes the data folder back to IndexedDB (after each flush); the page queues
// syncs so one follows the last write.
void SyncData();

// Files of the content served beside the page arrive in the file system when
// fetched. State: 0 not there yet (fetching), 1 arrived, -1 failed.
void RequestFile(const std::string& path);
int FileState(const std::string& path);
// Whether the site has this file (arrived or not).
bool Known(const std::string& path);
// The spoken clips of a language ("" English) are fetched when it is chosen.
void UseVoice(const std::string& code);

// Pictures decoded by the browser off the page's thread. State: -2 not asked,
// 0 decoding, 1 decoded, -1 the browser cannot (the app decodes it itself).
void StartDecode(const std::string& path);
int DecodeState(const std::string& path);
// The decoded picture as an ARGB8888 surface (null if it is not decoded); the
// page forgets it.
SDL_Surface* TakeDecoded(const std::string& path);
// The page forgets a decoded picture nobody will take.
void DropDecoded(const std::string& path);

}  // namespace engine::web
