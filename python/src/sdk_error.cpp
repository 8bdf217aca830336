#include "sdk_call.h"

namespace orvixpy {
namespace {

std::string Message(const std::string& function, int result, const std::string& log) {
  auto text = function + " failed (" + std::to_string(result) + ")";
  return log.empty() ? text : text + ": " + log;
}

}  // namespace

SdkError::SdkError(const std::string& function, int result, const std::string& log, bool capture)
    : std::runtime_error(Message(function, result, log)), function_(function), result_(result), log_(log),
      capture_(capture) {}

void BindErrors(py::module_& m) {
  // Lives as long as the process: the translator below may run until the interpreter ends.
  static py::handle type = py::exception<SdkError>(m, "OrvixError", PyExc_RuntimeError).release();
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const SdkError& e) {
      py::object error = type(e.what());
      error.attr("function") = e.Function();
      error.attr("result") = e.IsCaptureResult() ? py::cast(static_cast<OX_CAPTURE_RESULT>(e.Result()))
                                                 : py::int_(e.Result());
      error.attr("log") = e.Log();
      PyErr_SetObject(type.ptr(), error.ptr());
    }
  });
}

}  // namespace orvixpy
