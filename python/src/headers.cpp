/*
 * Turns the two bootdata header record versions into Python dicts keyed by field name, with one
 * HeaderDict overload for each version. Character name fields become str, cut at their first NUL.
 * Byte-array fields become bytes of their full length. Numeric fields go in as they are, and V3's
 * two-element rmFwVersion becomes a tuple.
 */
#include "headers.h"

#include <cstring>
#include <string>

namespace orvixpy {
namespace {

namespace py = pybind11;

// A name field up to its first NUL; a full field has none.
template <size_t N>
py::str Text(const char (&field)[N]) {
  // strnlen never looks past N, so a field filled to its end yields all N characters and nothing
  // beyond the array is read.
  return py::str(std::string(field, strnlen(field, N)));
}

// Unlike Text, zeros are kept: the result is always exactly N bytes, so a 16-byte field gives 16
// bytes even when all zero.
template <size_t N>
py::bytes Bytes(const uint8_t (&field)[N]) {
  return py::bytes(reinterpret_cast<const char*>(field), N);
}

}  // namespace

py::dict HeaderDict(const OxHeaderV2& h) {
  py::dict d;
  d["headerVersion"] = h.headerVersion;
  d["contentOffset"] = h.contentOffset;
  d["productName"] = Text(h.productName);
  d["productVersion"] = h.productVersion;
  d["headInfo"] = Text(h.headInfo);
  d["lensVersion"] = h.lensVersion;
  d["contentVersion"] = h.contentVersion;
  d["contentChecksum"] = h.contentChecksum;
  d["contentLen"] = h.contentLen;
  d["pllBootdataLen"] = h.pllBootdataLen;
  return d;
}

py::dict HeaderDict(const OxHeaderV3& h) {
  py::dict d;
  d["headerVersion"] = h.headerVersion;
  d["contentOffset"] = h.contentOffset;
  d["sensorType"] = h.sensorType;
  d["sensorFuseId"] = Bytes(h.sensorFuseId);
  d["productName"] = Text(h.productName);
  d["lensId"] = Bytes(h.lensId);
  d["fixChecksum"] = h.fixChecksum;
  d["rmFwVersion"] = py::make_tuple(h.rmFwVersion[0], h.rmFwVersion[1]);
  d["vendorFwVersion"] = h.vendorFwVersion;
  d["customNumber"] = h.customNumber;
  d["recordYear"] = h.recordYear;
  d["recordMonth"] = h.recordMonth;
  d["recordDay"] = h.recordDay;
  d["recordHour"] = h.recordHour;
  d["recordMinute"] = h.recordMinute;
  d["recordSecond"] = h.recordSecond;
  d["mipiDatarate"] = h.mipiDatarate;
  d["contentLen"] = h.contentLen;
  d["contentChecksum"] = h.contentChecksum;
  d["totalChecksum"] = h.totalChecksum;
  return d;
}

}  // namespace orvixpy
