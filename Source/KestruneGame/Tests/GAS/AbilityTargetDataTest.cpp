// The game's target data: its network form round-trips unchanged and refuses short or hostile
// reads; a stack a client names must lie in its own inventory and within what it holds; the
// server drops a client's target data that names another's inventory; the library packs and
// unpacks the kinds, queries effects and tags, and answers tag blocking.

#include <gtest/gtest.h>

#include "CharacterTestTypes.h"
#include "Core/Logging.h"
#include "Framework/PlayerController.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Framework/StaticMeshComponent.h"
#include "Inventory/InventoryTestTypes.h"
#include "KestruneGame/Data/KestruneAssetUserDataBlueprintFunctionLibrary.h"
#include "KestruneGame/Data/KestruneTagAssetUserData.h"
#include "KestruneGame/FunctionLibraries/KestruneGASFunctionLibrary.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/GAS/KestruneGameplayAbility.h"
#include "KestruneGame/GAS/KestruneGameplayAbilityTargetData.h"
#include "Net/BitArchive.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetDriver.h"
#include "Net/NetDriverInternals.h"
#include "Net/NetPropertySerializer.h"
#include "Object/Reflection.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

// A character that carries an inventory of its own.
class AInventoryTestCharacter : public ATestCharacter {
  QD_CLASS(AInventoryTestCharacter, ATestCharacter)
 public:
  // The component is built in the constructor, so the server's character and a client's replica
  // each have an inventory under the same name. The network tests need both sides: the client
  // names its copy, and the server must resolve that to its own.
  AInventoryTestCharacter() { Inventory = CreateDefaultSubobject<UQD_InventoryComponent>(FName("Inventory")); }
  TObjectPtr<UQD_InventoryComponent> Inventory;
};
// Listens for target data on the server and records what arrives.
class UTargetDataTestAbility : public UKestruneGameplayAbility {
  QD_CLASS(UTargetDataTestAbility, UKestruneGameplayAbility)
 public:
  // Activation only binds the target-data delegate and does not end the ability. It therefore
  // stays active and can take several sends from one activation, which the drop test needs for its
  // refused and accepted sends.
  void ActivateAbility(const FGameplayAbilitySpecHandle&, const FGameplayAbilityActorInfo&,
                       const FGameplayAbilityActivationInfo&, const FGameplayEventData*) override {
    BindToAbilityTargetDelegate();
  }
  // Keeps a copy of each handle in order of arrival and ignores the tag. An empty array is how the
  // tests tell that nothing got through to the ability.
  void ReceiveOnTargetDataReady(const FGameplayAbilityTargetDataHandle& Data, FGameplayTag) override { Received.push_back(Data); }
  TArray<FGameplayAbilityTargetDataHandle> Received;
};
// An infinite effect does not run out by itself, so handles taken when it is applied still find it
// at the end of the test, whatever the world time.
class UTargetDataTestEffect : public UGameplayEffect {
  QD_CLASS(UTargetDataTestEffect, UGameplayEffect)
 public:
  UTargetDataTestEffect() { DurationPolicy = EGameplayEffectDurationType::Infinite; }
};

QD_IMPLEMENT_CLASS(AInventoryTestCharacter, KestruneGameTests) { QD_PROPERTY(R, Inventory); }
QD_IMPLEMENT_CLASS(UTargetDataTestAbility, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTargetDataTestEffect, KestruneGameTests) {}

