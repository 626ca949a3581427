/*
 * Runs the fog of war for a world: the server reveals circles around registered sources on a
 * timer, and machines other than dedicated servers mirror the grid into a texture for materials.
 * The grid and map size live in the subsystem actor, which replicates them; edits here go to its
 * buffer and then through ApplyBufferChange, which pushes replication and redraws. Clients enter
 * through UpdateTexture when replicated data arrives. Chunk keys in TextureStaging limit redrawing
 * to what changed. The periodic reveal starts with InitializeFogOfWar.
 */
#include "QD_FogOfWarSubsystem.h"

#include <algorithm>
#include <cmath>

#include "Core/Console.h"
#include "Net/NetDriver.h"
#include "Object/Reflection.h"
#include "QD_FogOfWarGenSource.h"
#include "QD_FogOfWarSubsystemActor.h"
#include "QD_FogOfWarTexture.h"
#include "Render/MaterialInterface.h"
#include "World/World.h"

namespace {
TAutoConsoleVariable<bool> CVarRevealFogOfWar("QD.FogOfWar.RevealFogOfWar", false,
                                              "If true, the entire fog of war will be revealed.");
constexpr float RevealInterval = 0.5f;
constexpr int32 ChunkSide = FQD_FogOfWarChunk::Side;
}  // namespace

QD_IMPLEMENT_CLASS(UQD_FogOfWarSubsystem, QDFogOfWar) {
  QD_PROPERTY(R, FogOfWarTexture, CPF_Transient);
  QD_PROPERTY(R, RegisteredGenSources, CPF_Transient);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, InitializeFogOfWar, Callable, {"InMapSize", "InResolution", "InPlayerExploreRadius"});
  QD_FUNCTION(R, ModifyFogOfWar, Callable, {"Indices", "Value"});
  QD_FUNCTION(R, IsUVPositionRevealed, Callable, {"UVPosition"});
  QD_FUNCTION(R, IsWorldPositionRevealed, Callable, {"WorldPosition"});
  QD_FUNCTION(R, ApplyFogOfWarToMaterial, Callable, {"Material"});
  QD_FUNCTION(R, GetFogOfWarTexture, Callable);
  QD_FUNCTION(R, PauseFogOfWar, Callable);
  QD_FUNCTION(R, ResumeFogOfWar, Callable);
}

UClass* UQD_FogOfWarSubsystem::GetSubsystemActorClass() const { return AQD_FogOfWarSubsystemActor::StaticClass(); }

UQD_FogOfWarSubsystem* UQD_FogOfWarSubsystem::GetSubsystem(const UObject* WorldContextObject) {
  UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<UQD_FogOfWarSubsystem>() : nullptr;
}

bool UQD_FogOfWarSubsystem::IsFogOfWarRevealed() { return CVarRevealFogOfWar.GetValueOnGameThread(); }

AQD_FogOfWarSubsystemActor* UQD_FogOfWarSubsystem::GetFogActor() const {
  auto* Actor = Cast<AQD_FogOfWarSubsystemActor>(GetActor());
  return IsValid(Actor) ? Actor : nullptr;
}

// True for standalone and listen servers as well, which therefore both edit the grid and draw the
// texture.
bool UQD_FogOfWarSubsystem::IsServer() const {
  const UWorld* World = GetWorld();
  return World && !World->IsNetMode(NM_Client);
}

bool UQD_FogOfWarSubsystem::IsDedicatedServer() const {
  const UWorld* World = GetWorld();
  return World && World->IsNetMode(NM_DedicatedServer);
}

void UQD_FogOfWarSubsystem::Deinitialize() {
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(RevealTimerHandle);
  RegisteredGenSources.clear();
  RegisteredMaterials.clear();
  FogOfWarTexture = nullptr;
  TextureStaging = FStaging{};
  Super::Deinitialize();
}

void UQD_FogOfWarSubsystem::InitializeFogOfWar(int32 InMapSize, int32 InResolution, int32 InPlayerExploreRadius) {
  AQD_FogOfWarSubsystemActor* Actor = GetFogActor();
  if (!Actor || InMapSize <= 0 || InResolution < 1 || InResolution > FQD_FogOfWarBuffer::MaxResolution || InPlayerExploreRadius < 0) {
    UE_LOG(LogQDFogOfWar, Error, "Cannot initialize fog of war with invalid actor or dimensions.");
    return;
  }
  UWorld* World = GetWorld();
  if (IsServer()) {
    // A grid restored from the save keeps its size and map size.
    if (Actor->Buffer.Resolution == 0) {
      Actor->MapSize = InMapSize;
      Actor->Buffer.Reset(InResolution);
    }
    PlayerExploreRadius = InPlayerExploreRadius;
    // The radius may have grown while the sources stood still, so the dirty flags alone would miss
    // them.
    bForceSourceUpdate = true;
    World->GetTimerManager().SetTimer(RevealTimerHandle, this, &UQD_FogOfWarSubsystem::RevealAroundSources, RevealInterval, true,
                                      RevealInterval);
    // Runs even if no source reveals anything: RevealAroundSources pushes an update just when a
    // cell changes.
    ApplyBufferChange();
    RevealAroundSources();
    return;
  }
  // The replicated grid may not be here yet; the texture then takes the local size, and
  // UpdateTexture replaces it if the real one differs.
  CreateTexture(Actor->Buffer.Resolution > 0 ? Actor->Buffer.Resolution : InResolution);
  UpdateTexture();
}

