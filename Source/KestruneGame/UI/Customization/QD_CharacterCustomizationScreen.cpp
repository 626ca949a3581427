/*
 * Builds the customization panel, loads its configurator from the player's character at each
 * activation, and turns clicks into changes of the look. A slot choice goes into the configurator
 * first and then, where the character's owner has authority, to its customization component as an
 * override; a skin choice goes to the component alone. AddSlotRow fills SlotButtons, which
 * RefreshFromCharacter and HandleSlotChoice then use to keep the selection right. BuildWidgetTree
 * has to run before a refresh can do anything, since it makes both the rows box and the
 * configurator.
 */
#include "KestruneGame/UI/Customization/QD_CharacterCustomizationScreen.h"

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationCollection.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationComponent.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationConfigurator.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationSubsystem.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "KestruneGame/UI/Customization/QD_CharacterCustomizationColorPicker.h"
#include "KestruneGame/UI/Customization/QD_CharacterCustomizationGenericButton.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "World/World.h"

using namespace KestruneGameplayTags;

QD_IMPLEMENT_CLASS(UQD_CharacterCustomizationScreen, KestruneGame) {}

namespace {
// The player's own kind of character, for a screen opened before the character has a look.
FGameplayTag PlayerCharacterType() { return FGameplayTag::RequestGameplayTag("Character.Druvel.Player", false); }

// "Customization.Slot.ClothingTop" shows as "ClothingTop".
FString SlotLabel(FGameplayTag SlotTag) {
  const FString Text = SlotTag.ToString();
  const size_t Dot = Text.rfind('.');
  // A tag without a dot is used whole. The label also goes into widget names, not just the text on
  // screen.
  return Dot == FString::npos ? Text : FString(Text.substr(Dot + 1));
}

// Uses the first entry of VectorParameters, whatever its name, as the swatch colour; a missing
// asset or one without vector parameters gives an opaque mid grey.
FLinearColor SwatchColor(const UQD_ParameterCustomizationAsset* Skin) {
  if (::IsValid(Skin) && !Skin->VectorParameters.empty()) return Skin->VectorParameters.begin()->second;
  return FLinearColor(0.5f, 0.5f, 0.5f, 1.f);
}
}  // namespace

UQD_CharacterCustomizationScreen::UQD_CharacterCustomizationScreen() {
  bIsBackHandler = true;
  bIsModal = true;
}

// Configurator is a raw pointer that the class registration above does not list, so this report is
// what tells the collector that the screen still uses it.
void UQD_CharacterCustomizationScreen::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(Configurator);
}

void UQD_CharacterCustomizationScreen::BuildWidgetTree() {
  auto* Screen = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName("CustomizationScreen"));
  Screen->SetBrushColor(FLinearColor(0.f, 0.f, 0.f, 0.f));
  // The root border is see-through and takes no hits itself, while the panel inside it still can.
  Screen->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
  Screen->HorizontalAlignment = HAlign_Left;
  Screen->VerticalAlignment = VAlign_Center;
  WidgetTree->RootWidget = Screen;
  auto* Panel = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName("CustomizationPanel"));
  Panel->SetPadding(FMargin(16.f));
  Screen->SetContent(Panel);
  auto* Column = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("CustomizationColumn"));
  Panel->SetContent(Column);
  Title = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("CustomizationTitle"));
  Title->SetFont(FSlateFontInfo(FName("Bold"), 24));
  Title->SetText(FText::FromString("Customize your Druvel"));
  Column->AddChild(Title)->SetPadding(FMargin(0.f, 0.f, 0.f, 10.f));
  Rows = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("CustomizationRows"));
  Column->AddChild(Rows);
  Configurator = NewObject<UQD_CharacterCustomizationConfigurator>(this, FName("Configurator"));
}

void UQD_CharacterCustomizationScreen::NativeOnActivated() {
  Super::NativeOnActivated();
  RefreshFromCharacter();
}

UQD_CharacterCustomizationComponent* UQD_CharacterCustomizationScreen::GetCustomizationComponent() const {
  // Looked up afresh on each call, so a change of pawn between two clicks is followed. No
  // controller, no live pawn or a pawn without the component all give null.
  const APlayerController* Controller = QD_WorldStartup::GetFirstLocalPlayerController(GetWorld());
  const APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
  return ::IsValid(Pawn) ? Pawn->FindComponentByClass<UQD_CharacterCustomizationComponent>() : nullptr;
}

