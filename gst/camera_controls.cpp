/*
 * Exposes a camera's UVC and ISP image controls as GObject properties of a GStreamer element.
 * Controls() builds one fixed list, and a control's position in it is the key of both per-camera
 * maps: ranges_ for what the attached camera reports and pending_ for values set while no camera
 * is attached. Attach reads every range first and then writes the queued values through
 * SetOnCamera, which refuses a control without a range or a value outside it. After Detach, sets
 * queue in pending_ again.
 */
#include "camera_controls.h"

#include "names.h"

namespace orvixgst {
namespace {

// The UVC controls whose automatic mode the camera may run.
bool HasAutoMode(OX_UVC_IMAGE_PROPERTIES id) {
  // Only these four get an extra "-auto" boolean property.
  return id == OX_UVC_HUE || id == OX_UVC_WHITE_BALANCE || id == OX_UVC_EXPOSURE || id == OX_UVC_FOCUS;
}

std::vector<Control> MakeControls() {
  std::vector<Control> controls;
  // Each UVC property comes first with its "-auto" twin right after it, then the ISP ones prefixed
  // "isp-"; this order fixes every index in ranges_ and pending_.
  for (const auto& [name, id] : oxcam::kUvcProperties) {
    controls.push_back({name, Control::Kind::Uvc, id});
    if (HasAutoMode(id)) controls.push_back({std::string(name) + "-auto", Control::Kind::UvcAuto, id});
  }
  for (const auto& [name, id] : oxcam::kIspProperties) {
    if (id == OX_ISP_RESERVED_21) continue;
    controls.push_back({std::string("isp-") + name, Control::Kind::Isp, id});
  }
  return controls;
}

// Auto controls travel as booleans and all others as ints, so the GValue type matches the property
// spec.
int IntOf(const Control& control, const GValue* value) {
  return control.kind == Control::Kind::UvcAuto ? g_value_get_boolean(value) : g_value_get_int(value);
}

void SetValue(const Control& control, GValue* value, int number) {
  if (control.kind == Control::Kind::UvcAuto) {
    g_value_set_boolean(value, number != 0);
  } else {
    g_value_set_int(value, number);
  }
}

}  // namespace

const std::vector<Control>& Controls() {
  // Built once and never changed, so SetOnCamera can recover a control's index from its address.
  static const std::vector<Control> controls = MakeControls();
  return controls;
}

void InstallControlProperties(GObjectClass* klass, guint firstId) {
  const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING);
  // The n-th control in Controls() gets property id firstId + n.
  guint id = firstId;
  for (const auto& control : Controls()) {
    const char* name = g_intern_string(control.name.c_str());
    GParamSpec* spec = nullptr;
    switch (control.kind) {
      case Control::Kind::Uvc:
        // The spec's range is left open; the real bounds depend on the camera and are checked in
        // SetOnCamera.
        spec = g_param_spec_int(name, name, "UVC control; the camera's range is in control-ranges", G_MININT,
                                G_MAXINT, 0, flags);
        break;
      case Control::Kind::UvcAuto:
        spec = g_param_spec_boolean(name, name, "The UVC control's automatic mode", FALSE, flags);
        break;
      case Control::Kind::Isp:
        spec = g_param_spec_int(name, name, "ISP control of PAXI and PAXS cameras; the range is in control-ranges",
                                G_MININT, G_MAXINT, 0, flags);
        break;
    }
    g_object_class_install_property(klass, id++, spec);
  }
}

void CameraControls::Attach(std::shared_ptr<OxCamera> camera, std::string& errors) {
  camera_ = std::move(camera);
  ranges_.clear();
  // ISP ranges are asked for only when OxIsOrvixCamera returns 0; on other cameras ISP controls
  // get no range and stay unusable.
  const bool orvix = OxIsOrvixCamera(camera_) == 0;
  const auto& controls = Controls();
  for (size_t i = 0; i < controls.size(); ++i) {
    const Control& control = controls[i];
    Range range{};
    bool known = false;
    if (control.kind == Control::Kind::Isp) {
      int step = 0, def = 0;
      known = orvix && OxGetISPImageProcessingRange(camera_, static_cast<OX_ISP_IMAGE_PROPERTIES>(control.id),
                                                    range.min, range.max, step, def) == 0;
    } else {
      long min = 0, max = 0, step = 0, def = 0;
      known = OxGetUVCImageProcessingRange(camera_, static_cast<OX_UVC_IMAGE_PROPERTIES>(control.id), min, max, step,
                                           def) == 0;
      // An auto control's range is always 0..1, whatever min and max the camera gave; whether it
      // is known still follows the UVC range query.
      range = control.kind == Control::Kind::UvcAuto ? Range{0, 1}
                                                     : Range{static_cast<int>(min), static_cast<int>(max)};
    }
    // A control missing from ranges_ is one this camera lacks: SetOnCamera refuses it, Get reads
    // it as 0, and Values and Ranges leave it out.
    if (known) ranges_[i] = range;
  }
  // Queued values are written only after every range is read, since SetOnCamera checks against
  // them; each failure adds one line to errors, and the queue is emptied either way.
  for (const auto& [index, value] : pending_) {
    std::string error;
    if (!SetOnCamera(controls[index], value, error)) errors += error + "\n";
  }
  pending_.clear();
}

void CameraControls::Detach() {
  camera_.reset();
  ranges_.clear();
}

