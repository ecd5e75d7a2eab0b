#include "app/demo_modes.h"

#include "app/video_capture.h"
#include "demo/engine_demo_services.h"

int gvDemoPlay(const std::string& path) { return gvDemoRun(path, nullptr, gvEngineDemoServices()); }

int gvDemoCapture(const std::string& path, const std::string& prefix, double rate) {
  SGvDemoCapture capture{prefix, rate, nullptr};
  std::unique_ptr<IGvFrameSink> video;
  if (gvIsVideoCapture(prefix)) {
    video = gvMakeVideoFrameSink(prefix);
    capture.sink = video.get();
  }
  return gvDemoRun(path, &capture, gvEngineDemoServices());
}
