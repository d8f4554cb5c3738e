// libFuzzer target: any bytes as a signify or minisign public key and signature file. Reading
// must never fault; whatever it accepts, written again in the tool's own form, must read back
// to the same key, signature, embedded text and trusted comment, and the key number must print
// as minisign prints it. The bytes are also checked as a signature against the keys of the seed
// corpus (a folder of their own): the report must agree with the reading, and only a signature
// that reads, by a key of the folder, may be good.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ed25519_check.h"
#include "ed25519_text.h"
#include "fuzz_support.h"

namespace {

using namespace signatures;

// Standard base64 with padding, as both tools write it.
template <typename... Parts>
std::string Base64(const Parts&... parts) {
    // The parts are joined before encoding, in argument order, because the comma fold runs left to
    // right. Encoding them one by one would put padding in the middle of the text.
    std::string bytes;
    (bytes.append(reinterpret_cast<const char*>(parts.data()), parts.size()), ...);
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Three bytes become four digits. For "Ed" alone, 0x45 0x64 splits into 17, 22 and 16, which
    // gives "RWQ=".
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = bytes.size() - at;
        // The cast to uint8_t comes first because char may be signed: a byte of 0x80 or more would
        // otherwise spread its sign over the upper bits of the group.
        uint32_t group = static_cast<uint8_t>(bytes[at]) << 16;
        if (left > 1) {
            group |= static_cast<uint8_t>(bytes[at + 1]) << 8;
        }
        if (left > 2) {
            group |= static_cast<uint8_t>(bytes[at + 2]);
        }
        text += kDigits[(group >> 18) & 63];
        text += kDigits[(group >> 12) & 63];
        // With one byte left the last two digits become "=", with two bytes left only the last
        // one, so the length stays a multiple of four.
        text += left > 1 ? kDigits[(group >> 6) & 63] : '=';
        text += left > 2 ? kDigits[group & 63] : '=';
    }
    return text;
}

// Holds the printed form to three rules: 1 to 16 digits, upper-case hex, and no leading zero.
void CheckKeyNumberText(const KeyNumber& number) {
    const std::string text = KeyNumberText(number);
    fuzz::Expect(!text.empty() && text.size() <= 16, "a key number of the wrong length");
    fuzz::Expect(text.find_first_not_of("0123456789ABCDEF") == std::string::npos,
                 "a key number that is not upper-case hex");
    // A number of zero prints as the single digit "0"; a text such as "0A" is a finding.
    fuzz::Expect(text == "0" || text.front() != '0', "a key number with a leading zero");
}

// The line endings a text may be written again with: a comment that ends in a carriage return
// keeps it only when a carriage return ends its line too.
std::vector<std::string_view> LineEnds(std::initializer_list<std::string_view> comments) {
    // One such comment is enough to restrict the endings for the whole text, since a single ending
    // is used throughout it.
    const bool endsInReturn = std::any_of(comments.begin(), comments.end(),
                                          [](std::string_view c) { return c.ends_with('\r'); });
    // Take the comment "x\r". Ended with "\n" it becomes "x\r\n", which reads back as "x"; ended
    // with "\r\n" it becomes "x\r\r\n" and keeps its own return.
    if (endsInReturn) {
        return {"\r\n"};
    }
    return {"\n", "\r\n"};
}

// Refused input is no finding here. What is accepted gets rebuilt from its parsed fields and read
// again, once per line ending, and the fields are compared rather than the bytes.
void CheckPublicKey(std::string_view text) {
    const std::optional<PublicKeyFile> key = ParsePublicKey(text);
    if (!key) {
        return;
    }
    // Checked before rewriting, because a newline inside the comment would push the base64 off the
    // second line.
    fuzz::Expect(key->comment.find('\n') == std::string::npos, "a key comment holds a newline");
    CheckKeyNumberText(key->number);
    constexpr std::string_view kAlgorithm = "Ed";
    for (const std::string_view end : LineEnds({key->comment})) {
        const std::string again = "untrusted comment: " + key->comment + std::string(end) +
                                  Base64(kAlgorithm, key->number, key->key) + std::string(end);
        const std::optional<PublicKeyFile> reread = ParsePublicKey(again);
        // Expect() aborts on failure, so the dereferences below are reached only with a value.
        fuzz::Expect(reread.has_value(), "a key written again does not read");
        fuzz::Expect(reread->comment == key->comment && reread->number == key->number &&
                         reread->key == key->key,
                     "a key written again reads differently");
    }
}

