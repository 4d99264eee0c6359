/*
 * Holds the single Clicker, built when Instance is first called.
 */
#include "play/Clicker.h"

Clicker& Clicker::Instance() {
  static Clicker instance;
  return instance;
}
