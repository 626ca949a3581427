#pragma once
// The dialogue widget of the default game: the speaker's name over the current line, and the
// line's choices below it, one text each.

#include "KestruneGame/Dialogue/QD_PlayerDialogueComponent.h"

class UTextBlock;
class UVerticalBox;

class UQD_DefaultDialogueWidget : public UQD_DialogueWidget {
  QD_CLASS(UQD_DefaultDialogueWidget, UQD_DialogueWidget)

  void BuildWidgetTree() override;
  void UpdateDialogueLine(const FQD_DialogueLineContext& NewLine) override;
  void UpdateDialogueText(const FText& NewText) override;
  void UpdateSpeakerName(const FText& NewName) override;

  TObjectPtr<UTextBlock> Text_Speaker;
  TObjectPtr<UTextBlock> Text_Line;
  TObjectPtr<UVerticalBox> Box_Choices;
};
