/*
 * Builds oxview's window each frame. Draw rereads the camera list when the device callback has
 * flagged a change, pulls in new log lines and copies the stream's newest frame into an SDL
 * texture, then lays out four fixed panes sized from the display. The session's lock is held
 * around every read of its device and stream, because FrameStream and FirmwarePanel work on other
 * threads. The preview keeps a pointer into the stream's buffer together with that stream's Id, so
 * a frame from a stream that has since been replaced is neither saved nor drawn.
 */
#include "app.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

#include "image_file.h"
#include "names.h"

namespace oxview {

App::App(SDL_Renderer* renderer, LogPane& log) : renderer_(renderer), log_(log), session_(log), firmware_(session_, log) {
  // The callback only logs and sets camerasChanged; the list itself is reread at the start of the
  // next Draw.
  const int watching = OxSetDeviceEventCallback(
      [this](OX_DEVICE_EVENT event, const std::string& name, const std::string&) {
        log_.Add((event == OX_DEVICE_ARRIVAL ? "arrived: " : "left: ") + name);
        session_.camerasChanged = true;
      });
  if (watching != 0) log_.Add("cameras arriving and leaving are not seen on this platform; use Refresh");
}

App::~App() {
  // Unregisters the callback first, because it captures this.
  OxSetDeviceEventCallback(nullptr);
  if (texture_) SDL_DestroyTexture(texture_);
}

bool App::SavePreview(const std::string& path) {
  auto lock = session_.Lock();  // keeps the stream and its buffer
  const FrameStream* stream = session_.Stream();
  // The pointer is used only while the stream it came from is still the session's; a different Id
  // means shownFrame_ points into a buffer that may be gone.
  if (!shownFrame_ || !stream || stream->Id() != shownStream_) {
    log_.Add("no frame to save yet");
    return false;
  }
  try {
    // The preview frame is BGRA, four bytes a pixel, and is turned into RGB before being written.
    oxcam::WritePng(path, oxcam::BgraToRgb(shownFrame_, shownFormat_.width, shownFormat_.height), shownFormat_.width,
                    shownFormat_.height);
  } catch (const oxcam::ImageError& e) {
    log_.Add(e.what());
    return false;
  }
  log_.Add("wrote " + path);
  return true;
}

void App::UpdatePreview() {
  auto lock = session_.Lock();
  FrameStream* stream = session_.Stream();
  const uint64_t id = stream ? stream->Id() : 0;
  // A new stream, or none (id 0), makes the old frame pointer stale, so it is dropped before
  // anything else happens.
  if (id != shownStream_) {
    shownFrame_ = nullptr;
    shownStream_ = id;
  }
  if (!stream) return;
  const uint8_t* frame = stream->TakeNewest();
  // With no frame since the last call, the texture and shownFrame_ stay as they are.
  if (!frame) return;
  const OxFormat& format = stream->Format();
  // The texture is remade only when the size changes, for example from 640x480 to 1280x720; frames
  // of the same size reuse it.
  if (!texture_ || format.width != shownFormat_.width || format.height != shownFormat_.height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STREAMING, format.width,
                                 format.height);
    // If creation fails, texture_ stays null; the frame is still taken, but nothing is uploaded.
    if (!texture_) log_.Add(std::string("cannot make the preview texture: ") + SDL_GetError());
  }
  shownFormat_ = format;
  shownFrame_ = frame;
  // The pitch is one BGRA row of width * 4 bytes: 640 pixels give 2560.
  if (texture_) SDL_UpdateTexture(texture_, nullptr, frame, format.width * 4);
  ++framesShown_;
}

void App::Draw() {
  if (session_.camerasChanged) session_.RefreshCameras();
  log_.Poll();
  UpdatePreview();

  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // The side panes have fixed widths and the preview gets what remains: a 1600-wide display leaves
  // 1600 - 300 - 430 = 870.
  const float left = 300, right = 430, logHeight = 170;
  const float middle = display.x - left - right;
  constexpr ImGuiWindowFlags kFixed = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse;

  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(left, display.y - logHeight));
  ImGui::Begin("Cameras", nullptr, kFixed);
  DrawCameras();
  ImGui::End();

  ImGui::SetNextWindowPos(ImVec2(left, 0));
  ImGui::SetNextWindowSize(ImVec2(middle, display.y - logHeight));
  ImGui::Begin("Preview", nullptr, kFixed);
  DrawPreview();
  ImGui::End();

  ImGui::SetNextWindowPos(ImVec2(left + middle, 0));
  ImGui::SetNextWindowSize(ImVec2(right, display.y - logHeight));
  ImGui::Begin("Camera", nullptr, kFixed);
  if (ImGui::BeginTabBar("panels")) {
    const std::pair<const char*, void (App::*)()> tabs[] = {{"Controls", &App::DrawControls},
                                                            {"Device", &App::DrawDevice},
                                                            {"Registers", &App::DrawRegisters},
                                                            {"Firmware", &App::DrawFirmware}};
    for (const auto& [name, draw] : tabs) {
      // A tab name set by ShowTab selects that tab for this one frame only; it is cleared after
      // the loop so the user can switch tabs again.
      if (ImGui::BeginTabItem(name, nullptr, wantedTab_ == name ? ImGuiTabItemFlags_SetSelected : 0)) {
        (this->*draw)();
        ImGui::EndTabItem();
      }
    }
    wantedTab_.clear();
    ImGui::EndTabBar();
  }
  ImGui::End();

  ImGui::SetNextWindowPos(ImVec2(0, display.y - logHeight));
  ImGui::SetNextWindowSize(ImVec2(display.x, logHeight));
  ImGui::Begin("Log", nullptr, kFixed);
  log_.Draw();
  ImGui::End();
}

