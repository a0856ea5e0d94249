#include "platform/process_id.h"

#include "platform/windows_api.h"

namespace qvlk {

unsigned long processId() { return GetCurrentProcessId(); }

} // namespace qvlk
