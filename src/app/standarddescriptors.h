// Standard descriptors 0, 1 and 2 that a launcher left closed, opened on /dev/null before anything else opens
// a file.

#ifndef STANDARDDESCRIPTORS_H
#define STANDARDDESCRIPTORS_H

// Descriptors 0, 1 and 2 that the program was started without (a launcher or a service script that
// closed them, "rf-control 2>&-") are opened on /dev/null. Otherwise the first file the program opens
// takes the closed number: its X connection would become standard error and the console would write
// into the X protocol stream, so the window never shows. Called first thing in main, before anything
// opens a file or starts a thread; descriptors that are open stay as they are.
//
// False when a closed one could not be opened (no /dev/null, no descriptor left): a line then goes to
// standard error if that is open, and the program must end before it opens anything else.
bool openClosedStandardDescriptors();

#endif // STANDARDDESCRIPTORS_H
