/*
 * Shows eight pointers aimed at one test object on the debug menu and reports for each whether it
 * is set and whether it is valid. BeginPlay registers the component with the menu and has
 * PointAtNewObject make the first object. GetDebugData turns the pointers' present state into two
 * paragraphs and the buttons; OnDebugButtonClicked recognises a button by its text and then
 * changes pointers, marks the object or runs a collection. The file-local Made map, shared by all
 * components of this class, lets a plain pointer be judged without reading through it.
 */
#include "KestruneGame/Debug/KestruneNullpointerTest.h"

#include "KestruneGame/Core/DebugMenu/KestruneDebugMenuFunctionLibrary.h"
#include "KestruneGame/Core/DebugMenu/KestruneDebugMenuSubsystem.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UObjectPointerTest, KestruneGame) { QD_PROPERTY(R, JustAnInt, CPF_None); }
// Only the first of the three pointers is registered. The plain and the weak one stay out of
// reflection, which is the contrast the panel shows, so registering them would spoil the test.
QD_IMPLEMENT_STRUCT(FIsPointerValidStruct, KestruneGame) { QD_PROPERTY(R, PointerWithUproperty, CPF_None); }
QD_IMPLEMENT_CLASS(UKestruneNullpointerTest, KestruneGame) {
  R.Config("Engine");
  R.Interface<UKestruneDebugMenu>();
  // PointerNoUproperty_UCLASS and StructNoUproperty are left out of this list for the same reason.
  QD_PROPERTY(R, PointerWithUproperty_UCLASS, CPF_None);
  QD_PROPERTY(R, StructWithUproperty, CPF_None);
}

namespace {
// Every test object made, weakly, by address: the plain pointers are judged through these.
TMap<const UObjectPointerTest*, TWeakObjectPtr<UObjectPointerTest>>& Made() {
  // A function-local static is built on first use, so the map exists whenever a component asks for
  // it.
  static TMap<const UObjectPointerTest*, TWeakObjectPtr<UObjectPointerTest>> Objects;
  return Objects;
}
}  // namespace

UKestruneNullpointerTest::UKestruneNullpointerTest() { PrimaryComponentTick.bCanEverTick = false; }

bool UKestruneNullpointerTest::IsPlainPointerValid(const UObjectPointerTest* Plain) {
  if (!Plain) return false;
  // Only the address is compared; the object behind it is not touched. After a collection the
  // address is still in the map but its weak pointer is dead, so the plain pointer shows as set
  // and invalid.
  const auto It = Made().find(Plain);
  return It != Made().end() && It->second.IsValid();
}

void UKestruneNullpointerTest::PointAtNewObject() {
  auto* Object = NewObject<UObjectPointerTest>(this);
  // An address freed and used again by a newer object is that object's now.
  Made()[Object] = Object;
  // Drops the entries whose objects are gone, so the map does not grow with each new object.
  // Passing true keeps an object that is only marked as garbage, since it still occupies its
  // address. erase returns the next iterator; advancing the erased one would be invalid.
  for (auto It = Made().begin(); It != Made().end();) {
    It = It->second.IsValid(true) ? std::next(It) : Made().erase(It);
  }
  PointerWithUproperty_UCLASS = Object;
  PointerNoUproperty_UCLASS = Object;
  // Both structures get the same object in all three pointers, so any later difference between the
  // lines comes from the kind of pointer and not from the target.
  for (FIsPointerValidStruct* Struct : {&StructWithUproperty, &StructNoUproperty}) {
    Struct->PointerWithUproperty = Object;
    Struct->PointerNoUproperty = Object;
    Struct->PointerWeakObject = Object;
  }
  CreatedObjects.push_back(Object);
}

void UKestruneNullpointerTest::BeginPlay() {
  Super::BeginPlay();
  const UWorld* World = GetWorld();
  // A component without a world passes a null game instance; when no menu is found, the test
  // object is still made below.
  if (UKestruneDebugMenuSubsystem* Menu = UKestruneDebugMenuSubsystem::Get(World ? World->GetGameInstance() : nullptr)) {
    Menu->AddDebugMenuInterface(TScriptInterface<IKestruneDebugMenu>(this));
  }
  // An object already assigned and still valid is kept, so a new one is made only when there is
  // none to show.
  if (!IsValid(PointerWithUproperty_UCLASS.Get())) PointAtNewObject();
}

