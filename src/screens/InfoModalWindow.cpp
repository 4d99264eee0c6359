// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/InfoModalWindow.h"

#include "content/Global.h"
#include "engine/World.h"
#include "screens/Calculator.h"
#include "screens/UiSwitch.h"

// Connects the buttons of the parents' window: closing hides it, while mail and website each open
// the Calculator gate with their own action, and the remaining methods pass their arguments on to
// ui_switch.
void InfoModalWindow::Awake() {
  Register("OnButtonClose", [this] { OnButtonClose(); });
  Register("OnButtonMail", [this] { OnButtonMail(); });
  Register("OnButtonWebsiteLink", [this] { OnButtonWebsiteLink(); });
  Register("ShowCalculator", [this] { ShowCalculator(); });
}

void InfoModalWindow::OnButtonClose() {
  EnableCanvas("CanvasInfoModalWindow", false);
  // The cover is a separate image, so it has to be switched off too when the window goes.
  ui_switch::EnableImageOf(world(), "PanelTransparentCover", false);
}

void InfoModalWindow::OnButtonMail() { Calculator::Open(world(), Calculator::kActionMail); }

void InfoModalWindow::OnButtonWebsiteLink() { Calculator::Open(world(), Calculator::kActionWeb); }

void InfoModalWindow::ShowCalculator() { ui_switch::ShowCalculator(world()); }

void InfoModalWindow::EnableCanvas(const std::string& s, bool b) { ui_switch::EnableCanvas(world(), s, b); }

void InfoModalWindow::EnableImage(engine::Object* o, const std::string& s, bool b) { ui_switch::EnableImage(o, s, b); }
