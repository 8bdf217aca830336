/// OrvixSDK for Flutter on Windows: cameras of the PAXI and PAXS families and plain UVC cameras.
///
/// Control goes through the plugin's method channel ([OrvixSdk], [OrvixCamera]); frames bypass the
/// channel through the plugin's C exports ([FrameReader]).
library orvixsdk;

export 'src/camera.dart';
export 'src/errors.dart';
export 'src/frames.dart';
export 'src/orvixsdk_api.dart';
export 'src/types.dart';
export 'src/upgrade.dart' show FirmwareUpgrade;