namespace {

// Registers the name and returns its tag, so no tag table has to be set up. Tests ask for the same
// name more than once, as with GASLibraryTest.A.B.C, and rely on getting an equal tag back.
FGameplayTag Tag(const char* Name) { return UGameplayTagsManager::Get().AddNativeGameplayTag(Name); }

// Several of these values have no exact binary form and the scale differs on each axis, so a
// network form that rounded, packed or swapped fields would fail an exact comparison. The result
// is the same on each call, so a test can call it again to get the expected value.
FQD_RangedFireTargetData OddShot() {
  FQD_RangedFireTargetData Shot;
  Shot.TargetedAim = FTransform(FRotator(10.25, -33.5, 71.125).Quaternion(), FVector(1.1, -2.2e5, 3.3e-3), FVector(1, 2, 0.5));
  Shot.ProjectileLaunchSpeed = 1234.567f;
  Shot.ZeroDropTime = 0.1234567f;
  Shot.ChargeAmount = 0.875f;
  return Shot;
}

// Handle is not const because SerializeStruct takes a mutable pointer and serves both directions.
// The context is a default one, with no connection set on it, so this suits entries that hold
// plain values rather than object references.
FBitWriter WriteHandle(FGameplayAbilityTargetDataHandle& Handle) {
  FBitWriter Writer;
  FNetSerializeContext Ctx;
  FNetPropertySerializer::SerializeStruct(Writer, FGameplayAbilityTargetDataHandle::StaticStruct(), &Handle, Ctx);
  return Writer;
}

// Bits limits how much of the written data the reader may see, so passing fewer than were written
// imitates a packet cut short. The result comes from the reader's error state, and the tests look
// at Out only after true.
bool ReadHandle(const FBitWriter& Writer, int64 Bits, FGameplayAbilityTargetDataHandle& Out) {
  FBitReader Reader(Writer.GetData(), Bits);
  FNetSerializeContext Ctx;
  FNetPropertySerializer::SerializeStruct(Reader, FGameplayAbilityTargetDataHandle::StaticStruct(), &Out, Ctx);
  return !Reader.IsError();
}

// Checks two layers: first the whole handle through the property serializer, then one entry's own
// NetSerialize, whose exact size and field order are pinned down. A change to the entry's layout
// must be made on both the writing and reading sides, and shows up in the second half.
TEST(AbilityTargetData, RangedFireRoundTripsThroughItsNetworkFormUnchanged) {
  FGameplayAbilityTargetDataHandle Handle = UKestruneGASFunctionLibrary::AbilityTargetDataFromRangedFireTarget(OddShot());
  ASSERT_EQ(Handle.Num(), 1);
  EXPECT_TRUE(Handle.Get(0)->ToString().StartsWith("FQD_RangedFireTargetData:\n"));
  const FBitWriter Writer = WriteHandle(Handle);
  FGameplayAbilityTargetDataHandle Back;
  ASSERT_TRUE(ReadHandle(Writer, Writer.GetNumBits(), Back));
  FGameplayAbilityTargetData_RangedFireTarget Out;
  // The kind must survive the trip as well as the values: this lookup succeeds only if the entry
  // read back is recognised as a ranged-fire target.
  ASSERT_TRUE(UKestruneGASFunctionLibrary::TryGetRangedFireTargetByHandle(Back, Out));
  const FQD_RangedFireTargetData Want = OddShot();
  const FQuat Q = Out.Data.TargetedAim.GetRotation(), WantQ = Want.TargetedAim.GetRotation();
  // The quaternion is compared component by component with exact equality. A tolerance, or
  // accepting the negated quaternion for the same rotation, would let a lossy encoding pass.
  EXPECT_EQ(Q.X, WantQ.X);
  EXPECT_EQ(Q.Y, WantQ.Y);
  EXPECT_EQ(Q.Z, WantQ.Z);
  EXPECT_EQ(Q.W, WantQ.W);
  EXPECT_EQ(Out.Data.TargetedAim.GetTranslation(), Want.TargetedAim.GetTranslation());
  EXPECT_EQ(Out.Data.TargetedAim.GetScale3D(), Want.TargetedAim.GetScale3D());
  EXPECT_EQ(Out.Data.ProjectileLaunchSpeed, Want.ProjectileLaunchSpeed);
  EXPECT_EQ(Out.Data.ZeroDropTime, Want.ZeroDropTime);
  EXPECT_EQ(Out.Data.ChargeAmount, Want.ChargeAmount);

  // The entry's own form: the transform's ten doubles, then launch speed, zero-drop time and
  // charge, raw.
  FGameplayAbilityTargetData_RangedFireTarget Entry;
  Entry.Data = Want;
  FBitWriter Raw;
  bool bOk = false;
  // Calling the entry directly leaves out what the handle adds around it, so the bits counted here
  // are the entry's alone. The null second argument means no connection, which this kind can do
  // without because it names no objects.
  ASSERT_TRUE(Entry.NetSerialize(Raw, nullptr, bOk));
  // Four rotation, three translation and three scale doubles make 640 bits, and three floats make
  // 96, so 736 bits in all. One extra flag or a packed field would change the total.
  EXPECT_EQ(Raw.GetNumBits(), 10 * 64 + 3 * 32);
  FBitReader Reader(Raw.GetData(), Raw.GetNumBits());
  double Skip = 0.0;
  // The transform's values were checked above, so they are read into one throwaway variable just
  // to bring the reader to the three floats.
  for (int32 I = 0; I < 10; ++I) Reader << Skip;
  float First = 0.f, Second = 0.f, Third = 0.f;
  Reader << First << Second << Third;
  EXPECT_EQ(First, Want.ProjectileLaunchSpeed);
  EXPECT_EQ(Second, Want.ZeroDropTime);
  EXPECT_EQ(Third, Want.ChargeAmount);
}

// Covers three kinds of bad input: an entry cut off at several points, a reference that cannot be
// resolved, and a complete handle missing its end. In the first two, NetSerialize itself must
// return false.
TEST(AbilityTargetData, ShortOrHostileReadsAreRefused) {
  FGameplayAbilityTargetData_RangedFireTarget Shot;
  Shot.Data = OddShot();
  FBitWriter Full;
  bool bOk = false;
  ASSERT_TRUE(Shot.NetSerialize(Full, nullptr, bOk));
  // With a full size of 736 the lengths are 0, 1, 64, 368 and 735 bits. 64 ends exactly after the
  // first double, so the cut falls on a field boundary, and 735 shows that a single missing bit is
  // enough to refuse the read.
  for (int64 Bits : {int64{0}, int64{1}, int64{64}, Full.GetNumBits() / 2, Full.GetNumBits() - 1}) {
    SCOPED_TRACE(Bits);
    FBitReader Reader(Full.GetData(), Bits);
    FGameplayAbilityTargetData_RangedFireTarget Into;
    // Starts as true so that finding false afterwards proves the call wrote it. Both the return
    // value and this flag are checked because a caller may look at either.
    bool bSuccess = true;
    EXPECT_FALSE(Into.NetSerialize(Reader, nullptr, bSuccess));
    EXPECT_FALSE(bSuccess) << "a short read is a failure, not a success";
  }

  // Without a connection no object can be named: a reference bit that claims one is refused.
  FBitWriter Hostile;
  FVector V(1, 2, 3);
  float Difficulty = 1.f;
  // Writes the climb entry's leading fields by hand: six doubles and a float, 416 bits. They are
  // valid, so the read gets past them and any failure comes from the reference bit that follows.
  Hostile << V.X << V.Y << V.Z << V.X << V.Y << V.Z << Difficulty;
  Hostile.WriteBit(true);
  FBitReader Reader(Hostile.GetData(), Hostile.GetNumBits());
  FGameplayAbilityTargetData_ClimbData Climb;
  bool bSuccess = true;
  EXPECT_FALSE(Climb.NetSerialize(Reader, nullptr, bSuccess));
  // A refused reference must leave the pointer null rather than half set.
  EXPECT_EQ(Climb.Data.PhysicalMaterial.Get(), nullptr);

  // A whole handle cut short fails as a whole.
  FGameplayAbilityTargetDataHandle Handle = UKestruneGASFunctionLibrary::AbilityTargetDataFromRangedFireTarget(OddShot());
  const FBitWriter Written = WriteHandle(Handle);
  FGameplayAbilityTargetDataHandle Back;
  // Dropping one byte from the end leaves the start of the handle readable, yet the read as a
  // whole has to report an error.
  EXPECT_FALSE(ReadHandle(Written, Written.GetNumBits() - 8, Back));
}

class InventoryTargetDataTest : public FNetTest {
 protected:
  // One client is enough: the ownership rule needs a server and one remote sender, and the other
  // inventory belongs to an actor that no client controls.
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    return Options;
  }
};

