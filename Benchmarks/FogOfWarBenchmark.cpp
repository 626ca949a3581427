// Cost of the fog of war's grid traffic at resolutions 1024, 2048 and 8192: the delta writer when
// nothing changed (it should not depend on the grid) and after one revealed cell, the reader of a
// full update (32 mixed chunks), and the host's staging update after one revealed cell (only the
// changed chunk's rows reach the texture). The anchor copies a std::vector<uint64_t> bit grid
// of the same size.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Net/BitArchive.h"
#include "QD_FogOfWarBuffer.h"
#include "QD_FogOfWarSubsystem.h"
#include "QD_FogOfWarTexture.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {

// Runs one delta write. Setting Writer and leaving Reader unset selects the writing side, and a
// null Old means there is no earlier state to compare with. The result is null when the buffer
// hands back no new state, so callers keep the one they had.
std::shared_ptr<INetDeltaBaseState> WriteOnce(FQD_FogOfWarBuffer& Buffer, INetDeltaBaseState* Old, FBitWriter& Bits, bool& bWrote) {
  std::shared_ptr<INetDeltaBaseState> New;
  FNetDeltaSerializeInfo Info;
  Info.Writer = &Bits;
  Info.OldState = Old;
  Info.NewState = &New;
  bWrote = Buffer.NetDeltaSerialize(Info);
  return New ? New : nullptr;
}

// A state the connection holds after receiving everything.
std::shared_ptr<INetDeltaBaseState> SyncAll(FQD_FogOfWarBuffer& Buffer) {
  std::shared_ptr<INetDeltaBaseState> State;
  // Each pass writes against the state left by the pass before, as if that packet had arrived,
  // until the buffer reports nothing more to write. The bits themselves are dropped.
  for (bool bWrote = true; bWrote;) {
    FBitWriter Bits;
    auto Next = WriteOnce(Buffer, State.get(), Bits, bWrote);
    if (Next) State = Next;
  }
  return State;
}

void BM_FogWriterUnchanged(benchmark::State& State) {
  FQD_FogOfWarBuffer Buffer;
  Buffer.Reset(static_cast<int32>(State.range(0)));
  Buffer.SetCell(5, 5, true);
  auto Synced = SyncAll(Buffer);
  for (auto _ : State) {
    FBitWriter Bits;
    bool bWrote = false;
    // The returned state is ignored, so all iterations compare with the same synced state.
    WriteOnce(Buffer, Synced.get(), Bits, bWrote);
    benchmark::DoNotOptimize(bWrote);
  }
}

void BM_FogWriterAfterOneReveal(benchmark::State& State) {
  FQD_FogOfWarBuffer Buffer;
  const int32 R = static_cast<int32>(State.range(0));
  Buffer.Reset(R);
  auto Synced = SyncAll(Buffer);
  bool bReveal = true;
  for (auto _ : State) {
    // Flips the same middle cell, (512, 512) at 1024, on and off. Setting it to true each time
    // would change nothing after the first pass.
    Buffer.SetCell(R / 2, R / 2, bReveal);
    bReveal = !bReveal;
    FBitWriter Bits;
    bool bWrote = false;
    auto Next = WriteOnce(Buffer, Synced.get(), Bits, bWrote);
    // Moving the base state forward keeps each delta to a single changed cell.
    if (Next) Synced = Next;
    benchmark::DoNotOptimize(Bits.GetNumBits());
  }
}

void BM_FogReaderFullUpdate(benchmark::State& State) {
  FQD_FogOfWarBuffer Server;
  const int32 R = static_cast<int32>(State.range(0));
  Server.Reset(R);
  FQD_FogOfWarBuffer Client;
  {
    FBitWriter First;
    bool bWrote = false;
    // The client is never reset by hand; it reads this first update before the measured one, which
    // is then written against the same state.
    auto Synced = WriteOnce(Server, nullptr, First, bWrote);
    FBitReader Reader(First.GetData(), First.GetNumBits());
    FNetDeltaSerializeInfo Info;
    Info.Reader = &Reader;
    Client.NetDeltaSerialize(Info);
    // The first coordinate runs 1, 33, 65 up to 993, which still fits the smallest grid of 1024.
    for (int32 Chunk = 0; Chunk < 32; ++Chunk) Server.SetCell(Chunk * 32 + 1, 3, true);
    FBitWriter Packet;
    WriteOnce(Server, Synced.get(), Packet, bWrote);
    for (auto _ : State) {
      // Reading uses up a reader, so each pass opens a new one on the same packet. From the second
      // pass on, the client already holds these cells.
      FBitReader PacketReader(Packet.GetData(), Packet.GetNumBits());
      FNetDeltaSerializeInfo ReadInfo;
      ReadInfo.Reader = &PacketReader;
      benchmark::DoNotOptimize(Client.NetDeltaSerialize(ReadInfo));
    }
  }
}

void BM_FogStagingUpdateAfterOneReveal(benchmark::State& State) {
  const int32 R = static_cast<int32>(State.range(0));
  FNetTestOptions Options;
  Options.NumClients = 0;
  Options.ServerNetMode = NM_ListenServer;
  FNetTestFixture Net(Options);
  if (!Net.Start()) {
    State.SkipWithError("the world did not start");
    return;
  }
  UQD_FogOfWarSubsystem* Fog = Net.GetServerWorld()->GetSubsystem<UQD_FogOfWarSubsystem>();
  Fog->InitializeFogOfWar(100000, R, 0);
  // Flat index of the middle cell, row by row: at 1024 it is 1024 * 512 + 512 = 524,800.
  const TArray<int32> Cell = {R * (R / 2) + R / 2};
  bool bReveal = true;
  for (auto _ : State) {
    Fog->ModifyFogOfWar(Cell, bReveal ? 255 : 0);
    bReveal = !bReveal;
  }
  // Rows of the last upload only, or 0 if there is no texture; it shows how much of the grid one
  // change sends.
  State.counters["RowsUploaded"] = Fog->GetFogOfWarTexture() ? Fog->GetFogOfWarTexture()->GetLastUploadRows() : 0;
}

void BM_AnchorBitGridCopy(benchmark::State& State) {
  const size_t R = static_cast<size_t>(State.range(0));
  // One bit per cell: 1024 gives 16,384 words (128 KiB), 8192 gives 1,048,576 words (8 MiB). Copy
  // has its full size beforehand, so the loop does not allocate.
  std::vector<uint64_t> Grid(R * R / 64, 0x5555), Copy(R * R / 64);
  for (auto _ : State) {
    Copy = Grid;
    benchmark::DoNotOptimize(Copy.data());
  }
}

}  // namespace

BENCHMARK(BM_FogWriterUnchanged)->Arg(1024)->Arg(2048)->Arg(8192);
BENCHMARK(BM_FogWriterAfterOneReveal)->Arg(1024)->Arg(2048)->Arg(8192);
BENCHMARK(BM_FogReaderFullUpdate)->Arg(1024)->Arg(2048)->Arg(8192);
// A fixed count means the world is set up for one run per size, with 100 reveals and 100 hides.
BENCHMARK(BM_FogStagingUpdateAfterOneReveal)->Arg(1024)->Arg(2048)->Arg(8192)->Iterations(200);
BENCHMARK(BM_AnchorBitGridCopy)->Arg(1024)->Arg(2048)->Arg(8192);
BENCHMARK_MAIN();
