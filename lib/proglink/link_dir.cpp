/*
 * Picks the directory for the link, creates and vets it, and tells whether a socket's peer belongs
 * to the same user. Directory owner and peer are both compared with the effective uid; no state is
 * kept between calls.
 */
#include "proglink/link_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

std::string link_dir_default()
{
    if (const char* over = std::getenv("DMS_LINK_DIR"); over && *over)
        return over;
    // A relative value is skipped and falls through to /tmp, whereas the override above is taken
    // as it stands.
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/')
        return std::string(run) + "/dmsuite";
    return "/tmp/dmsuite-" + std::to_string(geteuid());
}

bool link_dir_prepare(const std::string& dir, ProgLinkFailure* why)
{
    auto fail = [&](ProgLinkError code, const std::string& detail = "") {
        if (why)
            *why = {code, dir, detail};
        return false;
    };
    if (dir.empty())
        return fail(ProgLinkError::NO_PATH);
    struct stat st {};
    // Once more when the directory vanished between its creation and the check (another
    // program cleaning up).
    for (int attempt = 0;; ++attempt) {
        // Creates only the last path component: a missing parent ends here as DIR_FAILED.
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return fail(ProgLinkError::DIR_FAILED, std::strerror(errno));
        // lstat, unlike stat, doesn't follow a final symlink, so the S_ISLNK test below can see
        // it.
        if (lstat(dir.c_str(), &st) == 0)
            break;
        if (errno != ENOENT || attempt == 1)
            return fail(ProgLinkError::DIR_FAILED, std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode))
        return fail(ProgLinkError::SYMLINK);
    if (!S_ISDIR(st.st_mode))
        return fail(ProgLinkError::NOT_DIRECTORY);
    if (st.st_uid != geteuid())
        return fail(ProgLinkError::FOREIGN_OWNER);
    // Needs exactly 0700: 0750 fails, and so does 0500.
    if ((st.st_mode & 0777) != 0700)
        return fail(ProgLinkError::OPEN_TO_OTHERS);
    return true;
}

bool link_peer_allowed(uid_t peer, uid_t self)
{
    return peer == self;
}

bool link_peer_check_fd(int fd)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return link_peer_allowed(cred.uid, geteuid());
}
