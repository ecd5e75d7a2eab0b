#pragma once
// The engine's side of demos: scenes through the scene slots, music through the music table,
// camera effects through the camera-effect table, the clock, window and frame through the
// engine context.
#include "demo/demo_services.h"

// The services a demo loads and plays with. The screen fader is not available in this build:
// each fade says so once.
IGvDemoPlayServices& gvEngineDemoServices();
