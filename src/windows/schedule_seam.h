#pragma once

#include "check/schedule_check.h"

namespace linepik {

// linepik-check --schedule on Windows: files read through the wide API,
// the task's XML by XmlLite, and each job's folder checked as the current
// user, whose rights are all a check can take here.
ScheduleSeam windows_schedule_seam();

}  // namespace linepik
