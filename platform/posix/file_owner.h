// Who owns the files a save replaces. A replacement is a new file renamed
// over the old one, so it is born with the writer's owner and mode: run by
// root on a service's directory, it would take the file from the service.
#pragma once
#include <sys/types.h>

#include <string>

namespace brenko {

// "user:group" for messages (the numbers when the names are unknown).
std::string OwnerText(uid_t uid, gid_t gid);

// Gives the new file `fd`, about to take the name `path` (UTF-8), the owner,
// group and mode of the file now at `path`; when there is none and the
// superuser writes, the owner of the directory. False, with `why` set, when
// the system refuses that owner: the new file must then not replace the old.
bool TakeOwnerOf(int fd, const std::string& path, std::string& why);

// A file the superuser just created at `path` (UTF-8) goes to the owner of
// its directory, so that the program running as that user can use it.
void GiveNewFileToDirectoryOwner(int fd, const std::string& path);

}  // namespace brenko
