#include "camera/camera_instance.h"

#include "camera/emulated_camera.h"

namespace camemu {

const UsbIdentity& CameraInstance::Identity() const { return model_->Identity(); }
bool CameraInstance::Present() const { return model_->Attached(id_); }
std::chrono::steady_clock::time_point CameraInstance::PowerUpTime() const { return model_->PowerUpTime(); }

Status CameraInstance::ControlDataStage(uint8_t request, uint8_t unitId, uint8_t selector,
                                        std::span<uint8_t> data) {
  return model_->ControlDataStage(id_, request, unitId, selector, data);
}

void CameraInstance::ControlStatusStage() { model_->ControlStatusStage(); }
uvc::RequestError CameraInstance::LastRequestError() const { return model_->LastRequestError(); }
std::optional<ControlChange> CameraInstance::TakeControlChange() { return model_->TakeControlChange(id_); }
std::vector<MediaType> CameraInstance::MediaTypes() const { return model_->MediaTypes(); }
Status CameraInstance::OpenStream() { return model_->OpenStream(id_); }
void CameraInstance::CloseStream() { model_->CloseStream(id_); }
Status CameraInstance::StartStream(size_t mediaTypeIndex) { return model_->StartStream(id_, mediaTypeIndex); }
void CameraInstance::StopStream() { model_->StopStream(id_); }

FrameResult CameraInstance::ReadFrame(std::span<uint8_t> dst, std::chrono::milliseconds timeout) {
  return model_->ReadFrame(id_, dst, timeout);
}

FrameView CameraInstance::AcquireFrame(std::chrono::milliseconds timeout) {
  return model_->AcquireFrame(id_, timeout);
}

void CameraInstance::ReleaseFrame() { model_->ReleaseFrame(id_); }
Inspector& CameraInstance::Inspect() { return model_->Inspect(); }

}  // namespace camemu
