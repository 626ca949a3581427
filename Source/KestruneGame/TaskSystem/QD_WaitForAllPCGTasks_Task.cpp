#include "KestruneGame/TaskSystem/QD_WaitForAllPCGTasks_Task.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_WaitForAllPCGTasks_Task, KestruneGame) {}

UQD_WaitForAllPCGTasks_Task::UQD_WaitForAllPCGTasks_Task() { OptionalTaskName = FName("Wait For All PCG Tasks"); }

void UQD_WaitForAllPCGTasks_Task::OnStartTask() { Finish(); }
