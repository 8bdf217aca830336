// Static description of every ISP image property: range, default, scaling and its feature slots.
#pragma once

#include <unordered_map>

class OxOrvixCamera;

struct IspPropertyRange {
  double min;
  double max;
  double step;
  double defaultValue;
  int valueType;  // 0: the feature takes integers; 1: doubles
  int scale;      // public integer = feature value * scale

  // Integer-valued feature operations.
  int (OxOrvixCamera::*getInt)(int&, int&) = nullptr;
  int (OxOrvixCamera::*setInt)(int) = nullptr;
  // Double-valued feature operations.
  int (OxOrvixCamera::*getDouble)(double&, int&) = nullptr;
  int (OxOrvixCamera::*setDouble)(double) = nullptr;
};

inline constexpr int kIspValueInteger = 0;
inline constexpr int kIspValueDouble = 1;

const std::unordered_map<int, IspPropertyRange>& IspPropertyTable();
