// Cameras, a live preview, a few controls and a firmware upgrade, on the orvixsdk package.
import 'dart:async';
import 'dart:typed_data';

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
  int? _texture;
  FrameReader? _reader;
  StreamSubscription<Object?>? _frames;
  String _luma = '';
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
    // The preview: the plugin converts each frame natively and hands it to the engine.
    final int texture = await camera.createPreviewTexture(format);
    // Frames through dart:ffi as well, for what a preview does not give: here, the mean luma.
    final FrameReader reader = await FrameReader.start(camera, format, handler: meanLuma);
    _frames = reader.frames.listen((Object? mean) => setState(() => _luma = 'mean luma ${mean! as int}'));
    setState(() {
      _format = format;
      _texture = texture;
      _reader = reader;
    });
  }

  Future<void> _stopPreview() async {
    _reader?.stop();
    await _frames?.cancel();
    _reader = null;
    _frames = null;
    _texture = null;
    if (_format != null) await _camera?.stopStreaming();  // ends the preview texture too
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
              child: _texture == null ? const Center(child: CircularProgressIndicator()) : Texture(textureId: _texture!),
            ),
          ),
          Text(_luma),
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

// On the frame reader's isolate, in place in the reused native buffer: the mean of every 16th luma
// byte of a YUY2, UYVY or NV12 frame (for MJPG, of its bytes).
Object? meanLuma(Uint8List frame, CameraFormat format) {
  final int step = format.format == ImageFormat.nv12 || format.format == ImageFormat.mjpg ? 16 : 32;
  final int first = format.format == ImageFormat.uyvy ? 1 : 0;
  final int end = format.format == ImageFormat.nv12 ? format.width * format.height : frame.length;
  int sum = 0;
  int count = 0;
  for (int at = first; at < end && at < frame.length; at += step) {
    sum += frame[at];
    count++;
  }
  return count == 0 ? 0 : sum ~/ count;
}
