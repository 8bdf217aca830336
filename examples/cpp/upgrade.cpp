// The sensor firmware upgrade of a PAXI or PAXS camera with a progress line: the image's header,
// the write, and the version the camera reports afterwards. Writing takes a while and must not
// be cut short: a camera stopped half-way needs the upgrade again before its sensor works.
//
//   upgrade INDEX IMAGE      (PAXI: a bootdata image; PAXS: the micro-controller's firmware)
#include <orvixsdk/orvixsdk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: upgrade INDEX IMAGE\n");
    return 2;
  }
  std::vector<std::string> names;
  OxDiscoverCameraDevices(names);
  auto camera = OxInitialCameraDevice(std::atoi(argv[1]));
  if (!camera || OxOpen(camera) != 0) return 1;
  if (OxIsOrvixCamera(camera) != 0) {
    std::fprintf(stderr, "not a PAXI or PAXS camera\n");
    return 1;
  }
  std::unique_ptr<OxHeaderV3> header;
  if (OxGetBootdataHeaderV3FromFile(argv[2], header) == 0) std::printf("image for %.64s\n", header->productName);

  // The callback runs on the caller's thread, from 0 to 100; after 100 the camera still settles.
  const int result = OxUpgradeSensorFW(camera, argv[2], [](int percent) {
    std::printf("\r%3d %%", percent);
    std::fflush(stdout);
  });
  std::printf("\n");
  if (result != 0) {
    std::fprintf(stderr, "upgrade failed (%d)\n", result);
    return 1;
  }
  std::string version;
  if (OxGetSensorFirmwareVersion(camera, version) == 0) std::printf("sensor firmware %s\n", version.c_str());
  OxClose(camera);
  return 0;
}