// Scales each source that is due into grid space and reveals the cells within the radius. With map
// size 1000, resolution 100 and radius 50, S is 0.1 and G is 5; a source at (200, 0) lands on T =
// 70, U = 50, so rows 45 to 55 and columns 65 to 75 are scanned, and the cell in column 73, row 54
// passes with 9 + 16 <= 25.
void UQD_FogOfWarSubsystem::RevealAroundSources() {
  UWorld* World = GetWorld();
  AQD_FogOfWarSubsystemActor* Actor = GetFogActor();
  if (!World || World->IsNetMode(NM_Client) || !Actor || Actor->MapSize <= 0 || Actor->Buffer.Resolution <= 0) return;
  FQD_FogOfWarBuffer& Buffer = Actor->Buffer;
  const int32 R = Buffer.Resolution;
  const double S = static_cast<double>(R) / static_cast<double>(Actor->MapSize);
  const double G = static_cast<double>(PlayerExploreRadius) * S;
  const double Max = static_cast<double>(R - 1);
  bool bChanged = false;
  for (const TObjectPtr<UQD_FogOfWarGenSource>& Ptr : RegisteredGenSources) {
    UQD_FogOfWarGenSource* Source = Ptr.Get();
    if (!IsValid(Source) || !Source->HasValidViewActor()) continue;
    if (!bForceSourceUpdate && !Source->GetIsPositionDirty()) continue;
    Source->InvalidateDirty();
    const FVector2D P = Source->GetPosition();
    const double T = P.X * S + R / 2.0, U = P.Y * S + R / 2.0;
    // NaN and infinity must go before the casts to int32 below, since casting NaN is undefined.
    if (!std::isfinite(T) || !std::isfinite(U)) continue;
    if (T + G < 0.0 || T - G >= R || U + G < 0.0 || U - G >= R) continue;
    const int32 Row0 = static_cast<int32>(std::floor(std::clamp(U - G, 0.0, Max)));
    const int32 Row1 = static_cast<int32>(std::ceil(std::clamp(U + G, 0.0, Max)));
    const int32 Col0 = static_cast<int32>(std::floor(std::clamp(T - G, 0.0, Max)));
    const int32 Col1 = static_cast<int32>(std::ceil(std::clamp(T + G, 0.0, Max)));
    const double G2 = G * G;
    for (int32 I = Row0; I <= Row1; ++I) {
      const double DV = I - U;
      for (int32 J = Col0; J <= Col1; ++J) {
        const double DU = J - T;
        // |= always calls SetCell; a short-circuiting || would stop revealing after the first
        // changed cell.
        if (DU * DU + DV * DV <= G2) bChanged |= Buffer.SetCell(J, I, true);
      }
    }
  }
  bForceSourceUpdate = false;
  if (bChanged) ApplyBufferChange();
}

void UQD_FogOfWarSubsystem::ApplyBufferChange() {
  if (AQD_FogOfWarSubsystemActor* Actor = GetFogActor()) QD::Net::ForceNetUpdate(Actor);
  UpdateTexture();
}

void UQD_FogOfWarSubsystem::ModifyFogOfWar(const TArray<int32>& Indices, int32 Value) {
  AQD_FogOfWarSubsystemActor* Actor = GetFogActor();
  if (!IsServer() || !Actor) return;
  if (Value != 0 && Value != 255) {
    UE_LOG(LogQDFogOfWar, Warning, "ModifyFogOfWar only accepts 0 or 255, received %d.", Value);
    return;
  }
  FQD_FogOfWarBuffer& Buffer = Actor->Buffer;
  const int64 R = Buffer.Resolution;
  bool bChanged = false;
  for (int32 K : Indices) {
    // Indices run row by row: with resolution 100, index 205 is X 5, Y 2. A grid without a
    // resolution rejects each index here, before the division by R.
    if (K < 0 || static_cast<int64>(K) >= R * R) continue;
    bChanged |= Buffer.SetCell(static_cast<int32>(K % R), static_cast<int32>(K / R), Value == 255);
  }
  if (bChanged) ApplyBufferChange();
}

