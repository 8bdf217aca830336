/*
 * Wraps the single frame the SDK lends at a time in a read-only GstMemory and returns that frame
 * to the SDK once. A Desk, shared through shared_ptr by the lender and every memory, holds the
 * camera, the memory currently out and the copy count, all under its mutex. The frame goes back
 * either when the pipeline frees that memory, or in Reclaim. Reclaim first waits until no map is
 * open, then copies the bytes into the memory's own vector. Wrap replaces the memory recorded as
 * out, so the frame before it must already be back.
 */
#include "frame_lender.h"

#include <cstring>
#include <vector>

namespace orvixgst {

// What the lender and its memories share: the camera the frame goes back to and the frame out.
struct FrameLender::Desk {
  std::mutex mutex;
  std::condition_variable unmapped;
  std::shared_ptr<OxCamera> camera;
  // GiveBack clears this. Both paths that give a frame back check it, so each frame goes back
  // once.
  FrameMemory* out = nullptr;  // the memory over the frame the SDK has lent, if any
  uint64_t copies = 0;
};

struct FrameMemory {
  // Must stay first, because the allocator callbacks receive GstMemory pointers and cast them back
  // to FrameMemory.
  GstMemory memory;  // first: the memory is handed out as a GstMemory
  // Keeps the desk and its mutex alive for memories that outlive the lender.
  std::shared_ptr<FrameLender::Desk> desk;
  OxBorrowedFrame frame;
  const uint8_t* data = nullptr;  // the frame's, or `own` once copied
  std::vector<uint8_t> own;
  // The number of open maps; Reclaim waits for it to reach 0 before it moves data.
  int maps = 0;
};

namespace {

using Desk = FrameLender::Desk;

// Gives the frame back with the desk's mutex held; `memory` is the one out.
void GiveBack(Desk& desk, FrameMemory& memory) {
  OxReturnImage(desk.camera, memory.frame);
  desk.out = nullptr;
}

gpointer FrameMap(GstMemory* gstMemory, gsize, GstMapFlags) {
  auto* memory = reinterpret_cast<FrameMemory*>(gstMemory);
  std::lock_guard lock(memory->desk->mutex);
  ++memory->maps;
  // Counted under the desk's lock, so Reclaim cannot switch data to the copy while this pointer is
  // being handed out.
  return const_cast<uint8_t*>(memory->data);  // read-only memory: writes are refused before this
}

void FrameUnmap(GstMemory* gstMemory) {
  auto* memory = reinterpret_cast<FrameMemory*>(gstMemory);
  std::lock_guard lock(memory->desk->mutex);
  --memory->maps;
  // Wakes a Reclaim that is waiting for the map count to fall.
  memory->desk->unmapped.notify_all();
}

GstMemory* FrameCopy(GstMemory* gstMemory, gssize offset, gssize size) {
  auto* memory = reinterpret_cast<FrameMemory*>(gstMemory);
  std::lock_guard lock(memory->desk->mutex);
  const gsize start = gstMemory->offset + static_cast<gsize>(offset);
  // Offsets are relative to the memory's own offset, and a negative size means up to the end. For
  // a 1000-byte memory, copy(200, -1) reads 800 bytes starting at byte 200.
  const gsize length = size < 0 ? gstMemory->size - static_cast<gsize>(offset) : static_cast<gsize>(size);
  GstMemory* copy = gst_allocator_alloc(nullptr, length, nullptr);
  GstMapInfo map;
  if (copy && gst_memory_map(copy, &map, GST_MAP_WRITE)) {
    std::memcpy(map.data, memory->data + start, length);
    gst_memory_unmap(copy, &map);
  }
  // Counted even when the allocation or the map failed.
  ++memory->desk->copies;
  return copy;
}

GstMemory* FrameShare(GstMemory*, gssize, gssize) { return nullptr; }  // GST_MEMORY_FLAG_NO_SHARE

struct FrameAllocator {
  GstAllocator parent;
};
struct FrameAllocatorClass {
  GstAllocatorClass parent;
};

GType frame_allocator_get_type();
G_DEFINE_TYPE(FrameAllocator, frame_allocator, GST_TYPE_ALLOCATOR)

GstMemory* FrameAlloc(GstAllocator*, gsize, GstAllocationParams*) { return nullptr; }  // wraps only

void FrameFree(GstAllocator*, GstMemory* gstMemory) {
  auto* memory = reinterpret_cast<FrameMemory*>(gstMemory);
  {
    std::lock_guard lock(memory->desk->mutex);
    // Only the memory still out gives the frame back. Once Reclaim has copied it, this memory owns
    // its bytes and is simply deleted.
    if (memory->desk->out == memory) GiveBack(*memory->desk, *memory);
  }
  delete memory;
}

void frame_allocator_class_init(FrameAllocatorClass* klass) {
  GstAllocatorClass* allocator = GST_ALLOCATOR_CLASS(klass);
  allocator->alloc = FrameAlloc;
  allocator->free = FrameFree;
}

void frame_allocator_init(FrameAllocator* self) {
  GstAllocator* allocator = GST_ALLOCATOR_CAST(self);
  allocator->mem_type = "OrvixSdkFrame";
  allocator->mem_map = FrameMap;
  allocator->mem_unmap = FrameUnmap;
  allocator->mem_copy = FrameCopy;
  allocator->mem_share = FrameShare;
  GST_OBJECT_FLAG_SET(allocator, GST_ALLOCATOR_FLAG_CUSTOM_ALLOC);
}

GstAllocator* Allocator() {
  // Made once, on first use. ref_sink leaves the static holding the only reference, which is never
  // dropped, so the object is flagged for the leak tracer.
  static GstAllocator* allocator = [] {
    auto* made = static_cast<GstAllocator*>(g_object_new(frame_allocator_get_type(), nullptr));
    gst_object_ref_sink(made);
    GST_OBJECT_FLAG_SET(made, GST_OBJECT_FLAG_MAY_BE_LEAKED);
    return made;
  }();
  return allocator;
}

}  // namespace

FrameLender::FrameLender(std::shared_ptr<OxCamera> camera) : desk_(std::make_shared<Desk>()) {
  desk_->camera = std::move(camera);
}

FrameLender::~FrameLender() { Reclaim(); }

GstMemory* FrameLender::Wrap(const OxBorrowedFrame& frame) {
  auto* memory = new FrameMemory;
  memory->desk = desk_;
  memory->frame = frame;
  memory->data = frame.data;
  const auto size = static_cast<gsize>(frame.size);
  // READONLY makes write maps fail before FrameMap runs, and NO_SHARE keeps sub-memories from
  // pointing into the lent frame. The size is both the size and the maxsize, with offset 0.
  gst_memory_init(&memory->memory,
                  static_cast<GstMemoryFlags>(GST_MEMORY_FLAG_READONLY | GST_MEMORY_FLAG_NO_SHARE), Allocator(),
                  nullptr, size, 0, 0, size);
  std::lock_guard lock(desk_->mutex);
  // The memory is recorded as out only once it is complete, under the same lock that FrameFree and
  // Reclaim take.
  desk_->out = memory;
  return &memory->memory;
}

void FrameLender::Reclaim() {
  std::unique_lock lock(desk_->mutex);
  // A frame that no one has mapped is copied at once; while it is mapped, this waits for
  // FrameUnmap.
  desk_->unmapped.wait(lock, [this] { return !desk_->out || desk_->out->maps == 0; });
  FrameMemory* memory = desk_->out;
  if (!memory) return;
  // The copy stays with the memory, so the buffer that holds it keeps the same bytes after the
  // frame goes back.
  memory->own.assign(memory->data, memory->data + memory->frame.size);
  memory->data = memory->own.data();
  ++desk_->copies;
  GiveBack(*desk_, *memory);
}

uint64_t FrameLender::Copies() const {
  std::lock_guard lock(desk_->mutex);
  return desk_->copies;
}

}  // namespace orvixgst
