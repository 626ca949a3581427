/*
 * Registers the target data types for reflection and gives the four wrapper kinds their network
 * form. A NetSerialize method runs the same statements for writing and reading, handing its fields
 * to small helpers, and the archive's error flag gathers failures until Finish turns it into the
 * result. After a failed read some fields of Data may already hold new values, so a caller must
 * drop the entry. The inventory kind also checks what a peer claims: IsAcceptableFromPeer picks
 * the actors of the receiving component and IsStackOwnedBy compares the claim with the inventory
 * itself.
 */
#include "KestruneGame/GAS/KestruneGameplayAbilityTargetData.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Inventory/QD_InventoryItemDefinition.h"
#include "Net/NetSerialization.h"
#include "Object/Reflection.h"
#include "Physics/BodySetup.h"
#include "World/Actor.h"

QD_IMPLEMENT_STRUCT(FQD_ClimbData, KestruneGame) {
  QD_PROPERTY(R, ClimbPosition, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, ClimbNormal, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, ClimbDifficulty, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, PhysicalMaterial, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FQD_InteractableComponentTargetData, KestruneGame) {
  QD_PROPERTY(R, StaticMesh, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Location, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FQD_InteractableTargetData, KestruneGame) {
  QD_PROPERTY(R, InteractableActor, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, InteractableComponentTargetData, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FQD_RangedFireTargetData, KestruneGame) {
  QD_PROPERTY(R, TargetedAim, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, ProjectileLaunchSpeed, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, ZeroDropTime, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, ChargeAmount, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FGameplayAbilityTargetData_ClimbData, KestruneGame) {
  QD_PROPERTY(R, Data, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FGameplayAbilityTargetData_InteractableData, KestruneGame) {
  QD_PROPERTY(R, Data, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FGameplayAbilityTargetData_InventoryItemTarget, KestruneGame) {
  QD_PROPERTY(R, Data, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FGameplayAbilityTargetData_RangedFireTarget, KestruneGame) {
  QD_PROPERTY(R, Data, CPF_Edit | CPF_BlueprintVisible);
}
// The same four kinds define NetSerialize below. The plain structs in their Data members have no
// line here, as the wrapper writes their fields.
QD_NET_SERIALIZER(FGameplayAbilityTargetData_ClimbData)
QD_NET_SERIALIZER(FGameplayAbilityTargetData_InteractableData)
QD_NET_SERIALIZER(FGameplayAbilityTargetData_InventoryItemTarget)
QD_NET_SERIALIZER(FGameplayAbilityTargetData_RangedFireTarget)

namespace {

// Three 64-bit components, raw.
void SerializeVector(FBitArchive& Ar, FVector& V) { Ar << V.X << V.Y << V.Z; }

// Ten components in a fixed order: the rotation's X, Y, Z and W, then translation, then scale.
// They pass through local copies, so a read that fails partway leaves T as it was.
void SerializeTransform(FBitArchive& Ar, FTransform& T) {
  FQuat Rotation = T.GetRotation();
  FVector Translation = T.GetTranslation();
  FVector Scale = T.GetScale3D();
  Ar << Rotation.X << Rotation.Y << Rotation.Z << Rotation.W;
  SerializeVector(Ar, Translation);
  SerializeVector(Ar, Scale);
  if (Ar.IsLoading() && !Ar.IsError()) {
    T.SetRotation(Rotation);
    T.SetTranslation(Translation);
    T.SetScale3D(Scale);
  }
}

// Four raw bytes, as the field is.
void SerializeRawInt32(FBitArchive& Ar, int32& Value) { Ar.SerializeBits(&Value, 32); }

// An object through the connection's package map. A reader accepts only an object the map
// resolves for this peer and of the field's class; anything else fails the whole entry. A
// writer whose peer cannot name the object yet sends none, as the map does.
template <typename T>
void SerializeObjectRef(FBitArchive& Ar, FNetPackageMap* Map, TObjectPtr<T>& Field) {
  // A reader starts from none, so what the field held before cannot pass for a received object.
  UObject* Object = Ar.IsSaving() ? static_cast<UObject*>(Field.Get()) : nullptr;
  if (!Map) {
    // Without a connection nothing can be named: the entry travels with none.
    bool bHasObject = false;
    // One bit stands in for the reference. A writer puts down a clear bit; a reader that meets a
    // set one fails, as it has no map to look the object up with.
    Ar.SerializeBit(bHasObject);
    if (Ar.IsLoading()) {
      if (bHasObject) Ar.SetError();
      Field = nullptr;
    }
    return;
  }
  const bool bResolved = Map->SerializeObject(Ar, T::StaticClass(), Object);
  // A writer ignores bResolved and keeps its field, even when the peer could not be told of the
  // object.
  if (Ar.IsSaving()) return;
  // None is accepted if the map reports it as resolved, and the field then becomes null. The class
  // test must stay ahead of the static_cast below, which checks nothing itself.
  if (!bResolved || (Object && !Object->IsA(T::StaticClass()))) {
    Ar.SetError();
    Field = nullptr;
    return;
  }
  Field = static_cast<T*>(Object);
}

// One test at the end covers the reads before it, because the helpers raise the error flag and
// never clear it. The return value and bOutSuccess always agree.
bool Finish(FBitArchive& Ar, bool& bOutSuccess) {
  bOutSuccess = !Ar.IsError();
  return bOutSuccess;
}

}  // namespace

// The order of these statements is the wire format: both peers must run the same order, or later
// fields are read from the wrong bits.
bool FGameplayAbilityTargetData_ClimbData::NetSerialize(FBitArchive& Ar, FNetPackageMap* Map, bool& bOutSuccess) {
  SerializeVector(Ar, Data.ClimbPosition);
  SerializeVector(Ar, Data.ClimbNormal);
  Ar << Data.ClimbDifficulty;
  SerializeObjectRef(Ar, Map, Data.PhysicalMaterial);
  return Finish(Ar, bOutSuccess);
}

bool FGameplayAbilityTargetData_InteractableData::NetSerialize(FBitArchive& Ar, FNetPackageMap* Map, bool& bOutSuccess) {
  // Actor and mesh are separate references, so one may arrive as none while the other is set.
  SerializeObjectRef(Ar, Map, Data.InteractableActor);
  SerializeObjectRef(Ar, Map, Data.InteractableComponentTargetData.StaticMesh);
  SerializeVector(Ar, Data.InteractableComponentTargetData.Location);
  return Finish(Ar, bOutSuccess);
}

bool FGameplayAbilityTargetData_InventoryItemTarget::NetSerialize(FBitArchive& Ar, FNetPackageMap* Map,
                                                                 bool& bOutSuccess) {
  SerializeObjectRef(Ar, Map, Data.TargetedInventory);
  SerializeObjectRef(Ar, Map, Data.TargetedInstance);
  // The count keeps its sign and is not checked here: a sent -1 arrives as -1 and is turned down
  // by IsStackOwnedBy.
  SerializeRawInt32(Ar, Data.TargetedStackCount);
  return Finish(Ar, bOutSuccess);
}

bool FGameplayAbilityTargetData_RangedFireTarget::NetSerialize(FBitArchive& Ar, FNetPackageMap* Map, bool& bOutSuccess) {
  (void)Map;
  // No field of a shot refers to an object, so a null map makes no difference to this kind.
  SerializeTransform(Ar, Data.TargetedAim);
  Ar << Data.ProjectileLaunchSpeed << Data.ZeroDropTime << Data.ChargeAmount;
  return Finish(Ar, bOutSuccess);
}

FString FGameplayAbilityTargetData_RangedFireTarget::ToString() const {
  return FString::Printf(
      "FQD_RangedFireTargetData:\n  TargetTransform: %s\n  ZeroDropTime: %.3f\n  ProjectileLaunchSpeed: %.3f\n"
      "  FireChargeAmount: %.3f",
      *Data.TargetedAim.ToString(), Data.ZeroDropTime, Data.ProjectileLaunchSpeed, Data.ChargeAmount);
}

// Tests run from the claim to the inventory's own count. If the inventory holds 5 of the instance,
// a count of 0 to 5 passes and 6 fails; if it holds none, even a count of 0 fails.
bool FGameplayAbilityTargetData_InventoryItemTarget::IsStackOwnedBy(const FQD_InventoryItemTargetData& Data,
                                                                    const AActor* Instigator, const AActor* Avatar) {
  const UQD_InventoryComponent* Inventory = Data.TargetedInventory.Get();
  const UQD_InventoryItemInstance* Instance = Data.TargetedInstance.Get();
  if (Data.TargetedStackCount < 0) return false;
  // Naming nothing asks for nothing.
  if (!Inventory) return !Instance && Data.TargetedStackCount == 0;
  const AActor* Owner = Inventory->GetOwner();
  // Owner is known to be set by the second test, so a null Instigator or Avatar simply matches
  // nothing.
  if (!Owner || (Owner != Instigator && Owner != Avatar)) return false;
  // An inventory named without an instance is accepted only when no items are asked for.
  if (!Instance) return Data.TargetedStackCount == 0;
  const int32 Held = Inventory->GetItemCountByInstance(Instance);
  return Held > 0 && Data.TargetedStackCount <= Held;
}

bool FGameplayAbilityTargetData_InventoryItemTarget::IsAcceptableFromPeer(const UAbilitySystemComponent& Receiver) const {
  // The component's owner actor comes first, and the actor it sits on serves when that is unset.
  // The avatar is passed as well, so an inventory on either one qualifies.
  const AActor* Owner = Receiver.GetOwnerActor() ? Receiver.GetOwnerActor() : Receiver.GetOwner();
  return IsStackOwnedBy(Data, Owner, Receiver.GetAvatarActor());
}
