// The camera's UVC and ISP controls as element properties: the names the tools use ("brightness",
// "white-balance-auto", ISP ones prefixed "isp-"), values read from and written to the camera while
// it is open, kept and applied at the open before that.
#pragma once

#include <gst/gst.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orvixsdk/orvixsdk.h"

namespace orvixgst {

struct Control {
  enum class Kind { Uvc, UvcAuto, Isp };
  std::string name;
  Kind kind;
  int id;  // OX_UVC_IMAGE_PROPERTIES or OX_ISP_IMAGE_PROPERTIES
};

// Every control, in property order.
const std::vector<Control>& Controls();
// Installs one property per control, with ids from `firstId` on in the order of Controls().
void InstallControlProperties(GObjectClass* klass, guint firstId);

class CameraControls {
 public:
  // From now on values go to `camera`: the ones set before are applied, and the camera's ranges
  // are read. The failures, one a line, in `errors`.
  void Attach(std::shared_ptr<OxCamera> camera, std::string& errors);
  void Detach();

  // By index into Controls(); false with `error` when the camera refuses.
  bool Set(size_t index, const GValue* value, std::string& error);
  void Get(size_t index, GValue* value) const;
  // Several at once, by property name; the failures, one a line, in `errors`.
  bool SetAll(const GstStructure* values, std::string& errors);
  // Every control the camera has, with its value ("controls") / its range ("control-ranges").
  GstStructure* Values() const;
  GstStructure* Ranges() const;

 private:
  struct Range {
    int min, max;
  };
  bool SetOnCamera(const Control& control, int value, std::string& error);
  bool GetFromCamera(const Control& control, int& value) const;

  std::shared_ptr<OxCamera> camera_;
  std::map<size_t, Range> ranges_;  // the controls the open camera has
  std::map<size_t, int> pending_;   // set while no camera was open
};

}  // namespace orvixgst
