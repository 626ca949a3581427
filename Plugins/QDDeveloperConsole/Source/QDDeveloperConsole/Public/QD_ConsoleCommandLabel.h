#pragma once
// A command's name, its arguments and its description as one rich text in the console panel's
// lists: the name in the row's colour, the arguments dimmed after it, the description small
// above both (alone, it takes the name's place and needs no minimum height).

#include "Core/CoreMinimal.h"
#include "UI/PanelWidget.h"

class URichTextBlock;

class UQD_ConsoleCommandLabel : public UContentWidget {
  QD_CLASS(UQD_ConsoleCommandLabel, UContentWidget)
  UQD_ConsoleCommandLabel();
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  static constexpr float MinHeight = 20.f;

  void SetContent(const FString& InLabel, const FString& InArguments, const FLinearColor& InNameColor, bool bInWrap,
                  const FString& InDescription);
  // The markup SetContent builds.
  static FString BuildMarkup(const FString& Label, const FString& Arguments, const FString& Description);
  void ReleaseSlateResources(bool bReleaseChildren) override;

  FString Label;
  FString Arguments;
  FString Description;
  FLinearColor NameColor = FLinearColor::White;
  bool bWrap = true;
  URichTextBlock* GetTextBlock() const { return TextBlock; }
  bool IsDescriptionOnly() const { return Label.IsEmpty() && Arguments.IsEmpty(); }

 protected:
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;

 private:
  void Rebuild();
  URichTextBlock* TextBlock = nullptr;
  FString Markup;
};
