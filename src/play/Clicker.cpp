// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/Clicker.h"

// The hub is built on the first call and shared by all later ones.
Clicker& Clicker::Instance() {
  static Clicker instance;
  return instance;
}
