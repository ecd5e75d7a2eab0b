#pragma once
// Modal message boxes. A real window is shown only where the program says a person can answer
// it (setInteractiveMessageBoxes); everywhere else, and until then, the box is printed to
// standard error, so nothing ever waits for a click that cannot come.

namespace gv::platform {

enum class BoxIcon { Information, Error };

using MessageBoxHandler = void (*)(const char* title, const char* text, BoxIcon icon);

// Shows the box through the current handler; returns when it was dismissed.
void showMessageBox(const char* title, const char* text, BoxIcon icon);

// Whether the default handler may open a window (a display exists and no switch forbids it).
void setInteractiveMessageBoxes(bool interactive);

// Replaces the handler (tests record boxes this way); nullptr restores the default.
// Returns the previous handler.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

}  // namespace gv::platform
