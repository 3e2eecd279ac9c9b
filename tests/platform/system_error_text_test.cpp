/*
 * Checks the Japanese text given for system error numbers, from two sides. Numbers in the table
 * must map to their kind and give exactly that kind's sentence, whose wording is checked after
 * conversion from CP932 to UTF-8. Numbers outside it must fall to kOther and carry the system's
 * own message behind a Japanese prefix.
 */
#include "platform/system_error_text.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/cp932.h"

namespace teishutsu {
namespace {

struct ErrnoCase {
    int errorNumber;
    const char* name;
    SystemErrorKind kind;
};

// The error numbers a build meets, each with the kind it is told as.
const ErrnoCase kErrnoCases[] = {
    {ENOENT, "ENOENT", SystemErrorKind::kNotFound},
    {EACCES, "EACCES", SystemErrorKind::kAccessDenied},
    {EPERM, "EPERM", SystemErrorKind::kAccessDenied},
    {EROFS, "EROFS", SystemErrorKind::kReadOnlyFileSystem},
    {ENOSPC, "ENOSPC", SystemErrorKind::kNoSpace},
    {EDQUOT, "EDQUOT", SystemErrorKind::kQuota},
    {EIO, "EIO", SystemErrorKind::kIoError},
    {ENAMETOOLONG, "ENAMETOOLONG", SystemErrorKind::kNameTooLong},
    {ELOOP, "ELOOP", SystemErrorKind::kTooManyLinks},
    {EMLINK, "EMLINK", SystemErrorKind::kTooManyLinks},
    {EFBIG, "EFBIG", SystemErrorKind::kFileTooLarge},
    {EOVERFLOW, "EOVERFLOW", SystemErrorKind::kFileTooLarge},
    {EBUSY, "EBUSY", SystemErrorKind::kBusy},
    {ETXTBSY, "ETXTBSY", SystemErrorKind::kBusy},
    {EISDIR, "EISDIR", SystemErrorKind::kIsFolder},
    {ENOTDIR, "ENOTDIR", SystemErrorKind::kNotFolder},
    {EEXIST, "EEXIST", SystemErrorKind::kExists},
    {ENOTEMPTY, "ENOTEMPTY", SystemErrorKind::kExists},
    {EINVAL, "EINVAL", SystemErrorKind::kInvalid},
    {ENOTSUP, "ENOTSUP", SystemErrorKind::kNotSupported},
    {EOPNOTSUPP, "EOPNOTSUPP", SystemErrorKind::kNotSupported},
    {ENOSYS, "ENOSYS", SystemErrorKind::kNotSupported},
    {EXDEV, "EXDEV", SystemErrorKind::kOtherDevice},
    {ENXIO, "ENXIO", SystemErrorKind::kNoDevice},
    {ENODEV, "ENODEV", SystemErrorKind::kNoDevice},
    {ENOTCONN, "ENOTCONN", SystemErrorKind::kNoDevice},
    {ESTALE, "ESTALE", SystemErrorKind::kNoDevice},
    {EAGAIN, "EAGAIN", SystemErrorKind::kTryAgain},
    {EMFILE, "EMFILE", SystemErrorKind::kTooManyOpenFiles},
    {ENFILE, "ENFILE", SystemErrorKind::kTooManyOpenFiles},
    {ENOMEM, "ENOMEM", SystemErrorKind::kNoMemory},
};

// Finds ASCII letters only. Every byte of a multi-byte UTF-8 character is 0x80 or above, so
// Japanese text and full-width letters never match, whether char is signed or not.
bool HasLatinLetter(const std::string& utf8) {
    for (const char c : utf8) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    }
    return false;
}

TEST(SystemErrorText, EachNumberABuildMeetsIsAJapaneseSentenceOfItsKind) {
    std::set<Text> sentences;
    for (const ErrnoCase& c : kErrnoCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemErrorKindOfErrno(c.errorNumber), c.kind);
        const Text text = SystemErrorText(c.errorNumber);
        EXPECT_EQ(text, SystemErrorKindText(c.kind));
        const auto utf8 = Utf8FromCp932(text);
        ASSERT_TRUE(utf8) << "not CP932";
        EXPECT_TRUE(utf8->ends_with("。")) << *utf8;
        // The system's own English text is what the table replaces; only
        // "I/O" stays, as Japanese writes it.
        std::string withoutIo = *utf8;
        // Only the first "I/O" is taken out; a second one in the same sentence would fail the
        // check below.
        if (const auto at = withoutIo.find("I/O"); at != std::string::npos) withoutIo.erase(at, 3);
        EXPECT_FALSE(HasLatinLetter(withoutIo)) << *utf8;
        sentences.insert(text);
    }
    // Kinds are told apart by their sentences: no two share one.
    std::set<SystemErrorKind> kinds;
    for (const ErrnoCase& c : kErrnoCases) kinds.insert(c.kind);
    // Several numbers share a kind (EACCES and EPERM are both kAccessDenied), so sets are
    // compared, not table rows. The loop has tied each sentence to its kind, so equal sizes mean
    // that no two kinds read alike.
    EXPECT_EQ(sentences.size(), kinds.size());
}

TEST(SystemErrorText, AnyOtherNumberIsTheSystemsTextAfterAJapanesePrefixWithTheNumber) {
    // EPIPE and ECHILD are real errors that the table above leaves out.
    for (const int errorNumber : {EPIPE, ECHILD, 4095}) {
        SCOPED_TRACE(errorNumber);
        EXPECT_EQ(SystemErrorKindOfErrno(errorNumber), SystemErrorKind::kOther);
        const auto utf8 = Utf8FromCp932(SystemErrorText(errorNumber));
        ASSERT_TRUE(utf8);
        const std::string prefix =
            "システムのエラーです（番号 " + std::to_string(errorNumber) + "）：";
        EXPECT_TRUE(utf8->starts_with(prefix)) << *utf8;
        // The rest must equal strerror's text byte for byte, so that text also has to survive the
        // way through CP932 and back.
        EXPECT_EQ(utf8->substr(prefix.size()), std::strerror(errorNumber));
    }
    // The kind alone has no number to show, so its text is empty; only SystemErrorText can word
    // such an error.
    EXPECT_TRUE(SystemErrorKindText(SystemErrorKind::kOther).empty());
}

}  // namespace
}  // namespace teishutsu
