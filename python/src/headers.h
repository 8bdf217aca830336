// Bootdata header records as dicts keyed by their field names.
#pragma once

#include <pybind11/pybind11.h>

#include "orvixsdk/orvixsdk.h"

namespace orvixpy {

pybind11::dict HeaderDict(const OxHeaderV2& header);
pybind11::dict HeaderDict(const OxHeaderV3& header);

}  // namespace orvixpy
