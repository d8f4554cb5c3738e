// The file and method of the current or last calculation run.
#pragma once

#include <QString>

struct THashTask {
    QString FileName;  // the file box text as it stood at the start, not normalised
    QString HashName;  // "CRC16" ... "SHA-512"
};
