#include "Core/HugePagePool.h"
#include "Core/CompilerAttributes.h"

#include <sys/mman.h>

#include <new>

#if QD_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace {
// Under the address sanitizer a block that is free or not yet handed out is out of bounds, so an
// object kept past its block is reported where it is used, as freed memory is.
void Poison(void* Memory, std::size_t Bytes) {
#if QD_ADDRESS_SANITIZER
  __asan_poison_memory_region(Memory, Bytes);
#else
  (void)Memory, (void)Bytes;
#endif
}
void Unpoison(void* Memory, std::size_t Bytes) {
#if QD_ADDRESS_SANITIZER
  __asan_unpoison_memory_region(Memory, Bytes);
#else
  (void)Memory, (void)Bytes;
#endif
}
}  // namespace

void* FHugePageBlockPool::Allocate(std::size_t Bytes) {
  const std::size_t Rounded = BlockBytes(Bytes);
  if (Rounded > MaxPooledBytes) return ::operator new(Bytes);
  std::lock_guard<std::mutex> Lock(Mutex);
  InUse.fetch_add(Rounded, std::memory_order_relaxed);
  FFreeBlock*& Head = FreeBlocks[Rounded / Granule];
  if (Head) {
    FFreeBlock* Block = Head;
    Unpoison(Block, Rounded);
    Head = Block->Next;
    return Block;
  }
  if (ChunkBytes - ChunkUsed < Rounded) {
    // The rest of the chunk stays unused: at most one block's size per chunk.
    Chunk = static_cast<unsigned char*>(::operator new(ChunkBytes, std::align_val_t{ChunkBytes}));
    madvise(Chunk, ChunkBytes, MADV_HUGEPAGE);  // a hint: without it the chunk has small pages
    Chunks.push_back(Chunk);  // kept for the process's life, and known to leak checkers
    Poison(Chunk, ChunkBytes);
    ChunkUsed = 0;
  }
  void* Block = Chunk + ChunkUsed;
  ChunkUsed += Rounded;
  Unpoison(Block, Rounded);
  return Block;
}

void FHugePageBlockPool::Free(void* Block, std::size_t Bytes) {
  const std::size_t Rounded = BlockBytes(Bytes);
  if (Rounded > MaxPooledBytes) {
    ::operator delete(Block);
    return;
  }
  std::lock_guard<std::mutex> Lock(Mutex);
  InUse.fetch_sub(Rounded, std::memory_order_relaxed);
  FFreeBlock*& Head = FreeBlocks[Rounded / Granule];
  Head = new (Block) FFreeBlock{Head};
  Poison(Block, Rounded);
}
