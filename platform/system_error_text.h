// The reasons the system gives for a failed file operation, said in the
// examinee's language. Each system maps its own error codes onto the kinds
// (errno here; the Windows build maps GetLastError's codes the same way),
// and every kind has one short Japanese sentence, so a detail reads the
// same whichever system the kit runs on.
#pragma once

#include "platform/text.h"

namespace teishutsu {

enum class SystemErrorKind {
    kNotFound,            // ENOENT
    kAccessDenied,        // EACCES, EPERM
    kReadOnlyFileSystem,  // EROFS
    kNoSpace,             // ENOSPC
    kQuota,               // EDQUOT
    kIoError,             // EIO
    kNameTooLong,         // ENAMETOOLONG
    kTooManyLinks,        // ELOOP, EMLINK
    kFileTooLarge,        // EFBIG, EOVERFLOW
    kBusy,                // EBUSY, ETXTBSY
    kIsFolder,            // EISDIR
    kNotFolder,           // ENOTDIR
    kExists,              // EEXIST, ENOTEMPTY
    kInvalid,             // EINVAL
    kNotSupported,        // ENOTSUP, EOPNOTSUPP, ENOSYS
    kOtherDevice,         // EXDEV
    kNoDevice,            // ENXIO, ENODEV, ENOTCONN, ESTALE: the medium is gone
    kTryAgain,            // EAGAIN
    kTooManyOpenFiles,    // EMFILE, ENFILE
    kNoMemory,            // ENOMEM
    kOther,               // anything else: the system's own text is shown
};

// The kind of an errno value.
SystemErrorKind SystemErrorKindOfErrno(int errorNumber);

// The sentence of a kind (CP932, ending in "。"); empty for kOther.
Text SystemErrorKindText(SystemErrorKind kind);

// The reason for an errno value, in CP932: the kind's sentence, or for any
// other value a Japanese prefix with the number and then the system's own
// text.
Text SystemErrorText(int errorNumber);

}  // namespace teishutsu
