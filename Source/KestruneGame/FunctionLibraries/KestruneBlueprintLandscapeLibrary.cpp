/*
 * Gives a world's first live landscape a noise relief. RegenerateLandscape fills one square grid
 * of 16-bit heights from ReliefHeight, sized by GetHeightGridSize, then walks the landscape's
 * proxies and has RegenerateComponent cut each component's part out of it. The grid must be
 * complete before the first cut: neighbouring components read the same grid vertices along a
 * shared edge and so meet without a step. Components outside the grid are logged and left as they
 * were.
 */
#include "KestruneGame/FunctionLibraries/KestruneBlueprintLandscapeLibrary.h"

#include <algorithm>
#include <cmath>

#include "Core/Math/PerlinNoise.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Landscape/Landscape.h"
#include "Object/Reflection.h"
#include "World/ActorIterator.h"
#include "World/Engine.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneBlueprintLandscapeLibrary, KestruneGame) {}

namespace {
uint16 ReliefHeight(int32 Row, int32 Column) {
  // The half-step offsets keep samples off the whole-number lattice points, where gradient noise
  // is zero: column 50 samples at 1.01, not 1.0.
  const float Fine = FPerlinNoise::Noise2D(Column * 0.02 + 0.01, Row * 0.02 + 0.01);
  const float Coarse = FPerlinNoise::Noise2D(Column * 0.001 + 0.0005, Row * 0.001 + 0.0005);
  // The coarse octave carries 0.5 of the amplitude, the fine one 0.025; 0.952381 = 1 / 1.05.
  float H = 0.5f + (Coarse * 0.5f) * 0.952381f + (Fine * 0.025f) * 0.952381f;
  // With both noise values at 1 the sum is 0.5 + 0.476 + 0.024 = 1, so the clamp is for rounding
  // and overshoot, which would not fit the uint16 cast. Zero noise gives 0.5, stored as 32767.
  H = std::clamp(H, 0.f, 1.f);
  return static_cast<uint16>(H * 65535.0f);
}

// Cuts one component's heights out of the grid and refreshes its collision and bounds. False
// when its vertices do not lie inside the grid: nothing of it is changed then.
bool RegenerateComponent(ULandscapeComponent& Component, const TArray<uint16>& Grid, int32 G, int32 S, int32 N) {
  // Quads along one side of the component, which therefore has C + 1 vertices there: 126 quads for
  // N = 2 and S = 63.
  const int32 C = N * S;
  // Widened to 64 bits so that adding C to a large section base cannot overflow.
  const int64 X = Component.SectionBaseX;
  const int64 Y = Component.SectionBaseY;
  // The farthest vertex either cut reads is the component's far corner, C past its base.
  if (X < 0 || Y < 0 || X + C >= G || Y + C >= G) return false;
  const auto At = [&](int64 Row, int64 Column) { return Grid[static_cast<size_t>(Row * G + Column)]; };

  // Per-subsection vertices: each subsection repeats the boundary vertex as its own edge.
  const int32 SubsectionVerts = N * (S + 1);
  TArray<uint16> Subsections;
  Subsections.reserve(static_cast<size_t>(SubsectionVerts) * SubsectionVerts);
  for (int32 V = 0; V < SubsectionVerts; ++V) {
    // The quotient picks the subsection, the remainder the vertex in it. With S = 63, V = 63 gives
    // 0 + 63 and V = 64 gives 63 + 0, so grid row Y + 63 is read for both subsections.
    const int64 Row = Y + (V / (S + 1)) * S + V % (S + 1);
    for (int32 U = 0; U < SubsectionVerts; ++U) Subsections.push_back(At(Row, X + (U / (S + 1)) * S + U % (S + 1)));
  }
  // Collision takes each vertex once: 127 a side for N = 2 and S = 63, against 128 in the
  // subsection layout.
  TArray<uint16> Unique;
  Unique.reserve(static_cast<size_t>(C + 1) * (C + 1));
  for (int32 V = 0; V <= C; ++V) {
    for (int32 U = 0; U <= C; ++U) Unique.push_back(At(Y + V, X + U));
  }

  Component.HeightData = Subsections;
  ULandscapeHeightfieldCollisionComponent* Collision = Component.CollisionComponent.Get();
  if (Collision) {
    Collision->CookCollisionData(Unique, C + 1);
    Component.PostEditChange();
    Collision->PostEditChange();
    Collision->RecreateCollision();
    // Our height field already lies in the landscape's plane, so it keeps its rotation; the
    // mobility switch is what lets the physics scene take the new shape.
    Collision->SetMobility(EComponentMobility::Movable);
    Collision->SetMobility(EComponentMobility::Static);
  }

  FBox Box;
  for (size_t V = 0; V < Subsections.size(); ++V) {
    const double PX = static_cast<double>(V % static_cast<size_t>(C + 1));
    const double PY = std::floor(static_cast<double>(V / static_cast<size_t>(C + 1)));
    Box += FVector(PX, PY, (static_cast<double>(Subsections[V]) - 32768.0) * 0.0078125);
  }
  Component.CachedLocalBox = Box;
  if (Collision) {
    Collision->CachedLocalBox = Box;
    Collision->UpdateCollisionTransform();
  }
  Component.MarkRenderStateDirty();
  return true;
}
}  // namespace