// Keeps a texture that already has the right size. A new one starts blank, so the staging is
// dropped to force a full upload, and the known materials are pointed at it.
void UQD_FogOfWarSubsystem::CreateTexture(int32 Resolution) {
  if (IsDedicatedServer() || Resolution <= 0) return;
  if (FogOfWarTexture && FogOfWarTexture->GetSizeX() == Resolution) return;
  FogOfWarTexture = UQD_FogOfWarTexture::CreateTransient(this, Resolution);
  TextureStaging = FStaging{};
  // Dead materials must go first, because the loop below dereferences each weak pointer.
  std::erase_if(RegisteredMaterials, [](const TWeakObjectPtr<UMaterialInstanceDynamic>& M) { return !M.IsValid(); });
  for (const TWeakObjectPtr<UMaterialInstanceDynamic>& Material : RegisteredMaterials) {
    Material->SetTextureParameterValue(MaskParameterName, FogOfWarTexture.Get());
  }
}

// Copies chunks whose key differs from the staging copy and uploads the band of rows they span. A
// call without a change returns early, so both replicated properties may trigger it.
void UQD_FogOfWarSubsystem::UpdateTexture() {
  if (IsDedicatedServer()) return;
  AQD_FogOfWarSubsystemActor* Actor = GetFogActor();
  if (!Actor || Actor->Buffer.Resolution <= 0) return;
  const FQD_FogOfWarBuffer& Buffer = Actor->Buffer;
  const int32 R = Buffer.Resolution;
  CreateTexture(R);
  if (!FogOfWarTexture) return;
  const int32 C = Buffer.GetChunksPerSide();
  const size_t NumTexels = static_cast<size_t>(R) * static_cast<size_t>(R);
  FStaging& Staging = TextureStaging;
  int32 FirstRow = R, LastRow = -1;
  // A lower buffer key means the count wrapped or restarted, so old chunk keys prove nothing. The
  // rebuild uploads all rows: hidden chunks with key 0 are skipped by the loop, yet the texture
  // may still show older cells in their place.
  if (Staging.LayoutGuid != Buffer.LayoutGuid || Staging.LastKey > Buffer.ReplicationKey || Staging.Texels.size() != NumTexels ||
      Staging.ChunkKeys.size() != Buffer.Chunks.size()) {
    Staging.Texels.assign(NumTexels, 0);
    Staging.ChunkKeys.assign(Buffer.Chunks.size(), 0);
    Staging.LayoutGuid = Buffer.LayoutGuid;
    FirstRow = 0;
    LastRow = R - 1;
  } else if (Staging.LastKey == Buffer.ReplicationKey) {
    return;
  }
  for (size_t Index = 0; Index < Buffer.Chunks.size(); ++Index) {
    const FQD_FogOfWarChunk& Chunk = Buffer.Chunks[Index];
    if (Chunk.ReplicationKey == Staging.ChunkKeys[Index]) continue;
    // Edge chunks are cut to the grid: with resolution 40, chunk 3 starts at (32, 32) and W and H
    // are 8, so it covers rows 32 to 39.
    const int32 X0 = static_cast<int32>(Index % static_cast<size_t>(C)) * ChunkSide;
    const int32 Y0 = static_cast<int32>(Index / static_cast<size_t>(C)) * ChunkSide;
    const int32 W = std::min(ChunkSide, R - X0), H = std::min(ChunkSide, R - Y0);
    for (int32 Y = 0; Y < H; ++Y) {
      uint8* Row = Staging.Texels.data() + static_cast<size_t>(Y0 + Y) * static_cast<size_t>(R) + static_cast<size_t>(X0);
      for (int32 X = 0; X < W; ++X) {
        const int32 Bit = Y * ChunkSide + X;
        Row[X] = ((Chunk.Bits[Bit / 8] >> (Bit % 8)) & 1u) ? 0xFF : 0x00;
      }
    }
    FirstRow = std::min(FirstRow, Y0);
    LastRow = std::max(LastRow, Y0 + H - 1);
    Staging.ChunkKeys[Index] = Chunk.ReplicationKey;
  }
  Staging.LastKey = Buffer.ReplicationKey;
  // Only the rows that changed travel to the texture.
  if (LastRow >= FirstRow) FogOfWarTexture->UpdateRows(Staging.Texels.data(), FirstRow, LastRow - FirstRow + 1);
}

