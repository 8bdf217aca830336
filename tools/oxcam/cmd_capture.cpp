// oxcam capture N [--format K] [--count C] [--skip S] [--timeout MS] [--stats] -o FILE
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "command.h"
#include "image_file.h"

namespace oxcam {
namespace {

struct CaptureArgs {
  int index = 0;
  int format = 0;
  int count = 1;
  int skip = 0;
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
    // The post-increment makes the first Add the only one that sets firstUs.
    if (frames++ == 0) firstUs = metadata.hostTimestampUs;
    // Sums the loss the camera reports with each frame.
    dropped += metadata.droppedFrames;
    lastUs = metadata.hostTimestampUs;
  }
  // Frames per second between the first and the last frame.
  double Fps() const { return frames > 1 && lastUs > firstUs ? (frames - 1) * 1e6 / static_cast<double>(lastUs - firstUs) : 0; }
};

// Compares case-sensitively, so an output such as "SHOT.PNG" is treated as a raw stream, not a
// picture.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Where the frames go: pictures (.png converts, .jpg/.jpeg as received) one file a frame,
// numbered from 1 when there is more than one; anything else is one stream of the raw frames,
// one after the other.
class FrameFiles {
 public:
  // png_ and pictures_ are read from output_ in the initializer list, which works only because
  // output_ is declared before them.
  FrameFiles(std::string output, int count)
      : output_(std::move(output)), count_(count), png_(EndsWith(output_, ".png")),
        pictures_(png_ || EndsWith(output_, ".jpg") || EndsWith(output_, ".jpeg")) {
    // Picture files are created one by one in Write; a raw stream is opened here, so an unwritable
    // path fails before Capture starts streaming.
    if (pictures_) return;
    stream_.reset(std::fopen(output_.c_str(), "wb"));
    if (!stream_) throw ImageError("cannot write " + output_);
  }

  void Write(int number, const uint8_t* frame, size_t size, const OxFormat& format) {
    if (!pictures_) {
      if (std::fwrite(frame, 1, size, stream_.get()) != size) throw ImageError("cannot write " + output_);
      streamBytes_ += size;
      return;
    }
    // A .jpg/.jpeg frame is stored as the camera sent it; only .png goes through ToRgb.
    const std::string path = Name(number);
    if (png_) {
      WritePng(path, ToRgb(frame, size, format), format.width, format.height);
    } else {
      WriteRaw(path, frame, size);
    }
  }

  void Close() {
    // release() hands the FILE to fclose here, so the deleter does not close it a second time and
    // a failed flush is reported. Without Close, the deleter closes the file and ignores any
    // error.
    if (stream_ && std::fclose(stream_.release()) != 0) throw ImageError("cannot write " + output_);
  }

  bool Stream() const { return !pictures_; }
  bool Numbered() const { return pictures_ && count_ > 1; }
  uint64_t StreamBytes() const { return streamBytes_; }

  // The file of frame `number` (1-based): the output name itself for a single frame, else the
  // name with "-0001" ... before its extension.
  std::string Name(int number) const {
    // Numbered() is true only for outputs ending in .png, .jpg or .jpeg, so the dot is always
    // found. For example, "shot.png" with number 3 gives "shot-0003.png".
    if (!Numbered()) return output_;
    const size_t dot = output_.find_last_of('.');
    return fmt::format("{}-{:04}{}", output_.substr(0, dot), number, output_.substr(dot));
  }

 private:
  std::string output_;
  int count_;
  bool png_;
  bool pictures_;
  uint64_t streamBytes_ = 0;
  std::unique_ptr<FILE, int (*)(FILE*)> stream_{nullptr, std::fclose};
};

// The rate so far on stderr, about once a second: redrawn in place on a terminal, a line each
// time with --stats otherwise.
class LiveRate {
 public:
  // Lines are shown on a terminal, or with --stats otherwise.
  explicit LiveRate(bool stats) : terminal_(::isatty(::fileno(stderr)) == 1), shown_(terminal_ || stats) {}
  ~LiveRate() {
    // Finishes the line that was redrawn in place, so later output starts on a fresh line.
    if (drawn_ && terminal_) std::fputc('\n', stderr);
  }

  void Update(const CaptureStats& stats, int count) {
    const auto now = std::chrono::steady_clock::now();
    // last_ starts at construction, so the first line appears only after a second of capture.
    if (!shown_ || now - last_ < std::chrono::seconds(1)) return;
    last_ = now;
    drawn_ = true;
    // On a terminal, "\r" returns to the start of the line and "\x1b[K" clears what an older,
    // longer line left behind.
    fmt::print(stderr, "{}capture: {}/{} frames, {:.1f} fps, {} dropped{}", terminal_ ? "\r" : "", stats.frames,
               count, stats.Fps(), stats.dropped, terminal_ ? "\x1b[K" : "\n");
    std::fflush(stderr);
  }

