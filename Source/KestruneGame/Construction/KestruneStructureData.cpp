/*
 * Registers the structure-data types with the reflection system and answers tag queries over their
 * meshes and sockets. The queries keep no state: they scan the given array in order and copy out
 * matches, so results stay in source order. SocketPasses holds the required-and-excluded rule for
 * the container filters. CollectSockets holds the loop that the four HasSnapSocket functions
 * share, each supplying only its own tag test.
 */
#include "KestruneGame/Construction/KestruneStructureData.h"

#include "Object/CoreStructs.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FKestruneMesh, KestruneGame) {
  constexpr EPropertyFlags Script = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, MeshAsset, Script);
  QD_PROPERTY(R, ShowInGame, Script);
  // The name must match the struct member, so its spelling can only be changed in both places
  // together.
  QD_PROPERTY(R, LocalTranform, Script);
  QD_PROPERTY(R, TagStrings, Script);
  QD_PROPERTY(R, Tags, Script);
}

QD_IMPLEMENT_STRUCT(FKestruneSnapSocket, KestruneGame) {
  // LocalTransform and Tags can be edited but are not exposed to scripts, while LocalPosition and
  // TagStrings are readable by scripts and not editable.
  QD_PROPERTY(R, LocalTransform, CPF_Edit);
  QD_PROPERTY(R, LocalPosition, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, TagStrings, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Tags, CPF_Edit);
}

QD_IMPLEMENT_STRUCT(FKestruneStructureData, KestruneGame) {
  constexpr EPropertyFlags Script = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, Name, Script);
  QD_PROPERTY(R, IsSnapTile, Script);
  QD_PROPERTY(R, MainMesh, Script);
  QD_PROPERTY(R, ArtMeshes, Script);
  QD_PROPERTY(R, MeshSockets, Script);
  QD_PROPERTY(R, SnapSockets, Script);
  QD_PROPERTY(R, FloorNeighbourPositions, Script);
  QD_PROPERTY(R, WallNeighbourPositions, Script);
  QD_PROPERTY(R, ObjectTagStrings, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, ObjectTags, Script);
}

QD_IMPLEMENT_CLASS(UKestruneStructureDataFunctionLibrary, KestruneGame) {}

namespace {
// Any tag of Required (every socket when Required is empty) and none of Excluded.
bool SocketPasses(const FKestruneSnapSocket& Socket, const FGameplayTagContainer& Required,
                  const FGameplayTagContainer& Excluded) {
  // The IsEmpty test is needed because HasAny on an empty container is false, so without it an
  // empty Required would reject every socket. Exclusion wins over a match: Required {A, B} and
  // Excluded {C} accept a socket tagged {A} and reject one tagged {A, C}.
  return (Required.IsEmpty() || Socket.Tags.HasAny(Required)) && !Socket.Tags.HasAny(Excluded);
}

template <typename FTest>
bool CollectSockets(const FKestruneStructureData& Data, TArray<FKestruneSnapSocket>& Out, FTest&& Test) {
  // Out may be the caller's own SnapSockets array: the public functions take the structure by
  // value, so this clears the caller's array and not the copy being scanned.
  Out.clear();
  for (const FKestruneSnapSocket& Socket : Data.SnapSockets) {
    if (Test(Socket.Tags)) Out.push_back(Socket);
  }
  return !Out.empty();
}
}  // namespace

TArray<FKestruneMesh> UKestruneStructureDataFunctionLibrary::FilterMeshByTags(const TArray<FKestruneMesh>& MeshDataArray,
                                                                             const FGameplayTagContainer& RequiredTags,
                                                                             const FGameplayTagContainer& ExcludedTags) {
  TArray<FKestruneMesh> Out;
  for (const FKestruneMesh& Mesh : MeshDataArray) {
    // For RequiredTags {A, B}, a mesh tagged {A} is dropped, though a socket with the same tags
    // would pass SocketPasses.
    if ((RequiredTags.IsEmpty() || Mesh.Tags.HasAll(RequiredTags)) && !Mesh.Tags.HasAny(ExcludedTags)) {
      Out.push_back(Mesh);
    }
  }
  return Out;
}

TArray<FVector> UKestruneStructureDataFunctionLibrary::GetSnapSocketsLocations(
    const TArray<FKestruneSnapSocket>& SnapSocketDataArray) {
  TArray<FVector> Out;
  // One entry per socket with no filtering, so index 2 of the result belongs to socket 2 of the
  // input.
  for (const FKestruneSnapSocket& Socket : SnapSocketDataArray) Out.push_back(Socket.LocalPosition);
  return Out;
}

