// oxcam capture N [--format K] [--count C] [--timeout MS] [--stats] -o FILE
#include <fmt/format.h>

#include <algorithm>

#include "command.h"
#include "image_file.h"

namespace oxcam {
namespace {

struct CaptureArgs {
  int index = 0;
  int format = 0;
  int count = 1;
  int timeoutMs = 2000;
  bool stats = false;
  std::string output;
};

// Frames received, lost and the rate achieved over a capture.
struct CaptureStats {
  int frames = 0;
  uint64_t dropped = 0;
  uint64_t firstUs = 0;
  uint64_t lastUs = 0;

  void Add(const OxFrameMetadata& metadata) {
    if (frames++ == 0) firstUs = metadata.hostTimestampUs;
    dropped += metadata.droppedFrames;
    lastUs = metadata.hostTimestampUs;
  }
  // Frames per second between the first and the last frame.
  double Fps() const { return frames > 1 && lastUs > firstUs ? (frames - 1) * 1e6 / static_cast<double>(lastUs - firstUs) : 0; }
};

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void Capture(const Options& options, const CaptureArgs& args) {
  auto camera = Camera(args.index, true);
  std::vector<OxFormat> formats;
  Check(OxGetFormatList(camera, formats), "listing formats");
  const auto chosen = std::find_if(formats.begin(), formats.end(),
                                   [&](const OxFormat& f) { return f.mediatypeIdx == args.format; });
  if (chosen == formats.end()) throw CommandError(fmt::format("no format {} (see 'oxcam formats {}')", args.format, args.index));
  const OxFormat format = *chosen;
  Check(OxSetFormat(camera, format), "selecting the format");
  Check(OxStartStreaming(camera), "starting the stream");

  std::vector<uint8_t> frame(static_cast<size_t>(format.width) * format.height * 3);
  int size = 0;
  CaptureStats stats;
  for (int i = 0; i < args.count; ++i) {
    size = static_cast<int>(frame.size());
    OxFrameMetadata metadata;
    const auto result =
        OxGetImageWithMetadata(camera, frame.data(), &size, static_cast<uint16_t>(args.timeoutMs), metadata);
    if (result == OX_CAPTURE_SUCCESS) stats.Add(metadata);
    if (result != OX_CAPTURE_SUCCESS) {
      OxStopStreaming(camera);
      throw CommandError(fmt::format("frame {} not received ({})", i + 1, static_cast<int>(result)));
    }
  }
  OxStopStreaming(camera);

  const bool png = EndsWith(args.output, ".png");
  if (png) {
    WritePng(args.output, ToRgb(frame.data(), static_cast<size_t>(size), format), format.width, format.height);
  } else {
    WriteRaw(args.output, frame.data(), static_cast<size_t>(size));
  }
  nlohmann::json result = {{"file", args.output}, {"width", format.width}, {"height", format.height},
                           {"format", FormatName(format.format)}, {"frames", args.count}, {"bytes", size}};
  std::string text = fmt::format("Wrote {} ({}x{} {}, frame {} of {} bytes)\n", args.output, format.width,
                                 format.height, FormatName(format.format), args.count, size);
  if (args.stats) {
    result["fps"] = stats.Fps();
    result["dropped"] = stats.dropped;
    text += fmt::format("{} frames at {:.1f} fps, {} dropped\n", stats.frames, stats.Fps(), stats.dropped);
  }
  Print(options, result, text);
}

}  // namespace

void AddCaptureCommand(CLI::App& app, Options& options) {
  static CaptureArgs args;
  args = {};  // a shell registers the commands again for each line
  auto* cmd = app.add_subcommand("capture", "Stream and save the last frame (PNG, or as received for .jpg/.raw)");
  cmd->add_option("index", args.index, "Camera index")->required();
  cmd->add_option("--format", args.format, "Format index from 'oxcam formats'");
  cmd->add_option("--count", args.count, "Frames to stream; the last one is saved")->check(CLI::Range(1, 100000));
  cmd->add_option("--timeout", args.timeoutMs, "Wait per frame in milliseconds")->check(CLI::Range(0, 65535));
  cmd->add_flag("--stats", args.stats, "Show the frame rate achieved and the frames dropped");
  cmd->add_option("-o,--output", args.output, "Output file (.png converts; anything else is written raw)")->required();
  cmd->callback([&options] { Capture(options, args); });
}

}  // namespace oxcam