// Calls the ownership check directly on server objects, with no network traffic, so each row tests
// the rule alone. The two tests after it check that the rule is applied when data arrives from a
// client.
TEST_F(InventoryTargetDataTest, AStackMustLieInTheInstigatorsInventoryAndWithinWhatItHolds) {
  UWorld* Server = Net->GetServerWorld();
  auto* Mine = Server->SpawnActor<AInventoryTestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  auto* Theirs = Server->SpawnActor<ATestInventoryHolder>(FVector(100, 0, 0), FRotator::ZeroRotator);
  // Both holders get the same item and count, so a refusal in the table cannot come from a
  // different item type. The cases rely on all three items lying in entry 0.
  ASSERT_TRUE(Mine->Inventory->AddItemDefinition(UTestItem_Stack10::StaticClass(), 3));
  ASSERT_TRUE(Theirs->Inventory->AddItemDefinition(UTestItem_Stack10::StaticClass(), 3));
  UQD_InventoryItemInstance* MyStack = Mine->Inventory->GetEntryByIndex(0).Instance.Get();
  UQD_InventoryItemInstance* TheirStack = Theirs->Inventory->GetEntryByIndex(0).Instance.Get();
  ASSERT_NE(MyStack, nullptr);
  struct FCase {
    const char* What;
    UQD_InventoryComponent* Inventory;
    UQD_InventoryItemInstance* Instance;
    int32 Count;
    bool bAccepted;
  };
  // The stack holds 3, so counts 3 and 1 pass while 4 and -1 fail. Inventory and stack must also
  // agree: a foreign stack under the character's own inventory is refused, and so is its own stack
  // with a null inventory. Null, null and 0 is accepted, because a target that names nothing
  // claims nothing.
  for (const FCase& Case : {FCase{"the whole own stack", Mine->Inventory.Get(), MyStack, 3, true},
                            FCase{"part of it", Mine->Inventory.Get(), MyStack, 1, true},
                            FCase{"more than it holds", Mine->Inventory.Get(), MyStack, 4, false},
                            FCase{"a negative count", Mine->Inventory.Get(), MyStack, -1, false},
                            FCase{"another's inventory", Theirs->Inventory.Get(), TheirStack, 1, false},
                            FCase{"another's stack in my inventory", Mine->Inventory.Get(), TheirStack, 1, false},
                            FCase{"nothing at all", nullptr, nullptr, 0, true},
                            FCase{"a stack without its inventory", nullptr, MyStack, 1, false}}) {
    SCOPED_TRACE(Case.What);
    FQD_InventoryItemTargetData Data;
    Data.TargetedInventory = Case.Inventory;
    Data.TargetedInstance = Case.Instance;
    Data.TargetedStackCount = Case.Count;
    // The same character is passed for both actor arguments, so these rows do not cover an
    // instigator that differs from the second actor.
    EXPECT_EQ(FGameplayAbilityTargetData_InventoryItemTarget::IsStackOwnedBy(Data, Mine, Mine), Case.bAccepted);
  }
}

