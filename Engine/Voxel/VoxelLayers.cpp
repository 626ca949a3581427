/*
 * Binds the layer classes to reflection, answers simple lookups on a stack, and keeps two
 * process-wide things: the default stack with its two layers, and the table of surface type names.
 * The defaults are built together by the first call that needs them, either a getter or the path
 * loader that is registered during static initialisation. The surface table sits behind one mutex,
 * and asking for the ground type adds that name to it.
 */
#include "Voxel/VoxelLayers.h"

#include <mutex>

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UVoxelLayer, QDEngineVoxel) {}
QD_IMPLEMENT_CLASS(UVoxelHeightLayer, QDEngineVoxel) {
  R.Property("bUseWorldNoise", &UVoxelHeightLayer::bUseWorldNoise, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UVoxelVolumeLayer, QDEngineVoxel) {
  R.Property("bUseTerrainAsGround", &UVoxelVolumeLayer::bUseTerrainAsGround, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UVoxelLayerStack, QDEngineVoxel) { R.Property("Layers", &UVoxelLayerStack::Layers, CPF_Edit); }
QD_IMPLEMENT_CLASS(UVoxelMetadata, QDEngineVoxel) {}
QD_IMPLEMENT_CLASS(UVoxelFloatMetadata, QDEngineVoxel) {
  R.Property("DefaultValue", &UVoxelFloatMetadata::DefaultValue, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FVoxelStackLayer, QDEngineVoxel) {
  R.Property("Stack", &FVoxelStackLayer::Stack, CPF_Edit);
  R.Property("Layer", &FVoxelStackLayer::Layer, CPF_Edit);
}

bool UVoxelLayerStack::Contains(const UVoxelLayer* Layer) const {
  for (const TObjectPtr<UVoxelLayer>& Entry : Layers) {
    if (Entry.Get() == Layer) return true;
  }
  return false;
}

// The order of Layers decides: the earliest height layer is returned, and null when the stack
// holds none.
UVoxelHeightLayer* UVoxelLayerStack::GetFirstHeightLayer() const {
  for (const TObjectPtr<UVoxelLayer>& Entry : Layers) {
    if (auto* Height = Cast<UVoxelHeightLayer>(Entry.Get())) return Height;
  }
  return nullptr;
}

// Anything that is not a volume layer is typed Height. The cast looks at the object itself, so
// build this on the game thread and hand the result to workers.
FVoxelWeakStackLayer::FVoxelWeakStackLayer(const FVoxelStackLayer& StackLayer)
    : Type(Cast<UVoxelVolumeLayer>(StackLayer.Layer.Get()) ? EVoxelLayerType::Volume : EVoxelLayerType::Height),
      Stack(StackLayer.Stack.Get()),
      Layer(StackLayer.Layer.Get()) {}

namespace {
std::mutex GSurfaceTypeLock;
TArray<FName>& SurfaceTypes() {
  // Allocated once and never freed, so the table stays usable while other static objects are being
  // destroyed.
  static auto* Types = new TArray<FName>();
  return *Types;
}

struct FDefaults {
  UVoxelLayerStack* Stack = nullptr;
  UVoxelHeightLayer* Height = nullptr;
  UVoxelVolumeLayer* Volume = nullptr;
};
const FDefaults& GetDefaults() {
  // The static initialiser runs once even if several callers arrive together; later calls only
  // read the finished pointers.
  static const FDefaults Defaults = [] {
    FDefaults Made;
    UPackage* Package = CreatePackage("/Script/QDEngineVoxel");
    Made.Stack = NewObject<UVoxelLayerStack>(Package, FName("DefaultVoxelStack"));
    Made.Height = NewObject<UVoxelHeightLayer>(Package, FName("Terrain"));
    Made.Volume = NewObject<UVoxelVolumeLayer>(Package, FName("Caves"));
    for (UObject* Object : {static_cast<UObject*>(Made.Stack), static_cast<UObject*>(Made.Height),
                            static_cast<UObject*>(Made.Volume)}) {
      Object->SetFlags(RF_Standalone);
    }
    Made.Stack->Layers.push_back(Made.Height);
    Made.Stack->Layers.push_back(Made.Volume);
    return Made;
  }();
  return Defaults;
}
// Data naming the default stack or its layers by path (graph settings, configuration) brings
// them into being on first use.
UObject* LoadDefaultLayerObject(const FString& Path) {
  // Other paths leave here before GetDefaults, so resolving an unrelated path does not create the
  // default objects.
  if (!Path.StartsWith("/Script/QDEngineVoxel.", ESearchCase::CaseSensitive)) return nullptr;
  GetDefaults();
  return FSoftObjectPath(Path).ResolveObject();
}
struct FRegisterDefaultLayerLoader {
  FRegisterDefaultLayerLoader() { FSoftObjectPath::RegisterLoader(&LoadDefaultLayerObject); }
} GRegisterDefaultLayerLoader;
}  // namespace

void FVoxelSurfaceTypeTable::Register(FName SurfaceType) {
  std::lock_guard Guard(GSurfaceTypeLock);
  if (SurfaceType.IsNone()) return;
  for (FName Known : SurfaceTypes()) {
    if (Known == SurfaceType) return;
  }
  SurfaceTypes().push_back(SurfaceType);
}

// Returns a copy made under the lock, so the caller can iterate it while another thread registers
// more names.
TArray<FName> FVoxelSurfaceTypeTable::GetSurfaceTypes() {
  std::lock_guard Guard(GSurfaceTypeLock);
  return SurfaceTypes();
}

namespace QD::Voxel {
UVoxelLayerStack* GetDefaultStack() { return GetDefaults().Stack; }
UVoxelHeightLayer* GetDefaultHeightLayer() { return GetDefaults().Height; }
UVoxelVolumeLayer* GetDefaultVolumeLayer() { return GetDefaults().Volume; }
FName GetGroundSurfaceType() {
  // Registration happens on the first call only, so the place of "Ground" in the table depends on
  // what was registered before it.
  static const FName Ground = [] {
    FVoxelSurfaceTypeTable::Register(FName("Ground"));
    return FName("Ground");
  }();
  return Ground;
}
}  // namespace QD::Voxel
