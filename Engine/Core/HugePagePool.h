#pragma once
// Blocks of up to 64 KB carved from chunks of one huge page each (where the kernel grants one),
// for objects that a loop walks many of in turn: the walk then touches a few pages instead of one
// or two small heap pages per object. A freed block is kept by its size for the next request of
// that size, so the chunks a long-running process holds stay flat while objects come and go.
// Larger requests go to the heap. Thread-safe.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

class FHugePageBlockPool {
 public:
  static constexpr std::size_t ChunkBytes = std::size_t{2} << 20;
  static constexpr std::size_t Granule = 64;  // blocks start on a cache line
  static constexpr std::size_t MaxPooledBytes = std::size_t{64} << 10;

  static constexpr std::size_t BlockBytes(std::size_t Bytes) { return (Bytes + Granule - 1) & ~(Granule - 1); }

  FHugePageBlockPool() = default;
  FHugePageBlockPool(const FHugePageBlockPool&) = delete;
  FHugePageBlockPool& operator=(const FHugePageBlockPool&) = delete;
  // The chunks stay with the process (a pool is meant to live as long): blocks may still be freed
  // during static destruction.
  ~FHugePageBlockPool() = default;

  void* Allocate(std::size_t Bytes);
  // Bytes: the size Allocate was given.
  void Free(void* Block, std::size_t Bytes);
  // The bytes of the blocks handed out and not yet freed (rounded to the granule).
  std::size_t BytesInUse() const { return InUse.load(std::memory_order_relaxed); }

 private:
  struct FFreeBlock {
    FFreeBlock* Next = nullptr;
  };
  std::mutex Mutex;
  FFreeBlock* FreeBlocks[MaxPooledBytes / Granule + 1] = {};
  std::vector<unsigned char*> Chunks;
  unsigned char* Chunk = nullptr;
  std::size_t ChunkUsed = ChunkBytes;
  std::atomic<std::size_t> InUse{0};
};
