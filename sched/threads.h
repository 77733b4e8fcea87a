// The call thread and the answer thread.
#pragma once

class FrontEnd;

// Starts a new answer thread (detached) serving `window`.
void StartAnswerThread(FrontEnd* window);
// Starts the call thread for the file the outbox scan found; the caller
// has set app.lineBusy. Detached, never joined.
void StartCallThread();
// Answer threads started and not yet ended (0 or 1 outside hand-overs).
int AnswerThreadsRunning();

// Thread bodies (tests run them directly).
void CallThread();
void AnswerThread(FrontEnd* window);
