// The one way to the plugin's method channel: every call goes through [invoke], so a platform
// error always arrives as an OrvixSdkException.
import 'package:flutter/services.dart';

import 'errors.dart';

const MethodChannel orvixChannel = MethodChannel('orvixsdk');

/// Calls [method] with [arguments] and returns its answer as a [T].
Future<T> invoke<T>(String method, [Object? arguments]) async {
  try {
    final Object? answer = await orvixChannel.invokeMethod<Object?>(method, arguments);
    return answer as T;
  } on PlatformException catch (error) {
    throw OrvixSdkException.fromPlatform(method, error);
  } on MissingPluginException {
    throw OrvixSdkException(method, OrvixErrorCode.notImplemented, 'The plugin does not know $method');
  }
}

/// A map answer as a map keyed by strings.
Map<String, Object?> asMap(Object? answer) => (answer as Map<Object?, Object?>).cast<String, Object?>();

/// A list answer as a list of [E].
List<E> asList<E>(Object? answer) => (answer as List<Object?>).cast<E>();
