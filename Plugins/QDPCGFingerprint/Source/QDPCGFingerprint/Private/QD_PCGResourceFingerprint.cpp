/*
 * Reduces what a component placed to integer entries, sorts them and hashes them in that order.
 * BuildResourceFingerprint walks the managed resources and gathers entries through MakeEntry and
 * AddSplinePoints, with names stored once in an FNames table. Once the walk is over, the table
 * gives the names their ranks, EntryLess sorts by rank and transform, and the sorted entries feed
 * both the CRC and the optional text lines. Rounding happens before sorting, so differences too
 * small to survive it affect neither order nor CRC.
 */
#include "QD_PCGResourceFingerprint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "Framework/StaticMeshComponent.h"
#include "PCG/PCGComponent.h"
#include "World/Actor.h"
#include "World/SplineComponent.h"

namespace QD_PCGFingerprint {
namespace {
// One placed item or spline point in whole numbers, so that comparing and hashing are exact. Rank
// is filled in only after all names are known.
struct FEntry {
  int32 Name = 0;   // index into the call's name table
  int32 Rank = 0;   // the name's place among the names compared ignoring ASCII case
  int64 Translation[3] = {0, 0, 0};
  int32 Rotation[4] = {0, 0, 0, 0};
  int32 Scale[3] = {0, 0, 0};
};

// Rounds half up (floor(v + 0.5)); values past the type's range (or not numbers) are clamped,
// so that a stray transform cannot overflow the conversion.
template <typename T>
T Quantise(double Value, double Factor) {
  // Halves go up on both sides of zero: a scaled 2.5 gives 3 and -2.5 gives -2.
  const double Scaled = std::floor(Value * Factor + 0.5);
  // Only NaN differs from itself. It would fail both range checks below and reach the cast, which
  // is undefined for it.
  if (!(Scaled == Scaled)) return 0;
  if (Scaled <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  // The int64 maximum rounds up to 2^63 as a double, so this must be >=: casting 2^63 itself would
  // overflow.
  if (Scaled >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(Scaled);
}

FEntry MakeEntry(int32 Name, const FVector& Location, const FQuat& Rotation, const FVector& Scale) {
  FEntry Entry;
  Entry.Name = Name;
  const double T[3] = {Location.X, Location.Y, Location.Z};
  const double R[4] = {Rotation.X, Rotation.Y, Rotation.Z, Rotation.W};
  const double S[3] = {Scale.X, Scale.Y, Scale.Z};
  // The factors set the precision: two decimals for location, four for rotation, three for scale.
  // A location of 1.006 gives 101, and the identity rotation's W of 1 gives 10000.
  for (int32 I = 0; I < 3; ++I) Entry.Translation[I] = Quantise<int64>(T[I], 100.0);
  for (int32 I = 0; I < 4; ++I) Entry.Rotation[I] = Quantise<int32>(R[I], 10000.0);
  for (int32 I = 0; I < 3; ++I) Entry.Scale[I] = Quantise<int32>(S[I], 1000.0);
  return Entry;
}

FEntry MakeEntry(int32 Name, const FTransform& Transform) {
  return MakeEntry(Name, Transform.GetLocation(), Transform.GetRotation(), Transform.GetScale3D());
}

// Names repeat (every instance of a mesh carries its mesh's): each is kept once.
class FNames {
 public:
  int32 Intern(const FString& Name) {
    // The next free position is offered as the index. It is used only when the name is new, which
    // keeps Index and Names in step.
    const auto [It, bAdded] = Index.try_emplace(Name, Num(Names));
    if (bAdded) Names.push_back(Name);
    return It->second;
  }
  const FString& operator[](int32 I) const { return Names[static_cast<size_t>(I)]; }
  // Ranks in ascending order ignoring ASCII case; names equal that way share a rank.
  TArray<int32> Ranks() const {
    TArray<int32> Order(Names.size());
    for (size_t I = 0; I < Order.size(); ++I) Order[I] = static_cast<int32>(I);
    // Sorts positions rather than names, because entries refer to names by position.
    std::sort(Order.begin(), Order.end(), [this](int32 A, int32 B) { return QD::Ascii::Compare((*this)[A], (*this)[B]) < 0; });
    TArray<int32> Rank(Names.size());
    int32 Next = -1;
    for (size_t I = 0; I < Order.size(); ++I) {
      // The rank goes up only where the name differs from its neighbour. Names {b, A, a} get the
      // ranks {1, 0, 0}.
      if (I == 0 || QD::Ascii::Compare((*this)[Order[I - 1]], (*this)[Order[I]]) != 0) ++Next;
      Rank[static_cast<size_t>(Order[I])] = Next;
    }
    return Rank;
  }

 private:
  TArray<FString> Names;
  TMap<FString, int32> Index;
};

void AddSplinePoints(const USplineComponent& Spline, const FString& Key, FNames& Names, TArray<FEntry>& Entries,
                     FQD_PCGResourceFingerprint& Out) {
  for (int32 I = 0; I < Spline.GetNumberOfSplinePoints(); ++I) {
    // The point's number is part of the name, so the order of points along the spline counts.
    // Names sort as text, which puts "/10" before "/2".
    Entries.push_back(MakeEntry(Names.Intern(FString::Printf("%s/%d", *Key, I)),
                                Spline.GetLocationAtSplinePoint(I, ESplineCoordinateSpace::World),
                                Spline.GetRotationAtSplinePoint(I, ESplineCoordinateSpace::World).Quaternion(),
                                Spline.GetScaleAtSplinePoint(I)));
    ++Out.NumSplinePoints;
  }
}

bool EntryLess(const FEntry& A, const FEntry& B) {
  // Compares ranks in place of strings. Name is left out because table positions depend on the
  // order in which resources were met.
  return std::tie(A.Rank, A.Translation[0], A.Translation[1], A.Translation[2], A.Rotation[0], A.Rotation[1], A.Rotation[2],
                  A.Rotation[3], A.Scale[0], A.Scale[1], A.Scale[2]) <
         std::tie(B.Rank, B.Translation[0], B.Translation[1], B.Translation[2], B.Rotation[0], B.Rotation[1], B.Rotation[2],
                  B.Rotation[3], B.Scale[0], B.Scale[1], B.Scale[2]);
}
}  // namespace

bool BuildResourceFingerprint(const UPCGComponent* Component, FQD_PCGResourceFingerprint& Out, TArray<FString>* OutLines) {
  // Reset before the null check, so a failed call leaves no counts from an earlier use.
  Out = FQD_PCGResourceFingerprint();
  if (!Component) return false;
  TArray<FEntry> Entries;
  FNames Names;
  Component->ForEachManagedResource([&](UPCGManagedResource* Resource) {
    ++Out.NumResources;
    if (const auto* ISM = Cast<UPCGManagedISMComponent>(Resource)) {
      // The managed record holds its instances in world space, as the instanced component would.
      const int32 Name =
          Names.Intern(ISM->Mesh.IsNull() ? UInstancedStaticMeshComponent::StaticClass()->GetPathName() : ISM->Mesh.ToString());
      Entries.reserve(Entries.size() + ISM->Instances.size());
      // A resource without instances adds no entry and shows only in NumResources. Its name stays
      // in the table, where an unused name does not alter the order of the others.
      for (const FTransform& Instance : ISM->Instances) {
        Entries.push_back(MakeEntry(Name, Instance));
        ++Out.NumInstances;
      }
    } else if (const auto* Actors = Cast<UPCGManagedActors>(Resource)) {
      for (const TWeakObjectPtr<AActor>& Weak : Actors->GeneratedActors) {
        const AActor* Actor = Weak.Get();
        // Actors that are gone or being destroyed are skipped and not counted.
        if (!IsValid(Actor)) continue;
        const FString ClassPath = Actor->GetClass()->GetPathName();
        const USceneComponent* Root = Actor->GetRootComponent();
        // An actor without a root component still gets an entry, at the identity transform.
        Entries.push_back(MakeEntry(Names.Intern(ClassPath), Root ? Root->GetComponentTransform() : FTransform::Identity));
        ++Out.NumActors;
        TArray<USplineComponent*> Splines;
        Actor->GetComponents<USplineComponent>(Splines);
        for (const USplineComponent* Spline : Splines) {
          // The '#' part keeps an actor's splines apart from the actor's own entry. Splines of one
          // class share the key.
          AddSplinePoints(*Spline, ClassPath + "#" + Spline->GetClass()->GetName(), Names, Entries, Out);
        }
      }
    } else if (const auto* Managed = Cast<UPCGManagedComponent>(Resource)) {
      const UActorComponent* Placed = Managed->GeneratedComponent.Get();
      // Leaves the callback for this resource only. The walk goes on, and the resource has already
      // been counted.
      if (!IsValid(Placed)) return;
      const FString ClassPath = Placed->GetClass()->GetPathName();
      const auto* Scene = Cast<USceneComponent>(const_cast<UActorComponent*>(Placed));
      Entries.push_back(MakeEntry(Names.Intern(ClassPath), Scene ? Scene->GetComponentTransform() : FTransform::Identity));
      if (const auto* Spline = Cast<USplineComponent>(const_cast<UActorComponent*>(Placed))) {
        // A spline placed directly gives one entry for the component and one for each point, the
        // latter named by class path and point number.
        AddSplinePoints(*Spline, ClassPath, Names, Entries, Out);
      }
    } else {
      // Other kinds of resource still affect the CRC through their class name.
      Entries.push_back(MakeEntry(Names.Intern(Resource->GetClass()->GetPathName()), FTransform::Identity));
    }
  });

  // Has to follow the walk, since a name found late can shift the ranks of earlier ones.
  const TArray<int32> Ranks = Names.Ranks();
  for (FEntry& Entry : Entries) Entry.Rank = Ranks[static_cast<size_t>(Entry.Name)];
  std::sort(Entries.begin(), Entries.end(), EntryLess);
  FCrcStream Crc;
  if (OutLines) OutLines->reserve(OutLines->size() + Entries.size());
  for (const FEntry& Entry : Entries) {
    // The text is hashed, not the index or rank: those numbers have meaning only within this call.
    Crc.AddString(Names[Entry.Name]);
    for (int64 V : Entry.Translation) Crc.Add<int64>(V);
    for (int32 V : Entry.Rotation) Crc.Add<int32>(V);
    for (int32 V : Entry.Scale) Crc.Add<int32>(V);
    if (OutLines) {
      // Lines are added after whatever the caller's array already holds. They show the same
      // rounded numbers as the CRC takes.
      OutLines->push_back(FString::Printf("%s|%lld|%lld|%lld|%d|%d|%d|%d|%d|%d|%d", *Names[Entry.Name],
                                          static_cast<long long>(Entry.Translation[0]), static_cast<long long>(Entry.Translation[1]),
                                          static_cast<long long>(Entry.Translation[2]), Entry.Rotation[0], Entry.Rotation[1],
                                          Entry.Rotation[2], Entry.Rotation[3], Entry.Scale[0], Entry.Scale[1], Entry.Scale[2]));
    }
  }
  Out.Crc = Crc.Get();
  return true;
}

}  // namespace QD_PCGFingerprint
