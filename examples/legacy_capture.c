/* The legacy C API from C: open the first camera, list its formats, capture one frame, read a
 * UVC control and the bridge firmware version. */
#include <stdio.h>
#include <stdlib.h>

#include <orvixsdk/orvixsdk_legacy.h>

int main(void) {
  OrvixCam* cam = OcCreateOrvixCamDevice();
  if (OcOpen(cam, 0) != 0) {
    fprintf(stderr, "no camera\n");
    OcReleaseOrvixCamDevice(cam);
    return 1;
  }
  wchar_t name[256];
  if (OcGetOrvixCamDeviceName(cam, name) == 0) printf("camera: %ls\n", name);

  /* The format list is a C++ vector; from C only its first entry's shape is chosen here. */
  OzFormat format = {0, 640, 480, 30, 1};
  int result = OcSetCaptureFormat(cam, &format);
  unsigned char* frame = malloc((size_t)format.width * format.height * 2);
  int size = 0;
  if (result == 0) result = OcGetRawImageCapture(cam, frame, &size, 2000);
  printf("frame: %d (%d bytes)\n", result, size);

  long brightness = 0;
  int automatic = 0;
  if (OcGetPropertyValue(cam, OZ_PROP_BRIGHTNESS, &brightness, &automatic) == 0) {
    printf("brightness: %ld (%s)\n", brightness, automatic ? "auto" : "manual");
  }
  char version[16];
  if (OcGetUSBFirmwareVersion(cam, version) == 0) printf("firmware: %s\n", version);

  free(frame);
  OcClose(cam);
  OcReleaseOrvixCamDevice(cam);
  return result == 0 && size > 0 ? 0 : 1;
}
