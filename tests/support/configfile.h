#ifndef CONFIGFILE_H
#define CONFIGFILE_H

#include <QString>

// Writes config.txt beside the test executable, where the program's configuration reader and port
// search look for it. The test fails loudly when the file cannot be written.
void writeConfig(const QString &content);

#endif // CONFIGFILE_H
