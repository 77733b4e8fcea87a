#include "sched/scan.h"

void OnCheckTimer() {}
bool FindOutgoingFile(bool) { return false; }
bool InDialWindow(const StationRecord&, int, int) { return false; }
bool InboxHasFiles() { return false; }
