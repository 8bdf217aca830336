// Frames through the plugin's C exports, on a background isolate: frames never travel through the
// method channel, and the isolate fetches every frame into one native buffer it allocated once.
import 'dart:async';
import 'dart:ffi';
import 'dart:isolate';
import 'dart:typed_data';

import 'camera.dart';
import 'types.dart';

// The C exports of orvixsdk_plugin.dll (orvixsdk/orvixsdk_plugin_c_api.h).
typedef _AllocateImageBufferNative = Pointer<Uint8> Function(Int32 size);
typedef _AllocateImageBuffer = Pointer<Uint8> Function(int size);
typedef _FreeImageBufferNative = Void Function(Pointer<Void> buffer);
typedef _FreeImageBuffer = void Function(Pointer<Void> buffer);
typedef _GetImageFromCameraNative = Pointer<Uint8> Function(
    Int32 handleId, Pointer<Int32> outSize, Int32 timeoutMs, Int32 reserved, Int32 width, Int32 height);
typedef _GetImageFromCamera = Pointer<Uint8> Function(
    int handleId, Pointer<Int32> outSize, int timeoutMs, int reserved, int width, int height);
typedef _GetImageIntoBufferNative = Int32 Function(Int32 handleId, Pointer<Uint8> buffer, Int32 capacity, Int32 timeoutMs);
typedef _GetImageIntoBuffer = int Function(int handleId, Pointer<Uint8> buffer, int capacity, int timeoutMs);

/// The plugin library's frame functions.
class PluginFrameExports {
  PluginFrameExports(DynamicLibrary library)
      : allocateImageBuffer =
            library.lookupFunction<_AllocateImageBufferNative, _AllocateImageBuffer>('allocateImageBuffer'),
        freeImageBuffer = library.lookupFunction<_FreeImageBufferNative, _FreeImageBuffer>('freeImageBuffer'),
        getImageFromCamera =
            library.lookupFunction<_GetImageFromCameraNative, _GetImageFromCamera>('getImageFromCamera'),
        getImageIntoBuffer =
            library.lookupFunction<_GetImageIntoBufferNative, _GetImageIntoBuffer>('getImageIntoBuffer');

  /// The plugin's DLL, bundled beside the application.
  factory PluginFrameExports.open([String path = 'orvixsdk_plugin.dll']) => PluginFrameExports(DynamicLibrary.open(path));

  final _AllocateImageBuffer allocateImageBuffer;
  final _FreeImageBuffer freeImageBuffer;

  /// A new block per frame, to be given back with [freeImageBuffer]: prefer [getImageIntoBuffer].
  final _GetImageFromCamera getImageFromCamera;

  /// One frame into a block the caller reuses; the frame's length, or 0.
  final _GetImageIntoBuffer getImageIntoBuffer;
}

/// What the background isolate does with each frame, in place in the reused buffer: [frame] is a
/// view of the native buffer, valid only during the call. Runs on the background isolate, so it
/// must be a top-level or static function. Whatever it returns (a TransferableTypedData, a
/// statistic, null to send nothing) is sent to [FrameReader.frames].
typedef FrameHandler = Object? Function(Uint8List frame, CameraFormat format);

/// Sends each frame as it is: one copy per frame, into transferable memory.
Object? copyFrame(Uint8List frame, CameraFormat format) => TransferableTypedData.fromList(<TypedData>[frame]);

class _ReaderStart {
  _ReaderStart(this.replies, this.library, this.handle, this.format, this.timeoutMs, this.handler);

  final SendPort replies;
  final String library;
  final int handle;
  final CameraFormat format;
  final int timeoutMs;
  final FrameHandler handler;
}

/// Fetches frames of a streaming camera on a background isolate into one native buffer, allocated
/// once (a stream at 30 fps allocates nothing per frame on the native side), and hands each frame
/// to a [FrameHandler] there.
class FrameReader {
  FrameReader._(this._isolate, this._control, this._results);

  /// Starts reading [camera], which streams in [format]. [timeoutMs] bounds each frame's wait.
  static Future<FrameReader> start(OrvixCamera camera, CameraFormat format,
      {FrameHandler handler = copyFrame, int timeoutMs = 1000, String library = 'orvixsdk_plugin.dll'}) async {
    final ReceivePort replies = ReceivePort();
    final Isolate isolate = await Isolate.spawn<_ReaderStart>(
        _read, _ReaderStart(replies.sendPort, library, camera.handle, format, timeoutMs, handler),
        debugName: 'orvixsdk frames ${camera.handle}');
    final StreamController<Object?> results = StreamController<Object?>();
    final Completer<SendPort> control = Completer<SendPort>();
    replies.listen((Object? message) {
      if (!control.isCompleted) {
        control.complete(message! as SendPort);
      } else if (message is _ReaderEnded) {
        replies.close();
        results.close();
      } else {
        results.add(message);
      }
    });
    return FrameReader._(isolate, await control.future, results);
  }

  final Isolate _isolate;
  final SendPort _control;
  final StreamController<Object?> _results;

  /// What the handler returned for each frame, in order.
  Stream<Object?> get frames => _results.stream;

  /// Stops reading; the isolate frees its buffer and ends.
  void stop() => _control.send(null);

  /// Ends the isolate at once, without freeing its buffer: for an application that is ending.
  void kill() => _isolate.kill(priority: Isolate.immediate);
}

class _ReaderEnded {
  const _ReaderEnded();
}

Future<void> _read(_ReaderStart start) async {
  final PluginFrameExports exports = PluginFrameExports.open(start.library);
  final int capacity = start.format.width * start.format.height * 3;
  final Pointer<Uint8> buffer = exports.allocateImageBuffer(capacity);
  final ReceivePort control = ReceivePort();
  start.replies.send(control.sendPort);
  bool running = buffer != nullptr;
  control.listen((Object? _) => running = false);
  final Uint8List view = running ? buffer.asTypedList(capacity) : Uint8List(0);
  while (running) {
    final int length = exports.getImageIntoBuffer(start.handle, buffer, capacity, start.timeoutMs);
    if (length > 0) {
      final Object? result = start.handler(Uint8List.sublistView(view, 0, length), start.format);
      if (result != null) start.replies.send(result);
    }
    await Future<void>.delayed(Duration.zero);  // lets a stop arrive
  }
  exports.freeImageBuffer(buffer.cast<Void>());
  control.close();
  Isolate.exit(start.replies, const _ReaderEnded());
}
