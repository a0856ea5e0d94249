#include "platform/standard_streams.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>

namespace qvlk {

void prepareStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace qvlk
