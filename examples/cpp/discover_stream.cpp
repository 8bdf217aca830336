// Discover the cameras, open one (by index, or by serial number or device path), stream a few
// frames of its first format and show each frame's metadata.
//
//   discover_stream [INDEX | SERIAL | PATH]
#include <orvixsdk/orvixsdk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> names;
  const int count = OxDiscoverCameraDevices(names);
  for (int i = 0; i < count; ++i) std::printf("%d: %s\n", i, names[static_cast<size_t>(i)].c_str());
  if (count <= 0) return 1;

  // A serial number or path stays with its camera; an index follows the bus.
  int index = 0;
  if (argc > 1) {
    char* end = nullptr;
    index = static_cast<int>(std::strtol(argv[1], &end, 10));
    if (*end != '\0') index = OxFindCameraDevice(argv[1]);
    if (index < 0) return 1;  // the SDK logged why
  }
  auto camera = OxInitialCameraDevice(index);
  if (!camera || OxOpen(camera) != 0) return 1;

  std::vector<OxFormat> formats;
  if (OxGetFormatList(camera, formats) != 0 || formats.empty()) return 1;
  const OxFormat format = formats.front();
  std::printf("streaming %ux%u at %u fps\n", format.width, format.height, format.framerate);
  if (OxSetFormat(camera, format) != 0 || OxStartStreaming(camera) != 0) return 1;

  // OxStartStreaming waits for the first frame and consumes it: the frames below are the next ones.
  std::vector<uint8_t> frame(size_t{format.width} * format.height * 3);  // room for any format
  for (int i = 0; i < 5; ++i) {
    int size = static_cast<int>(frame.size());
    OxFrameMetadata metadata;
    const OX_CAPTURE_RESULT result = OxGetImageWithMetadata(camera, frame.data(), &size, 1000, metadata);
    if (result != OX_CAPTURE_SUCCESS) {
      std::printf("frame %d: result %d\n", i, static_cast<int>(result));
      break;
    }
    std::printf("frame %llu: %d bytes, %llu dropped\n", static_cast<unsigned long long>(metadata.sequence), size,
                static_cast<unsigned long long>(metadata.droppedFrames));
  }
  OxStopStreaming(camera);
  OxClose(camera);
  return 0;
}
