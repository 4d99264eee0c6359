// SPDX-License-Identifier: GPL-3.0-or-later
#include <fstream>
#include <stdexcept>

#include "Gen.h"

namespace contentgen {

// Writes the fixed credits text for the generated content into the output folder, replacing an
// earlier copy. The folder is made first because an ofstream does not create directories. A failed
// open leaves the stream in a failed state that later output keeps, so one check at the end is
// enough to turn it into an exception.
void WriteCredits(const Context& ctx) {
  fs::create_directories(ctx.out);
  std::ofstream f(ctx.out / "CREDITS.txt");
  f << "Bimsy Toddlers - content credits\n\n"
       "Puzzle, Playtime and interface pictures are drawn from Twemoji 15.0.0\n"
       "(npm package @twemoji/svg), Copyright 2019 Twitter, Inc and other contributors,\n"
       "licensed under CC-BY 4.0: https://creativecommons.org/licenses/by/4.0/\n"
       "Pictures were cut, outlined, shaded and recoloured for the puzzles.\n\n"
       "Voice clips are spoken by eSpeak NG (GPL-3.0-or-later) and cleaned with SoX;\n"
       "the clips themselves are generated output and carry no licence of those tools.\n\n"
       "Backdrops, the mascot Smilik, effects, interface art, sound effects and music\n"
       "are made by the Bimsy Toddlers content generator.\n\n"
       "Interface text uses Comic Neue (SIL Open Font License 1.1).\n";
  if (!f) throw std::runtime_error("cannot write CREDITS.txt");
}

}  // namespace contentgen
