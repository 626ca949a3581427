#include "Framework/AnimSequenceBase.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FAnimNotifyEvent, QDFramework) {
  R.Property("NotifyName", &FAnimNotifyEvent::NotifyName);
  R.Property("TriggerTime", &FAnimNotifyEvent::TriggerTime);
  R.Property("Duration", &FAnimNotifyEvent::Duration);
}
QD_IMPLEMENT_CLASS(UAnimSequenceBase, QDFramework) {
  R.Property("SequenceLength", &UAnimSequenceBase::SequenceLength, CPF_Edit);
  R.Property("Notifies", &UAnimSequenceBase::Notifies, CPF_Edit);
}
