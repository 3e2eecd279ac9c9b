// The dialog-key step of the forms the buttons sit on, shared by the
// button's constructor (which installs it) and its keyboard handling.
#pragma once

namespace teishutsu {

// Installs, once per application, the filter that offers Enter and Escape to
// the TplButtons of a key's window before the focused widget sees the key.
// Does nothing before the application object exists.
void InstallDialogKeyDispatcher();

}  // namespace teishutsu
