/*
 * Turns authored stamps into runtime stamps and defines how height stamps change a terrain height.
 * Components build a runtime stamp from their struct and world transform and register it with the
 * world's subsystem, always dropping their earlier registrations first. MakeRuntimeStamp copies
 * the shape and derives bounds, names and a property hash, which StampSortLess uses as its last
 * tie-breaker. ApplyHeightStamp then blends one stamp into a running height and metadata, weighted
 * by GetHeightStampAlpha, while GetHeightStampReach bounds the area where that weight can be above
 * zero.
 */
#include "Voxel/VoxelStamps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Object/Reflection.h"
#include "Voxel/VoxelHeightField.h"
#include "Voxel/VoxelSubsystem.h"
#include "World/Actor.h"

QD_IMPLEMENT_ENUM(EVoxelBlendMode, QDEngineVoxel) {
  E.Value("Additive", 0);
  E.Value("Subtractive", 1);
  E.Value("Max", 2);
  E.Value("Min", 3);
  E.Value("Override", 4);
}
QD_IMPLEMENT_STRUCT(FVoxelStampMetadataValue, QDEngineVoxel) {
  QD_PROPERTY(R, Metadata, CPF_Edit);
  QD_PROPERTY(R, Value, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FVoxelStamp, QDEngineVoxel) {
  QD_PROPERTY(R, Layer, CPF_Edit);
  QD_PROPERTY(R, Priority, CPF_Edit);
  QD_PROPERTY(R, BlendMode, CPF_Edit);
  QD_PROPERTY(R, Transform, CPF_Edit);
  QD_PROPERTY(R, Seed, CPF_Edit);
  QD_PROPERTY(R, Metadata, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FVoxelHeightStamp, QDEngineVoxel) {
  QD_PROPERTY(R, SizeX, CPF_Edit);
  QD_PROPERTY(R, SizeY, CPF_Edit);
  QD_PROPERTY(R, Height, CPF_Edit);
  QD_PROPERTY(R, Falloff, CPF_Edit);
  QD_PROPERTY(R, NoiseAmplitude, CPF_Edit);
  QD_PROPERTY(R, NoiseFeatureScale, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FVoxelVolumeStamp, QDEngineVoxel) {
  QD_PROPERTY(R, Radius, CPF_Edit);
  QD_PROPERTY(R, SurfaceType, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FVoxelStampInstance, QDEngineVoxel) {
  QD_PROPERTY(R, Transform, CPF_Edit);
  QD_PROPERTY(R, Metadata, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UVoxelStampComponent, QDEngineVoxel) { QD_PROPERTY(R, Stamp, CPF_Edit); }
QD_IMPLEMENT_CLASS(UVoxelInstancedStampComponent, QDEngineVoxel) {
  QD_PROPERTY(R, Template, CPF_Edit);
  QD_PROPERTY(R, Instances, CPF_Edit);
}

namespace {
// FNV-1a over the stamp's properties in a fixed order; the transform is not part of it (the
// location is a key field of its own).
struct FHasher {
  uint64 Hash = 14695981039346656037ull;
  void Bytes(const void* Data, size_t Size) {
    const auto* P = static_cast<const uint8*>(Data);
    // The exclusive or comes before the multiply, so the result depends on byte order; reordering
    // the fields fed in changes each hash.
    for (size_t I = 0; I < Size; ++I) Hash = (Hash ^ P[I]) * 1099511628211ull;
  }
  template <typename T>
  void Value(T V) {
    // Hashes the raw bytes, so T must be a plain type without padding. 0.f and -0.f hash
    // differently.
    Bytes(&V, sizeof(V));
  }
  void Text(const FString& S) {
    // The length goes first so that neighbouring texts cannot run together: "ab" then "c" differs
    // from "a" then "bc".
    Value<uint32>(static_cast<uint32>(S.size()));
    Bytes(S.data(), S.size());
  }
};

float SmoothStep(float T) {
  // Clamping keeps the result within 0 to 1, and the curve is flat at both ends. An input of 0.25
  // gives 0.0625 * 2.5 = 0.156.
  T = std::clamp(T, 0.f, 1.f);
  return T * T * (3.f - 2.f * T);
}

FBox TransformBox(const FBox& Local, const FTransform& Transform) {
  FBox Out;
  // Under rotation any corner can become an extreme, so all eight are transformed. A box 2 wide in
  // X and Y, turned 45 degrees about Z, becomes about 2.83 wide. Each bit of Corner picks Min or
  // Max on one axis.
  for (int32 Corner = 0; Corner < 8; ++Corner) {
    const FVector P((Corner & 1) ? Local.Max.X : Local.Min.X, (Corner & 2) ? Local.Max.Y : Local.Min.Y,
                    (Corner & 4) ? Local.Max.Z : Local.Min.Z);
    Out += Transform.TransformPosition(P);
  }
  return Out;
}
}  // namespace

TArray<FBox> FVoxelRuntimeStamp::GetWorldBounds() const {
  TArray<FBox> Out;
  Out.reserve(LocalBounds.size());
  for (const FBox& Local : LocalBounds) Out.push_back(TransformBox(Local, Transform));
  return Out;
}

namespace QD::Voxel {

bool MakeRuntimeStamp(const FInstancedStruct& Stamp, const FTransform& Transform, const FString& Name,
                      FVoxelRuntimeStamp& Out) {
  // Out is untouched when the struct holds no stamp, but already reset when the stamp is neither a
  // height nor a volume stamp. Use Out only after a true result.
  const FVoxelStamp* Base = Stamp.GetPtr<FVoxelStamp>();
  if (!Base) return false;
  Out = FVoxelRuntimeStamp();
  Out.Name = Name;
  Out.Transform = Transform;
  Out.Priority = Base->Priority;
  Out.BlendMode = static_cast<int32>(Base->BlendMode);
  FHasher Hasher;
  if (const auto* Height = Stamp.GetPtr<FVoxelHeightStamp>()) {
    Out.StampType = "VoxelHeightStamp";
    Out.LayerType = EVoxelLayerType::Height;
    Out.Layer = Base->Layer ? Base->Layer.Get() : GetDefaultHeightLayer();
    // The runtime stamp owns a copy of the shape, so later edits to the authored struct have no
    // effect until the stamp is made again.
    Out.Height = std::make_shared<FVoxelHeightStamp>(*Height);
    // Negative sizes count by magnitude. SizeX 400 gives -200 to 200; Height 100 with
    // NoiseAmplitude 20 gives -120 to 120 in Z, so shapes that lower the ground are covered too.
    const double HalfX = std::abs(Height->SizeX) * 0.5, HalfY = std::abs(Height->SizeY) * 0.5;
    const double Reach = std::abs(Height->Height) + std::abs(Height->NoiseAmplitude);
    Out.LocalBounds.push_back(FBox(FVector(-HalfX, -HalfY, -Reach), FVector(HalfX, HalfY, Reach)));
    Hasher.Value(Height->SizeX), Hasher.Value(Height->SizeY), Hasher.Value(Height->Height), Hasher.Value(Height->Falloff);
    Hasher.Value(Height->NoiseAmplitude), Hasher.Value(Height->NoiseFeatureScale);
  } else if (const auto* Volume = Stamp.GetPtr<FVoxelVolumeStamp>()) {
    Out.StampType = "VoxelVolumeStamp";
    Out.LayerType = EVoxelLayerType::Volume;
    Out.Layer = Base->Layer ? Base->Layer.Get() : GetDefaultVolumeLayer();
    Out.Volume = std::make_shared<FVoxelVolumeStamp>(*Volume);
    const double R = std::abs(Volume->Radius);
    Out.LocalBounds.push_back(FBox(FVector(-R, -R, -R), FVector(R, R, R)));
    Hasher.Value(Volume->Radius);
    Hasher.Text(Volume->SurfaceType.ToString());
    if (!Volume->SurfaceType.IsNone()) FVoxelSurfaceTypeTable::Register(Volume->SurfaceType);
  } else {
    return false;
  }
  Out.LayerName = Out.Layer ? Out.Layer->GetFName() : FName("None");
  Hasher.Text(Out.StampType.ToString());
  Hasher.Text(Out.LayerName.ToString());
  Hasher.Value(Base->Priority), Hasher.Value(static_cast<uint8>(Base->BlendMode)), Hasher.Value(Base->Seed);
  for (const FVoxelStampMetadataValue& Entry : Base->Metadata) {
    // Entries without a metadata asset are skipped in the hash as well. Metadata and MetadataNames
    // grow together and stay parallel, and the order of the entries affects the hash.
    if (!Entry.Metadata) continue;
    Out.Metadata.emplace_back(Entry.Metadata.Get(), Entry.Value);
    Out.MetadataNames.push_back(Entry.Metadata->GetFName());
    Hasher.Text(Entry.Metadata->GetName());
    Hasher.Value(Entry.Value);
  }
  Out.PropertyHash = Hasher.Hash;
  return true;
}

bool StampSortLess(const FVoxelRuntimeStamp& A, const FVoxelRuntimeStamp& B) {
  // Lower priority sorts first, so in applied order a higher-priority Override has the last word.
  // Within one priority the blend mode's number decides, then Z, X and Y, and finally the hash.
  // Stamps equal in all of these compare as equivalent.
  if (A.Priority != B.Priority) return A.Priority < B.Priority;
  if (A.BlendMode != B.BlendMode) return A.BlendMode < B.BlendMode;
  const FVector LA = A.GetLocation(), LB = B.GetLocation();
  if (LA.Z != LB.Z) return LA.Z < LB.Z;
  if (LA.X != LB.X) return LA.X < LB.X;
  if (LA.Y != LB.Y) return LA.Y < LB.Y;
  return A.PropertyHash < B.PropertyHash;
}

float GetHeightStampAlpha(const FVoxelRuntimeStamp& Stamp, double X, double Y) {
  const FVoxelHeightStamp* Shape = Stamp.Height.get();
  if (!Shape) return 0.f;
  // The point is taken at the stamp's own Z, so the terrain height being built has no influence on
  // the weight.
  const FVector Local = Stamp.Transform.InverseTransformPosition(FVector(X, Y, Stamp.Transform.GetLocation().Z));
  // The floor of 1e-3 keeps a zero size from dividing by zero. GetHeightStampReach uses the same
  // radii, so change both together.
  const double RX = std::max(1e-3, std::abs(Shape->SizeX) * 0.5), RY = std::max(1e-3, std::abs(Shape->SizeY) * 0.5);
  const double R = std::sqrt((Local.X / RX) * (Local.X / RX) + (Local.Y / RY) * (Local.Y / RY));
  // Written as a negated comparison so that a NaN distance also gives no weight.
  if (!(R < 1.0)) return 0.f;
  const float Falloff = std::clamp(Shape->Falloff, 0.f, 1.f);
  // With SizeX and SizeY 200 and Falloff 0.5, the weight is 1 up to 50 units from the centre, 0.5
  // at 75 and 0 at 100. A Falloff of 0 returns here, before the division by it.
  if (Falloff <= 0.f || R <= 1.0 - Falloff) return 1.f;
  return SmoothStep(static_cast<float>((1.0 - R) / Falloff));
}

FBox2D GetHeightStampReach(const FVoxelRuntimeStamp& Stamp) {
  constexpr double Endless = 1e300;
  const FBox2D Everywhere(FVector2D(-Endless, -Endless), FVector2D(Endless, Endless));
  const FVoxelHeightStamp* Shape = Stamp.Height.get();
  if (!Shape) return Everywhere;
  // The weight is read where the stamp's local point, taken at the stamp's height, lies in the
  // unit disc once divided by the radii. That local point is affine in the world's X and Y:
  // the rectangle around the disc's preimage bounds it.
  const FVector Origin = Stamp.Transform.GetLocation();
  // Stepping one unit along world X and Y and subtracting L0 gives the linear part of the map from
  // world to stamp space.
  const FVector L0 = Stamp.Transform.InverseTransformPosition(Origin);
  const FVector LX = Stamp.Transform.InverseTransformPosition(Origin + FVector(1.0, 0.0, 0.0)) - L0;
  const FVector LY = Stamp.Transform.InverseTransformPosition(Origin + FVector(0.0, 1.0, 0.0)) - L0;
  const double RX = std::max(1e-3, std::abs(Shape->SizeX) * 0.5), RY = std::max(1e-3, std::abs(Shape->SizeY) * 0.5);
  const double M00 = LX.X / RX, M01 = LY.X / RX, M10 = LX.Y / RY, M11 = LY.Y / RY;
  const double Det = M00 * M11 - M01 * M10;
  // A stamp tipped onto its side flattens the map, and the covered area has no finite bound. The
  // negated test also catches NaN. Answering Everywhere costs speed but cannot miss a covered
  // point.
  if (!std::isfinite(Det) || !(std::abs(Det) > 1e-18)) return Everywhere;
  // The inverse takes the unit disc back to world space, and the length of each of its rows is the
  // half extent on that axis. Without rotation or scale, SizeX 400 gives I00 = 200 and a HalfX of
  // about 201 with the margins.
  const double I00 = M11 / Det, I01 = -M01 / Det, I10 = -M10 / Det, I11 = M00 / Det;
  const double CX = L0.X / RX, CY = L0.Y / RY;
  // Solves for the world point that lands on the disc's centre, where the scaled local position is
  // zero.
  const double CenterX = Origin.X - (I00 * CX + I01 * CY), CenterY = Origin.Y - (I10 * CX + I11 * CY);
  // A relative and an absolute margin, far above the rounding of the weight's own arithmetic.
  const double HalfX = std::sqrt(I00 * I00 + I01 * I01) * (1.0 + 1e-6) + 1.0;
  const double HalfY = std::sqrt(I10 * I10 + I11 * I11) * (1.0 + 1e-6) + 1.0;
  if (!std::isfinite(CenterX) || !std::isfinite(CenterY) || !std::isfinite(HalfX) || !std::isfinite(HalfY)) return Everywhere;
  return FBox2D(FVector2D(CenterX - HalfX, CenterY - HalfY), FVector2D(CenterX + HalfX, CenterY + HalfY));
}

// InOutMetadata may be null; otherwise it needs one initialised value per entry of MetadataOrder,
// since values are blended from what is already there.
void ApplyHeightStamp(const FVoxelRuntimeStamp& Stamp, double X, double Y, float& InOutHeight,
                      const TArray<const UVoxelMetadata*>& MetadataOrder, float* InOutMetadata) {
  const FVoxelHeightStamp* Shape = Stamp.Height.get();
  if (!Shape) return;
  const float Alpha = GetHeightStampAlpha(Stamp, X, Y);
  if (Alpha <= 0.f) return;
  float Offset = Shape->Height;
  if (Shape->NoiseAmplitude != 0.f) {
    FVoxelTerrainNoise Noise;
    // A zero base makes the noise a pure offset on the stamp's height. It is sampled at world X
    // and Y, so a moved stamp picks up different bumps.
    Noise.BaseHeight = 0.f;
    Noise.Amplitude = Shape->NoiseAmplitude;
    Noise.Wavelength = std::max(1.f, Shape->NoiseFeatureScale);
    Noise.Octaves = 2;
    Offset += SampleNoiseHeight(Noise, Shape->Seed, X, Y);
  }
  const float Target = static_cast<float>(Stamp.Transform.GetLocation().Z) + Offset;
  const bool bHole = std::isnan(InOutHeight);
  // Take a height of 100, a stamp at Z 50, an Offset of 30 and an Alpha of 0.5. Additive gives 115
  // and Subtractive 85, both ignoring the stamp's Z. Target is 80, halfway to it is 90, so Max
  // keeps 100 while Min and Override give 90.
  switch (static_cast<EVoxelBlendMode>(Stamp.BlendMode)) {
    case EVoxelBlendMode::Additive:
      if (!bHole) InOutHeight += Alpha * Offset;
      break;
    case EVoxelBlendMode::Subtractive:
      if (!bHole) InOutHeight -= Alpha * Offset;
      break;
    case EVoxelBlendMode::Max:
      // A hole has no height to blend from, so Max, Min and Override fill it with the full Target
      // whatever the Alpha; Additive and Subtractive leave it a hole.
      InOutHeight = bHole ? Target : std::max(InOutHeight, InOutHeight + (Target - InOutHeight) * Alpha);
      break;
    case EVoxelBlendMode::Min:
      InOutHeight = bHole ? Target : std::min(InOutHeight, InOutHeight + (Target - InOutHeight) * Alpha);
      break;
    case EVoxelBlendMode::Override:
      InOutHeight = bHole ? Target : InOutHeight + (Target - InOutHeight) * Alpha;
      break;
  }
  if (!InOutMetadata) return;
  for (const auto& [Metadata, Value] : Stamp.Metadata) {
    for (size_t Index = 0; Index < MetadataOrder.size(); ++Index) {
      // Moves the value towards the stamp's by Alpha, so stamps build on each other: from 0
      // towards 1, weights of 0.25 and then 0.5 give 0.25 and then 0.625. Metadata the query did
      // not ask for is ignored.
      if (MetadataOrder[Index] == Metadata) InOutMetadata[Index] += (Value - InOutMetadata[Index]) * Alpha;
    }
  }
}

}  // namespace QD::Voxel

namespace {
FString ComponentStampName(const USceneComponent* Component) {
  const AActor* Owner = Component->GetOwner();
  return (Owner ? Owner->GetName() : FString("None")) + "/" + Component->GetName();
}
}  // namespace

void UVoxelStampComponent::OnRegister() {
  Super::OnRegister();
  UpdateStamp();
}

void UVoxelStampComponent::OnUnregister() {
  if (UVoxelSubsystem* Subsystem = UVoxelSubsystem::Get(GetWorld())) Subsystem->UnregisterStamps(this);
  bStampRegistered = false;
  Super::OnUnregister();
}

void UVoxelStampComponent::SetStamp(FInstancedStruct InStamp) {
  Stamp = std::move(InStamp);
  UpdateStamp();
}

void UVoxelStampComponent::UpdateStamp() {
  UVoxelSubsystem* Subsystem = UVoxelSubsystem::Get(GetWorld());
  if (!Subsystem) return;
  // Removing first makes this a replacement, and a struct that yields no runtime stamp leaves
  // nothing registered. The placement comes from the component's transform, not from the Transform
  // inside the stamp.
  Subsystem->UnregisterStamps(this);
  FVoxelRuntimeStamp Runtime;
  bStampRegistered = QD::Voxel::MakeRuntimeStamp(Stamp, GetComponentTransform(), ComponentStampName(this), Runtime);
  // INDEX_NONE marks a component's single stamp; instanced components pass the instance index
  // here.
  if (bStampRegistered) Subsystem->RegisterStamp(this, INDEX_NONE, std::move(Runtime));
}

void UVoxelInstancedStampComponent::OnRegister() {
  Super::OnRegister();
  UpdateStamps();
}

void UVoxelInstancedStampComponent::OnUnregister() {
  if (UVoxelSubsystem* Subsystem = UVoxelSubsystem::Get(GetWorld())) Subsystem->UnregisterStamps(this);
  bStampsRegistered = false;
  Super::OnUnregister();
}

int32 UVoxelInstancedStampComponent::AddInstance(const FVoxelStampInstance& Instance) {
  Instances.push_back(Instance);
  // Registers every instance again, so adding 100 one at a time builds up to 5050 runtime stamps.
  UpdateStamps();
  return Num(Instances) - 1;
}

bool UVoxelInstancedStampComponent::GetInstanceStamp(int32 Index, FInstancedStruct& OutStamp, FTransform& OutTransform) const {
  // On false neither output is written.
  if (Index < 0 || Index >= Num(Instances) || !Template.GetPtr<FVoxelStamp>()) return false;
  OutStamp = Template;
  FVoxelStamp* Stamp = OutStamp.GetMutablePtr<FVoxelStamp>();
  const FVoxelStampInstance& Instance = Instances[Index];
  // An instance's metadata replaces the template's whole list rather than merging with it; an
  // empty list keeps the template's.
  if (!Instance.Metadata.empty()) Stamp->Metadata = Instance.Metadata;
  // The instance transform is relative to the component, so moving the component carries its
  // instances along.
  OutTransform = Instance.Transform * GetComponentTransform();
  Stamp->Transform = OutTransform;
  return true;
}

void UVoxelInstancedStampComponent::UpdateStamps() {
  UVoxelSubsystem* Subsystem = UVoxelSubsystem::Get(GetWorld());
  if (!Subsystem) return;
  Subsystem->UnregisterStamps(this);
  bStampsRegistered = true;
  const FString Base = ComponentStampName(this);
  for (int32 Index = 0; Index < Num(Instances); ++Index) {
    FInstancedStruct Stamp;
    FTransform Transform;
    FVoxelRuntimeStamp Runtime;
    // An instance that yields no stamp is skipped without shifting the others: index 3 keeps its
    // number and the name suffix "#3".
    if (GetInstanceStamp(Index, Stamp, Transform) &&
        QD::Voxel::MakeRuntimeStamp(Stamp, Transform, FString::Printf("%s#%d", *Base, Index), Runtime)) {
      Subsystem->RegisterStamp(this, Index, std::move(Runtime));
    }
  }
}