// Sends target data through the client's real ability, first naming the other holder's inventory
// and then its own. The accepted second send shows that the silence after the first was a refusal
// and not a broken route.
TEST_F(InventoryTargetDataTest, TheServerDropsAClientsTargetDataNamingAnotherInventory) {
  UWorld* Server = Net->GetServerWorld();
  auto* Character = Server->SpawnActor<AInventoryTestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  auto* Theirs = Server->SpawnActor<ATestInventoryHolder>(FVector(100, 0, 0), FRotator::ZeroRotator);
  Net->GetServerPlayerController(0)->Possess(Character);
  UKestruneAbilitySystemComponent* ASC = Character->GetKestruneAbilitySystemComponent();
  ASC->InitAbilityActorInfo(Character, Character);
  AInventoryTestCharacter* Replica = nullptr;
  // Waits for three things: the replica, its controller, and the other holder's replica. Without
  // the last one the client would have no object to name and the refusal would not be tested. The
  // lambda stores the replica as it searches, so it is set once the wait succeeds.
  ASSERT_TRUE(Net->TickUntil([&] {
    return (Replica = Net->FindReplica(0, Character)) != nullptr && Replica->GetController() && Net->FindReplica(0, Theirs);
  }));
  UKestruneAbilitySystemComponent* ClientASC = Replica->GetKestruneAbilitySystemComponent();
  // Actor info is set up separately on each machine, here with the replica as both owner and
  // avatar. It comes before activation, which works on that info.
  ClientASC->InitAbilityActorInfo(Replica, Replica);
  const FGameplayAbilitySpecHandle Handle = ASC->GiveAbility(FGameplayAbilitySpec(UTargetDataTestAbility::StaticClass()));
  // The ability is given on the server, so its spec has to replicate first. Only then does the
  // handle mean anything to the client's component.
  ASSERT_TRUE(Net->TickUntil([&] { return ClientASC->FindAbilitySpecFromHandle(Handle) != nullptr; }, 60));
  // Server and client each have their own instance of the ability. The client's does the sending
  // and the server's collects the results.
  auto* ServerAbility = Cast<UTargetDataTestAbility>(ASC->FindAbilitySpecFromHandle(Handle)->GetPrimaryInstance());
  auto* ClientAbility = Cast<UTargetDataTestAbility>(ClientASC->FindAbilitySpecFromHandle(Handle)->GetPrimaryInstance());
  ASSERT_TRUE(ClientASC->TryActivateAbility(Handle));
  // The delegate is bound in ActivateAbility, so the server's instance must be running before the
  // first send is judged.
  ASSERT_TRUE(Net->TickUntil([&] { return ServerAbility->IsActive(); }, 10));

  // Takes a client-side pointer, because the sender can name only objects of its own world. The
  // stack fields stay at their defaults, so the inventory alone decides the outcome. The ticks
  // carry the call to the server before the caller looks at the result.
  auto Send = [&](UQD_InventoryComponent* ClientInventory) {
    FQD_InventoryItemTargetData Data;
    Data.TargetedInventory = ClientInventory;
    ClientAbility->SendTargetDataToServer(UKestruneGASFunctionLibrary::AbilityTargetDataFromInventoryItemTarget(Data),
                                          FGameplayTag());
    Net->Tick(3);
  };
  FLogCapture Log;
  // This inventory did replicate to the client, so the reference itself resolves on the server. It
  // is refused because of whose it is, unlike the unknown id in the hand-made call test.
  Send(Net->FindReplica(0, Theirs)->Inventory.Get());
  EXPECT_TRUE(ServerAbility->Received.empty()) << "the ability does not act on another's inventory";
  EXPECT_TRUE(Log.ContainsSubstring("refused GameplayAbilityTargetData_InventoryItemTarget"));

  Send(Replica->Inventory.Get());
  // Exactly one handle: the accepted one arrived, and the refused one was not queued and delivered
  // late.
  ASSERT_EQ(ServerAbility->Received.size(), 1u);
  FGameplayEventData Event;
  Event.TargetData = ServerAbility->Received[0];
  FGameplayAbilityTargetData_InventoryItemTarget Arrived;
  ASSERT_TRUE(UKestruneGASFunctionLibrary::TryGetTargetingInventoryItemTarget(Event, Arrived));
  EXPECT_EQ(Arrived.Data.TargetedInventory.Get(), Character->Inventory.Get()) << "the reference names the server's own";
  // ToString ends in Entry, while the refusal log above names the type ending in Target. Anyone
  // searching logs needs both spellings.
  EXPECT_EQ(Arrived.ToString(), "FGameplayAbilityTargetData_InventoryItemEntry");
}

