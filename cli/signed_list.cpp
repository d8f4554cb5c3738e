/*
 * Reads a checksum file, has its signature checked and hands back its text only when the finding
 * is Good. The file is read into memory once and the caller gets the text that the check returns,
 * so the entries are not taken from a second read that could differ. SignedRefusal says up front
 * whether the option can work at all, and SignedUsage fits the help text to the same build
 * support.
 */
#include "signed_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "checksum_file.h"
#include "file_reading.h"
#include "interrupt.h"
#include "messages.h"
#include "signature_check.h"
#include "signature_finding.h"
#include "signature_messages.h"

namespace cli {

std::optional<std::string> SignedRefusal() {
    // signify and minisign signatures need no gpg.
    const std::string reason = signatures::UnavailableReason();
    // The option is refused only when neither kind of signature can be checked: without gpg it
    // still works if the build has Ed25519.
    if (reason.empty() || signatures::Ed25519SupportedByThisBuild()) {
        return std::nullopt;
    }
    return "the --signed option is not available: " + reason;
}

std::string SignedUsage() {
    std::string usage =
        "      --signed            check each checksum file's signature first: FILE.sign,\n"
        "                          FILE.gpg, FILE.asc, FILE.sig or FILE.minisig beside it, else\n"
        "                          FILE's clear signature (then only the signed text is read).\n"
        "                          OpenPGP keys come from the keyring files in\n"
        "                          /usr/share/keyrings and from your GnuPG keyring; signify and\n"
        "                          minisign keys from the .pub files in\n"
        "                          /usr/share/signify-openbsd-keys, /etc/signify and\n"
        "                          ~/.config/sumwise/keys; never from the download. A signify\n"
        "                          FILE.sig that holds the list is what its entries are read\n"
        "                          from. A bad, missing or untrusted signature fails the\n"
        "                          checksum file (status 1) without checking any of its files.\n";
    // With OpenPGP support no note is added; without it, the note says whether only OpenPGP or the
    // whole option is missing.
    if (!signatures::SupportedByThisBuild()) {
        usage += signatures::Ed25519SupportedByThisBuild()
                     ? "                          (OpenPGP is not available in this build.)\n"
                     : "                          (Not available in this build.)\n";
    }
    return usage;
}

// An empty result means that the list must not be used: either the reason has already been
// written, or the user cancelled and nothing was said.
std::optional<std::string> ReadSignedList(const Options& options, const std::string& checksumFile) {
    const bool standardInput = checksumFile == "-";
    const std::string shown = standardInput ? "standard input" : checksumFile;
    std::string text;
    int error = 0;
    checksums::ReadEnd end = checksums::ReadEnd::Failed;
    {
        // Opening a FIFO and reading a terminal or pipe may wait for ever: Ctrl+C ends it.
        const UncancellableSection uncancellable;
        // Standard input is not given to the owner, which would otherwise close it at the end of
        // the block. O_CLOEXEC keeps the file from programs started later, such as gpg, and
        // O_NOCTTY keeps a terminal opened by name from becoming the controlling one.
        const checksums::UniqueFd owned(
            standardInput ? -1 : open(checksumFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        const int fd = standardInput ? STDIN_FILENO : owned.get();
        // Saved at once, before another call can change errno. If open failed, end is still Failed
        // and this is the error reported below.
        error = errno;
        if (fd >= 0) {
            end = checksums::ReadToEnd(fd, checksums::kMaxChecksumFileBytes, text, error);
        }
    }
    if (end != checksums::ReadEnd::Whole) {
        Complain(QuoteName(shown) + ": " +
                 (end == checksums::ReadEnd::TooLarge
                      ? std::string("a checksum file of over 4 MiB is not checked for a signature")
                      : std::strerror(error)));
        return std::nullopt;
    }
    // gpg may run for a while: SIGTERM and SIGHUP end it and remove its home before the process
    // ends, as Ctrl+C does.
    const DeferredTermination deferred;
    signatures::Settings settings;
    settings.cancelled = [] { return InterruptRequested() || DeferredTermination::Requested(); };
    // The text is moved into the check, so from here on the list exists only as check.text.
    signatures::ListCheck check = signatures::CheckListSignature(
        standardInput ? std::string() : checksumFile, std::move(text), settings);
    // Tested before the finding is looked at, so that a check cut short is not reported as a fault
    // of the signature.
    if (settings.cancelled()) {
        return std::nullopt;  // the caller ends the command; nothing is to be said of the list
    }
    const signatures::SignatureFinding finding = signatures::FindingOf(check.report);
    if (finding.kind != signatures::FindingCase::Good) {
        for (const std::string& line : RefusalLines(finding, shown, standardInput)) {
            Complain(line);
        }
        return std::nullopt;
    }
    // The status option silences only the good news; the refusals above are written in any case.
    if (!options.status) {
        for (const std::string& line : AcceptanceLines(finding, shown)) {
            Complain(line);
        }
    }
    // A member of a local is not moved by a plain return, so without std::move the whole list
    // would be copied.
    return std::move(check.text);
}

}  // namespace cli
