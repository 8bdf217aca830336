// One camera object of the SDK, under the handle the plugin gave it.
import 'channel.dart';
import 'types.dart';
import 'upgrade.dart';

/// A camera the plugin created for a discovered device ([OrvixSdk.initializeCameraDevice]).
///
/// Calls on one camera are answered in the order they were made; calls on different cameras run
/// side by side. A closed camera can be opened again; [release] ends the object.
class OrvixCamera {
  OrvixCamera(this.handle);

  /// The plugin's handle of this camera; frames are fetched with it ([FrameReader]).
  final int handle;

  // Lifecycle and identity. Results the SDK passes through are 0 for success, negative for failure.

  Future<int> open() => invoke<int>('openCamera', handle);
  Future<int> close() => invoke<int>('closeCamera', handle);

  /// Whether the camera is a PAXI or PAXS camera rather than a plain UVC camera.
  Future<bool> isOrvixCamera() async => await invoke<int>('isOrvixCamera', handle) == 0;
  Future<String> deviceName() => invoke<String>('getDeviceName', handle);
  Future<InterfaceType> interfaceType() async => InterfaceType.fromText(await invoke<String>('getDeviceInterfaceType', handle));
  Future<String> devicePath() => invoke<String>('getDevicePath', handle);

  /// Drops the plugin's reference to the camera; it does not close or stop it. False when the
  /// handle was released before.
  Future<bool> release() => invoke<bool>('releaseCameraHandle', handle);

  // Formats and streaming.

  Future<List<CameraFormat>> formats() async => asList<Object?>(await invoke<List<Object?>>('getFormatList', handle))
      .map((format) => CameraFormat.fromMap(asMap(format)))
      .toList();
  Future<int> setFormat(int formatIndex) => invoke<int>('setFormat', <Object?>[handle, formatIndex]);

  /// Starts streaming in the format set with [setFormat]; answers once the first frame came.
  Future<void> startStreaming(CameraFormat format) =>
      invoke<int>('startStreaming', <Object?>[handle, format.format.value, format.width, format.height]);
  Future<int> stopStreaming() => invoke<int>('stopStreaming', handle);

  /// A live preview for a `Texture` widget: the plugin converts each frame of the stream to RGBA
  /// off the platform thread and hands it to the engine. [format] is the one streaming. Ends with
  /// [disposePreviewTexture], [stopStreaming], [close] or [release]; a new one replaces it.
  Future<int> createPreviewTexture(CameraFormat format) =>
      invoke<int>('createPreviewTexture', <Object?>[handle, format.index]);

  /// Ends the preview; false when there was none.
  Future<bool> disposePreviewTexture() => invoke<bool>('disposePreviewTexture', handle);

  // Standard UVC controls.

  Future<int> setUvc(UvcProperty property, int value, int flag) =>
      invoke<int>('setUVCImageProcessing', <Object?>[handle, property.value, value, flag]);
  Future<ControlValue> uvc(UvcProperty property) async =>
      ControlValue.fromMap(asMap(await invoke<Object?>('getUVCImageProcessing', <Object?>[handle, property.value])));
  Future<ControlRange> uvcRange(UvcProperty property) async => ControlRange.fromMap(
      asMap(await invoke<Object?>('getUVCImageProcessingRange', <Object?>[handle, property.value])));

  // ISP controls (PAXI and PAXS cameras).

  Future<int> setIsp(IspProperty property, int value) =>
      invoke<int>('setISPImageProcessing', <Object?>[handle, property.value, value]);
  Future<int> setIspDefaults() => invoke<int>('setISPImageProcessingDefault', <Object?>[handle]);
  Future<ControlValue> isp(IspProperty property) async =>
      ControlValue.fromMap(asMap(await invoke<Object?>('getISPImageProcessing', <Object?>[handle, property.value])));
  Future<ControlRange> ispRange(IspProperty property) async => ControlRange.fromMap(
      asMap(await invoke<Object?>('getISPImageProcessingRange', <Object?>[handle, property.value])));
  Future<int> currentGain() => invoke<int>('getCurrentGain', <Object?>[handle]);
  Future<int> currentExposure() => invoke<int>('getCurrentExposure', <Object?>[handle]);

  // Device information, limits and counters.

  Future<String> hardwareId() => invoke<String>('getHardwareID', handle);
  Future<UsbSpeed> usbSpeed() async => UsbSpeed.fromValue(await invoke<int>('getUSBDeviceSpeed', handle));
  Future<int> resetUvc() => invoke<int>('resetUVC', handle);
  Future<String> usbFirmwareVersion() => invoke<String>('getUSBFirmwareVersion', handle);
  Future<String> paxsFirmwareVersion() => invoke<String>('getPAXSFirmwareVersion', handle);
  Future<String> sensorUniqueId() => invoke<String>('getSensorUniqueID', handle);
  Future<String> sensorFirmwareVersion() => invoke<String>('getSensorFirmwareVersion', handle);
  Future<int> maxFps() => invoke<int>('getMaxFPS', handle);