bool CameraControls::SetOnCamera(const Control& control, int value, std::string& error) {
  // The index comes from the control's address, so control must be an element of Controls()
  // itself, not a copy.
  const auto at = ranges_.find(static_cast<size_t>(&control - Controls().data()));
  if (at == ranges_.end()) {
    error = "The camera has no control " + control.name;
    return false;
  }
  const Range& range = at->second;
  // For example, with a range of 0..255 the value 300 is refused without touching the camera.
  if (value < range.min || value > range.max) {
    error = control.name + " " + std::to_string(value) + " is outside the camera's range " + std::to_string(range.min) +
            ".." + std::to_string(range.max);
    return false;
  }
  int result = -1;
  switch (control.kind) {
    case Control::Kind::Uvc:
      result = OxSetUVCImageProcessing(camera_, static_cast<OX_UVC_IMAGE_PROPERTIES>(control.id), value, 0);
      break;
    case Control::Kind::UvcAuto: {
      // Switching the automatic mode writes the current value back with the new flag, so the
      // manual value stays as it was.
      long current = 0;
      int flag = 0;
      OxGetUVCImageProcessing(camera_, static_cast<OX_UVC_IMAGE_PROPERTIES>(control.id), current, flag);
      result = OxSetUVCImageProcessing(camera_, static_cast<OX_UVC_IMAGE_PROPERTIES>(control.id), current, value);
      break;
    }
    case Control::Kind::Isp:
      result = OxSetISPImageProcessing(camera_, static_cast<OX_ISP_IMAGE_PROPERTIES>(control.id), value);
      break;
  }
  if (result != 0) error = "Setting " + control.name + " to " + std::to_string(value) + " failed";
  return result == 0;
}

bool CameraControls::GetFromCamera(const Control& control, int& value) const {
  int flag = 0;
  if (control.kind == Control::Kind::Isp) {
    return OxGetISPImageProcessing(camera_, static_cast<OX_ISP_IMAGE_PROPERTIES>(control.id), value, flag) == 0;
  }
  long number = 0;
  if (OxGetUVCImageProcessing(camera_, static_cast<OX_UVC_IMAGE_PROPERTIES>(control.id), number, flag) != 0) {
    return false;
  }
  // An auto control reads as true only when the flag is exactly 1.
  value = control.kind == Control::Kind::UvcAuto ? (flag == 1) : static_cast<int>(number);
  return true;
}

bool CameraControls::Set(size_t index, const GValue* value, std::string& error) {
  const Control& control = Controls().at(index);
  const int number = IntOf(control, value);
  // Without a camera the value is only queued: a later set of the same control replaces it, and no
  // range check happens until Attach.
  if (!camera_) {
    pending_[index] = number;
    return true;
  }
  return SetOnCamera(control, number, error);
}

void CameraControls::Get(size_t index, GValue* value) const {
  const Control& control = Controls().at(index);
  int number = 0;
  if (camera_) {
    if (ranges_.count(index)) GetFromCamera(control, number);
  } else if (const auto at = pending_.find(index); at != pending_.end()) {
    number = at->second;
  }
  SetValue(control, value, number);
}

bool CameraControls::SetAll(const GstStructure* values, std::string& errors) {
  const auto& controls = Controls();
  const int fields = gst_structure_n_fields(values);
  for (int f = 0; f < fields; ++f) {
    const char* field = gst_structure_nth_field_name(values, static_cast<guint>(f));
    size_t index = 0;
    while (index < controls.size() && controls[index].name != field) ++index;
    if (index == controls.size()) {
      errors += std::string("No control ") + field + "\n";
      continue;
    }
    const GValue* given = gst_structure_get_value(values, field);
    GValue value = G_VALUE_INIT;
    g_value_init(&value, controls[index].kind == Control::Kind::UvcAuto ? G_TYPE_BOOLEAN : G_TYPE_INT);
    std::string error;
    // A field whose type GLib cannot convert to the control's int or boolean is reported as not a
    // number.
    if (!g_value_transform(given, &value)) {
      errors += std::string("Control ") + field + " takes a number\n";
    } else if (!Set(index, &value, error)) {
      errors += error + "\n";
    }
    g_value_unset(&value);
  }
  // False if any field failed, or if errors already held text when passed in.
  return errors.empty();
}

GstStructure* CameraControls::Values() const {
  GstStructure* structure = gst_structure_new_empty("controls");
  const auto& controls = Controls();
  for (size_t i = 0; i < controls.size(); ++i) {
    // With a camera, only the controls it has; without one, only the queued values.
    if (camera_ && !ranges_.count(i)) continue;
    if (!camera_ && !pending_.count(i)) continue;
    GValue value = G_VALUE_INIT;
    g_value_init(&value, controls[i].kind == Control::Kind::UvcAuto ? G_TYPE_BOOLEAN : G_TYPE_INT);
    Get(i, &value);
    gst_structure_take_value(structure, controls[i].name.c_str(), &value);
  }
  return structure;
}

GstStructure* CameraControls::Ranges() const {
  GstStructure* structure = gst_structure_new_empty("control-ranges");
  for (const auto& [index, range] : ranges_) {
    GValue value = G_VALUE_INIT;
    // A range whose min equals max is given as a single int, since a GStreamer int range needs min
    // below max.
    if (range.min < range.max) {
      g_value_init(&value, GST_TYPE_INT_RANGE);
      gst_value_set_int_range(&value, range.min, range.max);
    } else {
      g_value_init(&value, G_TYPE_INT);
      g_value_set_int(&value, range.min);
    }
    gst_structure_take_value(structure, Controls()[index].name.c_str(), &value);
  }
  return structure;
}

}  // namespace orvixgst
