// RightClickForCorvantis: while the recorder shows its right-button marker
// window, a right click anywhere outside the recorder runs its record/say
// toggle (window message 1024).

#include "ClickHelper.h"
#include "common/WindowProtocol.h"

int main(int argc, char** argv)
{
    return corvantis::helpers::runClickHelper(
        {"RightClickForCorvantis", 3, corvantis::protocol::kRightMarkerClass, "CORVANTIS_RIGHT_CLICK_HELPER"}, argc,
        argv);
}