 private:
  bool terminal_;
  bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

void Capture(const Options& options, const CaptureArgs& args) {
  auto camera = Camera(args.index, true);
  std::vector<OxFormat> formats;
  Check(OxGetFormatList(camera, formats), "listing formats");
  const auto chosen = std::find_if(formats.begin(), formats.end(),
                                   [&](const OxFormat& f) { return f.mediatypeIdx == args.format; });
  // The format is matched by its mediatypeIdx, not by its position in the list.
  if (chosen == formats.end()) throw UsageError(fmt::format("no format {} (see 'oxcam formats {}')", args.format, args.index));
  const OxFormat format = *chosen;
  FrameFiles files(args.output, args.count);
  Check(OxSetFormat(camera, format), "selecting the format");
  Check(OxStartStreaming(camera), "starting the stream");

  // The buffer is sized for width × height × 3 bytes.
  std::vector<uint8_t> frame(static_cast<size_t>(format.width) * format.height * 3);
  int size = 0;
  CaptureStats stats;
  LiveRate live(args.stats);
  try {
    // For example, skip 2 and count 3 run i = -2, -1 (discarded) and then 0, 1, 2, which are saved
    // as frames 1 to 3. The error message counts skipped frames too.
    for (int i = -args.skip; i < args.count; ++i) {
      // size goes in as the capacity and comes back as the bytes received, so it is reset before
      // every frame.
      size = static_cast<int>(frame.size());
      OxFrameMetadata metadata;
      const auto result =
          OxGetImageWithMetadata(camera, frame.data(), &size, static_cast<uint16_t>(args.timeoutMs), metadata);
      if (result != OX_CAPTURE_SUCCESS) {
        throw CommandError(fmt::format("frame {} not received ({})", i + args.skip + 1, static_cast<int>(result)));
      }
      if (i < 0) continue;  // skipped
      stats.Add(metadata);
      files.Write(i + 1, frame.data(), static_cast<size_t>(size), format);
      live.Update(stats, args.count);
    }
    files.Close();
  } catch (...) {
    OxStopStreaming(camera);
    throw;
  }
  OxStopStreaming(camera);

  // "bytes" holds the last frame's size; for a raw stream it is replaced by the total written.
  nlohmann::json result = {{"file", args.output}, {"width", format.width}, {"height", format.height},
                           {"format", FormatName(format.format)}, {"frames", args.count}, {"bytes", size}};
  const std::string shape = fmt::format("{}x{} {}", format.width, format.height, FormatName(format.format));
  std::string text;
  if (files.Numbered()) {
    nlohmann::json names = nlohmann::json::array();
    for (int i = 1; i <= args.count; ++i) names.push_back(files.Name(i));
    result["files"] = std::move(names);
    text = fmt::format("Wrote {} ... {} ({}, {} frames, the last of {} bytes)\n", files.Name(1),
                       files.Name(args.count), shape, args.count, size);
  } else if (files.Stream()) {
    text = fmt::format("Wrote {} ({}, {} frames one after the other, {} bytes)\n", args.output, shape, args.count,
                       files.StreamBytes());
    result["bytes"] = files.StreamBytes();
  } else {
    // A single picture is the first frame after the skipped ones.
    text = fmt::format("Wrote {} ({}, frame {} of {} bytes)\n", args.output, shape, args.skip + 1, size);
  }
  if (args.stats) {
    result["fps"] = stats.Fps();
    result["dropped"] = stats.dropped;
    text += fmt::format("{} frames at {:.1f} fps, {} dropped\n", stats.frames, stats.Fps(), stats.dropped);
  }
  Print(options, result, text);
}

}  // namespace

void AddCaptureCommand(CLI::App& app, Options& options) {
  // The arguments are static because the callback runs after this function has returned. Only
  // options is captured by reference, so it must outlive the app.
  static CaptureArgs args;
  args = {};  // a shell registers the commands again for each line
  auto* cmd = app.add_subcommand("capture", "Stream and save every frame (PNG, .jpg as received, or one raw stream)");
  cmd->add_option("index", args.index, "Camera index")->required();
  cmd->add_option("--format", args.format, "Format index from 'oxcam formats'");
  cmd->add_option("--count", args.count, "Frames to save: FILE-0001.png ... for pictures, one after the other in a raw file")
      ->check(CLI::Range(1, 100000));
  cmd->add_option("--skip", args.skip, "Frames to let pass first (the camera settles)")->check(CLI::Range(0, 100000));
  // This range keeps the value within the uint16_t that OxGetImageWithMetadata takes.
  cmd->add_option("--timeout", args.timeoutMs, "Wait per frame in milliseconds")->check(CLI::Range(0, 65535));
  cmd->add_flag("--stats", args.stats, "Show the frame rate achieved and the frames dropped");
  cmd->add_option("-o,--output", args.output, "Output file (.png converts, .jpg/.jpeg as received; anything else is a raw stream)")
      ->required();
  cmd->callback([&options] { Capture(options, args); });
}

}  // namespace oxcam
