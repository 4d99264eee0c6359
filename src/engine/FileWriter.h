// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>
#include <functional>
#include <string>

namespace engine {

// Crash-safe writes (WriteFileAtomically) done in order on a
// thread of their own, so the frame that asks for one does not wait for the
// disk's flush. A write queued for a file that already has one waiting
// replaces it (the latest state wins) and takes its turn after everything
// queued before it. Where threads are not to be had (the browser, a failed
// start) each is done at once.
//
// `done` runs on the writer's thread with the outcome and the error.
using WriteDone = std::function<void(bool ok, const std::string& error)>;
void WriteFileInBackground(const std::filesystem::path& file, std::string text, unsigned mode = 0600,
                           WriteDone done = {});
// Waits until every write queued so far is done. A clean quit
// and every write done at once (which must not be overtaken by an older
// queued one) wait here.
void WaitForBackgroundWrites();

}  // namespace engine
