import 'package:flutter/services.dart';

/// The error codes the plugin answers with.
enum OrvixErrorCode {
  invalidArgument('INVALID_ARGUMENT'),
  invalidHandle('INVALID_HANDLE'),
  sdkError('ORVIXSDK_ERROR'),
  discoveryError('DISCOVERY_ERROR'),
  discoveryException('DISCOVERY_EXCEPTION'),
  i2cError('I2C_ERROR'),
  notImplemented('NOT_IMPLEMENTED'),
  unknown('');

  const OrvixErrorCode(this.code);

  /// The code as the plugin sends it.
  final String code;

  static OrvixErrorCode fromCode(String code) =>
      OrvixErrorCode.values.firstWhere((candidate) => candidate.code == code, orElse: () => OrvixErrorCode.unknown);
}

/// A failed call: the plugin's code and message, and the SDK's result or the exception text it sent.
class OrvixSdkException implements Exception {
  OrvixSdkException(this.method, this.code, this.message, {this.rawCode = '', this.result, this.detail});

  factory OrvixSdkException.fromPlatform(String method, PlatformException error) {
    final Object? details = error.details;
    return OrvixSdkException(
      method,
      OrvixErrorCode.fromCode(error.code),
      error.message ?? '',
      rawCode: error.code,
      result: details is int ? details : null,
      detail: details is String ? details : null,
    );
  }

  /// The channel method that failed.
  final String method;
  final OrvixErrorCode code;

  /// The code as sent, also when [code] is [OrvixErrorCode.unknown].
  final String rawCode;

  /// The plugin's text, for example "Failed to start streaming".
  final String message;

  /// The SDK's negative result, when the SDK reported the failure.
  final int? result;

  /// The text of the exception the plugin caught, when it caught one.
  final String? detail;

  @override
  String toString() {
    final String extra = result != null ? ' (result $result)' : (detail != null ? ' ($detail)' : '');
    return 'OrvixSdkException: $method: ${code.name}: $message$extra';
  }
}
