// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <ostream>

namespace engine {
class Engine;
}

namespace app {

// --dump-data: every file of the user's data folder, in name order, as a line
// "--- NAME" followed by the file's text (the enciphered preference file
// deciphered, its line saying so). For parents' support, and how a test reads
// the files a browser keeps. Returns the exit status: 0, or 1 when the folder
// cannot be read.
int DumpData(engine::Engine& engine, std::ostream& out);

}  // namespace app
