#include "app/demo_modes.h"

#include "app/video_capture.h"
#include "demo/engine_demo_services.h"

#include <filesystem>

int gvDemoPlay(const std::string& path) { return gvDemoRun(path, nullptr, gvEngineDemoServices()); }

int gvDemoCapture(const std::string& path, const std::string& prefixGiven, double rate) {
  // Loading moves the current directory to the demo's; the frames go where the user said.
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(prefixGiven, error);
  const std::string prefix = error ? prefixGiven : absolute.lexically_normal().string();
  SGvDemoCapture capture{prefix, rate, nullptr};
  std::unique_ptr<IGvFrameSink> video;
  if (gvIsVideoCapture(prefix)) {
    video = gvMakeVideoFrameSink(prefix);
    capture.sink = video.get();
  }
  return gvDemoRun(path, &capture, gvEngineDemoServices());
}
