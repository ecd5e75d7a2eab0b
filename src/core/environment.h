#pragma once
// The environment, read once when the program starts. Everything that depends on a switch
// takes it from this record: the platform layer (message boxes, the debug channel) through
// gvApplyEnvironment, the engine start through its start parameters.

struct SGvEnvironment {
  bool display = false;       // an X11 or Wayland display is named
  bool noBoxes = false;       // GAVO_NO_BOXES or CI: nobody can answer a box or a dialog
  bool nullDriver = false;    // GAVO_NULL_DRIVER: run the engine without a window
  bool debugChannel = false;  // GAVO_DEBUG_CHANNEL: developer texts to standard error

  // A person could answer a message box or the start-up dialog.
  bool interactive() const { return display && !noBoxes; }
};

// The switches as the process environment sets them now.
SGvEnvironment gvReadEnvironment();
// Makes the record the program's environment and hands the platform layer its switches.
// Until it is called the record is the default one: no display, no boxes, OpenGL driver.
void gvApplyEnvironment(const SGvEnvironment& environment);
const SGvEnvironment& gvEnvironment();
