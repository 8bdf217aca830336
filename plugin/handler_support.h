// What every method handler shares: reading arguments, resolving handles, the exception guard and
// the three ways of answering an SDK result.
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "flutter/encodable_value.h"
#include "flutter/method_call.h"
#include "flutter/method_result.h"
#include "orvixsdk/orvixsdk.h"

namespace orvixsdk {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using MethodCall = flutter::MethodCall<EncodableValue>;
using MethodResult = std::unique_ptr<flutter::MethodResult<EncodableValue>>;
using Result = flutter::MethodResult<EncodableValue>;

inline constexpr const char* kHandleMessage = "Handle ID must be an integer";

// The value if `arguments` holds T, else std::invalid_argument(message). T is int or std::string.
template <class T>
T extractArgument(const EncodableValue* arguments, const std::string& message) {
  using Stored = std::conditional_t<std::is_same_v<T, int>, int32_t, T>;
  if (arguments) {
    if (const auto* value = std::get_if<Stored>(arguments)) return *value;
  }
  throw std::invalid_argument(message);
}

// The arguments as a list of exactly `count` elements, else std::invalid_argument(message).
const EncodableList& ListArgument(const EncodableValue* arguments, size_t count, const std::string& message);
// Element `index` as a 32-bit integer or a string; another type throws std::bad_variant_access.
int IntAt(const EncodableList& list, size_t index);
const std::string& StringAt(const EncodableList& list, size_t index);
// The arguments as a map, else std::invalid_argument("Arguments must be a map").
const EncodableMap& MapArgument(const EncodableValue* arguments);
// A missing key throws std::out_of_range, a value of another type std::bad_variant_access.
int IntKey(const EncodableMap& map, const char* key);

// A channel integer as the narrower type T of the SDK parameter it goes to, or nothing when T
// cannot hold it: a value is refused, never cut down to the bits that fit (a max FPS of 271 is not 15).
template <class T>
std::optional<T> Narrow(int32_t value) {
  if (!std::in_range<T>(value)) return std::nullopt;
  return static_cast<T>(value);
}

// `value` as T, else std::invalid_argument naming the argument and the range T holds.
template <class T>
T Narrowed(int32_t value, const char* name) {
  if (const auto narrowed = Narrow<T>(value)) return *narrowed;
  throw std::invalid_argument(std::string(name) + " must be from " + std::to_string(+std::numeric_limits<T>::min()) +
                              " to " + std::to_string(+std::numeric_limits<T>::max()) + ", not " +
                              std::to_string(value));
}

// Element `index`, or the value of `key`, read as IntAt and IntKey do and narrowed to T.
template <class T>
T NarrowAt(const EncodableList& list, size_t index, const char* name) {
  return Narrowed<T>(IntAt(list, index), name);
}
template <class T>
T NarrowKey(const EncodableMap& map, const char* key) {
  return Narrowed<T>(IntKey(map, key), key);
}

// The registered camera, or empty after answering "INVALID_HANDLE".
std::shared_ptr<OxCamera> ResolveCamera(int handle, Result& result);

// The camera's format at `index` of its current list, or none after answering a failing list
// with "ORVIXSDK_ERROR", `listFailure` and its result. An index outside the list throws
// std::out_of_range.
std::optional<OxFormat> FormatAt(const std::shared_ptr<OxCamera>& camera, int index, Result& result,
                                 const char* listFailure);

// Pass-through: the SDK's integer, whatever it is.
void AnswerPassThrough(Result& result, int status);
// Boolean: true for 0.
void AnswerBoolean(Result& result, int status);
// Checked: `value` for 0, else `code` with `failure` and the status as details.
void AnswerChecked(Result& result, int status, const char* failure, const EncodableValue& value,
                   const char* code = "ORVIXSDK_ERROR");

// Checked, with the SDK's output of type `Out` converted by `convert` into a channel value.
template <class Out, class Sdk, class Convert>
void AnswerValue(Result& result, const char* failure, Sdk&& sdk, Convert&& convert) {
  Out out{};
  const int status = sdk(out);
  AnswerChecked(result, status, failure, status == 0 ? EncodableValue(convert(out)) : EncodableValue());
}

// Checked string output.
template <class Sdk>
void AnswerString(Result& result, const char* failure, Sdk&& sdk) {
  AnswerValue<std::string>(result, failure, sdk, [](const std::string& text) { return text; });
}

// Which answer an argument error (std::invalid_argument) gets.
enum class ArgumentErrors { kInvalidArgument, kFailure };
inline constexpr ArgumentErrors kInvalidArgument = ArgumentErrors::kInvalidArgument;
// Most handlers answer argument errors as failures.
inline constexpr ArgumentErrors kFailure = ArgumentErrors::kFailure;

// Runs `body`; a standard exception is answered "ORVIXSDK_ERROR" with `failure` and the
// exception's text as details, or, under kInvalidArgument, an argument error "INVALID_ARGUMENT"
// with its text. A body that moved the result away answers for itself.
template <class Body>
void Guarded(MethodResult& result, const char* failure, ArgumentErrors errors, Body&& body) {
  try {
    body();
  } catch (const std::invalid_argument& e) {
    if (!result) return;
    if (errors == kInvalidArgument) {
      result->Error("INVALID_ARGUMENT", e.what());
    } else {
      result->Error("ORVIXSDK_ERROR", failure, EncodableValue(std::string(e.what())));
    }
  } catch (const std::exception& e) {
    if (result) result->Error("ORVIXSDK_ERROR", failure, EncodableValue(std::string(e.what())));
  }
}

// Reads the bare integer handle, resolves it and runs `body(camera)` under the guard.
template <class Body>
void WithCamera(const MethodCall& call, MethodResult& result, const char* failure, ArgumentErrors errors,
                Body&& body) {
  Guarded(result, failure, errors, [&] {
    const int handle = extractArgument<int>(call.arguments(), kHandleMessage);
    if (auto camera = ResolveCamera(handle, *result)) body(camera);
  });
}

}  // namespace orvixsdk
