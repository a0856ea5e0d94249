// Links every part of the Qt-free core into one program, so that a build for
// another system proves the whole core compiles and links there.

#include "platform/conversions.h"
#include "platform/port_name.h"
#include "serial/delay.h"
#include "serial/frames.h"
#include "serial/settings_exchange.h"
#include "setup/param_model.h"

int main()
{
    qvlk::CountingDelay delay;
    qvlk::SerialLink link(delay);
    link.openPort(1);
    const auto words = qvlk::compose(qvlk::startupPositions(), qvlk::quantise(433.92, qvlk::bandRow(1)));
    const bool written = qvlk::writeSettings(link, words);
    const std::string text = qvlk::frequencyText(1568, 1, ".") + qvlk::portDeviceName(1);
    return written || text.empty() ? 1 : 0;
}
