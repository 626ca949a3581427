#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Core/HugePagePool.h"

// A freed block serves the next request of its size, blocks start on a cache line and stay
// apart, and what is in use is counted until freed; a request past the pooled sizes goes to the
// heap and is not counted.
TEST(HugePagePoolTest, BlocksAreReusedBySizeAndCounted) {
  // A pool lives as long as the process: its chunks are never returned.
  static FHugePageBlockPool& Pool = *new FHugePageBlockPool;
  void* A = Pool.Allocate(100);
  void* B = Pool.Allocate(100);
  ASSERT_NE(A, nullptr);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(A) % FHugePageBlockPool::Granule, 0u);
  EXPECT_GE(static_cast<unsigned char*>(B) - static_cast<unsigned char*>(A), 128);
  std::memset(A, 0xAB, 100);
  std::memset(B, 0xCD, 100);
  EXPECT_EQ(Pool.BytesInUse(), 256u);
  Pool.Free(A, 100);
  EXPECT_EQ(Pool.BytesInUse(), 128u);
  EXPECT_EQ(Pool.Allocate(70), A);  // same rounded size
  void* Other = Pool.Allocate(1000);
  EXPECT_NE(Other, A);
  void* Large = Pool.Allocate(FHugePageBlockPool::MaxPooledBytes + 1);
  EXPECT_EQ(Pool.BytesInUse(), 256u + 1024u);
  Pool.Free(Large, FHugePageBlockPool::MaxPooledBytes + 1);
  Pool.Free(Other, 1000);
  Pool.Free(A, 70);
  Pool.Free(B, 100);
  EXPECT_EQ(Pool.BytesInUse(), 0u);
}

// A request that does not fit what is left of a chunk starts a new one, and its blocks still
// come whole.
TEST(HugePagePoolTest, ChunksAreFilledThenRenewed) {
  // A pool lives as long as the process: its chunks are never returned.
  static FHugePageBlockPool& Pool = *new FHugePageBlockPool;
  constexpr std::size_t Block = FHugePageBlockPool::MaxPooledBytes;
  const std::size_t PerChunk = FHugePageBlockPool::ChunkBytes / Block;
  std::vector<void*> Blocks;
  for (std::size_t I = 0; I < PerChunk + 2; ++I) {
    Blocks.push_back(Pool.Allocate(Block));
    std::memset(Blocks.back(), static_cast<int>(I), Block);
  }
  for (std::size_t I = 0; I < Blocks.size(); ++I) {
    EXPECT_EQ(static_cast<unsigned char*>(Blocks[I])[Block - 1], static_cast<unsigned char>(I));
    Pool.Free(Blocks[I], Block);
  }
  EXPECT_EQ(Pool.BytesInUse(), 0u);
}
