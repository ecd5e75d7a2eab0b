#pragma once
// The demo run modes: playing a demo in real time, and capturing it into numbered images or,
// when the prefix names a video file, into that video.
#include <string>

// 0, or -1 when the demo could not be loaded.
int gvDemoPlay(const std::string& path);
// A relative prefix is taken from the current directory at the call. A rate of 0 captures at
// 30 frames per second. 0, or -1 when the demo could not be loaded
// or a frame could not be written.
int gvDemoCapture(const std::string& path, const std::string& prefix, double rate);