void UQD_CharacterCustomizationScreen::RefreshFromCharacter() {
  if (!Configurator || !Rows) return;
  Configurator->Reset();
  FQD_CharacterCustomizationDescriptor Look;
  if (const UQD_CharacterCustomizationComponent* Component = GetCustomizationComponent()) {
    Component->CopyFinalCustomizationDescriptor(Look);
  }
  // Without a component, or with a look that has no type yet, the descriptor still needs a type
  // before it is loaded: the configurator's CharacterType picks the collection for the rows below.
  if (!Look.CharacterType.IsValid()) Look.CharacterType = PlayerCharacterType();
  Configurator->LoadFromDescriptor(Look);

  // The collection's entries do not change while the game runs: the rows are built once.
  if (Rows->GetChildrenCount() == 0) {
    // AddSkinRow adds a row in every case, so the child count is above zero after this block and
    // later refreshes only update the selection.
    UQD_CharacterCustomizationSubsystem* Subsystem = UQD_CharacterCustomizationSubsystem::Get();
    UQD_CharacterCustomizationCollection* Collection =
        Subsystem ? Subsystem->GetCustomizationCollection(Configurator->CharacterType) : nullptr;
    for (const auto& [SlotTag, Slot] : Configurator->CustomizationSlots) AddSlotRow(Collection, SlotTag);
    AddSkinRow(Collection);
  }
  // Selection follows the configurator. A slot without a mesh reads as NAME_None, which equals the
  // name given to the first button of its row, so that button is selected. If the slot holds a
  // mesh named Cap, the button named Cap gets true and the others, the None button included, get
  // false.
  for (const auto& [SlotTag, Buttons] : SlotButtons) {
    const FName Current =
        Configurator->GetSlotDescriptorValue(SlotTag, ECustomizationValueType::Mesh).value_or(NAME_None);
    for (const auto& Weak : Buttons) {
      if (UQD_CharacterCustomizationAssetButton* Button = Weak.Get()) {
        Button->SetIsSelected(Button->GetAssetName() == std::optional<FName>(Current), false);
      }
    }
  }
}

void UQD_CharacterCustomizationScreen::AddSlotRow(UQD_CharacterCustomizationCollection* Collection,
                                                  FGameplayTag SlotTag) {
  // The label keeps widget names apart between rows: ClothingTop gives ClothingTopRow,
  // ClothingTopLabel and, for the first button, ClothingTop_None.
  const FString Label = SlotLabel(SlotTag);
  auto* Row = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), FName(Label + "Row"));
  Rows->AddChild(Row)->SetPadding(FMargin(0.f, 2.f));
  auto* Name = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName(Label + "Label"));
  Name->SetText(FText::FromString(Label));
  Row->AddChild(Name)->SetPadding(FMargin(0.f, 0.f, 12.f, 0.f));
  // The first button takes the slot off.
  TArray<FName> Names{NAME_None};
  // Without a collection the row still gets its None button.
  if (::IsValid(Collection)) {
    for (FName Entry : Collection->GetAllNamesForMeshSlot(SlotTag, Configurator->CharacterGender)) Names.push_back(Entry);
  }
  for (FName Entry : Names) {
    auto* Button = WidgetTree->ConstructWidget<UQD_CharacterCustomizationGenericButton>(
        UQD_CharacterCustomizationGenericButton::StaticClass(),
        FName(Label + "_" + (Entry.IsNone() ? FString("None") : Entry.ToString())));
    if (!Button) continue;
    Button->SetIsSelectable(true);
    // The None entry has no asset to look up; with a null asset the button sets its text and
    // leaves its image alone.
    UObject* Asset = ::IsValid(Collection) && !Entry.IsNone() ? Collection->GetCustomizationMeshAsset(Entry, SlotTag).Get()
                                                             : nullptr;
    Button->SetNamedAssetToPresent(Entry, Asset);
    SlotButtons[SlotTag].emplace_back(Button);
    // The lambda captures this, so it is bound weakly to the screen and does not run once the
    // screen is gone. SlotTag is captured by value because the click brings only the button, not
    // its slot.
    Button->OnClicked().AddWeakLambda(this, [this, SlotTag](UCommonButtonBase* Clicked) {
      HandleSlotChoice(Cast<UQD_CharacterCustomizationAssetButton>(Clicked), SlotTag);
    });
    Row->AddChild(Button)->SetPadding(FMargin(0.f, 0.f, 4.f, 0.f));
  }
}

