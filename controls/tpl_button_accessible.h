// What accessibility tools learn of a TplButton. The button paints itself,
// so Qt's own interfaces see a bare widget with no name; this one reports a
// push button named by its caption lines, pressed while it is held, whose
// press action is a click.
#pragma once

namespace teishutsu {

// Registers the interface with Qt's accessibility, once per process.
void InstallTplButtonAccessibility();

}  // namespace teishutsu