void UKestruneStructureDataFunctionLibrary::GetSocketByTag(const TArray<FKestruneSnapSocket>& SnapSocketDataArray,
                                                           TArray<FKestruneSnapSocket>& OutSnapSockets,
                                                           FGameplayTag RequiredTag,
                                                           const FGameplayTagContainer& ExcludedTags) {
  for (const FKestruneSnapSocket& Socket : SnapSocketDataArray) {
    // An invalid RequiredTag means no requirement here, whereas HasSnapSocketWithTag lets an
    // invalid tag match nothing.
    if ((!RequiredTag.IsValid() || Socket.Tags.HasTag(RequiredTag)) && !Socket.Tags.HasAny(ExcludedTags)) {
      OutSnapSockets.push_back(Socket);
    }
  }
}

void UKestruneStructureDataFunctionLibrary::GetSocketsByTags(const TArray<FKestruneSnapSocket>& SnapSocketDataArray,
                                                             TArray<FKestruneSnapSocket>& OutSnapSockets,
                                                             const FGameplayTagContainer& RequiredTags,
                                                             const FGameplayTagContainer& ExcludedTags) {
  for (const FKestruneSnapSocket& Socket : SnapSocketDataArray) {
    if (SocketPasses(Socket, RequiredTags, ExcludedTags)) OutSnapSockets.push_back(Socket);
  }
}

void UKestruneStructureDataFunctionLibrary::GetSocketsAsWorldLocation(
    const FTransform& Origin, const TArray<FKestruneSnapSocket>& SnapSocketDataArray, TArray<FVector>& OutLocations,
    const FGameplayTagContainer& RequiredTags, const FGameplayTagContainer& ExcludedTags) {
  for (const FKestruneSnapSocket& Socket : SnapSocketDataArray) {
    if (SocketPasses(Socket, RequiredTags, ExcludedTags)) {
      // Origin scales, rotates and then moves the position. With no rotation, a scale of 2 and a
      // translation of (100, 0, 0), a socket at (0, 50, 0) comes out at (100, 100, 0).
      OutLocations.push_back(Origin.TransformPosition(Socket.LocalPosition));
    }
  }
}

bool UKestruneStructureDataFunctionLibrary::HasSnapSocketWithTag(FKestruneStructureData KestrunestructureData,
                                                                 FGameplayTag InTag,
                                                                 TArray<FKestruneSnapSocket>& OutSnapSockets) {
  // HasTag also accepts child tags, so asking for A finds a socket tagged A.B.
  return CollectSockets(KestrunestructureData, OutSnapSockets,
                        [&](const FGameplayTagContainer& Tags) { return InTag.IsValid() && Tags.HasTag(InTag); });
}

bool UKestruneStructureDataFunctionLibrary::HasSnapSocketWithTagExact(FKestruneStructureData KestrunestructureData,
                                                                      FGameplayTag InTag,
                                                                      TArray<FKestruneSnapSocket>& OutSnapSockets) {
  // Parent tags do not count here: asking for A skips a socket tagged only A.B.
  return CollectSockets(KestrunestructureData, OutSnapSockets,
                        [&](const FGameplayTagContainer& Tags) { return InTag.IsValid() && Tags.HasTagExact(InTag); });
}

bool UKestruneStructureDataFunctionLibrary::HasSnapSocketWithAny(FKestruneStructureData KestrunestructureData,
                                                                 const FGameplayTagContainer& InTags,
                                                                 TArray<FKestruneSnapSocket>& OutSnapSockets) {
  // An empty InTags matches no socket, so the result is false and the output is left empty.
  return CollectSockets(KestrunestructureData, OutSnapSockets,
                        [&](const FGameplayTagContainer& Tags) { return Tags.HasAny(InTags); });
}

bool UKestruneStructureDataFunctionLibrary::HasSnapSocketWithAnyExact(FKestruneStructureData KestrunestructureData,
                                                                      const FGameplayTagContainer& InTags,
                                                                      TArray<FKestruneSnapSocket>& OutSnapSockets) {
  return CollectSockets(KestrunestructureData, OutSnapSockets,
                        [&](const FGameplayTagContainer& Tags) { return Tags.HasAnyExact(InTags); });
}