void UQD_CharacterCustomizationScreen::AddSkinRow(UQD_CharacterCustomizationCollection* Collection) {
  auto* Row = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), FName("SkinRow"));
  Rows->AddChild(Row)->SetPadding(FMargin(0.f, 6.f, 0.f, 0.f));
  auto* Name = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("SkinLabel"));
  Name->SetText(FText::FromString("Skin"));
  Row->AddChild(Name)->SetPadding(FMargin(0.f, 0.f, 12.f, 0.f));
  // The labelled row stays even without a collection; only the swatches need one.
  if (!::IsValid(Collection)) return;
  const FGameplayTag Skin = TAG_Customization_Slot_Skin;
  for (FName Entry : Collection->GetAllNamesForParameterSlot(Skin, Configurator->CharacterGender)) {
    auto* Picker = WidgetTree->ConstructWidget<UQD_CharacterCustomizationColorPicker>(
        UQD_CharacterCustomizationColorPicker::StaticClass(), FName("Skin_" + Entry.ToString()));
    if (!Picker) continue;
    UQD_ParameterCustomizationAsset* Asset = Collection->GetCustomizationParameterAsset(Entry, Skin).Get();
    Picker->PickColor = SwatchColor(Asset);
    // PickColor has to be set before this call, which copies it to the image; the other way round
    // the swatch would keep its old colour until the next synchronisation.
    Picker->SynchronizeProperties();
    Picker->SetNamedAssetToPresent(Entry, Asset);
    // The captured name decides the skin, not the broadcast colour, since two parameter sets may
    // show the same colour.
    Picker->OnColorPicked.AddWeakLambda(this, [this, Entry](const FLinearColor&) { HandleSkinChoice(Entry); });
    Row->AddChild(Picker)->SetPadding(FMargin(0.f, 0.f, 4.f, 0.f));
  }
}

void UQD_CharacterCustomizationScreen::HandleSlotChoice(UQD_CharacterCustomizationAssetButton* Button,
                                                        FGameplayTag SlotTag) {
  if (!Button || !Configurator) return;
  const FName Choice = Button->GetAssetName().value_or(NAME_None);
  // Written before the authority check below, so the choice is kept on machines that do not
  // compose the look too.
  Configurator->SetSlotDescriptorValue(SlotTag, ECustomizationValueType::Mesh, Choice);
  // The other buttons of the row let go of their selection.
  for (const auto& Weak : SlotButtons[SlotTag]) {
    // The clicked button is skipped because it is selectable and takes its selection from the
    // click itself. Buttons that no longer exist are passed over.
    if (UQD_CharacterCustomizationAssetButton* Other = Weak.Get(); Other && Other != Button) {
      Other->SetIsSelected(false, false);
    }
  }
  UQD_CharacterCustomizationComponent* Component = GetCustomizationComponent();
  const AActor* Owner = Component ? Component->GetOwner() : nullptr;
  // Looks are composed by the authority; elsewhere the choice stays in the configurator.
  if (!Owner || !Owner->HasAuthority()) return;
  FQD_CustomizationSlotDescriptor Override;
  Override.SlotTag = SlotTag;
  Override.SlotMesh = Choice;
  // The override carries the slot's parameter set and socket along with the new mesh, so that
  // changing the mesh does not blank them. A value the configurator does not have becomes
  // NAME_None.
  Override.SlotParameters =
      Configurator->GetSlotDescriptorValue(SlotTag, ECustomizationValueType::Parameter).value_or(NAME_None);
  Override.SlotAttachSocket =
      Configurator->GetSlotDescriptorValue(SlotTag, ECustomizationValueType::AttachSocket).value_or(NAME_None);
  Component->AddSlotOverride(Override, true);
}

void UQD_CharacterCustomizationScreen::HandleSkinChoice(FName SkinName) {
  UQD_CharacterCustomizationComponent* Component = GetCustomizationComponent();
  const AActor* Owner = Component ? Component->GetOwner() : nullptr;
  // Without a component or without authority the click changes nothing here.
  if (Owner && Owner->HasAuthority()) Component->SetSkinOverrideFromName(SkinName);
}
