// The value that a checksum file beside a file lists for it ("SHA256SUMS" and the like), in
// the window's terms: the row of the method list and the text for the comparison field.
#pragma once

#include <QString>
#include <optional>

class ListedValue {
public:
    QString filePath;                  // the file as it was named (the file box text)
    QString checksumFile;              // the listing checksum file's name in the same folder
    QString method;                    // one of hashMethodNames()
    QString expected;                  // hexadecimal digits as the checksum file writes them
    bool unverifiedSignature = false;  // clear-signed; nothing here checks the signature

    // The listing of the strongest method among the checksum files beside `filePath`, which
    // may be relative to the current folder; nullopt when none lists it. Reads up to 64 files,
    // which can take long on a slow disk or network; it shares no state, so it may run on any
    // thread.
    static std::optional<ListedValue> find(const QString& filePath);
};
