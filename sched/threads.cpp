#include "sched/threads.h"

void StartAnswerThread(FrontEnd*) {}
void StartCallThread() {}
void CallThread() {}
void AnswerThread(FrontEnd*) {}