void App::DrawFirmware() { firmware_.Draw(); }

void App::DrawCameras() {
  if (ImGui::Button("Refresh")) session_.RefreshCameras();
  auto lock = session_.Lock();
  const DeviceState& device = session_.Device();
  for (const CameraEntry& c : session_.Cameras()) {
    // The open camera is recognised by matching its path against the open device's entry.
    const bool open = device.camera && device.entry.path == c.path;
    // Pushing the index keeps ImGui ids apart for cameras that share a name.
    ImGui::PushID(c.index);
    if (ImGui::Selectable(c.name.c_str(), open)) session_.Open(c.index);
    ImGui::TextDisabled("  %s  %s  serial %s  %s", c.family.c_str(), c.vidPid.c_str(), c.serial.c_str(),
                        c.speed.c_str());
    ImGui::PopID();
  }
  if (session_.Cameras().empty()) ImGui::TextDisabled("No cameras found.");
  if (!device.camera) return;
  ImGui::Separator();
  ImGui::Text("Formats of %s", device.entry.name.c_str());
  for (const OxFormat& f : device.formats) {
    const std::string label = fmt::format("{:>2}  {} {}x{} {} fps", f.mediatypeIdx, oxcam::FormatName(f.format),
                                          f.width, f.height, f.framerate);
    // The highlighted row is the format whose media type index is the one streaming; picking a row
    // starts a stream in that format.
    if (ImGui::Selectable(label.c_str(), f.mediatypeIdx == device.streaming)) session_.StartStream(f);
  }
  if (ImGui::Button("Close camera")) session_.Close();
}

void App::DrawPreview() {
  FrameStream* stream;
  StreamStats stats;
  bool running = false;
  {
    auto lock = session_.Lock();
    stream = session_.Stream();
    if (stream) {
      stats = stream->Stats();
      running = stream->Running();
    }
  }
  if (!stream) {
    ImGui::TextDisabled("Pick a camera to see its picture.");
    return;
  }
  // The size and format shown are those of the displayed frame, not the stream's, so the text
  // matches the picture.
  ImGui::Text("%ux%u %s  %.1f fps  frames %llu  dropped %llu  failed %llu%s", shownFormat_.width, shownFormat_.height,
              oxcam::FormatName(shownFormat_.format).c_str(), stats.fps, static_cast<unsigned long long>(stats.frames),
              static_cast<unsigned long long>(stats.dropped), static_cast<unsigned long long>(stats.failures),
              running ? "" : "  (stopped)");
  // Device time is shown only when the metadata carries it, converted from microseconds to
  // seconds.
  const std::string device =
      stats.last.hasDeviceTimestamp ? fmt::format("{:.3f} s", static_cast<double>(stats.last.deviceTimestampUs) / 1e6) : "-";
  ImGui::Text("sequence %llu  host %.3f s  device %s", static_cast<unsigned long long>(stats.last.sequence),
              static_cast<double>(stats.last.hostTimestampUs) / 1e6, device.c_str());
  ImGui::InputText("##snapshot", snapshotPath_, sizeof(snapshotPath_));
  ImGui::SameLine();
  if (ImGui::Button("Snapshot")) SavePreview(snapshotPath_);
  if (!texture_ || !shownFrame_) return;
  // The picture as large as the pane allows, in its own proportions.
  const ImVec2 room = ImGui::GetContentRegionAvail();
  // The smaller ratio makes both sides fit: a 1280x720 frame in 870x600 of room scales by
  // min(0.68, 0.83) = 0.68.
  const float scale = std::min(room.x / shownFormat_.width, room.y / shownFormat_.height);
  ImGui::Image(reinterpret_cast<ImTextureID>(texture_), ImVec2(shownFormat_.width * scale, shownFormat_.height * scale));
}

}  // namespace oxview
