// A program outside the tree, built against the installed SDK.
#include <orvixsdk/orvixsdk.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int logFile = OxSetLogFile(argv[1]);
  HelloOrvixSDK();
  const int open = OxOpen(nullptr);
  const int image = OxGetImage(nullptr, nullptr, nullptr, 10);
  std::printf("OxSetLogFile=%d OxOpen=%d OxGetImage=%d\n", logFile, open, image);
  return logFile == 0 && open == -1 && image == OX_CAPTURE_FAILED ? 0 : 1;
}
