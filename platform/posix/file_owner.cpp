/*
 * Carries ownership and mode over to a new file through its open descriptor, before the file takes
 * its name. With no old file to copy from, the directory's owner is used instead, and only when
 * root runs; a refused copy comes back as text for the user.
 */
#include "platform/posix/file_owner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brenko {

namespace {

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string UserName(uid_t uid) {
  const passwd* user = getpwuid(uid);
  return user ? std::string(user->pw_name) : std::to_string(uid);
}

}  // namespace

std::string OwnerText(uid_t uid, gid_t gid) {
  const group* grp = getgrgid(gid);
  return UserName(uid) + ":" + (grp ? std::string(grp->gr_name) : std::to_string(gid));
}

void GiveNewFileToDirectoryOwner(int fd, const std::string& path) {
  struct stat dir;
  // Only root may give files away, and in root's own directory the file already has the right
  // owner.
  if (geteuid() != 0 || stat(DirectoryOf(path).c_str(), &dir) != 0 || dir.st_uid == 0) return;
  if (fchown(fd, dir.st_uid, dir.st_gid) != 0) return;  // then it stays root's, as before
}

bool TakeOwnerOf(int fd, const std::string& path, std::string& why) {
  struct stat old, mine;
  if (stat(path.c_str(), &old) != 0) {
    GiveNewFileToDirectoryOwner(fd, path);
    return true;
  }
  if (fstat(fd, &mine) != 0) {
    why = std::strerror(errno);
    return false;
  }
  // The call is skipped when owner and group already match, so an ordinary user can replace their
  // own files.
  if ((old.st_uid != mine.st_uid || old.st_gid != mine.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0) {
    why = path + " belongs to " + OwnerText(old.st_uid, old.st_gid) + ", and this user (" +
          OwnerText(geteuid(), getegid()) + ") cannot give the new copy to that owner (" + std::strerror(errno) +
          "); nothing was written: run as " + UserName(old.st_uid) + " or as root";
    return false;
  }
  // The mode comes after the owner because a change of owner can clear the set-user-ID and
  // set-group-ID bits.
  if (fchmod(fd, old.st_mode & 07777) != 0) {
    why = path + ": cannot keep its mode (" + std::string(std::strerror(errno)) + ")";
    return false;
  }
  return true;
}

}  // namespace brenko