  /// [fps] reaches the camera as one byte.
  Future<int> setMaxFps(int fps) => invoke<int>('setMaxFPS', <Object?>[handle, fps]);
  Future<int> throughput() => invoke<int>('getThroughPut', handle);
  Future<int> setThroughput(int throughput) => invoke<int>('setThroughPut', <Object?>[handle, throughput]);
  Future<double> timestamp() => invoke<double>('getTimestamp', handle);
  Future<int> resetTimestamp() => invoke<int>('resetTimestamp', handle);
  Future<int> frameCount() => invoke<int>('getFrameCount', handle);
  Future<int> resetFrameCount() => invoke<int>('resetFrameCount', handle);
  Future<ProductType> productType() async => ProductType.fromValue(await invoke<int>('getDeviceProductType', handle));

  /// 2 or 3, or -1 for a camera without bootdata headers.
  Future<int> headerVersion() => invoke<int>('getHeaderVersion', handle);
  Future<BootdataHeaderV2> bootdataHeaderV2() async =>
      BootdataHeaderV2.fromMap(asMap(await invoke<Object?>('getBootdataHeaderV2', handle)));
  Future<BootdataHeaderV3> bootdataHeaderV3() async =>
      BootdataHeaderV3.fromMap(asMap(await invoke<Object?>('getBootdataHeaderV3', handle)));

  // Profiles.

  /// Loads a profile document (JSON text) for the two activations below.
  Future<int> loadProfileConfig(String profile) => invoke<int>('loadProfileConfig', <Object?>[handle, profile]);
  Future<int> activateProfileStreaming() => invoke<int>('activateProfileStreaming', handle);
  Future<int> activateProfileImageProcessing() => invoke<int>('activateProfileImageProcessing', handle);

  /// The profile stored on the camera, as JSON text.
  Future<String> ospProfileConfig() => invoke<String>('getOSPProfileConfig', handle);
  Future<int> setOspProfileFlag(OspProfileFlag flag) => invoke<int>('setOSPProfileFlag', <Object?>[handle, flag.value]);
  Future<int> ospProfileFlag() => invoke<int>('getOSPProfileFlag', handle);
  Future<int> resetOspProfileConfig() => invoke<int>('resetOSPProfileConfig', handle);

  // Firmware. Use no other method of this camera, and fetch no frames from it, until an upgrade
  // has answered.

  /// Sends the USB bridge into its programming mode, for [OrvixSdk.upgradeFx3Firmware].
  Future<int> gotoFx3ProgramMode() => invoke<int>('gotoFX3ProgramMode', handle);
  Future<int> cleanSensorFirmware() => invoke<int>('cleanSensorFW', handle);
  Future<ProductInfo> checkProduct() async => ProductInfo.fromMap(asMap(await invoke<Object?>('checkProduct', handle)));

  /// Writes [imagePath] to the sensor side (PAXI bootdata or PAXS firmware).
  FirmwareUpgrade upgradeSensorFirmware(String imagePath) => FirmwareUpgrade.start(
      UpgradeKind.sensor, () => invoke<bool>('upgradeSensorFW', <Object?>[handle, imagePath]));

  // Register access.

  Future<List<int>> genericI2CRead(int slaveAddress, int registerLength, int registerAddress, int dataLength) async =>
      asList<int>(await invoke<List<Object?>>('genericI2CRead', <String, Object?>{
        'handleId': handle,
        'slvAddr': slaveAddress,
        'regLen': registerLength,
        'regAddr': registerAddress,
        'dataLen': dataLength,
      }));
  Future<bool> genericI2CWrite(int slaveAddress, int registerLength, int registerAddress, List<int> data) =>
      invoke<bool>('genericI2CWrite', <String, Object?>{
        'handleId': handle,
        'slvAddr': slaveAddress,
        'regLen': registerLength,
        'regAddr': registerAddress,
        'dataLen': data.length,
        'data': data,
      });

  /// A register of the sensor behind the AP1302; [sensorId] is the sensor's I2C address.
  Future<int> sensorRegisterRead(int sensorId, int address) =>
      invoke<int>('sensorRegisterRead', <String, Object?>{'handleId': handle, 'sid': sensorId, 'addr': address});
  Future<bool> sensorRegisterWrite(int sensorId, int address, int data) => invoke<bool>(
      'sensorRegisterWrite', <String, Object?>{'handleId': handle, 'sid': sensorId, 'addr': address, 'data': data});
  Future<int> ap1302I2CRead(int registerAddress) =>
      invoke<int>('ap1302I2CRead', <String, Object?>{'handleId': handle, 'regAddr': registerAddress});
  Future<bool> ap1302I2CWrite(int registerAddress, int data) =>
      invoke<bool>('ap1302I2CWrite', <String, Object?>{'handleId': handle, 'regAddr': registerAddress, 'data': data});
}
