// The SDK's enumerations with their numbers, and the records the plugin answers with.

/// Log levels of the SDK.
enum LogLevel {
  trace(0),
  debug(1),
  info(2),
  warn(3),
  error(4),
  critical(5),
  off(6);

  const LogLevel(this.value);
  final int value;
}

/// How a camera is attached, as "getDeviceInterfaceType" names it.
enum InterfaceType {
  usb('USB'),
  mipiCsi2('MIPI_CSI2'),
  ethernet('ETHERNET'),
  unknown('UNKNOWN');

  const InterfaceType(this.text);
  final String text;

  static InterfaceType fromText(String text) =>
      InterfaceType.values.firstWhere((type) => type.text == text, orElse: () => InterfaceType.unknown);
}

/// Which family a camera belongs to.
enum ProductType {
  unknown(0),
  genericUvc(1),
  paxs(2),
  paxi(3);

  const ProductType(this.value);
  final int value;

  static ProductType fromValue(int value) =>
      ProductType.values.firstWhere((type) => type.value == value, orElse: () => ProductType.unknown);
}

/// The camera's USB connection speed.
enum UsbSpeed {
  low(0),
  full(1),
  high(2),
  superSpeed(3);

  const UsbSpeed(this.value);
  final int value;

  static UsbSpeed fromValue(int value) => UsbSpeed.values.firstWhere((speed) => speed.value == value);
}

/// The standard UVC controls.
enum UvcProperty {
  brightness(0),
  contrast(1),
  hue(2),
  saturation(3),
  sharpness(4),
  gamma(5),
  colorEnable(6),
  whiteBalance(7),
  backlightCompensation(8),
  gain(9),
  pan(10),
  tilt(11),
  roll(12),
  zoom(13),
  exposure(14),
  iris(15),
  focus(16);

  const UvcProperty(this.value);
  final int value;
}

/// The ISP controls of PAXI and PAXS cameras.
enum IspProperty {
  brightness(0),
  contrast(1),
  saturation(2),
  whiteBalanceMode(3),
  whiteBalanceTemperature(4),
  exposureMode(5),
  exposureTime(6),
  exposureMinTime(7),
  exposureMaxTime(8),
  gain(9),
  gamma(10),
  sharpness(11),
  backlightCompensation(12),
  specialEffect(13),
  denoise(14),
  flip(15),
  pan(16),
  tilt(17),
  zoom(18),
  flick(19),
  jpegQuality(20),
  ehdrMode(22),
  ehdrMinimum(23),
  ehdrMaximum(24);

  const IspProperty(this.value);
  final int value;
}

/// What a camera does with the profile stored on it.
enum OspProfileFlag {
  flag0(0),
  flag1(1),
  reset(2);

  const OspProfileFlag(this.value);
  final int value;
}

/// Where an FX3 firmware image is written.
enum Fx3Target {
  ram(1),
  i2cEeprom(2),
  spiFlash(3);

  const Fx3Target(this.value);
  final int value;
}

/// Pixel formats of the capture formats.
enum ImageFormat {
  none(0),
  yuy2(1),
  uyvy(2),
  nv12(3),
  mjpg(4);

  const ImageFormat(this.value);
  final int value;

  static ImageFormat fromValue(int value) =>
      ImageFormat.values.firstWhere((format) => format.value == value, orElse: () => ImageFormat.none);
}

/// One capture format of a camera, as "getFormatList" lists it.
class CameraFormat {
  const CameraFormat({
    required this.index,
    required this.mediatypeIdx,
    required this.width,
    required this.height,
    required this.framerate,
    required this.format,
  });

  factory CameraFormat.fromMap(Map<String, Object?> map) => CameraFormat(
        index: map['index']! as int,
        mediatypeIdx: map['mediatypeIdx']! as int,
        width: map['width']! as int,
        height: map['height']! as int,
        framerate: map['framerate']! as int,
        format: ImageFormat.fromValue(map['format']! as int),
      );

  /// Position in the camera's list: what "setFormat" takes.
  final int index;
  final int mediatypeIdx;
  final int width;
  final int height;
  final int framerate;
  final ImageFormat format;

