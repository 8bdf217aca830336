// What the SDK offers before there is a camera: versions, logging, discovery, camera creation,
// header files and the FX3 download.
import 'camera.dart';
import 'channel.dart';
import 'types.dart';
import 'upgrade.dart';

abstract final class OrvixSdk {
  /// "Windows 10+", "Windows 8" or "Windows 7".
  static Future<String> platformVersion() => invoke<String>('getPlatformVersion');
  static Future<String> hello() => invoke<String>('helloOrvixSDK');
  static Future<String> version() => invoke<String>('getOrvixSDKVersion');
  static Future<void> setLogLevel(LogLevel level) => invoke<bool>('setLogLevel', level.value);

  /// Logs into a rotating log file in [folder]; 0 on success.
  static Future<int> setLogFile(String folder) => invoke<int>('setLogFile', folder);

  /// The names of the cameras attached; a name's position is the index [initializeCameraDevice] takes.
  static Future<List<String>> discoverCameraDevices() async =>
      asList<String>(await invoke<List<Object?>>('discoverCameraDevices'));

  /// A camera object for the device at [index]; not opened yet.
  static Future<OrvixCamera> initializeCameraDevice(int index) async =>
      OrvixCamera(await invoke<int>('initializeCameraDevice', index));

  static Future<BootdataHeaderV2> bootdataHeaderV2FromFile(String imagePath) async =>
      BootdataHeaderV2.fromMap(asMap(await invoke<Object?>('getBootdataHeaderV2FromFile', imagePath)));
  static Future<BootdataHeaderV3> bootdataHeaderV3FromFile(String imagePath) async =>
      BootdataHeaderV3.fromMap(asMap(await invoke<Object?>('getBootdataHeaderV3FromFile', imagePath)));

  /// Downloads [imagePath] to the FX3 bridge in programming mode ([OrvixCamera.gotoFx3ProgramMode]).
  static FirmwareUpgrade upgradeFx3Firmware(Fx3Target target, String imagePath) =>
      FirmwareUpgrade.start(UpgradeKind.fx3, () => invoke<bool>('upgradeFX3FW', <Object?>[target.value, imagePath]));
}
