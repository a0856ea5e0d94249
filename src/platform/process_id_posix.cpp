#include "platform/process_id.h"

#include <unistd.h>

namespace qvlk {

unsigned long processId() { return static_cast<unsigned long>(::getpid()); }

} // namespace qvlk
