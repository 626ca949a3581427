/*
 * Builds landscape sections and ties the actors of one landscape together. AddLandscapeComponent
 * makes a render component and a matching collision component for each section. ALandscape creates
 * the shared ULandscapeInfo on first request, and streaming proxies join it through
 * SetLandscapeActor, which also gives them their section sizes. A separate scope object marks
 * render states as gone when it opens and as recreated when it closes.
 */
#include "Landscape/Landscape.h"

#include <algorithm>

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(ULandscapeHeightfieldCollisionComponent, QDLandscape) {
  QD_PROPERTY(R, CollisionSizeVerts);
  QD_PROPERTY(R, CachedLocalBox);
  QD_PROPERTY(R, RenderComponent);
}
QD_IMPLEMENT_CLASS(ULandscapeComponent, QDLandscape) {
  QD_PROPERTY(R, SectionBaseX);
  QD_PROPERTY(R, SectionBaseY);
  QD_PROPERTY(R, ComponentSizeQuads);
  QD_PROPERTY(R, SubsectionSizeQuads);
  QD_PROPERTY(R, NumSubsections);
  QD_PROPERTY(R, CachedLocalBox);
  QD_PROPERTY(R, CollisionComponent);
}
QD_IMPLEMENT_CLASS(ULandscapeInfo, QDLandscape) {
  QD_PROPERTY(R, ComponentSizeQuads);
  QD_PROPERTY(R, SubsectionSizeQuads);
  QD_PROPERTY(R, ComponentNumSubsections);
  QD_PROPERTY(R, Proxies);
}
QD_IMPLEMENT_CLASS(ALandscapeProxy, QDLandscape) {
  QD_PROPERTY(R, ComponentSizeQuads, CPF_Edit);
  QD_PROPERTY(R, SubsectionSizeQuads, CPF_Edit);
  QD_PROPERTY(R, NumSubsections, CPF_Edit);
  QD_PROPERTY(R, LandscapeComponents);
  QD_PROPERTY(R, CollisionComponents);
}
QD_IMPLEMENT_CLASS(ALandscape, QDLandscape) { QD_PROPERTY(R, Info); }
QD_IMPLEMENT_CLASS(ALandscapeStreamingProxy, QDLandscape) { QD_PROPERTY(R, LandscapeActor); }

namespace {
// Grows for the life of the process and is not reset, so compare differences and not absolute
// values.
int32 GCompletedRecreateScopes = 0;
}

bool ULandscapeHeightfieldCollisionComponent::CookCollisionData(const TArray<uint16>& Heights, int32 SizeVerts) {
  // The square is taken in 64 bits, because a side of 65536 would overflow int32. Rejecting sizes
  // below 2 first keeps negative numbers out of the unsigned casts. A refused call leaves the old
  // data in place.
  if (SizeVerts < 2 || static_cast<uint64>(Heights.size()) != static_cast<uint64>(SizeVerts) * static_cast<uint64>(SizeVerts)) {
    return false;
  }
  CollisionHeightData = Heights;
  CollisionSizeVerts = SizeVerts;
  const AActor* Owner = GetOwner();
  // Without an owner, a scale of 100 on each axis stands in.
  const FVector Scale = Owner ? Owner->GetActorScale3D() : FVector(100.0, 100.0, 100.0);
  TArray<float> Field;
  Field.reserve(Heights.size());
  for (uint16 Height : Heights) Field.push_back(LandscapeDataAccess::GetLocalHeight(Height) * static_cast<float>(Scale.Z));
  // The Z scale is already baked into Field. The X scale has a floor of 0.001, so zero or a
  // negative scale still passes on a positive number.
  return SetHeights(SizeVerts, SizeVerts, static_cast<float>(std::max(Scale.X, 1e-3)), std::move(Field));
}

void ULandscapeHeightfieldCollisionComponent::RecreateCollision() {
  // Counts the request and marks the shape as changed; the heights are not cooked again here.
  ++NumCollisionRebuilds;
  MarkShapeChanged();
}

void ULandscapeInfo::ForEachLandscapeProxy(const std::function<void(ALandscapeProxy*)>& Visitor) const {
  for (const TWeakObjectPtr<ALandscapeProxy>& Proxy : Proxies) {
    // Entries are weak and stay in the list after their actor is gone, so dead ones are skipped on
    // each walk. A visitor must not call SetLandscapeActor with this landscape, as that can append
    // to the array being walked.
    if (ALandscapeProxy* Live = Proxy.Get(); Live && !Live->IsActorBeingDestroyed()) Visitor(Live);
  }
}

