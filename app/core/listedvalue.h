// What the checksum files beside a file say of it ("SHA256SUMS" and the like), in the window's
// terms: the row of the method list, the text for the comparison field, and whether the list's
// signature (or the file's own) holds.
#pragma once

#include <QString>
#include <QStringList>

#include "signature_check.h"

class ListedValue {
public:
    enum class Outcome {
        Found,     // one value of the strongest method listed: `expected`
        NotFound,  // no checksum file beside the file lists it
        Disagree,  // the strongest method's listings give different values: no value at all
    };
    struct Options {
        bool checkSignatures = true;
        signatures::Settings signatureSettings;  // the library's default key sources
    };

    QString filePath;  // the file as it was named (the file box text)
    Outcome outcome = Outcome::NotFound;
    QString checksumFile;      // the listing checksum file's name in the same folder
    QString method;            // one of hashMethodNames()
    QString expected;          // hexadecimal digits as the checksum file writes them
    QStringList disagreeing;   // with Disagree: the checksum files whose values differ
    bool clearSigned = false;  // the checksum file is clear-signed
    // The list's signature, or when it has none the file's own (NAME.sig, NAME.asc); state None
    // when neither is there or signatures were not checked.
    signatures::SignatureReport signature;
    bool signatureOfFile = false;  // `signature` is the file's own, not the list's
    // The list has no signature and the file has one of its own, which gpg checks by reading the
    // whole file: checkFileSignature() gives it, apart, so that hashing need not wait for it.
    bool fileSignaturePending = false;

    bool found() const { return outcome == Outcome::Found; }
    // Clear-signed, and no good signature was found: not checked, or checked and not good.
    bool unverifiedSignature() const {
        return clearSigned && signature.state != signatures::SignatureState::Good;
    }

    // What the checksum files beside `filePath` (which may be relative to the current folder)
    // say of it, with the signatures checked when `options` say so. Reads up to 64 files and
    // may run gpg over the whole file, which can take long: it shares no state, so it may run
    // on any thread, and must not run on the GUI thread.
    static ListedValue find(const QString& filePath, const Options& options);
    // The signature of the file itself (NAME.sig, NAME.asc), when find() left it pending. May
    // take as long as reading the whole file; any thread but the GUI thread.
    static signatures::SignatureReport checkFileSignature(const QString& filePath,
                                                          const Options& options);
    // `value` with the file's own signature in place of the pending one.
    void takeFileSignature(const signatures::SignatureReport& report);
};