// A hand-made call of the component's target-data function whose one entry names the object
// GUID InventoryGUID as its inventory, as a hostile client could write it.
TArray<uint8> TargetDataCallNaming(UAbilitySystemComponent* Target, FNetworkGUID TargetGUID, FGameplayAbilitySpecHandle Handle,
                                   FPredictionKey Key, uint32 InventoryGUID) {
  UFunction* Function = Target->GetClass()->FindFunctionByName("ServerSetReplicatedTargetData");
  // The parameter block is raw memory. InitializeParms must run before any value is assigned into
  // it, and DestroyParms has to follow once the arguments are written.
  TArray<uint8> Parms(static_cast<size_t>(Function->GetParmsSize()));
  Function->InitializeParms(Parms.data());
  FBitWriter Args;
  FNetSerializeContext Ctx;
  // Arguments are written one after another in the order this walk gives, with no names between
  // them, so the order of the loop is the order on the wire. The return value is skipped because
  // it is not sent.
  for (const FProperty* P : Function->GetOwnProperties()) {
    if (!P->HasAnyPropertyFlags(CPF_Parm) || P->HasAnyPropertyFlags(CPF_ReturnParm)) continue;
    if (P->GetFName() == FName("AbilityHandle")) *P->ContainerPtrToValuePtr<FGameplayAbilitySpecHandle>(Parms.data()) = Handle;
    if (P->GetFName() == FName("AbilityOriginalPredictionKey")) *P->ContainerPtrToValuePtr<FPredictionKey>(Parms.data()) = Key;
    // The other parameters go through the normal property writer. Only the target-data handle is
    // written by hand, since that is where the chosen id has to go in.
    if (P->GetFName() != FName("ReplicatedTargetDataHandle")) {
      FNetPropertySerializer::WriteProperty(Args, P, Parms.data(), Ctx);
      continue;
    }
    // The handle begins with a packed entry count, then for its entry a validity bit and the
    // struct's script path, which tells the reader what kind to create.
    uint32 Count = 1;
    Args.SerializeIntPacked(Count);
    bool bValid = true;
    Args.SerializeBit(bValid);
    FString Path = FGameplayAbilityTargetData_InventoryItemTarget::StaticStruct()->GetScriptPath();
    Args << Path;
    uint32 Kind = 1;  // a network id
    // The bound of 4 allows the values 0 to 3 for the reference kind. The reader has to use the
    // same bound, or each later field would be read from the wrong bit.
    Args.SerializeInt(Kind, 4);
    Args.SerializeIntPacked(InventoryGUID);
    // Kind 0 is a null reference with no id after it. It stands where the item instance goes, so
    // the entry names an inventory but no stack, and the count written after it is 0.
    uint32 None = 0;
    Args.SerializeInt(None, 4);
    int32 StackCount = 0;
    Args.SerializeBits(&StackCount, 32);
  }
  Function->DestroyParms(Parms.data());
  FBitWriter Packet;
  uint8 Message = 7;  // a remote call
  // The packing calls take their value by reference, so the constant inputs are first copied into
  // local variables.
  uint32 GUID = TargetGUID;
  uint32 Number = static_cast<uint32>(QD::Net::FunctionIndexOf(Target->GetClass(), Function));
  // The length of the arguments is sent ahead of them in bits, not bytes, because they need not
  // end on a byte boundary. AppendBits then joins them on without padding.
  uint64 Bits = static_cast<uint64>(Args.GetNumBits());
  Packet << Message;
  Packet.SerializeIntPacked(GUID);
  Packet.SerializeIntPacked(Number);
  Packet.SerializeIntPacked64(Bits);
  Packet.AppendBits(Args);
  return Packet.GetBuffer();
}

