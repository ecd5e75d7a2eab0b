/*
 * Sends every box through a replaceable function pointer. The default shows an SDL box only in
 * interactive mode and otherwise prints "title: text" to standard error. It also prints when SDL
 * fails to show the box.
 */
#include "platform/message_box.h"

#include <SDL.h>
#include <cstdio>

namespace gv::platform {
namespace {

bool interactiveBoxes = false;

void printBox(const char* title, const char* text) {
  std::fprintf(stderr, "%s: %s\n", title, text);
  std::fflush(stderr);
}

void defaultMessageBox(const char* title, const char* text, BoxIcon icon) {
  if (interactiveBoxes) {
    Uint32 flags = icon == BoxIcon::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    // A non-zero result means no window was shown, so the box is printed instead.
    if (SDL_ShowSimpleMessageBox(flags, title, text, nullptr) == 0) return;
  }
  printBox(title, text);
}

MessageBoxHandler currentHandler = defaultMessageBox;

}  // namespace

void setInteractiveMessageBoxes(bool interactive) { interactiveBoxes = interactive; }

void showMessageBox(const char* title, const char* text, BoxIcon icon) {
  currentHandler(title, text, icon);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler previous = currentHandler;
  // nullptr maps to the default, so currentHandler is never null.
  currentHandler = handler ? handler : defaultMessageBox;
  return previous;
}

}  // namespace gv::platform
