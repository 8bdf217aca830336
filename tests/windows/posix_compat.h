// The few POSIX calls the portable suites make, over the C runtime of Windows; included into
// every test program of the Windows build.
#pragma once

#if defined(_WIN32)
#  include <stdlib.h>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name)) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

// An empty value removes the variable from the environment of the C runtime.
inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }
#endif
