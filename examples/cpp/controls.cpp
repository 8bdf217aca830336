// A camera's standard UVC controls and, on PAXI and PAXS cameras, an ISP property: the range,
// a change read back, and a value outside the range refused (-1) on every platform.
//
//   controls [INDEX]
#include <orvixsdk/orvixsdk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> names;
  if (OxDiscoverCameraDevices(names) <= 0) return 1;
  auto camera = OxInitialCameraDevice(argc > 1 ? std::atoi(argv[1]) : 0);
  if (!camera || OxOpen(camera) != 0) return 1;

  long min = 0, max = 0, step = 0, def = 0, value = 0;
  int automatic = 0;
  if (OxGetUVCImageProcessingRange(camera, OX_UVC_BRIGHTNESS, min, max, step, def) == 0) {
    std::printf("brightness: %ld..%ld step %ld, default %ld\n", min, max, step, def);
    OxSetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, max, 0);  // flag 0: manual
    OxGetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, value, automatic);
    std::printf("brightness set to %ld, reads %ld\n", max, value);
    std::printf("brightness %ld (outside the range): %d\n", max + 1,
                OxSetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, max + 1, 0));
    OxSetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, def, 0);
  }
  // Exposure is in log2 seconds: -6 is 1/64 s. Flag 1 hands it back to the camera.
  if (OxSetUVCImageProcessing(camera, OX_UVC_EXPOSURE, -6, 0) == 0) std::printf("exposure: 1/64 s\n");
  OxSetUVCImageProcessing(camera, OX_UVC_EXPOSURE, -6, 1);

  if (OxIsOrvixCamera(camera) == 0) {
    int imin = 0, imax = 0, istep = 0, idef = 0, ivalue = 0, iflag = 0;
    if (OxGetISPImageProcessingRange(camera, OX_ISP_SATURATION, imin, imax, istep, idef) == 0 &&
        OxSetISPImageProcessing(camera, OX_ISP_SATURATION, imax) == 0 &&
        OxGetISPImageProcessing(camera, OX_ISP_SATURATION, ivalue, iflag) == 0) {
      std::printf("ISP saturation: %d..%d, set to %d\n", imin, imax, ivalue);
      OxSetISPImageProcessing(camera, OX_ISP_SATURATION, idef);
    }
  }
  OxClose(camera);
  return 0;
}
