/*
 * Argument readers and answer helpers shared by the method handlers. The readers throw standard
 * exceptions on a wrong shape or type, and the handlers' guard answers those. The handle and
 * format lookups answer the result themselves and return empty, so the caller only has to stop.
 */
#include "handler_support.h"

#include "camera_handle_manager.h"

namespace orvixsdk {

const EncodableList& ListArgument(const EncodableValue* arguments, size_t count, const std::string& message) {
  const auto* list = arguments ? std::get_if<EncodableList>(arguments) : nullptr;
  // A null argument, a non-list and a list of the wrong length, e.g. 3 elements where 2 are
  // expected, all throw the same message.
  if (!list || list->size() != count) throw std::invalid_argument(message);
  return *list;
}

// list.at throws std::out_of_range past the end; std::get throws for a 64-bit or any other stored
// type.
int IntAt(const EncodableList& list, size_t index) { return std::get<int32_t>(list.at(index)); }

const std::string& StringAt(const EncodableList& list, size_t index) { return std::get<std::string>(list.at(index)); }

const EncodableMap& MapArgument(const EncodableValue* arguments) {
  const auto* map = arguments ? std::get_if<EncodableMap>(arguments) : nullptr;
  if (!map) throw std::invalid_argument("Arguments must be a map");
  return *map;
}

// The key is wrapped as a string EncodableValue, so entries keyed by another type are not found.
int IntKey(const EncodableMap& map, const char* key) { return std::get<int32_t>(map.at(EncodableValue(key))); }

std::shared_ptr<OxCamera> ResolveCamera(int handle, Result& result) {
  auto camera = CameraHandleManager::getInstance().getCamera(handle);
  // The error is already answered here; a caller given an empty pointer must answer nothing more.
  if (!camera) result.Error("INVALID_HANDLE", "Camera handle not found");
  return camera;
}

std::optional<OxFormat> FormatAt(const std::shared_ptr<OxCamera>& camera, int index, Result& result,
                                 const char* listFailure) {
  std::vector<OxFormat> formats;
  const int status = OxGetFormatList(camera, formats);
  if (status != 0) {
    result.Error("ORVIXSDK_ERROR", listFailure, EncodableValue(status));
    return std::nullopt;
  }
  // The index is checked only after a successful list call: a failing list is answered as an SDK
  // error, while a bad index throws for the guard.
  if (index < 0 || static_cast<size_t>(index) >= formats.size()) throw std::out_of_range("Format index out of range");
  return formats[static_cast<size_t>(index)];
}

void AnswerPassThrough(Result& result, int status) {
  result.Success(EncodableValue(static_cast<int32_t>(status)));
}

void AnswerBoolean(Result& result, int status) {
  result.Success(EncodableValue(status == 0));
}

void AnswerChecked(Result& result, int status, const char* failure,
                   const EncodableValue& value, const char* code) {
  if (status != 0) {
    result.Error(code, failure, EncodableValue(static_cast<int32_t>(status)));
  } else {
    result.Success(value);
  }
}

}  // namespace orvixsdk
