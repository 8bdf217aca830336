// What oxview knows of the cameras and of the one it has open. Every call into the SDK runs on
// the session's worker; the window reads the results under Lock().
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "frame_stream.h"
#include "log_pane.h"
#include "orvixsdk/orvixsdk.h"
#include "worker.h"

namespace oxview {

struct CameraEntry {
  int index = 0;
  std::string name, family, vidPid, serial, speed, path;
};

struct UvcControl {
  const char* name;
  OX_UVC_IMAGE_PROPERTIES id;
  bool probed = false;   // asked once; one the camera lacks is not asked again
  bool present = false;  // the camera answered for it
  long value = 0, min = 0, max = 0, step = 1, def = 0;
  bool automatic = false;
  int edit = 0;  // the slider's value while it is moved
};

struct IspControl {
  const char* name;
  OX_ISP_IMAGE_PROPERTIES id;
  bool probed = false;
  bool present = false;
  int value = 0, flag = 0, min = 0, max = 0, step = 1, def = 0;
  int edit = 0;
};

using Fields = std::vector<std::pair<std::string, std::string>>;

// The open camera as last read back.
struct DeviceState {
  std::shared_ptr<OxCamera> camera;
  CameraEntry entry;
  bool orvix = false;
  std::vector<OxFormat> formats;
  int streaming = -1;  // the mediatypeIdx of the preview's format
  std::vector<UvcControl> uvc;
  std::vector<IspControl> isp;
  int maxFps = -1;      // -1: the camera does not tell
  int throughput = -1;
  Fields identity;      // firmware versions, unique ID, ...
  Fields header;        // bootdata header fields
  std::string profile;  // the on-camera profile as JSON
};

class Session {
 public:
  explicit Session(LogPane& log);
  ~Session();

  std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex_); }
  // Read and changed under Lock() only.
  std::vector<CameraEntry>& Cameras() { return cameras_; }
  DeviceState& Device() { return device_; }
  FrameStream* Stream() { return stream_.get(); }

  // Jobs for the worker. The controls read their value back after each change.
  void RefreshCameras();
  void Open(int index);
  void Close();
  void StartStream(const OxFormat& format);
  void SetUvc(OX_UVC_IMAGE_PROPERTIES id, long value, bool automatic);
  void SetIsp(OX_ISP_IMAGE_PROPERTIES id, int value);
  void SetIspDefaults();
  void SetMaxFps(int fps);
  void SetThroughput(int throughput);
  void ReadDevice();
  void RefreshControls();
  // Any job on the camera: gets the handle, returns what to log.
  void Run(std::function<std::string(const std::shared_ptr<OxCamera>&)> job);

  // No job queued or running.
  bool Idle() const { return worker_.Idle(); }
  // Set from the SDK's thread when a camera arrives or leaves.
  std::atomic<bool> camerasChanged{true};
  // Control changes the camera refused, counted by the worker.
  std::atomic<unsigned> refusedChanges{0};

 private:
  void ReadControls(const std::shared_ptr<OxCamera>& camera);  // worker
  void StopStream();                                            // worker
  void CloseNow();                                              // worker
  void StartStreamNow(const OxFormat& format);                  // worker
  std::shared_ptr<OxCamera> Camera();

  LogPane& log_;
  std::mutex mutex_;
  std::vector<CameraEntry> cameras_;
  DeviceState device_;
  std::unique_ptr<FrameStream> stream_;
  Worker worker_;  // last: its jobs use the members above until it is gone
};

}  // namespace oxview
