#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "check/schedule_check.h"

namespace linepik {

// The user's name as /etc/passwd gives it, or "#uid", which sudo -u takes
// as well.
std::string account_name(uid_t uid);

// linepik-check --schedule on POSIX: files read, accounts from
// /etc/passwd and /etc/group, and each job's folder checked as the job's
// user: in a child that drops root's privileges to that user's when the
// checker runs as root, as the checker's own user otherwise.
ScheduleSeam posix_schedule_seam();

}  // namespace linepik
