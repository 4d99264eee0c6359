// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace contentgen {

// Why espeak-ng's phonemes (`espeak-ng -x -v voice`) show the line is not
// spoken in the voice's language: a switch to another voice, or a word
// without a vowel (text the voice can only spell). Empty when sound.
std::string PhonemeFault(const std::string& voice, const std::string& phonemes);

}  // namespace contentgen
