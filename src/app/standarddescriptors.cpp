// Opening closed standard descriptors on /dev/null, first thing in main.

#include "standarddescriptors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool isOpen(int descriptor)
{
    return ::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF;
}

// Plain write(): the console buffer does not exist yet, and nothing here may open a file.
void reportToStandardError(int descriptor, int error)
{
    if (!isOpen(STDERR_FILENO))
        return;
    char line[200];
    std::snprintf(line, sizeof line,
                  "Standard descriptor %d is closed and could not be opened on /dev/null: %s\n", descriptor,
                  std::strerror(error));
    // Standard error that takes nothing either leaves nowhere to say it.
    if (::write(STDERR_FILENO, line, std::strlen(line)) < 0)
        return;
}

} // namespace

bool openClosedStandardDescriptors()
{
    bool allOpen = true;
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (isOpen(descriptor))
            continue;
        // No close-on-exec: the commands the program runs (sudo poweroff) inherit them as usual.
        const int null = ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null < 0) {
            reportToStandardError(descriptor, errno);
            allOpen = false;
            continue;
        }
        // The lowest free number comes back, which is this one once those below it are open; should
        // another have come back, it is moved into place.
        if (null != descriptor) {
            const bool moved = ::dup2(null, descriptor) == descriptor;
            const int error = errno;
            ::close(null);
            if (!moved) {
                reportToStandardError(descriptor, error);
                allOpen = false;
            }
        }
    }
    return allOpen;
}