// Puts a packet straight onto the client's end of the transport, bypassing the client's own
// component and its serializer. The same bytes are sent twice, with just the inventory id changed.
TEST_F(InventoryTargetDataTest, AHandMadeCallNamingAnObjectTheClientWasNeverSentIsRefused) {
  UWorld* Server = Net->GetServerWorld();
  auto* Character = Server->SpawnActor<AInventoryTestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  Net->GetServerPlayerController(0)->Possess(Character);
  UKestruneAbilitySystemComponent* ASC = Character->GetKestruneAbilitySystemComponent();
  ASC->InitAbilityActorInfo(Character, Character);
  // Once the replica exists, the character has been sent to the client, and the ids used below
  // belong to objects the server has already replicated.
  ASSERT_TRUE(Net->TickUntil([&] { return Net->FindReplica(0, Character) != nullptr; }));
  const FGameplayAbilitySpecHandle Handle = ASC->GiveAbility(FGameplayAbilitySpec(UTargetDataTestAbility::StaticClass()));
  ASSERT_TRUE(ASC->TryActivateAbility(Handle));
  auto* Ability = Cast<UTargetDataTestAbility>(ASC->FindAbilitySpecFromHandle(Handle)->GetPrimaryInstance());
  // The call has to carry the handle and prediction key of the running activation, because target
  // data is matched to its listener by that pair. A wrong key would also leave Received unchanged,
  // and the refusal would then prove nothing.
  const FPredictionKey Key = Ability->GetCurrentActivationInfo().GetActivationPredictionKey();
  UNetDriver* Driver = Net->GetServerDriver();
  const FNetworkGUID ComponentGUID = Driver->GetGUIDForObject(ASC);
  // Zero stands for no id, so a component that was never assigned one would stop the test here.
  ASSERT_NE(ComponentGUID, 0u);

  // Naming its own inventory by its id, the same hand-made call is heard.
  const FNetworkGUID Own = Driver->GetGUIDForObject(Character->Inventory.Get());
  ASSERT_NE(Own, 0u);
  Net->GetClientEnd(0)->Send(ENetLane::Reliable, TargetDataCallNaming(ASC, ComponentGUID, Handle, Key, Own));
  Net->Tick(2);
  // This is the control for the refusal below: it shows that the hand-written layout, function
  // number and key are all right.
  ASSERT_EQ(Ability->Received.size(), 1u);

  // An id the client was never sent is refused with the whole call.
  Net->GetClientEnd(0)->Send(ENetLane::Reliable, TargetDataCallNaming(ASC, ComponentGUID, Handle, Key, Own + 100000));
  Net->Tick(2);
  // The count stays at the 1 from the first call, so the handle is not delivered even with its bad
  // reference set to null.
  EXPECT_EQ(Ability->Received.size(), 1u) << "the ability does not act";
}

