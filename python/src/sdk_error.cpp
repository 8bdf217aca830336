#include "sdk_call.h"

#include <cerrno>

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

namespace {

// A subclass of OrvixError and of the built-in error Python users catch for the same failure.
py::handle Subclass(py::module_& m, const char* name, py::handle base, PyObject* builtin, const char* doc) {
  const std::string qualified = "orvixsdk." + std::string(name);
  py::handle type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, py::make_tuple(base, py::handle(builtin)).ptr(), nullptr);
  if (!type) throw py::error_already_set();
  m.attr(name) = type;
  return type;  // lives as long as the process, as the translator may run until the interpreter ends
}

}  // namespace

void BindErrors(py::module_& m) {
  // Live as long as the process: the translator below may run until the interpreter ends.
  static py::handle type = py::exception<SdkError>(m, "OrvixError", PyExc_RuntimeError).release();
  static py::handle noCamera = Subclass(m, "CameraNotFoundError", type, PyExc_IndexError,
                                        "No camera at that index, or with that serial number or path");
  static py::handle noFile = Subclass(m, "OrvixFileNotFoundError", type, PyExc_FileNotFoundError,
                                      "The file a call was to read is not there");
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const SdkError& e) {
      const bool cameraCall = e.Function() == "OxInitialCameraDevice" || e.Function() == "OxFindCameraDevice";
      const py::handle raised = !e.MissingFile().empty() ? noFile : cameraCall ? noCamera : type;
      py::object error = raised(e.what());
      error.attr("function") = e.Function();
      error.attr("result") = e.IsCaptureResult() ? py::cast(static_cast<OX_CAPTURE_RESULT>(e.Result()))
                                                 : py::int_(e.Result());
      error.attr("log") = e.Log();
      if (!e.MissingFile().empty()) {
        error.attr("filename") = e.MissingFile();
        error.attr("errno") = ENOENT;
      }
      PyErr_SetObject(raised.ptr(), error.ptr());
    }
  });
}

}  // namespace orvixpy
