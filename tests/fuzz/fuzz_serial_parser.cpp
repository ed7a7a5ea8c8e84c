// The reply checker of the main window on arbitrary replies: a reply without ",OK" shows the warning
// and reads back the setting its tag names (from the fake board at its defaults); a reply of more
// than one line takes the fill-up path, which ends the program (seen here as fuzz::ProgramEnded).
#include "fuzzsupport.h"
#include "mainwindow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MainWindow *w = fuzz::window();
    if (!w)
        return 0;
    try {
        (void)w->serial_parser(fuzz::inputText(data, size));
    } catch (const fuzz::ProgramEnded &) {
    }
    fuzz::quietBoardLine();
    return 0;
}
