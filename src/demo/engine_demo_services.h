#pragma once
// The engine's side of demos: scenes through the scene slots, music through the music table,
// camera effects through the camera-effect table, the clock, window and frame through the
// engine context.
#include "demo/demo_services.h"

// The services a demo loads and plays with; its faders fade the screen through the GUI's
// fader, the one scripts use.
IGvDemoPlayServices& gvEngineDemoServices();
