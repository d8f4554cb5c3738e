// A result as the line of a checksum file, to paste into one beside the file: the same line
// sumwise-cli prints for it, GNU ("HASH  NAME") or BSD tagged ("SHA256 (NAME) = HASH"), with the
// file's name alone and escaped as the coreutils tools escape it.
#pragma once

#include <QString>

class ResultLine {
public:
    enum class Form { Gnu, Bsd };

    // Empty when `result` is empty or `method` is none of hashMethodNames().
    static QString of(const QString& result, const QString& filePath, const QString& method,
                      Form form);
};
