// The SDK's enumerations as Python's own enum.IntEnum types: members are ints, known by name
// (ImageFormat["NV12"]), listed by iteration and told apart with isinstance, as Python users
// expect of an enumeration. A function that returns an enumeration gives a member of its type
// (a plain int for a value the type does not name); one that takes it takes a member or its int.
#pragma once

#include <pybind11/pybind11.h>

#include <initializer_list>
#include <utility>

#include "orvixsdk/orvixsdk.h"

namespace orvixpy {

namespace py = pybind11;

// The Python type of enumeration T, made once by MakeIntEnum; it lives as long as the process.
template <class T>
py::handle& IntEnumType() {
  static py::handle type;
  return type;
}

// Makes module attribute `name`, an enum.IntEnum subclass with these members.
template <class T>
void MakeIntEnum(py::module_& m, const char* name, const char* doc,
                 std::initializer_list<std::pair<const char*, T>> members) {
  py::list items;
  for (const auto& [member, value] : members) items.append(py::make_tuple(member, static_cast<long long>(value)));
  py::object type = py::module_::import("enum").attr("IntEnum")(name, items, py::arg("module") = m.attr("__name__"));
  type.attr("__doc__") = doc;
  m.attr(name) = type;
  IntEnumType<T>() = type.release();
}

}  // namespace orvixpy

namespace pybind11::detail {

template <class T>
struct IntEnumCaster {
  PYBIND11_TYPE_CASTER(T, const_name("IntEnum"));

  bool load(handle source, bool) {
    if (!PyLong_Check(source.ptr()) || PyBool_Check(source.ptr())) return false;
    try {
      const object member = orvixpy::IntEnumType<T>()(reinterpret_borrow<object>(source));  // a value it names
      value = static_cast<T>(member.cast<long long>());
      return true;
    } catch (const error_already_set&) {
      return false;  // not a value of the enumeration: a TypeError names the types taken
    }
  }

  static handle cast(T source, return_value_policy, handle) {
    const auto number = static_cast<long long>(source);
    try {
      return orvixpy::IntEnumType<T>()(number).release();
    } catch (const error_already_set&) {
      return PyLong_FromLongLong(number);  // a value the enumeration does not name
    }
  }
};

#define ORVIXPY_INT_ENUM(T) \
  template <>               \
  struct type_caster<T> : IntEnumCaster<T> {}

ORVIXPY_INT_ENUM(OX_CAPTURE_RESULT);
ORVIXPY_INT_ENUM(OX_LOG_LEVEL);
ORVIXPY_INT_ENUM(OX_CAMERA_INTERFACE_TYPE);
ORVIXPY_INT_ENUM(OX_CAMERA_PRODUCT_TYPE);
ORVIXPY_INT_ENUM(OX_USB_DEVICE_SPEED);
ORVIXPY_INT_ENUM(OX_UVC_IMAGE_PROPERTIES);
ORVIXPY_INT_ENUM(OX_ISP_IMAGE_PROPERTIES);
ORVIXPY_INT_ENUM(OX_OSP_PROFILE_FLAG);
ORVIXPY_INT_ENUM(OX_MCU_TYPE);
ORVIXPY_INT_ENUM(OX_FX3_FW_TARGET);
ORVIXPY_INT_ENUM(OX_IMAGE_FORMAT);
ORVIXPY_INT_ENUM(OX_DEVICE_EVENT);
ORVIXPY_INT_ENUM(OX_PIXEL_LAYOUT);

#undef ORVIXPY_INT_ENUM

}  // namespace pybind11::detail
