#include "camemu/status.h"

namespace camemu {

const char* StatusName(Status status) {
  switch (status) {
    case Status::Ok:
      return "Ok";
    case Status::Stall:
      return "Stall";
    case Status::Busy:
      return "Busy";
    case Status::Gone:
      return "Gone";
    case Status::Timeout:
      return "Timeout";
    case Status::TooSmall:
      return "TooSmall";
    case Status::NotStreaming:
      return "NotStreaming";
    case Status::Short:
      return "Short";
  }
  return "Unknown";
}

}  // namespace camemu
