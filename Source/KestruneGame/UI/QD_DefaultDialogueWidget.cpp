/*
 * Builds a plain dialogue panel in code and refreshes it whenever a new line arrives.
 * BuildWidgetTree creates the text blocks and the choice box that the update methods write to;
 * until it has run, those pointers are null and the updates do nothing. UpdateDialogueLine is the
 * full refresh and passes the speaker and text to the two smaller setters.
 */
#include "KestruneGame/UI/QD_DefaultDialogueWidget.h"

#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"

QD_IMPLEMENT_CLASS(UQD_DefaultDialogueWidget, KestruneGame) {
  QD_PROPERTY(R, Text_Speaker, CPF_Transient);
  QD_PROPERTY(R, Text_Line, CPF_Transient);
  QD_PROPERTY(R, Box_Choices, CPF_Transient);
}

void UQD_DefaultDialogueWidget::BuildWidgetTree() {
  auto* Column = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("Box_Dialogue"));
  Text_Speaker = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Text_Speaker"));
  Text_Line = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Text_Line"));
  Box_Choices = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("Box_Choices"));
  Column->AddChildToVerticalBox(Text_Speaker.Get());
  Column->AddChildToVerticalBox(Text_Line.Get());
  Column->AddChildToVerticalBox(Box_Choices.Get());
  WidgetTree->RootWidget = Column;
}

void UQD_DefaultDialogueWidget::UpdateDialogueLine(const FQD_DialogueLineContext& NewLine) {
  UpdateSpeakerName(NewLine.SpeakerName);
  UpdateDialogueText(NewLine.Line.Line);
  UVerticalBox* Choices = Box_Choices.Get();
  if (!Choices) return;
  // Without this the choices of the previous line would stay above the new ones.
  Choices->ClearChildren();
  int32 Index = 0;
  for (const FQD_DialogueChoice& Choice : NewLine.Choices) {
    // Index rises here, before the label is made: the first choice is named Text_Choice0 but
    // labelled "1.", the second Text_Choice1 and "2.".
    auto* Text = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName(FString::Printf("Text_Choice%d", Index++)));
    Text->SetText(FText::FromString(FString::Printf("%d. %s", Index, *Choice.ChoiceText.ToString())));
    Choices->AddChildToVerticalBox(Text);
  }
}

void UQD_DefaultDialogueWidget::UpdateDialogueText(const FText& NewText) {
  if (UTextBlock* Line = Text_Line.Get()) Line->SetText(NewText);
}

void UQD_DefaultDialogueWidget::UpdateSpeakerName(const FText& NewName) {
  if (UTextBlock* Speaker = Text_Speaker.Get()) Speaker->SetText(NewName);
}
