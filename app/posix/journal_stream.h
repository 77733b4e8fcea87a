// Whether standard error is the journal's stream: systemd names it in
// JOURNAL_STREAM as "DEVICE:INODE", which a child that inherited the
// variable but not the stream (a shell started from the service, output
// sent elsewhere) does not match.
#pragma once

namespace brenko {

bool StandardErrorIsJournal();

}  // namespace brenko
