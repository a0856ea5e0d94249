#include "platform/standard_streams.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>

namespace qvlk {

void prepareStandardStreams()
{
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

} // namespace qvlk
