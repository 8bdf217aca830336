// Firmware upgrades: the plugin answers the call when the upgrade ends and sends
// "onProgressUpdate" events meanwhile.
import 'dart:async';

import 'package:flutter/services.dart';

import 'channel.dart';

/// Which upgrade the progress events belong to: the "type" of "onProgressUpdate".
enum UpgradeKind {
  fx3('fx3_upgrade_progress'),
  sensor('sensor_upgrade_progress');

  const UpgradeKind(this.type);
  final String type;
}

/// A running upgrade: its progress in whole percent, and its outcome.
///
/// The events carry only the upgrade's kind, so two upgrades of one kind at once share their
/// progress.
class FirmwareUpgrade {
  FirmwareUpgrade._(this.progress, this.result);

  static FirmwareUpgrade start(UpgradeKind kind, Future<bool> Function() call) {
    _listen();
    final StreamController<int> progress = StreamController<int>.broadcast();
    _running.putIfAbsent(kind, () => <StreamController<int>>{}).add(progress);
    final Future<bool> result = call().whenComplete(() {
      _running[kind]!.remove(progress);
      progress.close();
    });
    return FirmwareUpgrade._(progress.stream, result);
  }

  /// Percentages 0..100 as the SDK reports them; done when the upgrade has answered.
  final Stream<int> progress;

  /// True when the SDK wrote the image; false when it failed (the reason is in the SDK's log).
  final Future<bool> result;

  static final Map<UpgradeKind, Set<StreamController<int>>> _running = <UpgradeKind, Set<StreamController<int>>>{};
  static bool _listening = false;

  static void _listen() {
    if (_listening) return;
    _listening = true;
    orvixChannel.setMethodCallHandler((MethodCall call) async {
      if (call.method != 'onProgressUpdate') return null;
      final Map<String, Object?> event = asMap(call.arguments);
      for (final UpgradeKind kind in UpgradeKind.values) {
        if (kind.type != event['type']) continue;
        for (final StreamController<int> controller in _running[kind] ?? <StreamController<int>>{}) {
          controller.add(event['progress']! as int);
        }
      }
      return null;
    });
  }
}
