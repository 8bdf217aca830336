// oxview: the desktop viewer of OrvixSDK cameras.
#include <CLI/CLI.hpp>
#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>
#include <imgui.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "app.h"
#include "image_file.h"
#include "script.h"

namespace {

// These are the command-line settings. The defaults apply when an option is not given, and main's
// range checks keep width, height and log level within their bounds before Run receives them.
struct Options {
  std::string script;
  std::string logDir;
  int width = 1400;
  int height = 860;
  int logLevel = OX_LOG_WARN;
};

// The SDK's log goes to a file the log pane follows: into `dir`, or a fresh folder of its own that
// goes when oxview ends.
class SdkLog {
 public:
  // When dir is empty, mkdtemp turns the XXXXXX in pattern into a unique name in place and creates
  // that folder. If either step fails, the pane gets a line and nothing is followed.
  SdkLog(const std::string& dir, oxview::LogPane& pane) {
    std::string folder = dir;
    if (folder.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "oxview-XXXXXX").string();
      if (!mkdtemp(pattern.data())) {
        pane.Add("cannot make a folder for the SDK's log; its lines go to the console only");
        return;
      }
      // Only a folder made here is stored in owned_, so a directory given with --log-dir is never
      // deleted by the destructor.
      folder = owned_ = pattern;
    }
    if (OxSetLogFile(folder) != 0) {
      pane.Add("cannot write the SDK's log in " + folder + "; its lines go to the console only");
      return;
    }
    // The pane starts following only after the SDK has accepted the folder. The file name joined
    // here is where the log pane reads from.
    pane.Follow((std::filesystem::path(folder) / "ozlog.log").string());
  }
  ~SdkLog() {
    std::error_code ignored;
    // The error_code overload of remove_all reports failure without throwing, so the destructor
    // cannot throw.
    if (!owned_.empty()) std::filesystem::remove_all(owned_, ignored);
  }

 private:
  std::string owned_;
};

// The window as drawn, before it is shown.
bool SaveWindow(SDL_Renderer* renderer, const std::string& path, oxview::LogPane& log) {
  // The size comes from the renderer's output in pixels. A 1400x860 output, for example, needs
  // 1400*860*3 = 3,612,000 bytes, and each row's pitch is width*3 because the buffer is packed
  // RGB24. On a failed read or write a line is logged and false is returned; the caller then ends
  // the run with status 1.
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer, &width, &height);
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) != 0) {
    log.Add(std::string("cannot read the window: ") + SDL_GetError());
    return false;
  }
  try {
    oxcam::WritePng(path, rgb, width, height);
  } catch (const oxcam::ImageError& e) {
    log.Add(e.what());
    return false;
  }
  log.Add("wrote " + path);
  return true;
}

// The script is loaded before SDL starts, so an invalid script throws before any window opens, and
// main reports it. Echo sends the log lines of a scripted run to standard error.
int Run(const Options& options) {
  oxview::LogPane log;
  std::optional<oxview::Script> script;
  if (!options.script.empty()) {
    script.emplace(options.script);
    log.Echo();
  }
  OxSetLogLevel(static_cast<OX_LOG_LEVEL>(options.logLevel));
  // sdkLog is declared before SDL starts and lives until Run returns, so any temporary log folder
  // is removed on every return path, including the early ones.
  SdkLog sdkLog(options.logDir, log);

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::cerr << "oxview: cannot start SDL: " << SDL_GetError() << "\n";
    return 1;
  }
  // Without a display SDL falls back to drawing into memory: a window no one sees, drawn until
  // the process is killed. Only a driver asked for by name (SDL_VIDEODRIVER) may be one of those.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  // Drawing into memory is accepted only when the user set SDL_VIDEODRIVER themselves.
  if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
    std::cerr << "oxview: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                 "start it on a desktop, or run a script under a virtual one: xvfb-run oxview --script FILE\n";
    SDL_Quit();
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("oxview", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                        options.height, SDL_WINDOW_RESIZABLE);
  // The GPU's renderer when there is one, else SDL's own (Xvfb, remote desktops).
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
  // The software renderer is tried only when a window exists and the accelerated renderer could
  // not be created.
  if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    std::cerr << "oxview: cannot open a window: " << SDL_GetError() << "\n";
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }
  // ImGui is set up after the renderer exists because both backends need the window and renderer.
  // They are shut down in reverse order at the end.
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // the layout is fixed: nothing to remember
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForSDLRenderer(window);
  ImGui_ImplSDLRenderer_Init(renderer);

  int status = 0;
  {
    // app lives in its own block so it is destroyed before the ImGui backends, the renderer and
    // SDL are shut down.
    oxview::App app(renderer, log);
    for (bool quit = false; !quit;) {
      const uint32_t started = SDL_GetTicks();
      // Every pending event is drained each frame. Once quit is set it stays set for the rest of
      // the frame.
      for (SDL_Event event; SDL_PollEvent(&event);) {
        ImGui_ImplSDL2_ProcessEvent(&event);
        quit = quit || event.type == SDL_QUIT;
      }
      ImGui_ImplSDLRenderer_NewFrame();
      ImGui_ImplSDL2_NewFrame();
      ImGui::NewFrame();
      // The script steps after NewFrame and before app.Draw, so what a command changes, such as
      // the shown tab, is drawn in the same frame.
      if (script) {
        const auto state = script->Step(app, log);
        if (state != oxview::Script::State::kRunning) {
          quit = true;
          if (state == oxview::Script::State::kFailed) status = 1;
        }
      }
      app.Draw();
      ImGui::Render();
      SDL_SetRenderDrawColor(renderer, 30, 30, 30, 255);
      SDL_RenderClear(renderer);
      ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
      if (script) {
        // The pixels are read after the draw data is rendered but before present, so the file
        // holds exactly this frame. TakeScreenshot empties the request, so each screenshot is
        // saved once.
        if (const std::string path = script->TakeScreenshot(); !path.empty() && !SaveWindow(renderer, path, log)) {
          status = 1;
          quit = true;
        }
      }
      SDL_RenderPresent(renderer);
      // About 60 frames a second where there is no vertical sync to wait for.
      const uint32_t spent = SDL_GetTicks() - started;
      // For example, a frame that took 5 ms waits another 11 ms. A frame of 16 ms or more does not
      // wait.
      if (spent < 16) SDL_Delay(16 - spent);
    }
  }
  ImGui_ImplSDLRenderer_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  // status is 1 only when a script failed, timed out or could not save a screenshot.
  if (status != 0) std::cerr << "oxview: the script failed; see the lines above\n";
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"oxview - see, control and upgrade OrvixSDK cameras"};
  Options options;
  cli.add_option("--script", options.script, "Run the commands of FILE, then quit (see the README)");
  cli.add_option("--log-dir", options.logDir, "Keep the SDK's log file in DIR (default: a temporary folder)");
  cli.add_option("--width", options.width, "Window width")->check(CLI::Range(640, 8192));
  cli.add_option("--height", options.height, "Window height")->check(CLI::Range(480, 8192));
  cli.add_option("--log-level", options.logLevel, "SDK log level: 0 trace .. 6 off (default 3: warnings)")
      ->check(CLI::Range(0, 6));
  // On a parse error or --help, CLI11_PARSE returns from main with CLI11's exit code, so Run is
  // never called.
  CLI11_PARSE(cli, argc, argv);
  try {
    // Any std::runtime_error thrown out of Run, such as an unreadable or invalid script, becomes a
    // one-line message and exit code 1.
    return Run(options);
  } catch (const std::runtime_error& e) {
    std::cerr << "oxview: " << e.what() << "\n";
    return 1;
  }
}