// The event holds an interactable entry at index 0 and a climb entry at index 1. Finding the climb
// entry therefore means passing over one of another kind, and asking for a kind that is absent
// returns false.
TEST(KestruneGASFunctionLibrary, UnpackingFindsTheFirstEntryOfItsKind) {
  FQD_InteractableTargetData Interactable;
  Interactable.InteractableComponentTargetData.Location = FVector(1, 2, 3);
  FQD_ClimbData Climb;
  Climb.ClimbDifficulty = 7.f;
  FGameplayEventData Event;
  // Adding appends to the event's handle rather than replacing it, which is why Num is 2 after the
  // second call.
  UKestruneGASFunctionLibrary::AddTargetDataHandle(Event, UKestruneGASFunctionLibrary::AbilityTargetDataFromInteractableTarget(Interactable));
  UKestruneGASFunctionLibrary::AddTargetDataHandle(Event, UKestruneGASFunctionLibrary::AbilityTargetDataFromClimbTarget(Climb));
  ASSERT_EQ(Event.TargetData.Num(), 2);
  FGameplayAbilityTargetData_ClimbData OutClimb;
  ASSERT_TRUE(UKestruneGASFunctionLibrary::TryGetClimbTargetByHandle(Event.TargetData, OutClimb));
  EXPECT_EQ(OutClimb.Data.ClimbDifficulty, 7.f);
  FGameplayAbilityTargetData_InteractableData OutInteractable;
  ASSERT_TRUE(UKestruneGASFunctionLibrary::TryGetTargetingInteractableData(Event, OutInteractable));
  EXPECT_EQ(OutInteractable.Data.InteractableComponentTargetData.Location, FVector(1, 2, 3));
  FGameplayAbilityTargetData_RangedFireTarget OutShot;
  EXPECT_FALSE(UKestruneGASFunctionLibrary::TryGetTargetingRangedFireTarget(Event, OutShot));
  FGameplayAbilityTargetData_LocationInfo OutLocation;
  EXPECT_FALSE(UKestruneGASFunctionLibrary::TryGetTargetingLocationInfo(Event, OutLocation));
}

// Pins the answers for null input. With an empty container, "has all" is true because nothing is
// missing, and "has any" is false because there is nothing to match.
TEST(KestruneGASFunctionLibrary, TagQueriesOnObjectsWithoutTags) {
  EXPECT_TRUE(UKestruneGASFunctionLibrary::HasAllMatchingGameplayTags(nullptr, FGameplayTagContainer()));
  EXPECT_FALSE(UKestruneGASFunctionLibrary::HasAnyMatchingGameplayTags(nullptr, FGameplayTagContainer()));
  EXPECT_FALSE(UKestruneGASFunctionLibrary::HasMatchingGameplayTag(nullptr, Tag("GASLibraryTest.A")));
  EXPECT_TRUE(UKestruneGASFunctionLibrary::GetOwnedGameplayTags(nullptr).IsEmpty());
  auto* Montage = NewObject<UAnimMontage>();
  // A missing section and a null montage both give -1, which cannot be mistaken for a real length,
  // not even that of an empty section.
  EXPECT_EQ(UKestruneGASFunctionLibrary::GetMontageSectionLength(Montage, "NoSuchSection"), -1.f);
  EXPECT_EQ(UKestruneGASFunctionLibrary::GetMontageSectionLength(nullptr, "Default"), -1.f);
  FLogCapture Log;
  EXPECT_FALSE(UKestruneGASFunctionLibrary::DoesGameplayEffectModifyAttribute(nullptr, FGameplayAttribute()));
  EXPECT_TRUE(Log.ContainsSubstring("UKestruneGASFunctionLibrary::DoesGameplayEffectModifyAttribute Passed a null GameplayEffect"));
}

// These tests run on the server's world alone, so no client is connected and nothing has to be
// waited for.
class GASLibraryWorldTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 0;
    return Options;
  }
};

// With A.B.C as the blocking tag, A.B and A.B.C are blocked and A.B.C.D is not: a tag matches
// itself and its parents, not its children. Changing the direction of that match would swap the
// first and third results.
TEST_F(GASLibraryWorldTest, TagAssetUserDataBlocksItsTagsAndTheirParentsOnly) {
  auto* Actor = Net->GetServerWorld()->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  auto* Mesh = NewObject<UStaticMeshComponent>(Actor, "Mesh");
  Actor->SetRootComponent(Mesh);
  UKestruneTagAssetUserData* UserData = UKestruneAssetUserDataBlueprintFunctionLibrary::AddTagAssetUserData(Actor);
  ASSERT_NE(UserData, nullptr);
  UserData->BlockingTags.AddTag(Tag("GASLibraryTest.A.B.C"));
  // Whatever the component says: it blocks something else entirely.
  Actor->GetKestruneAbilitySystemComponent()->BlockAbilitiesWithTags(FGameplayTagContainer(Tag("GASLibraryTest.A.B.C.D")));
  EXPECT_TRUE(UKestruneGASFunctionLibrary::IsBlockedByTag(Actor, Tag("GASLibraryTest.A.B")));
  EXPECT_TRUE(UKestruneGASFunctionLibrary::IsBlockedByTag(Actor, Tag("GASLibraryTest.A.B.C")));
  EXPECT_FALSE(UKestruneGASFunctionLibrary::IsBlockedByTag(Actor, Tag("GASLibraryTest.A.B.C.D")));
  // An empty tag counts as not blocked, so callers may pass an unset tag without being stopped.
  EXPECT_FALSE(UKestruneGASFunctionLibrary::IsBlockedByTag(Actor, FGameplayTag()));
}