FDebugData UKestruneNullpointerTest::GetDebugData() {
  // Each pointer's four lines: set, null, valid, not valid.
  struct FTexts {
    const char* Set;
    const char* Null;
    const char* Valid;
    const char* Invalid;
  };
  struct FLine {
    FTexts Texts;
    bool bSet;
    bool bValid;
  };
  // Set and valid are separate questions here: an object marked as garbage but still pointed at
  // reads HAS PTR and INVALID.
  const auto Reflected = [](const FTexts& T, const TObjectPtr<UObjectPointerTest>& P) {
    return FLine{T, P.Get() != nullptr, IsValid(P.Get())};
  };
  const auto Plain = [](const FTexts& T, const UObjectPointerTest* P) { return FLine{T, P != nullptr, IsPlainPointerValid(P)}; };
  // A weak pointer has no raw address to show, so both answers come from IsValid. For the same
  // marked object it reads NULLPTR and INVALID, unlike the reflected pointer.
  const auto Weak = [](const FTexts& T, const TWeakObjectPtr<UObjectPointerTest>& P) {
    return FLine{T, P.IsValid(), P.IsValid()};
  };
  const FLine Lines[] = {
      Reflected({"PointerWithUproperty_UCLASS HAS PTR", "PointerWithUproperty_UCLASS NULLPTR",
                 "PointerWithUproperty_UCLASS VALID", "PointerWithUproperty_UCLASS INVALID"},
                PointerWithUproperty_UCLASS),
      Plain({"PointerNoUproperty_UCLASS HAS PTR", "PointerNoUproperty_UCLASS NULLPTR", "PointerNoUproperty_UCLASS VALID",
             "PointerNoUproperty_UCLASS INVALID"},
            PointerNoUproperty_UCLASS),
      Reflected({"StructWithUproperty.PointerWithUproperty HAS PTR", "StructWithUproperty.PointerWithUproperty NULLPTR",
                 "StructWithUproperty.PointerWithUproperty VALID", "StructWithUproperty.PointerWithUproperty INVALID"},
                StructWithUproperty.PointerWithUproperty),
      Plain({"StructWithUproperty.PointerNoUproperty HAS PTR", "StructWithUproperty.PointerNoUproperty NULLPTR",
             "StructWithUproperty.PointerNoUproperty VALID", "StructWithUproperty.PointerNoUproperty INVALID"},
            StructWithUproperty.PointerNoUproperty),
      Weak({"StructWithUproperty.PointerWeakObject HAS PTR", "StructWithUproperty.PointerWeakObject NULLPTR",
            "StructWithUproperty.PointerWeakObject VALID", "StructWithUproperty.PointerWeakObject INVALID"},
           StructWithUproperty.PointerWeakObject),
      Reflected({"StructNoUproperty.PointerWithUproperty HAS PTR", "StructNoUproperty.PointerWithUproperty NULLPTR",
                 "StructNoUproperty.PointerWithUproperty VALID", "StructNoUproperty.PointerWithUproperty INVALID"},
                StructNoUproperty.PointerWithUproperty),
      Plain({"StructNoUproperty.PointerNoUproperty HAS PTR", "StructNoUproperty.PointerNoUproperty NULLPTR",
             "StructNoUproperty.PointerNoUproperty VALID", "StructNoUproperty.PointerNoUproperty INVALID"},
            StructNoUproperty.PointerNoUproperty),
      Weak({"StructNoUproperty.PointerWeakObject HAS PTR", "StructNoUproperty.PointerWeakObject NULLPTR",
            "StructNoUproperty.PointerWeakObject VALID", "StructNoUproperty.PointerWeakObject INVALID"},
           StructNoUproperty.PointerWeakObject),
  };
  using Lib = UKestruneDebugMenuFunctionLibrary;
  FDebugData Data;
  Data.Headline = FText::FromString("Nullpointer Test");
  FTitleWithParagraph Set = Lib::GetTitleWithParagraph(FText::FromString("Pointer != nullptr"));
  FTitleWithParagraph Valid = Lib::GetTitleWithParagraph(FText::FromString("IsValid(Pointer)"));
  // Each pointer adds one entry to both paragraphs in the same pass, so entry n of one and entry n
  // of the other describe the same pointer.
  for (const FLine& Line : Lines) {
    Set.Paragraphs.push_back(FText::FromString(Line.bSet ? Line.Texts.Set : Line.Texts.Null));
    Valid.Paragraphs.push_back(FText::FromString(Line.bValid ? Line.Texts.Valid : Line.Texts.Invalid));
  }
  Lib::AddTitleWithParagraph(Data, Set);
  Lib::AddTitleWithParagraph(Data, Valid);
  // These texts are also the keys OnDebugButtonClicked compares with, so a label has to be changed
  // in both places or its button does nothing.
  for (const char* Label : {"New PTR", "MarkAsGarbage", "Null UPROPERTIES", "Force GC",
                            "PointerWithUproperty_UCLASS to nullptr", "StructWithUproperty.PointerWithUproperty to nullptr",
                            "Set StructNoUproperty.PointerWithUproperty to nullptr"}) {
    Lib::AddButtonAsVoid(Data, FText::FromString(Label));
  }
  return Data;
}

void UKestruneNullpointerTest::OnDebugButtonClicked(const FDebugButtonData& Button) {
  const FString& Label = Button.ButtonName.ToString();
  if (Label == "New PTR") {
    PointAtNewObject();
  } else if (Label == "MarkAsGarbage") {
    // Marking leaves all eight pointers as they are; only what they report changes. A null or
    // already marked object is skipped.
    if (UObjectPointerTest* Object = PointerWithUproperty_UCLASS.Get(); IsValid(Object)) {
      if (auto* Actor = Cast<AActor>(static_cast<UObject*>(Object))) {
        Actor->Destroy();
      } else {
        Object->MarkAsGarbage();
      }
    }
  } else if (Label == "Null UPROPERTIES") {
    // The plain and weak pointers keep their targets, and so does
    // StructNoUproperty.PointerWithUproperty, which has a button of its own.
    StructWithUproperty.PointerWithUproperty = nullptr;
    PointerWithUproperty_UCLASS = nullptr;
  } else if (Label == "Force GC") {
    // RF_NoFlags keeps no object alive for its flags alone, and true asks for a full purge, so
    // dead objects are gone before the panel is next built instead of being destroyed over later
    // frames.
    CollectGarbage(RF_NoFlags, true);
  } else if (Label == "PointerWithUproperty_UCLASS to nullptr") {
    PointerWithUproperty_UCLASS = nullptr;
  } else if (Label == "StructWithUproperty.PointerWithUproperty to nullptr") {
    StructWithUproperty.PointerWithUproperty = nullptr;
  } else if (Label == "Set StructNoUproperty.PointerWithUproperty to nullptr") {
    StructNoUproperty.PointerWithUproperty = nullptr;
  }
}
