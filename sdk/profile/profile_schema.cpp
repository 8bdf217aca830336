#include "profile/profile_schema.h"

// Integers are bounded to 32 bits: every value ends up in an int of a camera setter, and a
// larger number is refused here with the validator's report instead of wrapping later.
const char kProfileSchema[] = R"json({
  "$schema": "http://json-schema.org/draft-04/schema#",
  "type": "object",
  "properties": {
    "CameraProfile": {
      "type": "object",
      "properties": {
        "Framerate": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Height": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "PixelFormat": {"type": "string"},
        "Width": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Throughput": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647}
      },
      "required": ["Framerate", "Height", "PixelFormat", "Width"]
    },
    "ControlMode": {"type": "string"},
    "GenerateDate": {"type": "string"},
    "ISPProfiles": {
      "type": "object",
      "properties": {
        "ExposureGain": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "ExposureMode": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "ExposureTime": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "ExposureMinTime": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "ExposureMaxTime": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "WhiteBalanceMode": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "WhiteBalanceTemperature": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "BacklightCompensation": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Brightness": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "JpegQual": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Contrast": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Denoise": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "SpecialEffectMode": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "FlipMode": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "FlickMode": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Gamma": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Saturation": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Sharpness": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Zoom": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Pan": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Tilt": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647}
      },
      "required": [
        "ExposureGain", "ExposureMode", "ExposureTime", "ExposureMinTime", "ExposureMaxTime", "WhiteBalanceMode",
        "WhiteBalanceTemperature", "BacklightCompensation", "Brightness", "JpegQual", "Contrast", "Denoise",
        "SpecialEffectMode", "FlipMode", "FlickMode", "Gamma", "Saturation", "Sharpness",
        "Zoom", "Pan", "Tilt"
      ]
    },
    "ProductName": {"type": "string"},
    "ProfileName": {"type": "string"},
    "SerialNumber": {"type": "string"},
    "UID": {"type": "string"},
    "ProfileVersion": {"type": "string"},
    "UVCProfiles": {
      "type": "object",
      "properties": {
        "WhiteBalanceTemperature": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "WhiteBalanceMode": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Brightness": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Contrast": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "ExposureMode": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "ExposureTime": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "ExposureGain": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Gamma": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Saturation": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Sharpness": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Zoom": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Pan": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "Tilt": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647},
        "BacklightCompensation": {"type": "integer", "minimum": -2147483648, "maximum": 2147483647}
      },
      "required": [
        "WhiteBalanceMode", "WhiteBalanceTemperature", "Brightness", "Contrast", "ExposureMode", "ExposureTime",
        "ExposureGain", "Gamma", "Saturation", "Sharpness", "Pan", "Tilt",
        "Zoom", "BacklightCompensation"
      ]
    }
  },
  "required": ["CameraProfile", "ControlMode", "GenerateDate", "ISPProfiles", "ProductName", "ProfileName",
               "UVCProfiles", "ProfileVersion"]
})json";
