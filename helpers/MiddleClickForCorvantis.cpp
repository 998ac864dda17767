// MiddleClickForCorvantis: while the recorder shows its middle-button marker
// window, a middle click anywhere outside the recorder runs its record/say
// toggle (window message 1024).

#include "ClickHelper.h"
#include "common/WindowProtocol.h"

int main(int argc, char** argv)
{
    return corvantis::helpers::runClickHelper(
        {"MiddleClickForCorvantis", 2, corvantis::protocol::kMiddleMarkerClass, "CORVANTIS_MIDDLE_CLICK_HELPER"}, argc,
        argv);
}