// The same round trip as CheckPublicKey(), with the extra parts that depend on the form: embedded
// text for signify, trusted comment and global signature for minisign.
void CheckSignature(std::string_view text) {
    const auto parsed = ParseSignature(text);
    if (const auto* why = std::get_if<std::string>(&parsed)) {
        fuzz::Expect(!why->empty(), "a refusal without a reason");
        return;
    }
    const auto& file = std::get<Ed25519SignatureFile>(parsed);
    CheckKeyNumberText(file.number);
    using Form = Ed25519SignatureFile::Form;
    if (file.form == Form::Signify) {
        fuzz::Expect(file.trustedComment.empty(), "a signify signature with a trusted comment");
        if (file.embedded) {
            // No embedded text is expressed by an empty optional, so a text that is present must
            // have at least one byte.
            fuzz::Expect(!file.embedded->empty(), "an empty embedded text");
            // The text has to run to the last byte of the input; bytes dropped or altered at the
            // end would show here.
            fuzz::Expect(text.ends_with(*file.embedded), "the embedded text is not the file's end");
        }
    } else {
        fuzz::Expect(!file.embedded, "a minisign signature with an embedded text");
        fuzz::Expect(file.trustedComment.find('\n') == std::string::npos,
                     "a trusted comment holds a newline");
    }
    // Signify and the minisign form that is not prehashed share "Ed"; what tells them apart in the
    // rewritten text is the trusted comment line that follows.
    const std::string_view algorithm = file.form == Form::MinisignPrehashed ? "ED" : "Ed";
    // For signify the trusted comment was found empty above, so both line endings are tried.
    for (const std::string_view end : LineEnds({file.trustedComment})) {
        // The untrusted comment is a fixed text, since the comparison below does not cover it.
        std::string again = "untrusted comment: signature" + std::string(end) +
                            Base64(algorithm, file.number, file.signature) + std::string(end);
        if (file.form == Form::Signify) {
            // Added byte for byte with no line ending after it, because an extra one would become
            // part of the embedded text.
            again += file.embedded.value_or(std::string());
        } else {
            again += "trusted comment: " + file.trustedComment + std::string(end) +
                     Base64(file.globalSignature) + std::string(end);
        }
        const auto reread = ParseSignature(again);
        // Null when the rewritten text was refused, which the next check catches before the
        // pointer is used.
        const auto* same = std::get_if<Ed25519SignatureFile>(&reread);
        fuzz::Expect(same != nullptr, "a signature written again does not read");
        fuzz::Expect(same->form == file.form && same->number == file.number &&
                         same->signature == file.signature && same->embedded == file.embedded &&
                         same->trustedComment == file.trustedComment &&
                         same->globalSignature == file.globalSignature,
                     "a signature written again reads differently");
    }
}

// The public keys of the seed corpus, whose signatures cover kSignifyData and kMinisignData.
constexpr std::string_view kSignifyKey =
    "untrusted comment: corpus key public key\n"
    "RWSHs/bL83NwYH6TSn8MlqWljgjHbOC0tOr2oF55YTNWbkK7DY0y89fa\n";
constexpr std::string_view kMinisignKey =
    "untrusted comment: minisign public key C420D42C6CC0E4BB\n"
    "RWS75MBsLNQgxAMa3sj7lYfRFYVMsGTOcyVXpuTlrSX3br2pyRha7t3s\n";
// The line feed belongs to the signed bytes: changing this text or kMinisignData makes the corpus
// signatures fail to verify.
constexpr std::string_view kSignifyData = "sha256 list\n";
constexpr std::string_view kMinisignData = "data\n";

// A folder of the two keys, made once and removed when the run ends.
class KeyFolder {
public:
    KeyFolder() {
        // mkdtemp() overwrites the XXXXXX in place, so pattern must be a writable string and holds
        // the real folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "ed25519-fuzz-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            fuzz::Fail("cannot make the key folder");
        }
        path_ = pattern;
        // Each stream is a temporary that closes at the end of its statement, so both keys are on
        // disk before the constructor returns.
        std::ofstream(path_ / "signify.pub", std::ios::binary) << kSignifyKey;
        std::ofstream(path_ / "minisign.pub", std::ios::binary) << kMinisignKey;
    }
    ~KeyFolder() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

const Settings& CheckSettings() {
    // Declared before settings, which reads its path; statics are destroyed in reverse order, so
    // the folder also outlives the settings.
    static const KeyFolder folder;
    static const Settings settings = [] {
        Settings made;
        made.keyFolders = std::vector<std::string>{folder.path()};
        return made;
    }();
    return settings;
}

// Reads the text a second time to know what to expect, then holds the report to that reading.
void CheckReport(std::string_view text) {
    const auto parsed = ParseSignature(text);
    const auto* file = std::get_if<Ed25519SignatureFile>(&parsed);
    const bool minisign = file != nullptr && file->form != Ed25519SignatureFile::Form::Signify;
    // Chooses the data that the seed signatures of this form cover, so that an intact seed can
    // reach the Good state. Text that does not read gets kSignifyData, and its report must be
    // Unreadable in any case.
    std::string_view data = minisign ? kMinisignData : kSignifyData;
    // A signature that carries its text is checked against that text, not against the corpus data.
    if (file != nullptr && file->embedded) {
        data = *file->embedded;
    }
    const SignatureReport report =
        CheckEd25519OverBytes("fuzz.sig", text, data, "/nonexistent/signed", CheckSettings());
    if (file == nullptr) {
        fuzz::Expect(
            report.state == SignatureState::Unreadable && report.problem == Problem::BadForm,
            "a signature that does not read is not refused as such");
        return;
    }
    // Required in each of the three states below, so the number comes from the signature even when
    // no key matches it.
    fuzz::Expect(report.keyId == KeyNumberText(file->number), "the report names another key");
    fuzz::Expect(report.state == SignatureState::Good || report.state == SignatureState::Bad ||
                     report.state == SignatureState::UnknownKey,
                 "a signature that reads is neither good, bad nor by an unknown key");
    if (report.state == SignatureState::Good) {
        // Signify has no trusted comment, so a good signify signature must report an empty one.
        fuzz::Expect(report.trustedComment == (minisign ? file->trustedComment : std::string()),
                     "a good signature reports another trusted comment");
    } else {
        // A Bad or UnknownKey result must not pass on the comment, since nothing has vouched for
        // it.
        fuzz::Expect(report.trustedComment.empty(), "a trusted comment reported unchecked");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The space after the colon is part of the prefix: "untrusted comment:" followed directly by a
    // line feed must be told as false, and so must empty input.
    fuzz::Expect(StartsAsEd25519Text(text) == text.starts_with("untrusted comment: "),
                 "the first line is told wrongly");
    CheckPublicKey(text);
    CheckSignature(text);
    CheckReport(text);
    return 0;
}