ULandscapeComponent* ALandscapeProxy::AddLandscapeComponent(int32 SectionBaseX, int32 SectionBaseY) {
  if (!GetRootComponent()) {
    auto* Root = NewObject<USceneComponent>(this, FName("RootComponent"));
    SetRootComponent(Root);
    Root->RegisterComponent();
  }
  const FVector Scale = GetActorScale3D();
  auto* Component = NewObject<ULandscapeComponent>(this);
  Component->SectionBaseX = SectionBaseX;
  Component->SectionBaseY = SectionBaseY;
  Component->ComponentSizeQuads = ComponentSizeQuads;
  Component->SubsectionSizeQuads = SubsectionSizeQuads;
  Component->NumSubsections = NumSubsections;
  Component->SetupAttachment(GetRootComponent());
  Component->SetRelativeLocation(FVector(SectionBaseX * Scale.X, SectionBaseY * Scale.Y, 0.0));
  // Each subsection stores its own border vertices, so shared edges occur twice: 2 subsections of
  // 63 quads give 2 * 64 = 128 per side, or 16384 heights.
  const int32 SubsectionVerts = NumSubsections * (SubsectionSizeQuads + 1);
  Component->HeightData.assign(static_cast<size_t>(SubsectionVerts) * SubsectionVerts, LandscapeDataAccess::MidValue);
  Component->RegisterComponent();
  LandscapeComponents.push_back(Component);

  // The height field is centred on its component: it sits in the middle of the section.
  auto* Collision = NewObject<ULandscapeHeightfieldCollisionComponent>(this);
  Collision->RenderComponent = Component;
  Collision->SetupAttachment(GetRootComponent());
  // For a section at base 126 with 126 quads and a scale of 100, the centre lies at (126 + 63) *
  // 100 = 18900.
  const double Half = 0.5 * ComponentSizeQuads;
  Collision->SetRelativeLocation(FVector((SectionBaseX + Half) * Scale.X, (SectionBaseY + Half) * Scale.Y, 0.0));
  Collision->SetMobility(EComponentMobility::Static);
  // Collision has no doubled borders, so 126 quads need 127 vertices per side. At least one quad
  // is required, since the cook refuses fewer than 2 vertices.
  const int32 UniqueVerts = ComponentSizeQuads + 1;
  Collision->CookCollisionData(TArray<uint16>(static_cast<size_t>(UniqueVerts) * UniqueVerts, LandscapeDataAccess::MidValue),
                               UniqueVerts);
  Collision->RegisterComponent();
  CollisionComponents.push_back(Collision);
  Component->CollisionComponent = Collision;
  return Component;
}

// A plain proxy belongs to no landscape, so callers must be ready for null.
ULandscapeInfo* ALandscapeProxy::GetLandscapeInfo() const { return nullptr; }

ULandscapeInfo* ALandscape::GetLandscapeInfo() const {
  if (!Info) {
    // Created on demand inside a const getter, hence the casts. The landscape enters itself as the
    // first proxy.
    Info = NewObject<ULandscapeInfo>(const_cast<ALandscape*>(this), FName("LandscapeInfo"));
    Info->Proxies.push_back(const_cast<ALandscape*>(this));
  }
  // Copied on each call, so size changes made on the actor show up at the next request.
  Info->ComponentSizeQuads = ComponentSizeQuads;
  Info->SubsectionSizeQuads = SubsectionSizeQuads;
  Info->ComponentNumSubsections = NumSubsections;
  return Info.Get();
}

void ALandscapeStreamingProxy::SetLandscapeActor(ALandscape* InLandscape) {
  LandscapeActor = InLandscape;
  // Null clears the link but keeps the sizes taken earlier.
  if (!InLandscape) return;
  // AddLandscapeComponent reads these sizes, so link the landscape before adding sections to this
  // proxy.
  ComponentSizeQuads = InLandscape->ComponentSizeQuads;
  SubsectionSizeQuads = InLandscape->SubsectionSizeQuads;
  NumSubsections = InLandscape->NumSubsections;
  ULandscapeInfo* Info = InLandscape->GetLandscapeInfo();
  // Linking the same landscape again must not list the proxy twice, or each visit would reach it
  // twice.
  const bool bKnown = std::any_of(Info->Proxies.begin(), Info->Proxies.end(),
                                  [this](const TWeakObjectPtr<ALandscapeProxy>& P) { return P.Get() == this; });
  if (!bKnown) Info->Proxies.push_back(this);
}

ULandscapeInfo* ALandscapeStreamingProxy::GetLandscapeInfo() const {
  ALandscape* Landscape = LandscapeActor.Get();
  return Landscape ? Landscape->GetLandscapeInfo() : nullptr;
}

FGlobalComponentRecreateRenderStateContext::FGlobalComponentRecreateRenderStateContext() {
  ForEachObjectOfClass(
      ULandscapeComponent::StaticClass(),
      [this](UObject* Object) {
        auto* Component = static_cast<ULandscapeComponent*>(Object);
        if (!Component->IsRegistered() || !Component->bRenderStateCreated) return;
        // Clearing the flag hides the component from a scope opened inside this one. With two
        // nested scopes it is therefore recreated once, by the outer one, although two scopes
        // complete.
        Component->bRenderStateCreated = false;
        Components.push_back(Component);
      },
      true, false);
}

FGlobalComponentRecreateRenderStateContext::~FGlobalComponentRecreateRenderStateContext() {
  for (const TWeakObjectPtr<ULandscapeComponent>& Component : Components) {
    // Components are held weakly, so one destroyed while the scope was open is skipped.
    if (ULandscapeComponent* Live = Component.Get()) {
      Live->bRenderStateCreated = true;
      ++Live->NumRenderStateRecreations;
    }
  }
  // Counts the scope even if it held no components.
  ++GCompletedRecreateScopes;
}

int32 FGlobalComponentRecreateRenderStateContext::GetNumCompleted() { return GCompletedRecreateScopes; }
