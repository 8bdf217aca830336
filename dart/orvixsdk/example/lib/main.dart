// Cameras, a live preview, a few controls and a firmware upgrade, on the orvixsdk package.
import 'dart:async';
import 'dart:isolate';
import 'dart:typed_data';
import 'dart:ui' as ui;

import 'package:flutter/material.dart';
import 'package:orvixsdk/orvixsdk.dart';

void main() => runApp(const CameraApp());

class CameraApp extends StatelessWidget {
  const CameraApp({super.key});

  @override
  Widget build(BuildContext context) => MaterialApp(
        title: 'OrvixSDK cameras',
        theme: ThemeData(colorSchemeSeed: Colors.teal, useMaterial3: true),
        home: const CameraListPage(),
      );
}

class CameraListPage extends StatefulWidget {
  const CameraListPage({super.key});

  @override
  State<CameraListPage> createState() => _CameraListPageState();
}

class _CameraListPageState extends State<CameraListPage> {
  List<String> _names = <String>[];
  String _status = 'Looking for cameras...';

  @override
  void initState() {
    super.initState();
    _discover();
  }

  Future<void> _discover() async {
    try {
      final List<String> names = await OrvixSdk.discoverCameraDevices();
      setState(() {
        _names = names;
        _status = names.isEmpty ? 'No cameras found.' : '${names.length} cameras';
      });
    } on OrvixSdkException catch (error) {
      setState(() => _status = error.toString());
    }
  }

  @override
  Widget build(BuildContext context) => Scaffold(
        appBar: AppBar(
          title: const Text('Cameras'),
          actions: <Widget>[IconButton(icon: const Icon(Icons.refresh), onPressed: _discover)],
        ),
        body: Column(children: <Widget>[
          Padding(padding: const EdgeInsets.all(8), child: Text(_status)),
          Expanded(
            child: ListView.builder(
              itemCount: _names.length,
              itemBuilder: (BuildContext context, int index) => ListTile(
                leading: const Icon(Icons.videocam),
                title: Text(_names[index]),
                onTap: () => Navigator.of(context).push(MaterialPageRoute<void>(
                    builder: (BuildContext context) => CameraPage(index: index, name: _names[index]))),
              ),
            ),
          ),
        ]),
      );
}

class CameraPage extends StatefulWidget {
  const CameraPage({super.key, required this.index, required this.name});

  final int index;
  final String name;

  @override
  State<CameraPage> createState() => _CameraPageState();
}

class _CameraPageState extends State<CameraPage> {
  OrvixCamera? _camera;
  List<CameraFormat> _formats = <CameraFormat>[];
  CameraFormat? _format;
  FrameReader? _reader;
  StreamSubscription<Object?>? _frames;
  ui.Image? _preview;
  String _message = '';
  double _brightness = 0;
  bool _isOrvix = false;
  double? _upgradeProgress;

  @override
  void initState() {
    super.initState();
    _open();
  }

  Future<void> _open() async {
    try {
      final OrvixCamera camera = await OrvixSdk.initializeCameraDevice(widget.index);
      if (await camera.open() != 0) throw StateError('the camera did not open');
      final List<CameraFormat> formats = await camera.formats();
      final bool isOrvix = await camera.isOrvixCamera();
      setState(() {
        _camera = camera;
        _formats = formats;
        _isOrvix = isOrvix;
      });
      if (formats.isNotEmpty) await _startPreview(formats.first);
    } catch (error) {
      setState(() => _message = error.toString());
    }
  }

  Future<void> _startPreview(CameraFormat format) async {
    final OrvixCamera camera = _camera!;
    await _stopPreview();
    await camera.setFormat(format.index);
    await camera.startStreaming(format);
    final FrameReader reader = await FrameReader.start(camera, format, handler: toRgba);
    _frames = reader.frames.listen((Object? frame) => _show(frame! as TransferableTypedData, format));
    setState(() {
      _format = format;
      _reader = reader;
    });
  }

  Future<void> _stopPreview() async {
    _reader?.stop();
    await _frames?.cancel();
    _reader = null;
    _frames = null;
    if (_format != null) await _camera?.stopStreaming();
  }

  void _show(TransferableTypedData frame, CameraFormat format) {
    final Uint8List rgba = frame.materialize().asUint8List();
    ui.decodeImageFromPixels(rgba, format.width, format.height, ui.PixelFormat.rgba8888, (ui.Image image) {
      if (!mounted) return;
      setState(() {
        _preview?.dispose();
        _preview = image;
      });
    });
  }