// A material may come before the texture exists; it is remembered, and CreateTexture sets the
// parameter later.
void UQD_FogOfWarSubsystem::ApplyFogOfWarToMaterial(UMaterialInstanceDynamic* Material) {
  if (IsDedicatedServer() || !IsValid(Material)) return;
  const bool bKnown = std::any_of(RegisteredMaterials.begin(), RegisteredMaterials.end(),
                                  [Material](const TWeakObjectPtr<UMaterialInstanceDynamic>& M) { return M.Get() == Material; });
  if (!bKnown) RegisteredMaterials.push_back(Material);
  Material->SetTextureParameterValue(MaskParameterName, FogOfWarTexture.Get());
}

bool UQD_FogOfWarSubsystem::IsUVPositionRevealed(const FVector2D& UV) const {
  if (IsFogOfWarRevealed()) return true;
  const AQD_FogOfWarSubsystemActor* Actor = GetFogActor();
  if (!Actor || Actor->Buffer.Resolution <= 0) return false;
  if (!std::isfinite(UV.X) || !std::isfinite(UV.Y) || UV.X < 0.0 || UV.X > 1.0 || UV.Y < 0.0 || UV.Y > 1.0) return false;
  const int32 R = Actor->Buffer.Resolution;
  // UV 1.0 is allowed and would floor to R, one past the last cell, hence the clamp to R - 1.
  const int32 X = std::min(static_cast<int32>(std::floor(UV.X * R)), R - 1);
  const int32 Y = std::min(static_cast<int32>(std::floor(UV.Y * R)), R - 1);
  return Actor->Buffer.GetCell(X, Y);
}

bool UQD_FogOfWarSubsystem::IsWorldPositionRevealed(const FVector& P) const {
  const AQD_FogOfWarSubsystemActor* Actor = GetFogActor();
  if (!Actor || Actor->MapSize <= 0) return false;
  const double Size = static_cast<double>(Actor->MapSize);
  // The map is centred on the world origin, as in RevealAroundSources: with map size 1000, X 250
  // gives 0.75, which is column 75 at resolution 100.
  return IsUVPositionRevealed(FVector2D(P.X / Size + 0.5, P.Y / Size + 0.5));
}

void UQD_FogOfWarSubsystem::PauseFogOfWar() const {
  UWorld* World = GetWorld();
  if (World && IsServer()) World->GetTimerManager().PauseTimer(RevealTimerHandle);
}

void UQD_FogOfWarSubsystem::ResumeFogOfWar() const {
  UWorld* World = GetWorld();
  if (World && IsServer()) World->GetTimerManager().UnPauseTimer(RevealTimerHandle);
}

// False before InitializeFogOfWar and while paused, so a source that begins play then does not
// trigger a reveal.
bool UQD_FogOfWarSubsystem::IsRevealRunning() const {
  const UWorld* World = GetWorld();
  if (!World) return false;
  const FTimerManager& Timers = World->GetTimerManager();
  return Timers.TimerExists(RevealTimerHandle) && !Timers.IsTimerPaused(RevealTimerHandle);
}

bool UQD_FogOfWarSubsystem::SaveRevealedMask(FString& OutText) const {
  const AQD_FogOfWarSubsystemActor* Actor = GetFogActor();
  if (!GetWorld() || !IsServer() || !Actor) return false;
  OutText = Actor->Buffer.ToSaveText(Actor->MapSize);
  return true;
}

bool UQD_FogOfWarSubsystem::LoadRevealedMask(const FString& Text) {
  AQD_FogOfWarSubsystemActor* Actor = GetFogActor();
  if (!GetWorld() || !IsServer() || !Actor) return false;
  if (Text.empty()) {
    // An empty text hides the whole grid but keeps its resolution and map size.
    Actor->Buffer.Reset(Actor->Buffer.Resolution);
  } else {
    int32 MapSize = 0;
    if (!Actor->Buffer.LoadSaveText(Text, MapSize)) return false;
    Actor->MapSize = MapSize;
  }
  // Sources that have not moved are not dirty, yet their surroundings may be hidden in the new
  // mask; the next RevealAroundSources then looks at them regardless.
  bForceSourceUpdate = true;
  ApplyBufferChange();
  return true;
}

void UQD_FogOfWarSubsystem::RegisterGenSource(UQD_FogOfWarGenSource* Source) {
  if (!IsValid(Source)) return;
  for (const TObjectPtr<UQD_FogOfWarGenSource>& Known : RegisteredGenSources) {
    if (Known.Get() == Source) return;
  }
  RegisteredGenSources.push_back(Source);
}

void UQD_FogOfWarSubsystem::UnregisterGenSource(UQD_FogOfWarGenSource* Source) {
  // Entries that have become null are swept out on the way.
  std::erase_if(RegisteredGenSources, [Source](const TObjectPtr<UQD_FogOfWarGenSource>& Known) { return Known.Get() == Source || !Known; });
}

UQD_FogOfWarTexture* UQD_FogOfWarSubsystem::GetFogOfWarTexture() const { return FogOfWarTexture.Get(); }
