// The call thread and the answer thread.
#pragma once

class FrontEnd;

// Starts a new answer thread (detached) serving `window`.
void StartAnswerThread(FrontEnd* window);
// Starts the call thread for the file the outbox scan found.
void StartCallThread();

// Thread bodies (tests run them directly).
void CallThread();
void AnswerThread(FrontEnd* window);