int32 UKestruneBlueprintLandscapeLibrary::GetHeightGridSize(const ULandscapeInfo& Info) {
  int64 Components = 0;
  Info.ForEachLandscapeProxy([&Components](ALandscapeProxy* Proxy) { Components += Num(Proxy->LandscapeComponents); });
  // Rounded up, so 5 components give a side of 3. With K = 4, N = 2 and S = 63 the grid is 2 x 2 x
  // 64 = 256 a side. Components laid out in a long strip can still reach past the square, hence
  // the range check in RegenerateComponent.
  const int64 Side = static_cast<int64>(std::ceil(std::sqrt(static_cast<double>(Components))));
  return static_cast<int32>(Side * Info.ComponentNumSubsections * (Info.SubsectionSizeQuads + 1));
}

bool UKestruneBlueprintLandscapeLibrary::RegenerateLandscape(UObject* WorldContextObject) {
  UWorld* World = GEngine ? GEngine->GetWorldFromContextObject(WorldContextObject, EGetWorldErrorMode::ReturnNull) : nullptr;
  if (!IsValid(World)) return false;
  ALandscape* Landscape = nullptr;
  for (ALandscape* Candidate : TActorRange<ALandscape>(World)) {
    if (IsValid(Candidate) && !Candidate->IsActorBeingDestroyed()) {
      Landscape = Candidate;
      break;
    }
  }
  if (!Landscape) {
    UE_LOG(LogKSLandscape, Error, "Found no landscape proxies in level.");
    return false;
  }
  const ULandscapeInfo* Info = Landscape->GetLandscapeInfo();
  const int32 S = Info->SubsectionSizeQuads;
  const int32 N = Info->ComponentNumSubsections;
  const int32 G = GetHeightGridSize(*Info);

  TArray<uint16> Grid(static_cast<size_t>(G) * static_cast<size_t>(G));
  for (int32 Row = 0; Row < G; ++Row) {
    for (int32 Column = 0; Column < G; ++Column) Grid[static_cast<size_t>(Row) * G + Column] = ReliefHeight(Row, Column);
  }

  int32 ComponentNumber = 0;
  Info->ForEachLandscapeProxy([&](ALandscapeProxy* Proxy) {
    for (const TObjectPtr<ULandscapeComponent>& Component : Proxy->LandscapeComponents) {
      if (!Component) continue;
      // A component that does not fit changes neither the return value nor the numbering; null
      // entries take no number.
      if (!RegenerateComponent(*Component, Grid, G, S, N)) {
        UE_LOG(LogKSLandscape, Warning, "Component %i at section base (%d, %d) lies outside the %dx%d height grid; skipped.",
               ComponentNumber, Component->SectionBaseX, Component->SectionBaseY, G, G);
      }
      UE_LOG(LogKSLandscape, Verbose, "Finished Component %i", ComponentNumber);
      ++ComponentNumber;
    }
  });
  UE_LOG(LogKSLandscape, Verbose, "Finished generating Landscape");
  return true;
}

// The context object does the work through its lifetime: its constructor destroys the render
// states and its destructor, at the closing brace, recreates them.
void UKestruneBlueprintLandscapeLibrary::RecreateRenderStates() { FGlobalComponentRecreateRenderStateContext Recreate; }
