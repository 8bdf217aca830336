// oxview's window: the camera list, the live preview and the panels around it.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "firmware_panel.h"
#include "log_pane.h"
#include "session.h"

namespace oxview {

class App {
 public:
  App(SDL_Renderer* renderer, LogPane& log);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Builds one frame of the whole window.
  void Draw();

  Session& GetSession() { return session_; }
  // Frames the preview has shown since the start.
  uint64_t FramesShown() const { return framesShown_; }
  // Writes the frame the preview shows as a PNG; false (and a log line) when there is none.
  bool SavePreview(const std::string& path);
  // Brings the panel tab `name` (Controls, Device, Registers, Firmware) to the front.
  void ShowTab(const std::string& name) { wantedTab_ = name; }

 private:
  void UpdatePreview();
  void DrawCameras();
  void DrawPreview();
  void DrawControls();
  void DrawDevice();
  void DrawRegisters();
  void DrawFirmware();

  SDL_Renderer* renderer_;
  LogPane& log_;
  Session session_;
  FirmwarePanel firmware_;
  SDL_Texture* texture_ = nullptr;
  OxFormat shownFormat_;
  // The stream's buffer the texture came from; valid while that stream is the session's.
  const uint8_t* shownFrame_ = nullptr;
  uint64_t shownStream_ = 0;
  uint64_t framesShown_ = 0;
  char snapshotPath_[256] = "snapshot.png";
  char profilePath_[256] = "";
  // Register panel entries, hexadecimal.
  char regAddress_[8] = "0000", regValue_[8] = "0000", slaveAddress_[8] = "20";
  char i2cData_[200] = "";
  std::string wantedTab_;
  int regTarget_ = 0;  // AP1302, sensor, generic I2C
  int i2cRegLength_ = 1;  // 0: one byte, 1: two
  int i2cCount_ = 1;
};

}  // namespace oxview