  Future<void> _setBrightness(double value) async {
    final OrvixCamera camera = _camera!;
    setState(() => _brightness = value);
    if (_isOrvix) {
      await camera.setIsp(IspProperty.brightness, value.round());
    } else {
      await camera.setUvc(UvcProperty.brightness, value.round(), 0);
    }
  }

  Future<void> _upgrade(String imagePath) async {
    await _stopPreview();
    final FirmwareUpgrade upgrade = _camera!.upgradeSensorFirmware(imagePath);
    setState(() => _upgradeProgress = 0);
    upgrade.progress.listen((int percent) => setState(() => _upgradeProgress = percent / 100));
    final bool written = await upgrade.result;
    setState(() {
      _upgradeProgress = null;
      _message = written ? 'Firmware written.' : 'The upgrade failed; the SDK log says why.';
    });
  }

  @override
  void dispose() {
    _stopPreview().whenComplete(() async {
      await _camera?.close();
      await _camera?.release();
    });
    _preview?.dispose();
    super.dispose();
  }

  @override
  Widget build(BuildContext context) => Scaffold(
        appBar: AppBar(title: Text(widget.name)),
        body: ListView(padding: const EdgeInsets.all(12), children: <Widget>[
          AspectRatio(
            aspectRatio: _format == null ? 16 / 9 : _format!.width / _format!.height,
            child: ColoredBox(
              color: Colors.black,
              child: _preview == null ? const Center(child: CircularProgressIndicator()) : RawImage(image: _preview),
            ),
          ),
          DropdownButton<CameraFormat>(
            value: _format,
            isExpanded: true,
            items: <DropdownMenuItem<CameraFormat>>[
              for (final CameraFormat format in _formats)
                DropdownMenuItem<CameraFormat>(value: format, child: Text(format.toString())),
            ],
            onChanged: (CameraFormat? format) => format == null ? null : _startPreview(format),
          ),
          Row(children: <Widget>[
            const Text('Brightness'),
            Expanded(
              child: Slider(value: _brightness, min: -10, max: 10, divisions: 20, onChanged: _setBrightness),
            ),
          ]),
          if (_isOrvix)
            OutlinedButton(
              onPressed: () => _camera!.setIsp(IspProperty.flip, 1),
              child: const Text('Flip the image'),
            ),
          if (_isOrvix)
            OutlinedButton(
              onPressed: _upgradeProgress != null ? null : () => _upgrade('bootdata.bin'),
              child: const Text('Upgrade the sensor firmware from bootdata.bin'),
            ),
          if (_upgradeProgress != null) LinearProgressIndicator(value: _upgradeProgress),
          Text(_message),
        ]),
      );
}

// Preview conversion, on the frame reader's isolate: one RGBA buffer for the whole stream there,
// then one copy per frame to the UI isolate. (MJPG frames need a JPEG decoder and are not shown.)
Uint8List _rgba = Uint8List(0);

Object? toRgba(Uint8List frame, CameraFormat format) {
  final int pixels = format.width * format.height;
  if (_rgba.length != pixels * 4) _rgba = Uint8List(pixels * 4);
  switch (format.format) {
    case ImageFormat.yuy2:
    case ImageFormat.uyvy:
      final bool yFirst = format.format == ImageFormat.yuy2;
      for (int pair = 0; pair < pixels ~/ 2; pair++) {
        final int at = pair * 4;
        final int u = frame[yFirst ? at + 1 : at] - 128;
        final int v = frame[yFirst ? at + 3 : at + 2] - 128;
        _putPixel(pair * 2, frame[yFirst ? at : at + 1], u, v);
        _putPixel(pair * 2 + 1, frame[yFirst ? at + 2 : at + 3], u, v);
      }
    case ImageFormat.nv12:
      for (int row = 0; row < format.height; row++) {
        for (int column = 0; column < format.width; column++) {
          final int chroma = pixels + (row ~/ 2) * format.width + (column & ~1);
          _putPixel(row * format.width + column, frame[row * format.width + column], frame[chroma] - 128,
              frame[chroma + 1] - 128);
        }
      }
    case ImageFormat.mjpg:
    case ImageFormat.none:
      return null;
  }
  return TransferableTypedData.fromList(<TypedData>[_rgba]);
}

void _putPixel(int pixel, int y, int u, int v) {
  final int c = 298 * (y - 16);
  _rgba[pixel * 4] = ((c + 409 * v + 128) >> 8).clamp(0, 255);
  _rgba[pixel * 4 + 1] = ((c - 100 * u - 208 * v + 128) >> 8).clamp(0, 255);
  _rgba[pixel * 4 + 2] = ((c + 516 * u + 128) >> 8).clamp(0, 255);
  _rgba[pixel * 4 + 3] = 255;
}
