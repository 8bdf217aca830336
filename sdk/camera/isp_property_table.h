// One descriptor per ISP image property: its profile key, public range, default, scaling and the
// camera feature behind it. Families describe only where and how they store a property
// (feature_registers.h); its range comes from here.
#pragma once

#include <string_view>
#include <unordered_map>

#include "common/status.h"
#include "orvixsdk/orvixsdk.h"

class OxOrvixCamera;

struct IspPropertyRange {
  const char* profileName;  // the key in a profile's "ISPProfiles"; null: not set by profiles
  double min;
  double max;
  double step;
  double defaultValue;
  int valueType;  // 0: the feature takes integers; 1: doubles
  int scale;      // public integer = feature value * scale

  // Integer-valued feature operations.
  orvix::Status (OxOrvixCamera::*getInt)(int&, int&) = nullptr;
  orvix::Status (OxOrvixCamera::*setInt)(int) = nullptr;
  // Double-valued feature operations.
  orvix::Status (OxOrvixCamera::*getDouble)(double&, int&) = nullptr;
  orvix::Status (OxOrvixCamera::*setDouble)(double) = nullptr;

  int IntMin() const { return static_cast<int>(min); }
  int IntMax() const { return static_cast<int>(max); }
};

inline constexpr int kIspValueInteger = 0;
inline constexpr int kIspValueDouble = 1;

const std::unordered_map<int, IspPropertyRange>& IspPropertyTable();

// The descriptor of `property`; every OX_ISP_* property has one.
const IspPropertyRange* FindIspProperty(int property);
// The property a profile key names, or -1.
int IspPropertyByProfileName(std::string_view name);