  /// Bytes of one uncompressed frame; an MJPG frame is at most this in practice.
  int get frameBytes => switch (format) {
        ImageFormat.nv12 => width * height * 3 ~/ 2,
        ImageFormat.mjpg => width * height * 2,
        _ => width * height * 2,
      };

  @override
  String toString() => '${format.name.toUpperCase()} ${width}x$height @ $framerate fps';
}

/// A control's value and its automatic/manual flag.
class ControlValue {
  const ControlValue(this.value, this.flag);
  ControlValue.fromMap(Map<String, Object?> map) : this(map['value']! as int, map['flag']! as int);

  final int value;
  final int flag;
}

/// A control's range.
class ControlRange {
  const ControlRange({required this.min, required this.max, required this.step, required this.defaultValue});
  ControlRange.fromMap(Map<String, Object?> map)
      : this(
          min: map['min']! as int,
          max: map['max']! as int,
          step: map['step']! as int,
          defaultValue: map['default']! as int,
        );

  final int min;
  final int max;
  final int step;
  final int defaultValue;
}

/// The product an image or a camera belongs to ("checkProduct").
class ProductInfo {
  const ProductInfo(this.productName, this.colorType);
  ProductInfo.fromMap(Map<String, Object?> map)
      : this(map['product_name']! as String, map['color_type']! as String);

  final String productName;
  final String colorType;
}

/// A version 2 bootdata header.
class BootdataHeaderV2 {
  BootdataHeaderV2.fromMap(Map<String, Object?> map)
      : headerVersion = map['headerVersion']! as int,
        contentOffset = map['contentOffset']! as int,
        productName = map['productName']! as String,
        productVersion = map['productVersion']! as int,
        headInfo = map['headInfo']! as String,
        lensVersion = map['lensVersion']! as int,
        contentVersion = map['contentVersion']! as int,
        contentChecksum = map['contentChecksum']! as int,
        contentLen = map['contentLen']! as int,
        pllBootdataLen = map['pllBootdataLen']! as int;

  final int headerVersion;
  final int contentOffset;
  final String productName;
  final int productVersion;
  final String headInfo;
  final int lensVersion;
  final int contentVersion;

  /// The 32 bits as a signed number, as the plugin sends them.
  final int contentChecksum;
  final int contentLen;
  final int pllBootdataLen;
}

/// A version 3 bootdata header.
class BootdataHeaderV3 {
  BootdataHeaderV3.fromMap(Map<String, Object?> map)
      : headerVersion = map['headerVersion']! as int,
        contentOffset = map['contentOffset']! as int,
        sensorType = map['sensorType']! as int,
        sensorFuseId = map['sensorFuseId']! as String,
        productName = map['productName']! as String,
        lensId = map['lensId']! as String,
        fixChecksum = map['fixChecksum']! as int,
        rmFwVersion = (map['rmFwVersion']! as List<Object?>).cast<int>(),
        vendorFwVersion = map['vendorFwVersion']! as int,
        customNumber = map['customNumber']! as int,
        recorded = DateTime(
          map['recordYear']! as int,
          map['recordMonth']! as int,
          map['recordDay']! as int,
          map['recordHour']! as int,
          map['recordMinute']! as int,
          map['recordSecond']! as int,
        ),
        mipiDatarate = map['mipiDatarate']! as int,
        contentLen = map['contentLen']! as int,
        contentChecksum = map['contentChecksum']! as int,
        totalChecksum = map['totalChecksum']! as int;

  final int headerVersion;
  final int contentOffset;
  final int sensorType;

  /// 32 lower-case hexadecimal digits.
  final String sensorFuseId;
  final String productName;
  final String lensId;
  final int fixChecksum;

  /// The two version bytes in stored order.
  final List<int> rmFwVersion;
  final int vendorFwVersion;
  final int customNumber;

  /// When the header was written, as the camera recorded it.
  final DateTime recorded;
  final int mipiDatarate;
  final int contentLen;
  final int contentChecksum;
  final int totalChecksum;
}
