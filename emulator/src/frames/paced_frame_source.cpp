#include "frames/paced_frame_source.h"

namespace camemu::frames {

PacedFrameSource::PacedFrameSource(const MediaType& type)
    : type_(type), layout_(type.format, type.width, type.height), pattern_(type.width, type.height) {
  background_.resize(layout_.Bytes());
  pattern_.DrawBackground(layout_, background_);
  picture_ = background_;
  if (type.format == PixelFormat::MJPG) {
    jpeg_ = std::make_unique<JpegEncoder>();
    jpegFrame_.resize(MaxFrameBytes(type));
  }
}

void PacedFrameSource::SetControls(const ImageControls& controls) {
  if (controls == pattern_.Controls()) return;
  pattern_.SetControls(controls);
  pattern_.DrawBackground(layout_, background_);
  picture_ = background_;
}

std::span<const uint8_t> PacedFrameSource::Frame(uint64_t sequence) {
  layout_.Copy(picture_, background_, pattern_.Box(shownSequence_));
  pattern_.DrawMoving(layout_, picture_, sequence);
  shownSequence_ = sequence;
  if (!jpeg_) return picture_;
  return std::span<const uint8_t>(jpegFrame_).first(jpeg_->Encode(layout_, picture_, jpegFrame_));
}

}  // namespace camemu::frames