// Applies one effect class three times, at levels 1, 1.0001 and 1. The lookup by class and level,
// the spec copies and the inhibited flag are then checked against those three handles.
TEST_F(GASLibraryWorldTest, EffectsOfTheSameClassAndLevelAreFoundAndSpecsCopied) {
  auto* Actor = Net->GetServerWorld()->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  UKestruneAbilitySystemComponent* ASC = Actor->GetKestruneAbilitySystemComponent();
  ASC->InitAbilityActorInfo(Actor, Actor);
  const UGameplayEffect* Def = GetDefault<UTargetDataTestEffect>();
  const FActiveGameplayEffectHandle First = ASC->ApplyGameplayEffectToSelf(Def, 1.f, ASC->MakeEffectContext());
  ASSERT_TRUE(First.IsValid());
  EXPECT_TRUE(UKestruneGASFunctionLibrary::GetActiveGEHandlesWithEqualClassAndLevel(ASC, First).empty()) << "only itself";
  // The level differs by only 0.0001, so the search must compare levels exactly. With a small
  // tolerance this handle would join the result and the expected size of 1 would fail.
  const FActiveGameplayEffectHandle Close = ASC->ApplyGameplayEffectToSelf(Def, 1.0001f, ASC->MakeEffectContext());
  const FActiveGameplayEffectHandle Same = ASC->ApplyGameplayEffectToSelf(Def, 1.f, ASC->MakeEffectContext());
  const TArray<FActiveGameplayEffectHandle> Equal = UKestruneGASFunctionLibrary::GetActiveGEHandlesWithEqualClassAndLevel(ASC, First);
  ASSERT_EQ(Equal.size(), 1u);
  // The handle passed in is left out of its own result, so of the two effects at level 1 only the
  // later one is returned.
  EXPECT_EQ(Equal[0], Same);
  FGameplayEffectSpec Spec;
  ASSERT_TRUE(UKestruneGASFunctionLibrary::FindGameplayEffectSpecFromGEHandle(Close, Spec, false));
  EXPECT_EQ(Spec.GetLevel(), 1.0001f);
  EXPECT_EQ(UKestruneGASFunctionLibrary::GetActiveGameplayEffectLevel(Close), std::optional<float>(1.0001f));
  FActiveGameplayEffectHandle Unowned;
  // Copies the number but not the owner. A handle needs both to be resolved, so the lookup fails
  // even when inhibited effects are allowed.
  Unowned.Handle = Close.Handle;
  EXPECT_FALSE(UKestruneGASFunctionLibrary::FindGameplayEffectSpecFromGEHandle(Unowned, Spec, true)) << "no owning component";
  // Sets the flag directly on the active effect. The last argument of the lookup decides whether
  // such an effect is reported: false hides it and true returns it.
  ASC->GetActiveGameplayEffectMutable(Close)->bIsInhibited = true;
  EXPECT_FALSE(UKestruneGASFunctionLibrary::FindGameplayEffectSpecFromGEHandle(Close, Spec, false));
  EXPECT_TRUE(UKestruneGASFunctionLibrary::FindGameplayEffectSpecFromGEHandle(Close, Spec, true));
  TArray<FGameplayEffectSpec> All;
  UKestruneGASFunctionLibrary::GetAllActiveGameplayEffectSpecs(ASC, All);
  // The list of all specs still includes the inhibited effect: First, Close and Same make 3.
  EXPECT_EQ(All.size(), 3u);
  FLogCapture Log;
  // A null component gives an empty result and a log line rather than a crash. The spec lookup
  // below does the same with an empty optional.
  EXPECT_TRUE(UKestruneGASFunctionLibrary::GetActiveGEHandlesWithEqualClassAndLevel(nullptr, First).empty());
  EXPECT_TRUE(Log.ContainsSubstring("UKestruneGASFunctionLibrary::GetActiveGEHandlesWithEqualClassAndLevel Passed a null AbilitySystemComponent"));
  EXPECT_FALSE(UKestruneGASFunctionLibrary::GetGameplayEffectSpecFromActiveEffectSpecHandle(nullptr, First).has_value());
  EXPECT_TRUE(Log.ContainsSubstring("GetGameplayEffectSpecHandleFromActiveEffectSpecHandle() called with an invalid Ability System Component"));
}

}  // namespace
